// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SensorSearchRules.h"

#include <cstdio>

namespace qm52::dialogs {

namespace {

std::string TypeText(const bus::SensorIdentity& identity) {
    if (identity.SensorType != bus::SensorNone) return bus::SensorTypeName(identity.SensorType);
    char family[48];
    // With a two-digit family the text has 36 characters, which fits the buffer with its
    // terminator.
    std::snprintf(family, sizeof family, "not a temperature sensor (family %02X)", identity.Family);
    return family;
}

}  // namespace

SearchReport ReportBus(const std::vector<bus::RomCode>& roms, const std::string& shownId) {
    SearchReport report;
    report.Result = "Found " + std::to_string(roms.size()) + " devices:";
    bool shownChosen = false;
    for (const bus::RomCode& rom : roms) {
        const bus::SensorIdentity identity = bus::IdentifySensor(rom);
        const std::string id = bus::SensorIdText(rom);
        if (!report.List.empty()) report.List += '\n';
        report.List += TypeText(identity) + "  " + id;
        // Comes after the line was added, so the list names every device even once the shown one
        // is settled.
        if (identity.SensorType == bus::SensorNone || shownChosen) continue;
        // The first temperature sensor is taken provisionally and gives way to an exact match.
        // With A, B, C on the bus and B chosen, Shown is A, then B, and C is passed over.
        const bool first = report.Shown.SensorType == bus::SensorNone;
        if (first || id == shownId) report.Shown = identity;
        shownChosen = !shownId.empty() && id == shownId;
    }
    // Without a temperature sensor the first device is reported; empty roms leave Shown at its
    // default.
    if (report.Shown.SensorType == bus::SensorNone && !roms.empty())
        report.Shown = bus::IdentifySensor(roms.front());
    return report;
}

}  // namespace qm52::dialogs
