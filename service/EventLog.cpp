// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/EventLog.h"

#include "measure/TempFormat.h"

namespace qm52::service {

namespace {

// Makes event lines by comparing the facts of one cycle with those kept from the cycle before, so
// a state that lasts gives a line only where it begins or ends. The members of EventLog are that
// memory, and Follow expects one call per completed cycle, in order.
std::string ValueText(const std::optional<measure::Temp>& value) {
    return value ? measure::FormatTemp(*value) + " °C" : "no value";
}

}  // namespace

std::vector<std::string> EventLog::Follow(const CycleFacts& facts) {
    std::vector<std::string> lines;
    if (facts.lineLost && !m_lineLost)
        lines.push_back("serial line " + m_port + " lost; reopening it every cycle");
    // A counter is compared, not a flag, so a line lost and reopened between two calls is still
    // told; a step from 2 to 4 gives one line.
    if (facts.reconnects > m_reconnects) lines.push_back("serial line " + m_port + " reopened");
    if (!m_started) {
        lines.push_back(facts.sensorError ? "first reading: sensor error"
                                          : "first reading: " + ValueText(facts.value));
    } else if (facts.sensorError && !m_sensorError) {
        lines.push_back("sensor error: no valid reading after the retries");
    } else if (!facts.sensorError && m_sensorError) {
        lines.push_back("sensor reading again: " + ValueText(facts.value));
    }
    // Stored only after all comparisons; stored earlier, old and new would be equal and no change
    // would be seen.
    m_started = true;
    m_sensorError = facts.sensorError;
    m_lineLost = facts.lineLost;
    m_reconnects = facts.reconnects;
    return lines;
}

}  // namespace qm52::service
