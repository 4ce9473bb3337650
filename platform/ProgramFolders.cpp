#include "platform/ProgramFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace qm52::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFileName = "QM.ini";
constexpr const char* kApplicationFolder = "QM52";
constexpr const char* kDefaultConfigHome = ".config";
constexpr const char* kDefaultDataHome = ".local/share";
constexpr mode_t kPrivateFolderMode = 0700;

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

bool KeepsFilesBesideProgram(const std::string& programFolder) {
    if (programFolder.empty()) return false;
    std::error_code error;
    const auto settings = fs::symlink_status(fs::path(programFolder) / kSettingsFileName, error);
    return fs::exists(settings) || access(programFolder.c_str(), W_OK) == 0;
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
    if (KeepsFilesBesideProgram(environment.programFolder)) {
        const std::string folder = environment.programFolder + "/";
        return {true, folder, folder};
    }
    return {false, UserFolder(environment.configHome, environment.home, kDefaultConfigHome),
            UserFolder(environment.dataHome, environment.home, kDefaultDataHome)};
}

bool MakeUserFolders(const ProgramFolders& folders) {
    if (folders.portable) return true;
    return MakePrivateFolder(folders.settings) && MakePrivateFolder(folders.data);
}

}  // namespace qm52::platform
