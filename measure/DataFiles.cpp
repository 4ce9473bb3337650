// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/DataFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "measure/SensorNames.h"
#include "measure/TempFormat.h"
#include "platform/FileReplacement.h"

namespace qm52::measure {

namespace fs = std::filesystem;

namespace {

constexpr const char* DataFolderName = "DATA";
constexpr const char* CelsiusFileName = "tempC.txt";
constexpr const char* FahrenheitFileName = "tempF.txt";
constexpr const char* SensorFileExtension = ".txt";
constexpr const char* LineEnd = "\r\n";
constexpr const char* NotOpenedReason = "the export files were not opened";
constexpr Temp FahrenheitScale = 1.8L;
constexpr Temp FahrenheitOffset = 32.0L;

// One export file: where it is and what the last export left in it. A line that is
// already there, in the very file the export left, is not written again: the file only
// gets a new modification time, as a rewrite would give it. Allocating and freeing the
// blocks of a new file every second is most of an export's cost.
struct ExportFile {
    std::string Path;
    std::string Line;
    platform::FileStamp Stamp;

    void Bind(std::string path) { *this = {std::move(path), {}, {}}; }

    // True when the file still holds line as the last export left it; it is then renewed.
    bool Renew(const std::string& line) {
        return line == Line && platform::RenewUntouched(Path, Stamp);
    }

    ExportResult Replace(std::string line) {
        Line.clear();
        if (const auto error =
                platform::ReplaceFileContent(Path, line, platform::Durability::Visible, Stamp))
            return {Path, error.message()};
        Line = std::move(line);
        return {};
    }
};

// The bound paths and the Celsius file held open since OpenDataFiles. The GUI thread binds,
// the sampling thread writes; the pause hand-over keeps them apart, the lock makes it sure.
struct ExportState {
    std::mutex Mutex;
    std::string Folder;  // the DATA folder, without a trailing separator
    ExportFile Celsius;
    ExportFile Fahrenheit;
    platform::HeldFile HeldCelsius;
    std::map<std::string, ExportFile> SensorFiles;  // by identity, bound at their first export
    ExportFailureHandler OnFailure;
};

ExportState& State() {
    static ExportState state;
    return state;
}

std::string DataFolder(const std::string& dataHome) {
    return dataHome + DataFolderName + char(fs::path::preferred_separator);
}

void ReportFailure(const std::string& message) {
    ExportFailureHandler handler;
    {
        std::lock_guard lock(State().Mutex);
        handler = State().OnFailure;
    }
    if (handler) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", ExportFailureCaption, message.c_str());
    std::_Exit(EXIT_SUCCESS);  // ends at once, as after the message box: no close handling
}

// One level only, never a parent. Empty when the folder is there afterwards.
std::error_code MakeFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return {};
    fs::create_directory(folder, ec);
    if (ec) return ec;
    if (fs::is_directory(folder, ec)) return {};
    return std::make_error_code(std::errc::not_a_directory);  // a file in its place
}

}  // namespace

void SetExportFailureHandler(ExportFailureHandler handler) {
    std::lock_guard lock(State().Mutex);
    State().OnFailure = std::move(handler);
}

std::string ExportLine(Temp value, char unit) {
    std::string line = value > 0 ? "+" : "";
    line += FormatTemp(value);
    line += '\'';
    line += unit;
    line += LineEnd;
    return line;
}

Temp CelsiusToFahrenheit(Temp celsius) {
    return RoundTenthsHalfEven(celsius * FahrenheitScale + FahrenheitOffset);
}

bool OpenDataFiles(const std::string& dataHome, ExportFileChoice& choice) {
    const std::string folder = DataFolder(dataHome);
    const fs::path folderPath = fs::path(dataHome) / DataFolderName;
    if (MakeFolder(folderPath)) {
        ReportFailure("Can not create folder\r\r" + folder);
        return false;
    }

    // Nothing chosen: the usual file.
    if (choice.FileType == 1 && choice.FileSave.empty()) choice.FileType = 0;
    if (choice.FileType == 0) choice.FileSave = folder + CelsiusFileName;

    ExportState& state = State();
    std::error_code error;
    {
        std::lock_guard lock(state.Mutex);
        state.Folder = folderPath.string();
        state.Celsius.Bind(choice.FileSave);
        state.Fahrenheit.Bind(folder + FahrenheitFileName);
        state.SensorFiles.clear();
        // An existing line stays until the first export, which makes a missing file.
        error = platform::OpenForReplacement(choice.FileSave, state.HeldCelsius);
    }
    if (error) {
        ReportFailure("File not found\r\n" + choice.FileSave + "\r\r\nProgram stoped process!");
        return false;
    }
    return true;
}

void CloseCelsiusFile() {
    std::lock_guard lock(State().Mutex);
    State().HeldCelsius.Close();
}

ExportResult WriteDataFiles(Temp t) {
    ExportState& state = State();
    std::lock_guard lock(state.Mutex);
    if (state.Celsius.Path.empty()) return {"", NotOpenedReason};
    state.HeldCelsius.Close();
    std::string celsiusLine = ExportLine(t, 'C');
    std::string fahrenheitLine = ExportLine(CelsiusToFahrenheit(t), 'F');
    const bool celsiusKept = state.Celsius.Renew(celsiusLine);
    const bool fahrenheitKept = state.Fahrenheit.Renew(fahrenheitLine);
    if (celsiusKept && fahrenheitKept) return {};
    // A DATA folder deleted while the program runs is made again; another folder is the
    // user's and stays theirs to make.
    if (const auto error = MakeFolder(state.Folder)) return {state.Folder, error.message()};
    const ExportResult celsius =
        celsiusKept ? ExportResult{} : state.Celsius.Replace(std::move(celsiusLine));
    const ExportResult fahrenheit =
        fahrenheitKept ? ExportResult{} : state.Fahrenheit.Replace(std::move(fahrenheitLine));
    return celsius ? fahrenheit : celsius;
}

ExportResult WriteSensorFiles(const std::vector<BusSensorStatus>& sensors) {
    ExportState& state = State();
    std::lock_guard lock(state.Mutex);
    if (state.Folder.empty()) return {"", NotOpenedReason};
    ExportResult first;
    bool folderChecked = false;
    for (const BusSensorStatus& sensor : sensors) {
        if (sensor.SensorType == SensorNone || !IsSensorId(sensor.Id)) continue;
        auto [entry, added] = state.SensorFiles.try_emplace(sensor.Id);
        ExportFile& file = entry->second;
        if (added) file.Bind((fs::path(state.Folder) / (sensor.Id + SensorFileExtension)).string());
        std::string line = ExportLine(sensor.Value, 'C');
        if (file.Renew(line)) continue;
        if (!folderChecked) {
            if (const auto error = MakeFolder(state.Folder)) return {state.Folder, error.message()};
            folderChecked = true;
        }
        const ExportResult result = file.Replace(std::move(line));
        if (first && !result) first = result;
    }
    return first;
}

std::string SensorFilePath(const std::string& sensorId) {
    std::lock_guard lock(State().Mutex);
    if (State().Folder.empty() || !IsSensorId(sensorId)) return {};
    return (fs::path(State().Folder) / (sensorId + SensorFileExtension)).string();
}

std::string CelsiusFilePath() {
    std::lock_guard lock(State().Mutex);
    return State().Celsius.Path;
}

std::string FahrenheitFilePath() {
    std::lock_guard lock(State().Mutex);
    return State().Fahrenheit.Path;
}

}  // namespace qm52::measure
