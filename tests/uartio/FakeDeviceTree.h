// SPDX-License-Identifier: GPL-3.0-or-later
// A folder laid out like the machine's /dev and /sys for the port discovery: converters in
// dev/serial/by-id, on-board lines with their sysfs port type, a USB device's product. Tests
// hand its path to the code as the device root, so no real device is ever looked at.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestPaths.h"

namespace qm52::test {

class FakeDeviceTree {
  public:
    const std::string& Root() const { return m_root.Path(); }
    std::string Path(const std::string& relative) const { return m_root.File(relative); }

    // dev/serial/by-id/<name> leading to target.
    void AddConverter(const std::string& name, const std::string& target) const {
        Link("dev/serial/by-id/" + name, target);
    }

    // dev/ttySn (a link to target) with sysfs port type `type` (0: no UART behind it).
    void AddOnBoardLine(int n, int type, const std::string& target) const {
        const std::string name = "ttyS" + std::to_string(n);
        Link("dev/" + name, target);
        Write("sys/class/tty/" + name + "/type", std::to_string(type) + "\n");
    }

    // dev/<name> and its sysfs entry below a USB device that names its maker and product.
    void AddUsbLine(const std::string& name, const std::string& maker,
                    const std::string& product) const {
        Write("dev/" + name, "");
        const std::string usbDevice = "sys/devices/usb1/" + name;  // one USB device per line
        Write(usbDevice + "/manufacturer", maker + "\n");
        Write(usbDevice + "/product", product + "\n");
        std::filesystem::create_directories(Path(usbDevice + "/interface/" + name));
        Link("sys/class/tty/" + name + "/device", Path(usbDevice + "/interface"));
    }

  private:
    void Link(const std::string& relative, const std::string& target) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::filesystem::create_symlink(target, Path(relative));
    }
    void Write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative)) << text;
    }

    TempDir m_root;
};

}  // namespace qm52::test
