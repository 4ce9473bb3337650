// SPDX-License-Identifier: GPL-3.0-or-later
// Which device a port name stands for, and whether that device carries the system console
// (such a line is never opened). On Windows the ports are the system's own: there only
// SystemEnvironment and DescribeComPorts exist (PortNamesWin.cpp).
#pragma once

#include <array>
#include <optional>
#include <string>

namespace qm52::uartio {

// COM1 to COM4.
inline constexpr int kComPortCount = 4;

// Longest port name taken; anything longer is refused rather than truncated.
inline constexpr std::size_t kMaxPortNameLength = 4095;

// Where the kernel lists the lines that carry the console.
inline constexpr const char* kConsoleListFile = "/sys/class/tty/console/active";

// What the name resolution and the console check depend on; tests pass their own.
struct PortEnvironment {
    std::string settingsFolder;  // where ports/com1 ... ports/com4 live
    std::string consoleList;     // text of the console list, names separated by blanks
    std::string deviceRoot;      // prefix of /dev and /sys: empty for the machine's own
};

// The program's settings folder (beside the program or the user's, as the program chooses)
// and the kernel's console list.
PortEnvironment SystemEnvironment();

// What COM1 to COM4 stand for: the target of settingsFolder/ports/comN where that entry
// exists; the COMs without one take, in order, the discovered lines (PortDiscovery.h) that
// no link names already. Nothing for a COM that is left over.
std::array<std::optional<std::string>, kComPortCount> ComPortDevices(
    const PortEnvironment& environment);

// What COM1 to COM4 stand for, for menus and lists: DescribeDevice (PortDiscovery.h) of each
// COM's device, empty for a COM that stands for nothing.
std::array<std::string, kComPortCount> DescribeComPorts(const PortEnvironment& environment);

// The device path for a port name: a name with '/' as it is; COM1..COM4 (any case) as
// ComPortDevices says. Nothing for a null, empty, over-long or other name, or a COM that
// stands for nothing.
std::optional<std::string> ResolvePortName(const char* portName,
                                           const PortEnvironment& environment);

// True when the device at resolvedPath (no symbolic links left) carries the console: it is
// /dev/console, /dev/tty or a virtual console, or it is, by path or device number, one of the
// lines in consoleList. Reads file status only, never opens anything.
bool IsConsoleLine(const std::string& resolvedPath, const std::string& consoleList);

// The path to open for a port name: the resolved device with its links followed. Nothing when
// the name is refused, the device does not exist or it carries the console.
std::optional<std::string> DeviceToOpen(const char* portName, const PortEnvironment& environment);

}  // namespace qm52::uartio
