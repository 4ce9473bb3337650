// SPDX-License-Identifier: GPL-3.0-or-later
// The program's folders on Windows: beside QM52.exe for a portable copy, else the user's
// %APPDATA%\QM52 (settings) and %LOCALAPPDATA%\QM52 (DATA\). Paths are UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/ProgramFolders.h"
#include "platform/WindowsText.h"

namespace qm52::platform {

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kSettingsFileName = L"QM.ini";
constexpr const char* kApplicationFolder = "QM52";
constexpr const char* kDefaultConfigHome = "AppData\\Roaming";
constexpr const char* kDefaultDataHome = "AppData\\Local";

std::string Variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? ToUtf8(value) : "";
}

// A variable counts only as an absolute path; otherwise the default under the profile.
std::string UserFolder(const std::string& variable, const std::string& home,
                       const char* defaultBelowHome) {
    const fs::path base = fs::path(FromUtf8(variable)).is_absolute()
                              ? fs::path(FromUtf8(variable))
                              : fs::path(FromUtf8(home)) / defaultBelowHome;
    return ToUtf8((base / kApplicationFolder).lexically_normal().wstring()) + "\\";
}

// Whether a new file can be made in the folder: the folder's access rules decide, which the
// read-only attribute does not show, so the test makes one (removed again when closed).
bool CanCreateFilesIn(const fs::path& folder) {
    const fs::path probe = folder / L".qm52-write-test";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// A folder below Program Files is an installed copy even where it can be written (an
// administrator's, or Wine's, which grants every access): its settings go to the user's
// folders, and the uninstaller finds nothing of the user's beside the program.
bool IsBelowProgramFiles(const fs::path& folder) {
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        const wchar_t* value = _wgetenv(name);
        if (value == nullptr || *value == L'\0') continue;
        const fs::path root = fs::path(value).lexically_normal();
        const auto [rootEnd, folderAt] = std::mismatch(
            root.begin(), root.end(), folder.begin(), folder.end(),
            [](const fs::path& a, const fs::path& b) {
                return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
            });
        if (rootEnd == root.end()) return true;
    }
    return false;
}

bool KeepsFilesBesideProgram(const std::string& programFolder) {
    if (programFolder.empty()) return false;
    const fs::path folder = fs::path(FromUtf8(programFolder)).lexically_normal();
    const DWORD settings = GetFileAttributesW((folder / kSettingsFileName).c_str());
    if (settings != INVALID_FILE_ATTRIBUTES) return true;
    return !IsBelowProgramFiles(folder) && CanCreateFilesIn(folder);
}

// Makes each missing level of the folder; the user's profile folders are the user's alone.
bool MakeFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(fs::path(FromUtf8(folder)), error);
    return fs::is_directory(fs::path(FromUtf8(folder)), error);
}

}  // namespace

FolderEnvironment SystemFolderEnvironment() {
    FolderEnvironment environment;
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) break;
        if (length < program.size()) {
            program.resize(length);
            environment.programFolder = ToUtf8(fs::path(program).parent_path().wstring());
            break;
        }
        program.resize(program.size() * 2);
    }
    environment.configHome = Variable(L"APPDATA");
    environment.dataHome = Variable(L"LOCALAPPDATA");
    environment.home = Variable(L"USERPROFILE");
    return environment;
}

ProgramFolders ChooseFolders(const FolderEnvironment& environment) {
    if (KeepsFilesBesideProgram(environment.programFolder)) {
        const std::string folder = environment.programFolder + "\\";
        return {true, folder, folder, {}};
    }
    return {false,
            UserFolder(environment.configHome, environment.home, kDefaultConfigHome),
            UserFolder(environment.dataHome, environment.home, kDefaultDataHome),
            {}};
}

bool MakeUserFolders(const ProgramFolders& folders) {
    if (folders.portable) return true;
    return MakeFolder(folders.settings) && MakeFolder(folders.data);
}

// COM1..COM4 are Windows' own ports: no ports/ folder of links to explain.
bool MakePortsFolder(const ProgramFolders&) { return true; }

}  // namespace qm52::platform
