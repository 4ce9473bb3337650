// SPDX-License-Identifier: GPL-3.0-or-later
// Loading, repairing and saving the settings file QM.ini in the settings folder.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "alarm/AlarmSettings.h"
#include "feeds/FeedSettings.h"
#include "measure/ExportFileChoice.h"
#include "measure/Measurement.h"
#include "measure/SensorPort.h"
#include "notify/DesktopSettings.h"
#include "settings/HistorySettingsIni.h"
#include "settings/IniFile.h"

namespace qm52::settings {

// The settings the main window holds itself: the alarm sound and the start with the window,
// the checked states of its check boxes ControlT and AutoScale, the graph's scale, the value
// panel's text colour, the drawing's colours, the export's file, the feeds', the desktop's, the
// history's and the alarm's settings. The window keeps them from LoadSettings on and hands them
// to SaveSettings.
struct WindowSettings {
    bool SignalUse = false;  // the alarm sounds
    bool AutoRun = false;    // measuring starts after the first search
    std::uint8_t Port = 0;   // the port chosen: 1 to 4 for COM1 to COM4
    bool ControlT = true;
    bool AutoScale = true;
    measure::Temp LoT = measure::RangeBottom;  // the graph's scale when it is not automatic
    measure::Temp HiT = measure::RangeTop;
    measure::Colour TempValueColor = 0;
    measure::DisplayColours Colours;
    measure::ExportFileChoice ExportFile;  // the Celsius file the export writes
    feeds::FeedSettings Feeds;        // the feeds dialog changes them, the feed service runs them
    notify::DesktopSettings Desktop;  // notifications and the tray icon, from the menu
    HistorySettings History;          // how long the history keeps its rows
    alarm::AlarmSettings Alarms;      // delay, margin and the command, from the alarm dialog
};

// settingsFolder (with its trailing separator) followed by "QM.ini".
std::string SettingsPath(const std::string& settingsFolder);

// Reads QM.ini in settingsFolder: the 21 keys and the feeds', the desktop's, the history's and
// the alarm's sections into the window's settings it returns, and the measurement (levels,
// export on and its period, the sensors' names and offsets and the shown sensor); a missing
// file, key or unconvertible value gives the key's default. Repairs what is out of range.
// Never fails.
WindowSettings LoadSettings(const std::string& settingsFolder, measure::Measurement& measurement);

// The same from the settings file at path, whatever its name (the service's --config).
// readError: why the file could not be read, empty when it was.
WindowSettings LoadSettingsFile(const std::string& path, measure::Measurement& measurement,
                                std::error_code& readError);

// The same from a file already in memory, with reals read with decimalSeparator.
WindowSettings LoadSettingsFrom(const IniFile& file, measure::Measurement& measurement,
                                char decimalSeparator);

// Writes the 21 keys and the feeds', the desktop's, the history's, the sensors' and the alarm's
// sections into QM.ini in settingsFolder, keeping every other line of it; PORT is sensorPort's
// open port, or the window's Port when none is open. The file is replaced whole or not at all. Throws SettingsWriteError
// ("Unable to write to " and the path) when it cannot be written.
void SaveSettings(const std::string& settingsFolder, const measure::Measurement& measurement,
                  const measure::SensorPort& sensorPort, const WindowSettings& window);

// The writes of SaveSettings on a file in memory.
void StoreSettings(IniFile& file, const measure::Measurement& measurement,
                   const measure::SensorPort& sensorPort, const WindowSettings& window,
                   char decimalSeparator);

}  // namespace qm52::settings
