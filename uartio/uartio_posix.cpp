// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX (Linux) backend of the serial port library: the system calls of the front end on one
// exclusively held terminal device, mapped onto termios, with the Windows time-out rules.
#include <fcntl.h>
#include <linux/major.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <utility>

#include "uartio/Backend.h"
#include "uartio/FrontEnd.h"
#include "uartio/LineHolders.h"
#include "uartio/PosixBackend.h"
#include "uartio/TermiosMapping.h"
#include "uartio/uartio.h"

namespace qm52::uartio {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
// A wait with no end in sight; keeps multiplier x count + constant inside the clock's range.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;

// Pending-error bits of ClrErrCOM, as Windows has them.
constexpr std::uint32_t kErrorRxOver = 0x0001;
constexpr std::uint32_t kErrorOverrun = 0x0002;
constexpr std::uint32_t kErrorRxParity = 0x0004;
constexpr std::uint32_t kErrorFrame = 0x0008;
constexpr std::uint32_t kErrorBreak = 0x0010;

// termios has no XON/XOFF limits; the line discipline throttles the sender when fewer than
// 128 bytes are free and releases it when fewer than 128 are held, so the record says so.
constexpr std::uint16_t kXonLimit = 128;
constexpr std::uint16_t kXoffLimit = 128;

constexpr std::uint8_t kSmallestByteSize = 5;
constexpr std::uint8_t kLargestByteSize = 8;
constexpr tcflag_t kByteSizeFlags[] = {CS5, CS6, CS7, CS8};

struct BaudSpeed {
    std::uint32_t rate;
    speed_t speed;
};
constexpr BaudSpeed kBaudSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

// What this program last set on its line: the 1-Wire bus changes the rate twice per reset,
// and the terminal settings need not be read back nor the modem lines set again each time
// (on a USB converter each of those is a round trip over the bus). No other program can
// change them while a serial line is held exclusively.
struct AppliedSettings {
    std::optional<termios> terminal;
    std::optional<bool> dtr;
    std::optional<bool> rts;
};

// The line of the open port; the front end calls in only while one is open.
struct Line {
    int fd = -1;
    serial_icounter_struct errorCounts{};  // as last seen, for ClrErrCOM's deltas
    std::optional<int> ownSerialFlags;     // the flags to give back, when the open changed them
    AppliedSettings applied;
};
Line g_line;

// A false result with errno set to what the line cannot take.
bool Refuse(int error) {
    errno = error;
    return false;
}

// A driver that does not offer an operation (a pseudo-terminal has no modem lines, no
// serial_struct and no error counters) answers ENOTTY or EINVAL; that is not a failure.
bool Unsupported(int error) { return error == ENOTTY || error == EINVAL; }

std::optional<speed_t> SpeedOf(std::uint32_t rate) {
    for (const BaudSpeed& entry : kBaudSpeeds) {
        if (entry.rate == rate) return entry.speed;
    }
    return std::nullopt;
}

std::uint32_t RateOf(speed_t speed) {
    for (const BaudSpeed& entry : kBaudSpeeds) {
        if (entry.speed == speed) return entry.rate;
    }
    return 0;
}

bool SetModemLines(int fd, int lines, bool on) {
    return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines) == 0 || Unsupported(errno);
}

std::optional<int> ModemLines(int fd) {
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) != 0) return std::nullopt;
    return lines;
}

bool SameTerminalSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Sets one modem line unless it is known to be so already.
bool SetModemLine(int fd, int line, bool on, std::optional<bool>& known) {
    if (known == on) return true;
    known.reset();
    if (!SetModemLines(fd, line, on)) return false;
    known = on;
    return true;
}

// The kernel's TCSETS reads the leading fields of termios, which glibc's structure begins with;
// glibc's tcsetattr reads the settings back before and after setting them, three system calls
// where one does, and the 1-Wire bus changes the rate twice per reset.
static_assert(offsetof(termios, c_line) == 4 * sizeof(tcflag_t));
static_assert(offsetof(termios, c_cc) == offsetof(termios, c_line) + sizeof(cc_t));
bool SetTerminal(int fd, const termios& tio) { return ioctl(fd, TCSETS, &tio) == 0; }

bool ApplyToLine(int fd, const Dcb& dcb, AppliedSettings& applied) {
    termios tio{};
    if (applied.terminal) {
        tio = *applied.terminal;
    } else if (tcgetattr(fd, &tio) != 0) {
        return false;
    }
    if (!ToTermios(dcb, tio)) return Refuse(EINVAL);
    if (!applied.terminal || !SameTerminalSettings(tio, *applied.terminal)) {
        applied.terminal.reset();
        if (!SetTerminal(fd, tio)) return false;
        applied.terminal = tio;
    }
    // A handshake field also asserts its line; the driver then moves RTS with the flow.
    return SetModemLine(fd, TIOCM_DTR, DtrControl(dcb.Flags) != kControlDisable, applied.dtr) &&
           SetModemLine(fd, TIOCM_RTS, RtsControl(dcb.Flags) != kControlDisable, applied.rts);
}

serial_icounter_struct ErrorCounts(int fd) {
    serial_icounter_struct counts{};
    if (ioctl(fd, TIOCGICOUNT, &counts) != 0) counts = {};
    return counts;
}

// Where the driver offers it, the line's serial flags are read at open; low latency goes on
// (every slot of the 1-Wire bus is a round trip, which USB adapters would hold back) and the
// line's own setting comes back at close, so other programs find the converter as they left it.
std::optional<int> ReadSerialFlags(int fd) {
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return std::nullopt;
    return serial.flags;
}

bool WriteSerialFlags(int fd, int flags) {
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return false;
    serial.flags = flags;
    return ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

SerialFlagCalls g_serialFlags{ReadSerialFlags, WriteSerialFlags};

std::optional<int> AskLowLatency(int fd) {
    const std::optional<int> own = g_serialFlags.read(fd);
    if (!own) return std::nullopt;
    const auto wanted = LowLatencyFlags(*own);
    if (!wanted) return std::nullopt;
    // A driver that refuses keeps its latency, and there is nothing to give back.
    if (!g_serialFlags.write(fd, *wanted)) return std::nullopt;
    return own;
}

void GiveBackLowLatency(int fd, int ownFlags) {
    const std::optional<int> current = g_serialFlags.read(fd);
    if (!current) return;
    const auto restored = RestoredFlags(ownFlags, *current);
    if (restored) g_serialFlags.write(fd, *restored);
}

// ---- exclusive open

// A pseudo-terminal's line lives as long as its master end, so an exclusive mode set on it
// outlives a program killed before its close and shuts every ordinary user out until root
// clears it. A serial line's mode ends with its last close, the kill's included.
bool IsPseudoTerminal(dev_t device) {
    const unsigned int deviceMajor = major(device);
    return deviceMajor == PTY_SLAVE_MAJOR ||
           (deviceMajor >= UNIX98_PTY_SLAVE_MAJOR &&
            deviceMajor < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT);
}

bool UsesExclusiveMode(int fd) {
    struct stat line {};
    return fstat(fd, &line) == 0 && !IsPseudoTerminal(line.st_rdev);
}

// Why a freshly opened descriptor may not be held: 0 when it may. flock() conflicts between any
// two open descriptions, in this process too and for root, and ends with the holder, a killed
// one too: that alone keeps our programs apart. A serial line is also made exclusive, which
// keeps other programs' opens out; a pseudo-terminal is not (see IsPseudoTerminal). A line
// someone else made exclusive is left alone; the exclusive mode of a line that nobody else
// has open is stale (another program was killed before its close cleared it), and goes.
int HoldRefusal(int fd) {
    if (!isatty(fd)) return ENOTTY;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0 && LineOpenElsewhere(fd))
        return EBUSY;
    if (ioctl(fd, UsesExclusiveMode(fd) ? TIOCEXCL : TIOCNXCL) != 0) return errno;
    return 0;
}

// Opens a terminal device for this process alone; -1 with errno set when it is missing, not a
// terminal or already held.
int OpenExclusive(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const int refusal = HoldRefusal(fd);
    if (refusal != 0) {
        close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}

// The exclusive mode belongs to the line, not the descriptor, and outlives the close.
bool CloseExclusive(int fd) {
    if (UsesExclusiveMode(fd)) ioctl(fd, TIOCNXCL);
    return close(fd) == 0;
}

// Why DeviceToOpen gave nothing for a name, as an errno value: a name that names no port or
// leads nowhere is not found; a device that is there carries the console.
int NameRefusal(const char* portName, const PortEnvironment& environment) {
    const auto path = ResolvePortName(portName, environment);
    if (!path) return ENOENT;
    std::error_code error;
    if (!std::filesystem::exists(*path, error)) return error ? error.value() : ENOENT;
    return EPERM;
}

std::optional<std::string> DeviceOrReason(const char* portName,
                                          const PortEnvironment& environment) {
    auto device = DeviceToOpen(portName, environment);
    if (!device) errno = NameRefusal(portName, environment);
    return device;
}

// Opens the port, reads its settings and asks for low latency.
bool OpenLineIn(const char* portName, const PortEnvironment& environment, Dcb& lineSettings,
                CommTimeouts& timeouts) {
    const auto device = DeviceOrReason(portName, environment);
    if (!device) return false;
    const int fd = OpenExclusive(*device);
    if (fd < 0) return false;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        CloseExclusive(fd);
        return Refuse(error);
    }
    g_line = {fd, ErrorCounts(fd), AskLowLatency(fd), {}};
    lineSettings = LineSettingsFrom(tio, ModemLines(fd));
    // A descriptor has no time-outs of its own; the zero record is what its reads do until
    // SetCOMTo: wait for every byte asked for.
    timeouts = CommTimeouts{};
    return true;
}

// ---- waiting

using Deadline = std::optional<Clock::time_point>;  // none: no limit

Deadline After(std::uint64_t milliseconds) {
    return Clock::now() + Milliseconds(std::min(milliseconds, kLongestWaitMs));
}

Deadline Earlier(Deadline a, Deadline b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// Waits until fd reports one of events or the deadline passes, looking at least once (so a
// passed deadline still notices a hang-up). The poll() result events, 0 at the deadline, -1 on
// error.
int WaitFor(int fd, short events, Deadline deadline) {
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left = std::max(*deadline - Clock::now(), Clock::duration::zero());
            const auto leftMs = std::chrono::ceil<Milliseconds>(left).count();
            timeoutMs = static_cast<int>(std::min<decltype(leftMs)>(leftMs, INT_MAX));
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, timeoutMs);
        if (ready > 0) return entry.revents;
        if (ready < 0 && errno != EINTR) return -1;
        if (deadline && Clock::now() >= *deadline) return 0;
    }
}

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

// ReadFile's rules: interval MAX with both totals 0 takes what has arrived; interval MAX,
// multiplier MAX and a constant waits up to the constant for the first bytes and returns with
// them; otherwise the wait ends after multiplier x count + constant ms (no limit when both
// are 0) or when more than the interval passes between two bytes (not used when 0).
Transfer ReadWithTimeouts(int fd, std::uint8_t* buffer, std::uint32_t count,
                          const CommTimeouts& timeouts) {
    const std::uint32_t interval = timeouts.ReadIntervalTimeout;
    const std::uint32_t multiplier = timeouts.ReadTotalTimeoutMultiplier;
    const std::uint32_t constant = timeouts.ReadTotalTimeoutConstant;
    const bool immediate = interval == kMaxTimeout && multiplier == 0 && constant == 0;
    const bool firstBytes = interval == kMaxTimeout && multiplier == kMaxTimeout && constant != 0 &&
                            constant != kMaxTimeout;
    Deadline total;
    if (immediate) {
        total = Clock::now();
    } else if (firstBytes) {
        total = After(constant);
    } else if (multiplier != 0 || constant != 0) {
        total = After(std::uint64_t{multiplier} * count + constant);
    }

    Transfer done;
    Clock::time_point lastArrival;
    bool hungUp = false;
    while (done.count < count) {
        const ssize_t n = read(fd, buffer + done.count, count - done.count);
        if (n > 0) {
            done.count += static_cast<std::uint32_t>(n);
            lastArrival = Clock::now();
            if (firstBytes) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A pseudo-terminal whose other end has closed reads as empty while poll() reports
        // the hang-up: that ends the read as a failure instead of spinning.
        if (n < 0 && errno != EAGAIN) return {done.count, false};
        if (hungUp) return {done.count, Refuse(EIO)};
        Deadline limit = total;
        if (interval != 0 && done.count > 0) {
            limit = Earlier(limit, lastArrival + Milliseconds(interval));
        }
        const int events = WaitFor(fd, POLLIN, limit);
        if (events < 0) return {done.count, false};
        if (events == 0) break;
        hungUp = (events & kHangUpEvents) != 0;
    }
    return done;
}

// WriteFile's rules: the write ends after multiplier x count + constant ms (no limit when both
// are 0); a time-out is a success with fewer bytes written.
Transfer WriteWithTimeouts(int fd, const std::uint8_t* data, std::uint32_t count,
                           const CommTimeouts& timeouts) {
    const std::uint32_t multiplier = timeouts.WriteTotalTimeoutMultiplier;
    const std::uint32_t constant = timeouts.WriteTotalTimeoutConstant;
    Deadline total;
    if (multiplier != 0 || constant != 0) {
        total = After(std::uint64_t{multiplier} * count + constant);
    }
    Transfer done;
    bool hungUp = false;
    while (done.count < count) {
        const ssize_t n = write(fd, data + done.count, count - done.count);
        if (n > 0) {
            done.count += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return {done.count, false};
        if (hungUp) return {done.count, Refuse(EIO)};
        const int events = WaitFor(fd, POLLOUT, total);
        if (events < 0) return {done.count, false};
        if (events == 0) break;
        hungUp = (events & kHangUpEvents) != 0;
    }
    return done;
}

}  // namespace

Dcb LineSettingsFrom(const termios& tio, std::optional<int> modemLines) {
    Dcb dcb;
    dcb.DCBlength = sizeof(Dcb);
    dcb.BaudRate = RateOf(cfgetospeed(&tio));
    const bool ctsFlow = (tio.c_cflag & CRTSCTS) != 0;
    dcb.Flags = kFlagBinary;
    if (tio.c_iflag & INPCK) dcb.Flags |= kFlagParity;
    if (ctsFlow) dcb.Flags |= kFlagOutxCtsFlow | kFlagRtsHandshake;
    if (tio.c_iflag & IXON) dcb.Flags |= kFlagOutX;
    if (tio.c_iflag & IXOFF) dcb.Flags |= kFlagInX;
    if (modemLines && (*modemLines & TIOCM_DTR)) dcb.Flags |= kFlagDtrEnable;
    if (modemLines && (*modemLines & TIOCM_RTS) && !ctsFlow) dcb.Flags |= kFlagRtsEnable;
    dcb.XonLim = kXonLimit;
    dcb.XoffLim = kXoffLimit;
    const auto sizeFlag =
        std::find(std::begin(kByteSizeFlags), std::end(kByteSizeFlags), tio.c_cflag & CSIZE);
    dcb.ByteSize = static_cast<std::uint8_t>(kSmallestByteSize + (sizeFlag - kByteSizeFlags));
    if (!(tio.c_cflag & PARENB)) {
        dcb.Parity = UARTIO_NOPARITY;
    } else if (tio.c_cflag & CMSPAR) {
        dcb.Parity = (tio.c_cflag & PARODD) ? UARTIO_MARKPARITY : UARTIO_SPACEPARITY;
    } else {
        dcb.Parity = (tio.c_cflag & PARODD) ? UARTIO_ODDPARITY : UARTIO_EVENPARITY;
    }
    dcb.StopBits = (tio.c_cflag & CSTOPB) ? UARTIO_TWOSTOPBITS : UARTIO_ONESTOPBIT;
    dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    dcb.EofChar = static_cast<char>(tio.c_cc[VEOF]);
    return dcb;
}

bool ToTermios(const Dcb& dcb, termios& tio) {
    const auto speed = SpeedOf(dcb.BaudRate);
    if (!speed || dcb.ByteSize < kSmallestByteSize || dcb.ByteSize > kLargestByteSize) {
        return false;
    }
    cfmakeraw(&tio);
    if (cfsetspeed(&tio, *speed) != 0) return false;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | kByteSizeFlags[dcb.ByteSize - kSmallestByteSize];
    switch (dcb.Parity) {
        case UARTIO_NOPARITY:
            break;
        case UARTIO_ODDPARITY:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case UARTIO_EVENPARITY:
            tio.c_cflag |= PARENB;
            break;
        case UARTIO_MARKPARITY:
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case UARTIO_SPACEPARITY:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return false;
    }
    switch (dcb.StopBits) {
        case UARTIO_ONESTOPBIT:
            break;
        case UARTIO_ONE5STOPBITS:  // the line has no one and a half; two is the nearest
        case UARTIO_TWOSTOPBITS:
            tio.c_cflag |= CSTOPB;
            break;
        default:
            return false;
    }
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (dcb.Flags & kFlagParity) tio.c_iflag |= INPCK;
    if (dcb.Flags & kFlagOutX) tio.c_iflag |= IXON;
    if (dcb.Flags & kFlagInX) tio.c_iflag |= IXOFF;
    if ((dcb.Flags & kFlagOutxCtsFlow) || RtsControl(dcb.Flags) == kControlHandshake) {
        tio.c_cflag |= CRTSCTS;
    }
    tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    // Reads never block in the driver; RxDataCOM does all waiting with poll().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return true;
}

void SetSerialFlagCalls(SerialFlagCalls calls) {
    if (!calls.read || !calls.write) calls = {ReadSerialFlags, WriteSerialFlags};
    g_serialFlags = std::move(calls);
}

std::optional<int> LowLatencyFlags(int lineFlags) {
    if (lineFlags & ASYNC_LOW_LATENCY) return std::nullopt;
    return lineFlags | ASYNC_LOW_LATENCY;
}

std::optional<int> RestoredFlags(int ownFlags, int currentFlags) {
    const int restored = (currentFlags & ~ASYNC_LOW_LATENCY) | (ownFlags & ASYNC_LOW_LATENCY);
    if (restored == currentFlags) return std::nullopt;
    return restored;
}

bool AccessPort(const char* portName, const PortEnvironment& environment) {
    const auto device = DeviceOrReason(portName, environment);
    if (!device) return false;
    const int fd = OpenExclusive(*device);
    return fd >= 0 && CloseExclusive(fd);
}

bool OpenPort(const char* portName, const PortEnvironment& environment) {
    return OpenPortWith([&](Dcb& lineSettings, CommTimeouts& timeouts) {
        return OpenLineIn(portName, environment, lineSettings, timeouts);
    });
}

// ---- the system calls the front end asks for

bool CanOpen(const char* portName) { return AccessPort(portName, SystemEnvironment()); }

bool OpenLine(const char* portName, Dcb& lineSettings, CommTimeouts& timeouts) {
    return OpenLineIn(portName, SystemEnvironment(), lineSettings, timeouts);
}

bool CloseLine() {
    const Line line = g_line;
    g_line = Line{};
    if (line.ownSerialFlags) GiveBackLowLatency(line.fd, *line.ownSerialFlags);
    return CloseExclusive(line.fd);
}

bool ApplyLineSettings(const Dcb& lineSettings) {
    return ApplyToLine(g_line.fd, lineSettings, g_line.applied);
}

// Reads and writes apply the time-outs themselves.
bool ApplyTimeouts(const CommTimeouts&) { return true; }

// The kernel sizes its own queues; there is nothing to recommend to it.
bool RecommendQueues(std::uint32_t, std::uint32_t) { return true; }

bool EscapeFunction(std::uint32_t function) {
    const int fd = g_line.fd;
    AppliedSettings& applied = g_line.applied;
    switch (function) {
        case UARTIO_SETXOFF:
            return tcflow(fd, TCOOFF) == 0;
        case UARTIO_SETXON:
            return tcflow(fd, TCOON) == 0;
        case UARTIO_SETRTS:
            return SetModemLine(fd, TIOCM_RTS, true, applied.rts);
        case UARTIO_CLRRTS:
            return SetModemLine(fd, TIOCM_RTS, false, applied.rts);
        case UARTIO_SETDTR:
            return SetModemLine(fd, TIOCM_DTR, true, applied.dtr);
        case UARTIO_CLRDTR:
            return SetModemLine(fd, TIOCM_DTR, false, applied.dtr);
        case UARTIO_SETBREAK:
            return ioctl(fd, TIOCSBRK) == 0;
        case UARTIO_CLRBREAK:
            return ioctl(fd, TIOCCBRK) == 0;
        default:
            return true;  // RESETDEV: only printer ports reset; a serial line ignores it
    }
}

// A line without modem signals (a pseudo-terminal) reports all four off.
bool ReadModemStatus(std::uint32_t& status) {
    const auto lines = ModemLines(g_line.fd);
    if (!lines) return Unsupported(errno);
    if (*lines & TIOCM_CTS) status |= UARTIO_MS_CTS_ON;
    if (*lines & TIOCM_DSR) status |= UARTIO_MS_DSR_ON;
    if (*lines & TIOCM_RNG) status |= UARTIO_MS_RING_ON;
    if (*lines & TIOCM_CAR) status |= UARTIO_MS_RLSD_ON;
    return true;
}

// Bytes waiting in the line's input or output queue; none known when the driver cannot say.
bool QueuesEmpty(int fd) {
    int input = 0;
    int output = 0;
    return ioctl(fd, TIOCINQ, &input) == 0 && ioctl(fd, TIOCOUTQ, &output) == 0 && input == 0 &&
           output == 0;
}

// The 1-Wire bus purges before every exchange, mostly with nothing queued. The flush takes the
// receive buffer's lock, which the kernel's worker still holds for a moment after it handed
// over the last echoes, so the thread would often sleep on it; asking for the queue lengths
// takes no such lock, and an empty line needs no flush.
bool PurgeLine() {
    const int fd = g_line.fd;
    return QueuesEmpty(fd) || tcflush(fd, TCIOFLUSH) == 0;
}

bool FlushLine() {
    int result;
    do {
        result = tcdrain(g_line.fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// A terminal has no priority slot for one character; writing it at once, unqueued by us, is
// the nearest: it follows only what the driver already holds.
bool TransmitByte(std::uint8_t data) {
    ssize_t n;
    do {
        n = write(g_line.fd, &data, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) return true;
    return n < 0 ? false : Refuse(EAGAIN);
}

Transfer WriteLine(const std::uint8_t* data, std::uint32_t count, const CommTimeouts& timeouts) {
    return WriteWithTimeouts(g_line.fd, data, count, timeouts);
}

Transfer ReadLine(std::uint8_t* buffer, std::uint32_t count, const CommTimeouts& timeouts) {
    return ReadWithTimeouts(g_line.fd, buffer, count, timeouts);
}

// Errors since the last call (or the open), from the driver's counters where it keeps them.
bool ClearErrors(std::uint32_t& errors) {
    serial_icounter_struct counts{};
    if (ioctl(g_line.fd, TIOCGICOUNT, &counts) != 0) return Unsupported(errno);
    const serial_icounter_struct& last = g_line.errorCounts;
    if (counts.buf_overrun != last.buf_overrun) errors |= kErrorRxOver;
    if (counts.overrun != last.overrun) errors |= kErrorOverrun;
    if (counts.parity != last.parity) errors |= kErrorRxParity;
    if (counts.frame != last.frame) errors |= kErrorFrame;
    if (counts.brk != last.brk) errors |= kErrorBreak;
    g_line.errorCounts = counts;
    return true;
}

}  // namespace qm52::uartio
