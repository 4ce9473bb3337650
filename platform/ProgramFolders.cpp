// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qm52::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFileName = "QM.ini";
constexpr const char* kDataFolder = "DATA";
constexpr const char* kApplicationFolder = "QM52";
constexpr const char* kDefaultConfigHome = ".config";
constexpr const char* kDefaultDataHome = ".local/share";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kSharedFolderMode = 0755;  // a portable copy's, as its folder is
constexpr const char* kPortsFolder = "ports";
constexpr const char* kPortsReadmeName = "README.txt";
constexpr const char* kPortsReadme =
    "A symbolic link comn here (com1 to com4) to a serial device makes it COMn in QM52's Port "
    "menu, for example: ln -sfn /dev/ttyUSB0 com1\n";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string HomeFolder() {
    std::string home = Variable("HOME");
    if (!home.empty()) return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// An XDG variable counts only as an absolute path; otherwise the default under home.
std::string UserFolder(const std::string& variable, const std::string& home,
                       const char* defaultBelowHome) {
    const fs::path base =
        fs::path(variable).is_absolute() ? fs::path(variable) : fs::path(home) / defaultBelowHome;
    return (base / kApplicationFolder).lexically_normal().string() + "/";
}

// Where the system's packages install programs. Root may write there, yet a program there is
// installed, not portable: its files beside it would outlive the package.
bool IsSystemLocation(const std::string& folder) {
    const fs::path path = fs::path(folder).lexically_normal();
    for (const char* system : {"/usr", "/opt", "/bin"}) {
        const fs::path relative = path.lexically_relative(system);
        if (!relative.empty() && *relative.begin() != "..") return true;
    }
    return false;
}

bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

// Why the program folder, which would be a portable copy's, cannot be trusted with the
// settings and the export files: another user could plant a QM.ini that points the export at
// the running user's files, or a DATA (or a link in its place) that leads it elsewhere. Empty
// when nobody else can write there: the folder is the user's or root's, not writable by group
// or others (sticky or not), and a QM.ini or DATA there is the user's or root's too.
std::string UntrustedReason(const std::string& programFolder) {
    struct stat folder {};
    if (stat(programFolder.c_str(), &folder) != 0) return "its folder cannot be examined";
    if (!TrustedOwner(folder.st_uid)) return "its folder belongs to another user";
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may write into its folder";
    for (const char* name : {kSettingsFileName, kDataFolder}) {
        struct stat entry {};
        const std::string path = (fs::path(programFolder) / name).string();
        if (lstat(path.c_str(), &entry) == 0 && !TrustedOwner(entry.st_uid))
            return std::string(name) + " beside it belongs to another user";
    }
    return {};
}

bool WouldKeepFilesBesideProgram(const std::string& programFolder) {
    if (programFolder.empty()) return false;
    std::error_code error;
    const auto settings = fs::symlink_status(fs::path(programFolder) / kSettingsFileName, error);
    if (fs::exists(settings)) return true;
    return !IsSystemLocation(programFolder) && access(programFolder.c_str(), W_OK) == 0;
}

// Makes each missing level of folder with the mode the XDG rules ask for (user only).
bool MakePrivateFolder(const fs::path& folder) {
    fs::path level;
    for (const fs::path& part : folder) {
        level /= part;
        if (part.empty() || mkdir(level.c_str(), kPrivateFolderMode) == 0) continue;
        if (errno != EEXIST) return false;
    }
    std::error_code error;
    return fs::is_directory(folder, error);
}

}  // namespace

FolderEnvironment SystemFolderEnvironment() {
    FolderEnvironment environment;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) environment.programFolder = program.parent_path().string();
    environment.configHome = Variable("XDG_CONFIG_HOME");
    environment.dataHome = Variable("XDG_DATA_HOME");
    environment.home = HomeFolder();
    return environment;
}

ProgramFolders ChooseFolders(const FolderEnvironment& environment) {
    std::string refusal;
    if (WouldKeepFilesBesideProgram(environment.programFolder)) {
        refusal = UntrustedReason(environment.programFolder);
        const std::string folder = environment.programFolder + "/";
        if (refusal.empty()) return {true, folder, folder, {}};
        refusal = "not a portable copy in " + folder + ": " + refusal;
    }
    return {false, UserFolder(environment.configHome, environment.home, kDefaultConfigHome),
            UserFolder(environment.dataHome, environment.home, kDefaultDataHome), refusal};
}

bool MakeUserFolders(const ProgramFolders& folders) {
    if (folders.portable) return true;
    return MakePrivateFolder(folders.settings) && MakePrivateFolder(folders.data);
}

bool MakePortsFolder(const ProgramFolders& folders) {
    const fs::path ports = fs::path(folders.settings) / kPortsFolder;
    if (mkdir(ports.c_str(), folders.portable ? kSharedFolderMode : kPrivateFolderMode) != 0 &&
        errno != EEXIST)
        return false;
    const fs::path readme = ports / kPortsReadmeName;
    std::error_code error;
    if (fs::exists(fs::symlink_status(readme, error))) return true;
    std::ofstream(readme) << kPortsReadme;
    return fs::is_regular_file(readme, error);
}

}  // namespace qm52::platform
