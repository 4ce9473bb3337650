// SPDX-License-Identifier: GPL-3.0-or-later
// The fifteen exported functions, shared by every platform: the argument rules, the stored
// records and the open/closed state. The system calls come from the platform's backend.
#include "uartio/uartio.h"

#include <cstdint>

#include "uartio/Backend.h"
#include "uartio/FrontEnd.h"
#include "uartio/LastError.h"

namespace qm52::uartio {

namespace {

// The one port of the process. Once closed, no call reaches the backend until the next
// successful open, so the system can never be handed a handle it has since given away.
struct Port {
    bool open = false;
    Dcb lineSettings;
    CommTimeouts timeouts;
};
Port g_port;

UartBool Result(bool ok) { return ok ? 1 : 0; }

UartBool Fail(Failure failure) {
    SetLastFailure(failure);
    return 0;
}

bool IsOpen() {
    if (!g_port.open) SetLastFailure(Failure::NotOpen);
    return g_port.open;
}

UartBool SetLine(std::uint32_t baudRate, std::uint8_t byteSize, std::uint8_t parity,
                 std::uint8_t stopBits, std::uint32_t flags) {
    if (!IsOpen()) return 0;
    StoreLineSettings(g_port.lineSettings, baudRate, byteSize, parity, stopBits, flags);
    return Result(ApplyLineSettings(g_port.lineSettings));
}

// A count out-parameter is 0 until the transfer has moved bytes, also on every failure.
template <typename Buffer, typename Move>
UartBool TransferWith(Buffer buffer, std::uint32_t count, std::uint32_t* moved, Move move) {
    if (moved == nullptr) return Fail(Failure::BadArgument);
    *moved = 0;
    if (!IsOpen()) return 0;
    if (buffer == nullptr && count != 0) return Fail(Failure::BadArgument);
    const Transfer done = move(buffer, count, g_port.timeouts);
    *moved = done.count;
    return Result(done.ok);
}

// A status out-parameter is 0 until the backend fills it, also on every failure.
template <typename Query>
UartBool StatusWith(std::uint32_t* status, Query query) {
    if (status == nullptr) return Fail(Failure::BadArgument);
    *status = 0;
    if (!IsOpen()) return 0;
    std::uint32_t value = 0;
    if (!query(value)) return 0;
    *status = value;
    return 1;
}

}  // namespace

// A second open while a port is open is refused: replacing the handle would leak the held line
// and keep it locked for the rest of the process.
bool OpenPortWith(const LineOpener& openLine) {
    if (g_port.open) {
        SetLastFailure(Failure::InUse);
        return false;
    }
    Dcb lineSettings;
    CommTimeouts timeouts;
    if (!openLine(lineSettings, timeouts)) return false;
    g_port = {true, lineSettings, timeouts};
    return true;
}

const Dcb& StoredLineSettings() { return g_port.lineSettings; }
const CommTimeouts& StoredTimeouts() { return g_port.timeouts; }

}  // namespace qm52::uartio

using namespace qm52::uartio;

UartBool UARTIO_CALL AccessCOM(const char* portName) {
    if (portName == nullptr) return Fail(Failure::NotFound);
    return Result(CanOpen(portName));
}

UartBool UARTIO_CALL OpenCOM(const char* portName) {
    if (portName == nullptr) return Fail(Failure::NotFound);
    return Result(OpenPortWith([portName](Dcb& lineSettings, CommTimeouts& timeouts) {
        return OpenLine(portName, lineSettings, timeouts);
    }));
}

UartBool UARTIO_CALL CloseCOM(void) {
    if (!IsOpen()) return 0;
    g_port.open = false;
    return Result(CloseLine());
}

UartBool UARTIO_CALL SetCOM(uint32_t baudRate, uint8_t byteSize, uint8_t parity, uint8_t stopBits) {
    return SetLine(baudRate, byteSize, parity, stopBits, LineFlagWord(false, false));
}

UartBool UARTIO_CALL SetModCOM(uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                               uint8_t stopBits, UartBool dtr, UartBool rts) {
    return SetLine(baudRate, byteSize, parity, stopBits, LineFlagWord(dtr != 0, rts != 0));
}

UartBool UARTIO_CALL SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                              uint32_t writeMultiplier, uint32_t writeConstant) {
    if (!IsOpen()) return 0;
    g_port.timeouts = {readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant};
    return Result(ApplyTimeouts(g_port.timeouts));
}

UartBool UARTIO_CALL SetCOMBuff(uint32_t inQueue, uint32_t outQueue) {
    return Result(IsOpen() && RecommendQueues(inQueue, outQueue));
}

UartBool UARTIO_CALL EscFuncCOM(uint32_t function) {
    if (!IsOpen()) return 0;
    if (function < UARTIO_SETXOFF || function > UARTIO_CLRBREAK) {
        return Fail(Failure::BadArgument);
    }
    return Result(EscapeFunction(function));
}

UartBool UARTIO_CALL GetModem(uint32_t* status) { return StatusWith(status, ReadModemStatus); }

UartBool UARTIO_CALL PurgeCOM(void) { return Result(IsOpen() && PurgeLine()); }

UartBool UARTIO_CALL FlushCOM(void) { return Result(IsOpen() && FlushLine()); }

UartBool UARTIO_CALL TxByteCOM(uint8_t data) { return Result(IsOpen() && TransmitByte(data)); }

UartBool UARTIO_CALL TxDataCOM(const void* data, uint32_t count, uint32_t* written) {
    return TransferWith(static_cast<const std::uint8_t*>(data), count, written, WriteLine);
}

UartBool UARTIO_CALL RxDataCOM(void* buffer, uint32_t count, uint32_t* countRead) {
    return TransferWith(static_cast<std::uint8_t*>(buffer), count, countRead, ReadLine);
}

UartBool UARTIO_CALL ClrErrCOM(uint32_t* errors) { return StatusWith(errors, ClearErrors); }
