// SPDX-License-Identifier: GPL-3.0-or-later
#include "uartio/PortNames.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/ProgramFolders.h"
#include "uartio/PortDiscovery.h"

namespace qm52::uartio {

namespace {

constexpr const char* kComPrefix = "com";
constexpr const char* kPortLinkFolder = "ports";

// Virtual consoles (tty0 is the one in front): major 4, minors 0..63. The lines above 63 are
// the serial ports ttyS*.
constexpr unsigned kVirtualConsoleMajor = 4;
constexpr unsigned kVirtualConsoleMinors = 64;

// The port number 1..4 of a name "COM1" ... "COM4" in any case, 0 for any other name.
int ComPortNumber(const char* portName) {
    if (std::strlen(portName) != std::strlen(kComPrefix) + 1) return 0;
    for (std::size_t i = 0; i < std::strlen(kComPrefix); ++i) {
        if (std::tolower(static_cast<unsigned char>(portName[i])) != kComPrefix[i]) return 0;
    }
    const char digit = portName[std::strlen(kComPrefix)];
    return digit >= '1' && digit < '1' + kComPortCount ? digit - '0' : 0;
}

// The target of ports/comN: nothing when there is no such entry, the entry itself when it is
// no link, and an empty text for a link that cannot be read (it then stands for nothing).
std::optional<std::string> PortLinkTarget(const std::filesystem::path& portsFolder, int number) {
    const std::filesystem::path link = portsFolder / (kComPrefix + std::to_string(number));
    std::error_code error;
    const auto status = std::filesystem::symlink_status(link, error);
    if (error || !std::filesystem::exists(status)) return std::nullopt;
    if (!std::filesystem::is_symlink(status)) return link.string();
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error) return std::string();
    // A relative target counts from the folder of the link, as the system reads it.
    return (target.is_absolute() ? target : portsFolder / target).lexically_normal().string();
}

// The device a path leads to, for telling whether two names reach the same line.
std::string SameDeviceKey(const std::string& path) {
    std::error_code error;
    const std::string device = std::filesystem::canonical(path, error).string();
    return error ? path : device;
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
    environment.settingsFolder =
        platform::ChooseFolders(platform::SystemFolderEnvironment()).settings;
    std::ifstream list(kConsoleListFile);
    environment.consoleList.assign(std::istreambuf_iterator<char>(list), {});
    return environment;
}

std::array<std::optional<std::string>, kComPortCount> ComPortDevices(
    const PortEnvironment& environment) {
    const std::filesystem::path portsFolder =
        std::filesystem::path(environment.settingsFolder) / kPortLinkFolder;
    std::array<std::optional<std::string>, kComPortCount> devices;
    std::vector<std::string> linked;
    for (int n = 1; n <= kComPortCount; ++n) {
        devices[n - 1] = PortLinkTarget(portsFolder, n);
        if (devices[n - 1]) linked.push_back(SameDeviceKey(*devices[n - 1]));
    }
    std::vector<std::string> discovered =
        DiscoverSerialLines(environment.deviceRoot, environment.consoleList);
    std::erase_if(discovered, [&linked](const std::string& line) {
        return std::find(linked.begin(), linked.end(), SameDeviceKey(line)) != linked.end();
    });
    auto next = discovered.begin();
    for (auto& device : devices) {
        if (!device && next != discovered.end()) device = *next++;
        if (device && device->empty()) device.reset();
    }
    return devices;
}

std::array<std::string, kComPortCount> DescribeComPorts(const PortEnvironment& environment) {
    const auto devices = ComPortDevices(environment);
    std::array<std::string, kComPortCount> descriptions;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i]) descriptions[i] = DescribeDevice(*devices[i], environment.deviceRoot);
    }
    return descriptions;
}

std::optional<std::string> ResolvePortName(const char* portName,
                                           const PortEnvironment& environment) {
    if (portName == nullptr) return std::nullopt;
    const std::size_t length = strnlen(portName, kMaxPortNameLength + 1);
    if (length == 0 || length > kMaxPortNameLength) return std::nullopt;
    if (std::strchr(portName, '/') != nullptr) return std::string(portName);

    const int number = ComPortNumber(portName);
    if (number == 0) return std::nullopt;
    return ComPortDevices(environment)[number - 1];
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
    const auto path = ResolvePortName(portName, environment);
    if (!path) return std::nullopt;
    std::error_code error;
    // Open the device the links lead to, so the console check and the open see the same file.
    const std::string device = std::filesystem::canonical(*path, error).string();
    if (error || IsConsoleLine(device, environment.consoleList)) return std::nullopt;
    return device;
}

}  // namespace qm52::uartio
