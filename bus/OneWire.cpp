#include "bus/OneWire.h"

#include <thread>

#include "bus/PortUi.h"
#include "measure/ProgramState.h"
#include "platform/Tick.h"
#include "uartio/uartio.h"

namespace qm52::bus {

namespace {

constexpr std::uint32_t ResetBaud = 9600;   // one byte lasts long enough for a reset pulse
constexpr std::uint32_t SlotBaud = 115200;  // one byte lasts one bit time slot
constexpr std::uint8_t DataBits = 8;
constexpr std::uint8_t ResetByte = 0xF0;     // echoed unchanged when nobody answers
constexpr std::uint8_t WriteOneSlot = 0xFF;  // also the byte of a read slot
constexpr std::uint8_t WriteZeroSlot = 0x00;
constexpr std::uint32_t EchoBudgetMs = 50;  // per reset, and per byte of eight slots
constexpr int BitsPerByte = 8;

// Read time-outs that make RxDataCOM return at once with what has arrived.
constexpr std::uint32_t ReadIntervalImmediate = 0xFFFFFFFF;

void SetLine(std::uint32_t baud, std::uint8_t stopBits) {
    SetModCOM(baud, DataBits, UARTIO_NOPARITY, stopBits, /*dtr=*/1, /*rts=*/0);
}

// Polls the non-blocking read until one byte has come or the budget that began at start is
// spent. The unsigned difference keeps the budget right across a wrap of the tick count.
// The yield is no pause: with a core free it returns at once; on a busy machine it lets the
// side that produces the echo (a driver thread, the simulator) run before the budget ends.
bool AwaitEcho(std::uint32_t start, std::uint8_t& echo) {
    for (;;) {
        std::uint32_t count = 0;
        RxDataCOM(&echo, 1, &count);
        if (count == 1) return true;
        if (platform::TickCount() - start > EchoBudgetMs) return false;
        std::this_thread::yield();
    }
}

// Closes the old port, clears the marks, opens the new one and sets the line up. port is
// the menu number to check, 0 for a port without one.
bool OpenAndConfigure(const std::string& name, std::uint8_t port) {
    PurgeCOM();
    CloseCOM();
    measure::OpenPort = 0;
    PortUi& ui = CurrentPortUi();
    ui.ClearPortChecks();
    if (name.empty()) return false;

    if (!OpenCOM(name.c_str())) {
        ui.ShowPortError("Port " + name + " not accessible!");
        return false;
    }
    measure::OpenPort = port;
    if (port != 0) ui.CheckPort(port);
    SetCOMTo(ReadIntervalImmediate, 0, 0, 0, 0);
    SetLine(ResetBaud, UARTIO_TWOSTOPBITS);
    return true;
}

}  // namespace

bool OpenSensorPort(std::uint8_t port) {
    const std::string name = port == 0 ? std::string() : "COM" + std::to_string(port);
    return OpenAndConfigure(name, port);
}

bool OpenSensorPortNamed(const std::string& name) { return OpenAndConfigure(name, 0); }

bool OWReset() {
    SetLine(ResetBaud, UARTIO_ONESTOPBIT);
    PurgeCOM();
    TxByteCOM(ResetByte);
    std::uint8_t echo = 0;
    const bool echoed = AwaitEcho(platform::TickCount(), echo);
    SetLine(SlotBaud, UARTIO_ONESTOPBIT);
    return echoed && echo != ResetByte;
}

void OWWriteByte(std::uint8_t value) {
    PurgeCOM();
    const std::uint32_t start = platform::TickCount();
    for (int bit = 0; bit < BitsPerByte; ++bit, value >>= 1) {
        TxByteCOM((value & 1) != 0 ? WriteOneSlot : WriteZeroSlot);
        std::uint8_t echo = 0;
        if (!AwaitEcho(start, echo)) return;
    }
}

std::uint8_t OWReadByte() {
    constexpr std::uint8_t LostByte = 0xFF;
    PurgeCOM();
    const std::uint32_t start = platform::TickCount();
    std::uint8_t value = 0;
    for (int bit = 0; bit < BitsPerByte; ++bit) {
        TxByteCOM(WriteOneSlot);
        value >>= 1;
        std::uint8_t echo = 0;
        if (!AwaitEcho(start, echo)) return LostByte;
        if ((echo & 1) != 0) value |= 0x80;  // shifted down to bit 0 by the end
    }
    return value;
}

void Crc8Update(std::uint8_t data) {
    constexpr std::uint8_t ReflectedPolynomial = 0x8C;  // x^8 + x^5 + x^4 + 1, LSB first
    std::uint8_t crc = measure::Crc8;
    for (int bit = 0; bit < BitsPerByte; ++bit, data >>= 1) {
        const bool mix = ((crc ^ data) & 1) != 0;
        crc >>= 1;
        if (mix) crc ^= ReflectedPolynomial;
    }
    measure::Crc8 = crc;
}

}  // namespace qm52::bus
