#include "uartio/PortNames.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

namespace qm52::uartio {

namespace {

constexpr int kComPortCount = 4;
constexpr const char* kComPrefix = "com";
constexpr const char* kFallbackDevicePrefix = "/dev/ttyS";  // COM1 is ttyS0
constexpr const char* kPortLinkFolder = "ports";

// Virtual consoles (tty0 is the one in front): major 4, minors 0..63. The lines above 63 are
// the serial ports ttyS*.
constexpr unsigned kVirtualConsoleMajor = 4;
constexpr unsigned kVirtualConsoleMinors = 64;

// Devices that lead to a console whatever the list says: the console itself, the caller's
// controlling terminal and the virtual console in front.
const char* const kAlwaysConsoleNames[] = {"console", "tty", "tty0"};

// The port number 1..4 of a name "COM1" ... "COM4" in any case, 0 for any other name.
int ComPortNumber(const char* portName) {
    if (std::strlen(portName) != std::strlen(kComPrefix) + 1) return 0;
    for (std::size_t i = 0; i < std::strlen(kComPrefix); ++i) {
        if (std::tolower(static_cast<unsigned char>(portName[i])) != kComPrefix[i]) return 0;
    }
    const char digit = portName[std::strlen(kComPrefix)];
    return digit >= '1' && digit < '1' + kComPortCount ? digit - '0' : 0;
}

std::vector<std::string> ConsoleNames(const std::string& consoleList) {
    std::istringstream words(consoleList);
    std::vector<std::string> names{std::istream_iterator<std::string>(words), {}};
    names.insert(names.end(), std::begin(kAlwaysConsoleNames), std::end(kAlwaysConsoleNames));
    return names;
}

// /dev/tty followed by digits only.
bool IsVirtualConsolePath(const std::string& path) {
    constexpr std::string_view prefix = "/dev/tty";
    if (path.size() <= prefix.size() || !path.starts_with(prefix)) return false;
    return std::all_of(path.begin() + prefix.size(), path.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

PortEnvironment SystemEnvironment() {
    PortEnvironment environment;
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) environment.programFolder = program.parent_path().string();
    std::ifstream list(kConsoleListFile);
    environment.consoleList.assign(std::istreambuf_iterator<char>(list), {});
    return environment;
}

std::optional<std::string> ResolvePortName(const char* portName, const std::string& programFolder) {
    if (portName == nullptr) return std::nullopt;
    const std::size_t length = strnlen(portName, kMaxPortNameLength + 1);
    if (length == 0 || length > kMaxPortNameLength) return std::nullopt;
    if (std::strchr(portName, '/') != nullptr) return std::string(portName);

    const int number = ComPortNumber(portName);
    if (number == 0) return std::nullopt;
    const std::filesystem::path portsFolder =
        std::filesystem::path(programFolder) / kPortLinkFolder;
    const std::filesystem::path link = portsFolder / (kComPrefix + std::to_string(number));
    std::error_code error;
    const auto status = std::filesystem::symlink_status(link, error);
    if (error || !std::filesystem::exists(status)) {
        return kFallbackDevicePrefix + std::to_string(number - 1);
    }
    if (!std::filesystem::is_symlink(status)) return link.string();
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error) return std::nullopt;
    // A relative target counts from the folder of the link, as the system reads it.
    return (target.is_absolute() ? target : portsFolder / target).lexically_normal().string();
}

bool IsConsoleLine(const std::string& resolvedPath, const std::string& consoleList) {
    if (IsVirtualConsolePath(resolvedPath)) return true;
    struct stat device {};
    const bool isCharDevice = stat(resolvedPath.c_str(), &device) == 0 && S_ISCHR(device.st_mode);
    if (isCharDevice && major(device.st_rdev) == kVirtualConsoleMajor &&
        minor(device.st_rdev) < kVirtualConsoleMinors) {
        return true;
    }
    for (const std::string& name : ConsoleNames(consoleList)) {
        const std::string consolePath = "/dev/" + name;
        if (resolvedPath == consolePath) return true;
        struct stat console {};
        if (isCharDevice && stat(consolePath.c_str(), &console) == 0 && S_ISCHR(console.st_mode) &&
            console.st_rdev == device.st_rdev) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> DeviceToOpen(const char* portName, const PortEnvironment& environment) {
    const auto path = ResolvePortName(portName, environment.programFolder);
    if (!path) return std::nullopt;
    std::error_code error;
    // Open the device the links lead to, so the console check and the open see the same file.
    const std::string device = std::filesystem::canonical(*path, error).string();
    if (error || IsConsoleLine(device, environment.consoleList)) return std::nullopt;
    return device;
}

}  // namespace qm52::uartio
