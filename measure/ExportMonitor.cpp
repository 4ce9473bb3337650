// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/ExportMonitor.h"

namespace qm52::measure {

std::string ExportMonitor::FailureText(const ExportResult& result) {
    std::string text = "Export failed";
    // ExportIfDue leaves the path empty when an export throws, giving "Export failed: unknown
    // error." and so on.
    if (!result.FailedPath.empty()) text += " for " + result.FailedPath;
    return text + ": " + result.Reason + ". It is tried again every cycle.";
}

void ExportMonitor::Record(const ExportResult& result) {
    const bool failing = !result;
    // Only a change is told; m_failing starts false, so a first success stays silent.
    if (failing == m_failing) return;
    m_failing = failing;
    // Calling an empty std::function would throw.
    if (!m_tell) return;
    m_tell(failing ? FailureText(result) : "The export files are written again.", failing);
}

}  // namespace qm52::measure
