#include "measure/DataFiles.h"

#ifdef __linux__
#include <fcntl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>

#include "measure/TempFormat.h"

namespace qm52::measure {

namespace fs = std::filesystem;

namespace {

constexpr const char* DataFolderName = "DATA";
constexpr const char* CelsiusFileName = "tempC.txt";
constexpr const char* FahrenheitFileName = "tempF.txt";
constexpr const char* LineEnd = "\r\n";
// The new content waits in ".<name>.XXXXXX" beside the target, the X random letters and
// digits: a name that no user file is expected to have, and never one that exists.
constexpr char TempNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TempNameRandomLength = 6;
constexpr int TempNameAttempts = 100;  // each taken name is one chance in 62^6 again
constexpr Temp FahrenheitScale = 1.8L;
constexpr Temp FahrenheitOffset = 32.0L;

// The bound paths and the Celsius file held open since OpenDataFiles. The GUI thread binds,
// the sampling thread writes; the pause hand-over keeps them apart, the lock makes it sure.
struct ExportState {
    std::mutex Mutex;
    std::string CelsiusPath;
    std::string FahrenheitPath;
    std::FILE* HeldCelsius = nullptr;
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

void CloseHeld(ExportState& state) {
    if (state.HeldCelsius != nullptr) std::fclose(state.HeldCelsius);
    state.HeldCelsius = nullptr;
}

// Reserves the file's space before the text goes in. On ext4 a file renamed over another
// one has its delayed-allocated content written to disk at once, a block I/O every export;
// with the space already reserved, the rename does not wait for that. A failure costs nothing.
void ReserveSpace([[maybe_unused]] std::FILE* file, [[maybe_unused]] std::size_t size) {
#ifdef __linux__
    fallocate(fileno(file), 0, 0, static_cast<off_t>(size));
#endif
}

// Writes the whole text into the open file and closes it; false on any short write.
bool WriteAndClose(std::FILE* file, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return (std::fclose(file) == 0) && written;
}

// Writes the whole text into a file opened with mode; false on any short write.
bool WriteWhole(const fs::path& path, const char* mode, const std::string& text) {
    std::FILE* file = std::fopen(path.string().c_str(), mode);
    return file != nullptr && WriteAndClose(file, text);
}

// Creates a new file beside target under a fresh temporary name and opens it for writing.
// The creation is exclusive, so it is never a file that was there before, nor the target of
// a planted link; nullptr when no such file can be made.
std::FILE* CreateTempBeside(const fs::path& target, fs::path& created) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof TempNameLetters - 2);
    for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
        std::string name = "." + target.filename().string() + ".";
        for (int i = 0; i < TempNameRandomLength; ++i) name += TempNameLetters[letter(random)];
        created = target.parent_path() / name;
        errno = 0;
        if (std::FILE* file = std::fopen(created.string().c_str(), "wbx")) return file;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// The new content goes into a file beside the target and is renamed over it, so a reader
// always finds either the old line or the new one, never an empty or partial file. Where
// the folder takes no new entries (a custom file in a folder that is writable only for that
// file), the file is rewritten in place instead.
bool ReplaceFile(const std::string& pathText, const std::string& text) {
    std::error_code ec;
    fs::path target(pathText);
    fs::file_status old = fs::symlink_status(target, ec);
    // A link stays a link: the file it points to is the one replaced.
    if (fs::is_symlink(old)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
        old = fs::status(target, ec);
    }
    fs::path temp;
    if (std::FILE* file = CreateTempBeside(target, temp)) {
        ReserveSpace(file, text.size());
        if (WriteAndClose(file, text)) {
            // The new file mostly has the old one's permissions already; a change of them is
            // a journalled write, a look at them is not.
            if (fs::exists(old) && fs::status(temp, ec).permissions() != old.permissions())
                fs::permissions(temp, old.permissions(), ec);
            fs::rename(temp, target, ec);
            if (!ec) return true;
        }
        fs::remove(temp, ec);  // made just now by this call: nobody else's file
    }
    return WriteWhole(target, "wb", text);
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
    std::error_code ec;
    const fs::path folderPath = fs::path(DataHome) / DataFolderName;
    if (!fs::is_directory(folderPath, ec)) {
        // create_directory makes only the last level; a missing parent is a failure.
        fs::create_directory(folderPath, ec);
        if (!fs::is_directory(folderPath, ec)) {
            ReportFailure("Can not create folder\r\r" + folder);
            return false;
        }
    }

    if (FileType == 1 && FileSave.empty()) FileType = 0;  // nothing chosen: the usual file
    if (FileType == 0) FileSave = folder + CelsiusFileName;

    ExportState& state = State();
    bool opened = false;
    {
        std::lock_guard lock(state.Mutex);
        CloseHeld(state);
        state.CelsiusPath = FileSave;
        state.FahrenheitPath = folder + FahrenheitFileName;
        // Appending keeps an existing line until the first export and creates a missing file.
        state.HeldCelsius = std::fopen(FileSave.c_str(), "ab");
        opened = state.HeldCelsius != nullptr;
    }
    if (!opened) {
        ReportFailure("File not found\r\n" + FileSave + "\r\r\nProgram stoped process!");
        return false;
    }
    return true;
}

void CloseCelsiusFile() {
    std::lock_guard lock(State().Mutex);
    CloseHeld(State());
}

bool WriteDataFiles(Temp t) {
    ExportState& state = State();
    std::lock_guard lock(state.Mutex);
    if (state.CelsiusPath.empty()) return false;  // OpenDataFiles has not run
    CloseHeld(state);
    const bool celsius = ReplaceFile(state.CelsiusPath, ExportLine(t, 'C'));
    const bool fahrenheit =
        ReplaceFile(state.FahrenheitPath, ExportLine(CelsiusToFahrenheit(t), 'F'));
    return celsius && fahrenheit;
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
