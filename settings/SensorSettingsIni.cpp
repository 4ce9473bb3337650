// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SensorSettingsIni.h"

#include <string_view>

#include "measure/SensorNames.h"

namespace qm52::settings {

namespace {

constexpr std::string_view Sensors = "SENSORS";
// The trailing space belongs to the prefix: it parts the word from the identity, so a sensor's
// section is "SENSOR " followed directly by its sixteen digits.
constexpr std::string_view SensorSectionPrefix = "SENSOR ";

std::string SensorSection(const std::string& id) { return std::string(SensorSectionPrefix) + id; }

// The identity a section name holds, or empty. Section names are compared without regard to
// case, as every other name of the file.
std::string SectionSensorId(std::string_view section) {
    // A name no longer than the prefix holds no identity. This turns away "SENSORS", seven
    // characters like the prefix, and keeps the loop below inside the name.
    if (section.size() <= SensorSectionPrefix.size()) return {};
    for (std::size_t i = 0; i < SensorSectionPrefix.size(); ++i) {
        const char c = section[i];
        // Only the section's character is raised to upper case, so the prefix constant has to stay
        // in upper case to match at all.
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != SensorSectionPrefix[i])
            return {};
    }
    return measure::NormalSensorId(section.substr(SensorSectionPrefix.size()));
}

bool IsDefault(const measure::SensorCalibration& calibration) {
    return calibration.Name.empty() && calibration.Offset == 0.0L;
}

}  // namespace

SensorSettings LoadSensorSettings(const IniFile& file, char decimalSeparator) {
    SensorSettings settings;
    for (const std::string& section : file.SectionNames()) {
        const std::string id = SectionSensorId(section);
        // The map is keyed by the normal identity, so two spellings of one section meet here and
        // the later one is skipped.
        if (id.empty() || settings.Calibrations.contains(id)) continue;
        measure::SensorCalibration calibration;
        // The file's own section spelling: a read finds the first section of that name.
        calibration.Name = measure::PlainSensorName(file.ReadString(section, "Name", ""));
        const double offset = file.ReadFloat(section, "Offset", 0.0, decimalSeparator);
        // An offset out of bounds becomes 0, not the nearest bound.
        calibration.Offset = measure::IsValidCalibrationOffset(offset) ? offset : 0.0;
        settings.Calibrations.emplace(id, std::move(calibration));
    }
    settings.ShownSensorId = measure::NormalSensorId(file.ReadString(Sensors, "Shown", ""));
    return settings;
}

void StoreSensorSettings(IniFile& file, const SensorSettings& settings, char decimalSeparator) {
    for (const auto& [id, calibration] : settings.Calibrations) {
        if (!measure::IsSensorId(id)) continue;  // never a section named by anything else
        const std::string section = SensorSection(id);
        // Defaults are skipped only while the file has neither key. Once it has one, they must be
        // written, or a name the user cleared would come back at the next load.
        if (IsDefault(calibration) && !file.ReadValue(section, "Name") &&
            !file.ReadValue(section, "Offset"))
            continue;
        file.WriteString(section, "Name", measure::PlainSensorName(calibration.Name));
        file.WriteFloat(section, "Offset", static_cast<double>(calibration.Offset),
                        decimalSeparator);
    }
    // An emptied choice still overwrites an existing key; otherwise the old sensor would be shown
    // again after the next load.
    if (!settings.ShownSensorId.empty() || file.ReadValue(Sensors, "Shown"))
        file.WriteString(Sensors, "Shown", measure::NormalSensorId(settings.ShownSensorId));
}

}  // namespace qm52::settings
