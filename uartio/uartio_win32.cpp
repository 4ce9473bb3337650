// SPDX-License-Identifier: GPL-3.0-or-later
// Windows backend of the serial port library: the system calls of the front end as the kernel32
// serial functions, on one port opened without sharing. The records are the system's own DCB
// and COMMTIMEOUTS, so they pass through unchanged, and the driver applies the time-outs.
#include <windows.h>

#include <bit>
#include <string>

#include "uartio/Backend.h"
#include "uartio/LastError.h"

namespace qm52::uartio {

namespace {

static_assert(sizeof(Dcb) == sizeof(DCB), "the line-settings record is the system's DCB");
static_assert(sizeof(CommTimeouts) == sizeof(COMMTIMEOUTS), "the time-out record is the system's");

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// The handle of the open port; the front end calls in only while one is open.
HANDLE g_handle = INVALID_HANDLE_VALUE;

DCB ToSystem(const Dcb& lineSettings) { return std::bit_cast<DCB>(lineSettings); }
Dcb FromSystem(const DCB& dcb) { return std::bit_cast<Dcb>(dcb); }

// A bare port name ("COM1") is the device of that name in the device namespace, "\\.\COM1",
// the only form that reaches COM10 and above and never a file of that name; a path is kept.
std::string DevicePath(const char* portName) {
    const std::string name(portName);
    return name.find_first_of("\\/:") == std::string::npos ? "\\\\.\\" + name : name;
}

// Opens the port for this process alone and reads its line settings; INVALID_HANDLE_VALUE with
// the system's last error set when it cannot be opened or is no serial line (a file or another
// device opens too, but has no line settings).
HANDLE OpenSerial(const char* portName, DCB& dcb) {
    const HANDLE handle = CreateFileA(DevicePath(portName).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    dcb = DCB{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb)) {
        CloseHandle(handle);
        SetLastFailure(Failure::NotATerminal);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

bool CanOpen(const char* portName) {
    DCB dcb;
    const HANDLE handle = OpenSerial(portName, dcb);
    return handle != INVALID_HANDLE_VALUE && CloseHandle(handle);
}

// A failed open holds nothing: a port whose time-outs cannot be read is closed again.
bool OpenLine(const char* portName, Dcb& lineSettings, CommTimeouts& timeouts) {
    DCB dcb;
    const HANDLE handle = OpenSerial(portName, dcb);
    if (handle == INVALID_HANDLE_VALUE) return false;
    COMMTIMEOUTS systemTimeouts{};
    if (!GetCommTimeouts(handle, &systemTimeouts)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        SetLastError(error);
        return false;
    }
    g_handle = handle;
    lineSettings = FromSystem(dcb);
    timeouts = {systemTimeouts.ReadIntervalTimeout, systemTimeouts.ReadTotalTimeoutMultiplier,
                systemTimeouts.ReadTotalTimeoutConstant, systemTimeouts.WriteTotalTimeoutMultiplier,
                systemTimeouts.WriteTotalTimeoutConstant};
    return true;
}

// The handle is forgotten before it is closed, so no later call can reach whatever the system
// gives the same value next.
bool CloseLine() {
    const HANDLE handle = g_handle;
    g_handle = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
}

bool ApplyLineSettings(const Dcb& lineSettings) {
    DCB dcb = ToSystem(lineSettings);
    return SetCommState(g_handle, &dcb) != 0;
}

bool ApplyTimeouts(const CommTimeouts& timeouts) {
    COMMTIMEOUTS systemTimeouts{timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier,
                                timeouts.ReadTotalTimeoutConstant,
                                timeouts.WriteTotalTimeoutMultiplier,
                                timeouts.WriteTotalTimeoutConstant};
    return SetCommTimeouts(g_handle, &systemTimeouts) != 0;
}

bool RecommendQueues(std::uint32_t inQueue, std::uint32_t outQueue) {
    return SetupComm(g_handle, inQueue, outQueue) != 0;
}

bool EscapeFunction(std::uint32_t function) { return EscapeCommFunction(g_handle, function) != 0; }

bool ReadModemStatus(std::uint32_t& status) {
    DWORD bits = 0;
    if (!GetCommModemStatus(g_handle, &bits)) return false;
    status = bits;
    return true;
}

bool PurgeLine() { return PurgeComm(g_handle, kPurgeAll) != 0; }

bool FlushLine() { return FlushFileBuffers(g_handle) != 0; }

bool TransmitByte(std::uint8_t data) {
    return TransmitCommChar(g_handle, static_cast<char>(data)) != 0;
}

Transfer WriteLine(const std::uint8_t* data, std::uint32_t count, const CommTimeouts&) {
    DWORD written = 0;
    const bool ok = WriteFile(g_handle, data, count, &written, nullptr) != 0;
    return {static_cast<std::uint32_t>(written), ok};
}

Transfer ReadLine(std::uint8_t* buffer, std::uint32_t count, const CommTimeouts&) {
    DWORD read = 0;
    const bool ok = ReadFile(g_handle, buffer, count, &read, nullptr) != 0;
    return {static_cast<std::uint32_t>(read), ok};
}

bool ClearErrors(std::uint32_t& errors) {
    DWORD bits = 0;
    if (!ClearCommError(g_handle, &bits, nullptr)) return false;
    errors = bits;
    return true;
}

}  // namespace qm52::uartio
