// SPDX-License-Identifier: GPL-3.0-or-later
// The sensors' names and calibration offsets in QM.ini, each in a section of its own named by
// the sensor's identity ("[SENSOR 280008014C3BA2F7]", keys Name and Offset), and the shown
// sensor in [SENSORS] (key Shown). The 21 keys of the other sections are not touched.
#pragma once

#include <map>
#include <string>

#include "measure/BusSensors.h"
#include "settings/IniFile.h"

namespace qm52::settings {

struct SensorSettings {
    std::map<std::string, measure::SensorCalibration> Calibrations;  // by identity
    std::string ShownSensorId;  // empty: the first sensor found
};

// Every section of a sensor whose name is "SENSOR " and an identity (in either case; a
// section whose identity is not sixteen hex digits is left alone, the first of two for one
// sensor counts). A name is taken as plain text (measure::PlainSensorName); an offset that
// does not convert or lies beyond measure::MaxCalibrationOffset is 0. A Shown that is no
// identity is empty.
SensorSettings LoadSensorSettings(const IniFile& file, char decimalSeparator);

// Writes the section of every sensor with a name or an offset, and of every sensor whose
// section the file has already; [SENSORS] only when a sensor is chosen or the file has the
// key. A file of someone with one unnamed sensor stays as it was.
void StoreSensorSettings(IniFile& file, const SensorSettings& settings, char decimalSeparator);

}  // namespace qm52::settings
