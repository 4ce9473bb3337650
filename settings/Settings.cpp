// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include "platform/FileReplacement.h"
#include "settings/AlarmSettingsIni.h"
#include "settings/DesktopSettingsIni.h"
#include "settings/HistorySettingsIni.h"
#include "settings/FeedSettingsIni.h"
#include "settings/IniNumbers.h"
#include "settings/SensorSettingsIni.h"
#include "settings/SettingsError.h"
#include "settings/SettingsValidation.h"

namespace qm52::settings {

namespace {

using measure::Colour;

constexpr const char* FileName = "QM.ini";

constexpr std::string_view General = "GENERAL";
constexpr std::string_view Colors = "COLORS";
constexpr std::string_view Limits = "LIMITS";
constexpr std::string_view Levels = "LEVELS";
constexpr std::string_view Data = "DATA";

// Defaults of the keys a file lacks.
constexpr bool DefaultSignalUse = true;
// These defaults take effect through the reads in LoadSettingsFrom, which hand them over as the
// fallback. They are separate from the member initialisers of WindowSettings, which a load
// overwrites.
constexpr bool DefaultControlT = true;
constexpr bool DefaultAutoScale = true;
constexpr bool DefaultAutoRun = false;
constexpr std::int32_t DefaultPort = 1;
// The lowest byte is red: 0x000080FF has blue 00, green 80 and red FF, which gives orange. Written
// in the usual RRGGBB order the same digits would be a blue.
constexpr Colour DefaultTempColor = 0x000080FF;       // orange
constexpr Colour DefaultTempValueColor = 0x00000000;  // black
constexpr Colour DefaultNormalColor = 0x00C4FFC4;     // pale green
constexpr Colour DefaultStopColor = 0x00E7CEFF;       // pale pink
constexpr Colour DefaultErrorColor = 0x00FFB7B7;      // pale blue
constexpr Colour DefaultLoTColor = 0x00FFA953;        // sky blue
constexpr Colour DefaultHiTColor = 0x00B366FF;        // pink
constexpr Colour DefaultLPTColor = 0x00FF0000;        // blue
constexpr Colour DefaultHPTColor = 0x000000FF;        // red
// One pair of defaults serves both the graph's scale (LoT, HiT) and the alarm levels (LoL, HiL).
constexpr double DefaultLow = -55.0;
constexpr double DefaultHigh = 125.0;
constexpr bool DefaultSave = true;
constexpr std::int32_t DefaultPeriodSave = 1;
constexpr bool DefaultFileType = false;

// Colours are 0x00BBGGRR values kept in a signed 32-bit integer in the file.
Colour ReadColour(const IniFile& file, std::string_view key, Colour defaultValue) {
    // The default goes through the signed type on its way in and the result is cast back, so a
    // colour keeps its bits. Orange, 0x000080FF, is 33023 as an integer in the file.
    return static_cast<Colour>(
        file.ReadInteger(Colors, key, static_cast<std::int32_t>(defaultValue)));
}

void WriteColour(IniFile& file, std::string_view key, Colour value) {
    file.WriteInteger(Colors, key, static_cast<std::int32_t>(value));
}

// Only the low 8 bits of an integer count for the byte settings.
std::uint8_t ReadByte(const IniFile& file, std::string_view section, std::string_view key,
                      std::int32_t defaultValue) {
    // The cast wraps instead of clamping: 260 is read as 4, 256 as 0 and -1 as 255. The result
    // always fits the byte but may still be out of range for the setting, so ValidateSettings has
    // to follow.
    return static_cast<std::uint8_t>(file.ReadInteger(section, key, defaultValue));
}

}  // namespace

// Nothing is put between the two parts, so the folder must bring its own trailing separator.
std::string SettingsPath(const std::string& settingsFolder) { return settingsFolder + FileName; }

// Splits the file between two owners: the window's part is returned, while levels, export switch,
// period and sensors go straight into measurement, replacing what it held. Section and key names
// must stay the same as in StoreSettings, or a saved setting would quietly fall back to its
// default at the next start.
WindowSettings LoadSettingsFrom(const IniFile& file, measure::Measurement& measurement,
                                char decimalSeparator) {
    using namespace measure;
    WindowSettings window;
    window.SignalUse = file.ReadBool(General, "SignalUse", DefaultSignalUse);
    window.ControlT = file.ReadBool(General, "ControlT", DefaultControlT);
    window.AutoScale = file.ReadBool(General, "AutoScale", DefaultAutoScale);
    window.AutoRun = file.ReadBool(General, "AutoRun", DefaultAutoRun);
    window.Port = ReadByte(file, General, "PORT", DefaultPort);

    window.Colours.TempColor = ReadColour(file, "TempColor", DefaultTempColor);
    // Sits in the [COLORS] section with the others, but the window holds it outside Colours.
    window.TempValueColor = ReadColour(file, "TempValueColor", DefaultTempValueColor);
    window.Colours.NormalColor = ReadColour(file, "NormalColor", DefaultNormalColor);
    window.Colours.StopColor = ReadColour(file, "StopColor", DefaultStopColor);
    window.Colours.ErrorColor = ReadColour(file, "ErrorColor", DefaultErrorColor);
    window.Colours.LoTColor = ReadColour(file, "LoTColor", DefaultLoTColor);
    window.Colours.HiTColor = ReadColour(file, "HiTColor", DefaultHiTColor);
    window.Colours.LPTColor = ReadColour(file, "LPTColor", DefaultLPTColor);
    window.Colours.HPTColor = ReadColour(file, "HPTColor", DefaultHPTColor);

    window.LoT = file.ReadFloat(Limits, "LoT", DefaultLow, decimalSeparator);
    window.HiT = file.ReadFloat(Limits, "HiT", DefaultHigh, decimalSeparator);
    measurement.LoL = file.ReadFloat(Levels, "LoL", DefaultLow, decimalSeparator);
    measurement.HiL = file.ReadFloat(Levels, "HiL", DefaultHigh, decimalSeparator);

    measurement.Save = file.ReadBool(Data, "Save", DefaultSave);
    measurement.PeriodSave = ReadByte(file, Data, "PeriodSave", DefaultPeriodSave);
    // The file has a boolean here, the window a number: true becomes 1 and false 0.
    window.ExportFile.FileType = file.ReadBool(Data, "FileType", DefaultFileType) ? 1 : 0;
    window.ExportFile.FileSave = file.ReadString(Data, "FileSave", "");

    // Has to come after the port, the period, the scale and the levels are read, since it repairs
    // them in place. What is loaded below this call is not covered by it; LoadSensorSettings, for
    // one, checks its offsets itself.
    ValidateSettings(window, measurement);
    window.Feeds = LoadFeedSettings(file);
    window.Desktop = LoadDesktopSettings(file);
    window.History = LoadHistorySettings(file);
    // Read into a local first because both parts belong to the measurement, not to the window's
    // settings, and are moved there one by one.
    SensorSettings sensors = LoadSensorSettings(file, decimalSeparator);
    measurement.Calibrations = std::move(sensors.Calibrations);
    measurement.ShownSensorId = std::move(sensors.ShownSensorId);
    window.Alarms = LoadAlarmSettings(file);
    return window;
}

WindowSettings LoadSettings(const std::string& settingsFolder, measure::Measurement& measurement) {
    std::error_code readError;
    // The reason for a failed read ends here. A caller that has to tell an unreadable file from
    // one full of defaults calls LoadSettingsFile instead.
    return LoadSettingsFile(SettingsPath(settingsFolder), measurement, readError);
}

WindowSettings LoadSettingsFile(const std::string& path, measure::Measurement& measurement,
                                std::error_code& readError) {
    std::string text;
    // Whatever cannot be read gives the defaults, as a missing file does.
    readError = platform::ReadFileContent(path, text);
    // After a failed read the text must be empty, so that no part of a file is taken for the whole
    // and each key gets its default.
    if (readError) text.clear();
    // The separator is asked for at each load and each save, not kept in between. Both must take
    // it from the same function, because a real written with a comma does not convert when a point
    // is expected.
    return LoadSettingsFrom(IniFile(text), measurement, UserDecimalSeparator());
}

// Changes only the keys it names in the IniFile it is given, so the caller decides what text lies
// underneath and whether the result reaches the disk. A new setting needs its line here and its
// counterpart in LoadSettingsFrom.
void StoreSettings(IniFile& file, const measure::Measurement& measurement,
                   const measure::SensorPort& sensorPort, const WindowSettings& window,
                   char decimalSeparator) {
    using namespace measure;
    file.WriteBool(General, "SignalUse", window.SignalUse);
    file.WriteBool(General, "ControlT", window.ControlT);
    file.WriteBool(General, "AutoScale", window.AutoScale);
    file.WriteBool(General, "AutoRun", window.AutoRun);
    // The open port, so that a port chosen in the menu is kept only when it could be opened.
    const std::uint8_t openPort = sensorPort.OpenPort;
    // Zero means that no port is open. With port 2 open and 3 chosen, 2 is written; with none
    // open, 3 is written.
    file.WriteInteger(General, "PORT", openPort != 0 ? openPort : window.Port);

    WriteColour(file, "TempColor", window.Colours.TempColor);
    WriteColour(file, "TempValueColor", window.TempValueColor);
    WriteColour(file, "NormalColor", window.Colours.NormalColor);
    WriteColour(file, "StopColor", window.Colours.StopColor);
    WriteColour(file, "ErrorColor", window.Colours.ErrorColor);
    WriteColour(file, "LoTColor", window.Colours.LoTColor);
    WriteColour(file, "HiTColor", window.Colours.HiTColor);
    WriteColour(file, "LPTColor", window.Colours.LPTColor);
    WriteColour(file, "HPTColor", window.Colours.HPTColor);

    // Temperatures are held in a wider type than the file's functions take, hence the casts to
    // double here and below.
    file.WriteFloat(Limits, "LoT", static_cast<double>(window.LoT), decimalSeparator);
    file.WriteFloat(Limits, "HiT", static_cast<double>(window.HiT), decimalSeparator);
    file.WriteFloat(Levels, "LoL", static_cast<double>(measurement.LoL.Load()), decimalSeparator);
    file.WriteFloat(Levels, "HiL", static_cast<double>(measurement.HiL.Load()), decimalSeparator);

    file.WriteBool(Data, "Save", measurement.Save);
    file.WriteInteger(Data, "PeriodSave", measurement.PeriodSave);
    // Any value other than 0 is stored as true and comes back as 1.
    file.WriteBool(Data, "FileType", window.ExportFile.FileType != 0);
    file.WriteString(Data, "FileSave", window.ExportFile.FileSave);
    StoreFeedSettings(file, window.Feeds);
    StoreDesktopSettings(file, window.Desktop);
    StoreHistorySettings(file, window.History);
    // Puts the measurement's two sensor parts back into the SensorSettings that LoadSensorSettings
    // gave. The braces fill the members by position, so their order must follow the struct:
    // calibrations, then the shown identity.
    StoreSensorSettings(file, {measurement.Calibrations.Load(), measurement.ShownSensorId.Load()},
                        decimalSeparator);
    StoreAlarmSettings(file, window.Alarms);
}

// Works by reading, changing and replacing: the file is read afresh at each save, so lines added
// to it since the load survive, while the keys StoreSettings writes take the program's current
// values.
void SaveSettings(const std::string& settingsFolder, const measure::Measurement& measurement,
                  const measure::SensorPort& sensorPort, const WindowSettings& window) {
    const std::string path = SettingsPath(settingsFolder);
    std::string text;
    // A file that exists but cannot be read is not overwritten: its lines would be lost. A
    // link that is not followed holds no lines of ours; the save replaces it.
    const std::error_code readError = platform::ReadFileContent(path, text);
    // Two errors let the save go on, a missing file and a link that is not followed. Any other,
    // such as denied access, throws before a byte is written.
    if (readError && readError != std::errc::no_such_file_or_directory &&
        readError != platform::FileRefusal::LinkNotFollowed) {
        throw SettingsWriteError("Unable to write to " + path);
    }
    // Parsing the present text, not starting from an empty IniFile, is what keeps the lines this
    // program does not know.
    IniFile file(text);
    StoreSettings(file, measurement, sensorPort, window, UserDecimalSeparator());
    // A true result is the error, so the branch is the failure path. The caller learns of it by
    // the exception alone.
    if (platform::ReplaceFileContent(path, file.Text(), platform::Durability::OnDisk)) {
        throw SettingsWriteError("Unable to write to " + path);
    }
}

}  // namespace qm52::settings
