#include "measure/DataFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "measure/TempFormat.h"
#include "platform/FileReplacement.h"

namespace qm52::measure {

namespace fs = std::filesystem;

namespace {

constexpr const char* DataFolderName = "DATA";
constexpr const char* CelsiusFileName = "tempC.txt";
constexpr const char* FahrenheitFileName = "tempF.txt";
constexpr const char* LineEnd = "\r\n";
constexpr const char* NotOpenedReason = "the export files were not opened";
constexpr Temp FahrenheitScale = 1.8L;
constexpr Temp FahrenheitOffset = 32.0L;

// The bound paths and the Celsius file held open since OpenDataFiles. The GUI thread binds,
// the sampling thread writes; the pause hand-over keeps them apart, the lock makes it sure.
struct ExportState {
    std::mutex Mutex;
    std::string Folder;  // the DATA folder, without a trailing separator
    std::string CelsiusPath;
    std::string FahrenheitPath;
    platform::HeldFile HeldCelsius;
    ExportFailureHandler OnFailure;
};

ExportState& State() {
    static ExportState state;
    return state;
}

std::string DataFolder() { return DataHome + DataFolderName + char(fs::path::preferred_separator); }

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

ExportResult Replace(const std::string& path, const std::string& line) {
    if (const auto error = platform::ReplaceFileContent(path, line, platform::Durability::Visible))
        return {path, error.message()};
    return {};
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

bool OpenDataFiles() {
    const std::string folder = DataFolder();
    const fs::path folderPath = fs::path(DataHome) / DataFolderName;
    if (MakeFolder(folderPath)) {
        ReportFailure("Can not create folder\r\r" + folder);
        return false;
    }

    if (FileType == 1 && FileSave.empty()) FileType = 0;  // nothing chosen: the usual file
    if (FileType == 0) FileSave = folder + CelsiusFileName;

    ExportState& state = State();
    std::error_code error;
    {
        std::lock_guard lock(state.Mutex);
        state.Folder = folderPath.string();
        state.CelsiusPath = FileSave;
        state.FahrenheitPath = folder + FahrenheitFileName;
        // An existing line stays until the first export; a missing file is made empty.
        error = platform::OpenForReplacement(FileSave, state.HeldCelsius);
    }
    if (error) {
        ReportFailure("File not found\r\n" + FileSave + "\r\r\nProgram stoped process!");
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
    if (state.CelsiusPath.empty()) return {"", NotOpenedReason};
    state.HeldCelsius.Close();
    // A DATA folder deleted while the program runs is made again; another folder is the
    // user's and stays theirs to make.
    if (const auto error = MakeFolder(state.Folder)) return {state.Folder, error.message()};
    const ExportResult celsius = Replace(state.CelsiusPath, ExportLine(t, 'C'));
    const ExportResult fahrenheit =
        Replace(state.FahrenheitPath, ExportLine(CelsiusToFahrenheit(t), 'F'));
    return celsius ? fahrenheit : celsius;
}

std::string CelsiusFilePath() {
    std::lock_guard lock(State().Mutex);
    return State().CelsiusPath;
}

std::string FahrenheitFilePath() {
    std::lock_guard lock(State().Mutex);
    return State().FahrenheitPath;
}

}  // namespace qm52::measure
