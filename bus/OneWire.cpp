// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/OneWire.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bus/PortFailure.h"
#include "bus/PortHolder.h"
#include "bus/PortUi.h"
#include "uartio/LastError.h"
#include "uartio/uartio.h"

namespace qm52::bus {

namespace {

// Line timing. The adapter turns each UART byte into line levels: the start bit and every 0
// bit hold the bus low, every 1 bit and the stop bit leave it to the pull-up. The slots of a
// byte, and of a run of bytes that belong together, go out as one write and their echoes are
// awaited together in the kernel, so a USB converter's latency timer (up to 16 ms) is paid
// once per run, not once per slot. Each wake-up of the waiting thread costs more processor
// time than all the run's system calls, so the wait wakes as seldom as it can without ever
// waking later than the last echo: no echo can come back before its byte has been on the
// line (ten bits at the baud rate), so a run of several bytes first sleeps through its whole
// line time, to the microsecond (a UART hands echoes over one by one, a converter each time
// its timer runs out), and then waits in the kernel for what is still missing: at most the
// one hand-over a converter's timer still holds. A single byte's echo comes in one piece, so
// that wait starts at once. The budget stays 50 ms for a reset and per byte of eight slots,
// that sleep included: a run of n bytes gets n x 50 ms.
constexpr std::uint32_t ResetBaud = 9600;
constexpr std::uint32_t SlotBaud = 115200;
constexpr std::uint8_t DataBits = 8;
constexpr std::uint8_t ResetByte = 0xF0;  // echoed unchanged when nobody answers
// A presence pulse (60 to 240 us) can pull at most the high half of the reset byte low; an
// echo with every bit low, start and low half included, is a line held low.
constexpr std::uint8_t HeldLowEcho = 0x00;
constexpr std::uint8_t WriteOneSlot = 0xFF;
constexpr std::uint8_t WriteZeroSlot = 0x00;
constexpr std::uint8_t ReadSlot = WriteOneSlot;
constexpr std::uint8_t LostByte = 0xFF;
constexpr std::uint32_t EchoBudgetMs = 50;
constexpr std::uint32_t LineBitsPerByte = 10;  // start bit, eight data bits, stop bit
constexpr std::uint32_t UsPerSecond = 1'000'000;
constexpr std::uint32_t UsPerMs = 1000;
constexpr std::size_t BitsPerByte = 8;
constexpr std::size_t SlotsPerByte = BitsPerByte;
// Read and write time-outs in the Windows ReadFile/WriteFile sense: no interval limit, no
// per-byte multiplier, the whole budget of an exchange as the constant.
constexpr std::uint32_t NoIntervalLimit = 0;
constexpr std::uint32_t NoMultiplier = 0;

// What those bytes mean on the wire, checked against the DS18x20 data sheets' limits, in
// nanoseconds.
constexpr std::uint32_t NsPerSecond = 1'000'000'000;
constexpr std::uint32_t BitNs(std::uint32_t baud) { return NsPerSecond / baud; }
// Bits from the start bit up to the first 1 bit of a byte: how long the byte holds the bus low.
constexpr std::uint32_t LowBits(std::uint8_t byte) {
    std::uint32_t bits = 1;
    for (; bits <= DataBits && (byte & (1u << (bits - 1))) == 0; ++bits) {
    }
    return bits;
}

// Reset, 0xF0 at 9600 baud: start bit and four 0 bits low, about 521 us, at least the 480 us
// a reset must last; then four 1 bits and the stop bit free, again at least the 480 us in
// which the master listens, room for the device's wait (15-60 us) and its presence pulse
// (60-240 us), which pulls some of those 1 bits low in the echo.
constexpr std::uint32_t ResetLowMinNs = 480'000;
constexpr std::uint32_t PresenceListenMinNs = 480'000;
constexpr std::uint32_t PresenceLatestEndNs = 60'000 + 240'000;
static_assert(LowBits(ResetByte) * BitNs(ResetBaud) >= ResetLowMinNs);
static_assert((LineBitsPerByte - LowBits(ResetByte)) * BitNs(ResetBaud) >= PresenceListenMinNs);
static_assert(PresenceLatestEndNs <= PresenceListenMinNs);

// Slot, one byte at 115200 baud: ten bits, about 87 us, inside the 60-120 us a slot lasts.
// 0x00 (write 0) holds the bus low for nine bits, about 78 us, inside the 60-120 us of a
// write-0 slot. 0xFF (write 1 and read) holds it low for the start bit only, about 8.7 us,
// inside the 1-15 us of a write-1 slot's low time, and the UART samples the device's answer in
// the middle of bit 0, about 13 us after the slot began, inside the 15 us in which a device's
// bit is valid. The stop bit leaves at least the 1 us of recovery between two slots.
constexpr std::uint32_t SlotMinNs = 60'000;
constexpr std::uint32_t SlotMaxNs = 120'000;
constexpr std::uint32_t WriteZeroLowMinNs = 60'000;
constexpr std::uint32_t WriteZeroLowMaxNs = 120'000;
constexpr std::uint32_t WriteOneLowMinNs = 1'000;
constexpr std::uint32_t WriteOneLowMaxNs = 15'000;
constexpr std::uint32_t ReadDataValidNs = 15'000;
constexpr std::uint32_t RecoveryMinNs = 1'000;
constexpr std::uint32_t StopBits = 1;
static_assert(LineBitsPerByte * BitNs(SlotBaud) >= SlotMinNs);
static_assert(LineBitsPerByte * BitNs(SlotBaud) <= SlotMaxNs);
static_assert(LowBits(WriteZeroSlot) * BitNs(SlotBaud) >= WriteZeroLowMinNs);
static_assert(LowBits(WriteZeroSlot) * BitNs(SlotBaud) <= WriteZeroLowMaxNs);
static_assert(LowBits(WriteOneSlot) * BitNs(SlotBaud) >= WriteOneLowMinNs);
static_assert(LowBits(WriteOneSlot) * BitNs(SlotBaud) <= WriteOneLowMaxNs);
static_assert(LowBits(ReadSlot) * BitNs(SlotBaud) + BitNs(SlotBaud) / 2 <= ReadDataValidNs);
static_assert(StopBits * BitNs(SlotBaud) >= RecoveryMinNs);

// Set from any thread that runs an exchange, read by the sampling thread.
std::atomic<bool> g_portLost{false};

void SetLine(std::uint32_t baud, std::uint8_t stopBits) {
    SetModCOM(baud, DataBits, UARTIO_NOPARITY, stopBits, /*dtr=*/1, /*rts=*/0);
}

// The read time-out is what is left of the budget after the sleep through the line time.
void SetBudget(std::uint32_t budgetMs, std::uint32_t sleptMs = 0) {
    SetCOMTo(NoIntervalLimit, NoMultiplier, budgetMs - sleptMs, NoMultiplier, budgetMs);
}

// Microseconds that `bytes` bytes take on the line at `baud`, rounded up.
std::uint32_t LineUs(std::uint32_t bytes, std::uint32_t baud) {
    const std::uint64_t bits = std::uint64_t{bytes} * LineBitsPerByte * UsPerSecond;
    return static_cast<std::uint32_t>((bits + baud - 1) / baud);
}

// How long to sleep before waiting for the echoes of `bytes` bytes: none for one byte, the
// whole line time for more.
std::uint32_t SleepBeforeEchoesUs(std::uint32_t bytes, std::uint32_t baud) {
    return bytes > 1 ? LineUs(bytes, baud) : 0;
}

// Sends `line` as one write at `baud` and reads the echoes back into it, sleeping in the
// kernel until all have come or budgetMs has passed. uartio answers false only when the line
// itself failed (hang-up, I/O error, no port); a time-out is a success with fewer bytes.
bool Exchange(std::span<std::uint8_t> line, std::uint32_t baud, std::uint32_t budgetMs) {
    const auto count = static_cast<std::uint32_t>(line.size());
    const std::uint32_t sleepUs = SleepBeforeEchoesUs(count, baud);
    PurgeCOM();
    // Whole milliseconds slept, rounded down: the sleep and the wait never end the budget early.
    SetBudget(budgetMs, sleepUs / UsPerMs);
    std::uint32_t written = 0;
    std::uint32_t received = 0;
    bool lineOk = TxDataCOM(line.data(), count, &written);
    if (lineOk) {
        if (sleepUs != 0) std::this_thread::sleep_for(std::chrono::microseconds(sleepUs));
        lineOk = RxDataCOM(line.data(), written, &received);
    }
    if (!lineOk) g_portLost = true;
    return received == count;
}

// The slots of one byte, least significant bit first, into the eight bytes of `slots`.
void WriteSlots(std::uint8_t value, std::span<std::uint8_t> slots) {
    for (std::uint8_t& slot : slots) {
        slot = (value & 1) != 0 ? WriteOneSlot : WriteZeroSlot;
        value >>= 1;
    }
}

// The longest run the sensors use (Match ROM, the ROM code, Read Scratchpad and its nine
// bytes) keeps its slots on the stack; only a longer one takes them from the heap.
constexpr std::size_t StackRunBytes = 1 + 8 + 1 + 9;

// The bit read is bit 0 of each echo; the first slot is the least significant bit.
std::uint8_t ByteFromEchoes(std::span<const std::uint8_t> echoes) {
    std::uint8_t value = 0;
    for (std::size_t bit = SlotsPerByte; bit-- > 0;)
        value = static_cast<std::uint8_t>((value << 1) | (echoes[bit] & 1));
    return value;
}

void ConfigureLine() {
    // The budget of one byte until the first exchange sets its own: uartio's initial
    // time-outs would wait for an echo without end.
    SetBudget(EchoBudgetMs);
    SetLine(ResetBaud, UARTIO_TWOSTOPBITS);
}

// Closes whatever uartio holds and, unless name is empty, opens it and sets the line up;
// the one way the bus opens a port.
bool OpenLine(const std::string& name) {
    ForgetPortHolder();
    PurgeCOM();
    CloseCOM();
    if (name.empty() || !OpenCOM(name.c_str())) return false;
    RecordPortHolder(name);
    ConfigureLine();
    g_portLost = false;
    return true;
}

}  // namespace

std::string PortName(std::uint8_t port) {
    return port == 0 ? std::string() : "COM" + std::to_string(port);
}

bool OpenSensorLine(const std::string& name) {
    if (OpenLine(name)) return true;
    if (name.empty()) return false;
    // The reason is the system's last error: read it before anything can change it.
    const uartio::PortError error = uartio::LastError();
    std::string reason = PortFailureText(error);
    if (error.kind == uartio::Failure::InUse)
        if (const auto holder = FindPortHolder(name)) reason += " " + PortHolderAdvice(*holder);
    CurrentPortUi().ShowPortError("Port " + name + " not accessible!\n" + reason);
    return false;
}

bool PortLost() { return g_portLost; }

bool ReopenSensorPort(std::uint8_t port) { return ReopenSensorLine(PortName(port)); }

bool ReopenSensorLine(const std::string& name) {
    const bool open = OpenLine(name);
    g_portLost = !open;
    return open;
}

bool PortAvailable(std::uint8_t port) { return port != 0 && AccessCOM(PortName(port).c_str()); }

void CloseSensorLine() {
    ForgetPortHolder();
    SetModCOM(SlotBaud, DataBits, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, /*dtr=*/0, /*rts=*/0);
    PurgeCOM();
    CloseCOM();
}

ResetEcho ResetBus() {
    SetLine(ResetBaud, UARTIO_ONESTOPBIT);
    std::uint8_t pulse = ResetByte;
    const bool echoed = Exchange({&pulse, 1}, ResetBaud, EchoBudgetMs);
    SetLine(SlotBaud, UARTIO_ONESTOPBIT);
    if (!echoed) return ResetEcho::None;
    if (pulse == ResetByte) return ResetEcho::Empty;
    return pulse == HeldLowEcho ? ResetEcho::Short : ResetEcho::Presence;
}

bool OWReset() {
    const ResetEcho echo = ResetBus();
    return echo == ResetEcho::Presence || echo == ResetEcho::Short;
}

void OWWriteByte(std::uint8_t value) { OWWriteBytes({&value, 1}); }

std::uint8_t OWReadByte() {
    std::uint8_t value = LostByte;
    OWWriteThenRead({}, {&value, 1});
    return value;
}

bool OWWriteBytes(std::span<const std::uint8_t> bytes) { return OWWriteThenRead(bytes, {}); }

bool OWTouchBits(std::span<std::uint8_t> bits) {
    std::vector<std::uint8_t> line(bits.size());
    std::ranges::transform(bits, line.begin(), [](std::uint8_t bit) {
        return bit != 0 ? WriteOneSlot : WriteZeroSlot;
    });
    const std::size_t bytes =
        std::max<std::size_t>(1, (bits.size() + SlotsPerByte - 1) / SlotsPerByte);
    const bool complete =
        Exchange(line, SlotBaud, static_cast<std::uint32_t>(bytes) * EchoBudgetMs);
    std::ranges::transform(line, bits.begin(), [complete](std::uint8_t echo) {
        return static_cast<std::uint8_t>(complete ? (echo & 1) : 1);
    });
    return complete;
}

bool OWWriteThenRead(std::span<const std::uint8_t> command, std::span<std::uint8_t> answer) {
    const std::size_t bytes = command.size() + answer.size();
    std::array<std::uint8_t, StackRunBytes * SlotsPerByte> stackSlots;
    std::vector<std::uint8_t> heapSlots(bytes > StackRunBytes ? bytes * SlotsPerByte : 0);
    const std::span<std::uint8_t> line = bytes > StackRunBytes
                                             ? std::span(heapSlots)
                                             : std::span(stackSlots).first(bytes * SlotsPerByte);
    for (std::size_t i = 0; i < command.size(); ++i)
        WriteSlots(command[i], line.subspan(i * SlotsPerByte, SlotsPerByte));
    std::ranges::fill(line.subspan(command.size() * SlotsPerByte), ReadSlot);
    const bool complete =
        Exchange(line, SlotBaud, static_cast<std::uint32_t>(bytes) * EchoBudgetMs);
    const std::span<const std::uint8_t> answerEchoes =
        std::span(line).subspan(command.size() * SlotsPerByte);
    for (std::size_t i = 0; i < answer.size(); ++i)
        answer[i] = complete ? ByteFromEchoes(answerEchoes.subspan(i * SlotsPerByte, SlotsPerByte))
                             : LostByte;
    return complete;
}

}  // namespace qm52::bus
