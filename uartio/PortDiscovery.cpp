// SPDX-License-Identifier: GPL-3.0-or-later
#include "uartio/PortDiscovery.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "uartio/PortNames.h"

namespace qm52::uartio {

namespace {

namespace fs = std::filesystem;

constexpr const char* kByIdFolder = "/dev/serial/by-id";
constexpr const char* kDeviceFolder = "/dev";
constexpr const char* kTtyClassFolder = "/sys/class/tty";
constexpr const char* kOnBoardPrefix = "ttyS";
constexpr int kOnBoardLines = 4;  // ttyS0 .. ttyS3, the ports a PC has had since DOS
// A tty's device link leads to the USB interface; its product and maker sit a level or two
// above (the interface, then the device), never further for a serial converter.
constexpr int kProductSearchLevels = 3;

// Devices that lead to a console whatever the list says: the console itself, the caller's
// controlling terminal and the virtual console in front.
const char* const kAlwaysConsoleNames[] = {"console", "tty", "tty0"};

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool IsConsoleName(const std::string& name, const std::vector<std::string>& consoles) {
    return std::find(consoles.begin(), consoles.end(), name) != consoles.end();
}

// The kernel reports PORT_UNKNOWN (0) for a ttyS line with no UART behind it.
bool HasUart(const std::string& deviceRoot, const std::string& name) {
    const std::string type = FirstLine(fs::path(deviceRoot + kTtyClassFolder) / name / "type");
    return !type.empty() && type.find_first_not_of("0 ") != std::string::npos;
}

std::vector<std::string> Converters(const std::string& deviceRoot, const std::string& consoleList) {
    std::vector<fs::path> links;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(deviceRoot + kByIdFolder, error)) {
        links.push_back(entry.path());
    }
    std::sort(links.begin(), links.end());
    std::vector<std::string> converters;
    for (const fs::path& link : links) {
        const fs::path device = fs::canonical(link, error);
        if (error || IsConsoleLine(device.string(), consoleList)) continue;
        converters.push_back(link.string());
    }
    return converters;
}

// "maker product" from the first folder above the tty's device that names a product.
std::string Product(const std::string& deviceRoot, const std::string& name) {
    std::error_code error;
    fs::path folder =
        fs::canonical(fs::path(deviceRoot + kTtyClassFolder) / name / "device", error);
    if (error) return "";
    for (int level = 0; level < kProductSearchLevels; ++level, folder = folder.parent_path()) {
        const std::string product = FirstLine(folder / "product");
        if (product.empty()) continue;
        const std::string maker = FirstLine(folder / "manufacturer");
        return maker.empty() || product.starts_with(maker) ? product : maker + " " + product;
    }
    return "";
}

}  // namespace

std::vector<std::string> ConsoleNames(const std::string& consoleList) {
    std::istringstream words(consoleList);
    std::vector<std::string> names{std::istream_iterator<std::string>(words), {}};
    names.insert(names.end(), std::begin(kAlwaysConsoleNames), std::end(kAlwaysConsoleNames));
    return names;
}

std::vector<std::string> DiscoverSerialLines(const std::string& deviceRoot,
                                             const std::string& consoleList) {
    const std::vector<std::string> consoles = ConsoleNames(consoleList);
    std::vector<std::string> lines = Converters(deviceRoot, consoleList);
    for (int n = 0; n < kOnBoardLines; ++n) {
        const std::string name = kOnBoardPrefix + std::to_string(n);
        if (HasUart(deviceRoot, name) && !IsConsoleName(name, consoles)) {
            lines.push_back(deviceRoot + kDeviceFolder + "/" + name);
        }
    }
    return lines;
}

std::string DescribeDevice(const std::string& devicePath, const std::string& deviceRoot) {
    std::error_code error;
    const fs::path device = fs::canonical(devicePath, error);
    if (error) return devicePath;
    const fs::path relative = device.lexically_relative(deviceRoot + kDeviceFolder);
    if (relative.empty() || *relative.begin() == "..") return device.string();
    const std::string product = Product(deviceRoot, device.filename().string());
    return product.empty() ? relative.string() : relative.string() + ", " + product;
}

}  // namespace qm52::uartio
