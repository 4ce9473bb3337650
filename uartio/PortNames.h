// Which device a port name stands for, and whether that device carries the system console
// (such a line is never opened).
#pragma once

#include <optional>
#include <string>

namespace qm52::uartio {

// Longest port name taken; anything longer is refused rather than truncated.
inline constexpr std::size_t kMaxPortNameLength = 4095;

// Where the kernel lists the lines that carry the console.
inline constexpr const char* kConsoleListFile = "/sys/class/tty/console/active";

// What the name resolution and the console check depend on; tests pass their own.
struct PortEnvironment {
    std::string programFolder;  // where ports/com1 ... ports/com4 live
    std::string consoleList;    // text of the console list, names separated by blanks
};

// The running program's folder and the kernel's console list.
PortEnvironment SystemEnvironment();

// The device path for a port name: a name with '/' as it is; COM1..COM4 (any case) the target
// of programFolder/ports/comN when that link exists, else /dev/ttyS0..3. Nothing for a null,
// empty, over-long or other name.
std::optional<std::string> ResolvePortName(const char* portName, const std::string& programFolder);

// True when the device at resolvedPath (no symbolic links left) carries the console: it is
// /dev/console, /dev/tty or a virtual console, or it is, by path or device number, one of the
// lines in consoleList. Reads file status only, never opens anything.
bool IsConsoleLine(const std::string& resolvedPath, const std::string& consoleList);

// The path to open for a port name: the resolved device with its links followed. Nothing when
// the name is refused, the device does not exist or it carries the console.
std::optional<std::string> DeviceToOpen(const char* portName, const PortEnvironment& environment);

}  // namespace qm52::uartio
