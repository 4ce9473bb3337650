// SPDX-License-Identifier: GPL-3.0-or-later
// The serial lines a machine offers for COM1 to COM4 when no port link names them: USB and
// other converters from /dev/serial/by-id, then the on-board lines ttyS0..ttyS3 that have a
// UART behind them. Reads directory entries and sysfs only, never opens a device.
#pragma once

#include <string>
#include <vector>

namespace qm52::uartio {

// The converters' by-id links sorted by name (so a converter keeps its place from one start
// to the next), then /dev/ttyS0..3 whose driver reports a port type. Links that lead nowhere
// and lines named in consoleList are left out. deviceRoot prefixes /dev and /sys ("" for the
// machine's own; tests pass a folder laid out the same way).
std::vector<std::string> DiscoverSerialLines(const std::string& deviceRoot,
                                             const std::string& consoleList);

// The kernel's name of the device a path leads to and, when sysfs knows it, the product of
// the USB device behind it: "ttyUSB0, FT232R USB UART". A path outside /dev keeps its text.
std::string DescribeDevice(const std::string& devicePath, const std::string& deviceRoot);

// The names in a console list (blank separated) and the names that are always a console.
std::vector<std::string> ConsoleNames(const std::string& consoleList);

}  // namespace qm52::uartio
