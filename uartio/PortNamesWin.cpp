// SPDX-License-Identifier: GPL-3.0-or-later
// What COM1 to COM4 stand for on Windows: the system's own ports of those names, described
// for menus and lists by the friendly name Device Manager shows ("USB Serial Port (COM3)"),
// where the port's driver gives one.
#include <windows.h>
// After windows.h, which they need.
#include <devguid.h>
#include <setupapi.h>

#include <cwchar>

#include "platform/WindowsText.h"
#include "uartio/PortNames.h"

namespace qm52::uartio {

namespace {

std::wstring PortNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const HKEY key =
        SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t name[32] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(name) : std::wstring();
}

std::wstring FriendlyNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    wchar_t name[256] = {};
    const BOOL known = SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME,
                                                         nullptr, reinterpret_cast<BYTE*>(name),
                                                         sizeof name - sizeof(wchar_t), nullptr);
    return known ? std::wstring(name) : std::wstring();
}

}  // namespace

// The ports are the system's: there are no links and no console line to look up.
PortEnvironment SystemEnvironment() { return {}; }

std::array<std::string, kComPortCount> DescribeComPorts(const PortEnvironment&) {
    std::array<std::string, kComPortCount> descriptions{};
    const HDEVINFO devices =
        SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return descriptions;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const std::wstring port = PortNameOf(devices, device);
        for (int n = 1; n <= kComPortCount; ++n) {
            if (_wcsicmp(port.c_str(), (L"COM" + std::to_wstring(n)).c_str()) != 0) continue;
            descriptions.at(n - 1) = platform::ToUtf8(FriendlyNameOf(devices, device));
        }
    }
    SetupDiDestroyDeviceInfoList(devices);
    return descriptions;
}

}  // namespace qm52::uartio
