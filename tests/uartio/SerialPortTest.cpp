// SPDX-License-Identifier: GPL-3.0-or-later
// The exported functions on a pseudo-terminal: exclusive open, refusals, line settings and
// their records, transfers, the functions without an open port, and the console refusal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"
#include "tests/uartio/PseudoTerminal.h"
#include "uartio/FrontEnd.h"
#include "uartio/PosixBackend.h"
#include "uartio/uartio.h"

namespace qm52::uartio {
namespace {

using namespace std::chrono_literals;

// The test's own descriptor on the port's line, to look at the termios the library set.
class LineView {
  public:
    explicit LineView(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~LineView() {
        if (m_fd >= 0) close(m_fd);
    }
    LineView(const LineView&) = delete;
    LineView& operator=(const LineView&) = delete;
    int Fd() const { return m_fd; }
    termios Settings() const {
        termios tio{};
        EXPECT_EQ(tcgetattr(m_fd, &tio), 0);
        return tio;
    }
    bool Exclusive() const {
        int exclusive = 0;
        EXPECT_EQ(ioctl(m_fd, TIOCGEXCL, &exclusive), 0);
        return exclusive != 0;
    }

  private:
    int m_fd;
};

class SerialPort : public testing::Test {
  protected:
    void TearDown() override { CloseCOM(); }

    const char* Port() const { return m_pty.SlavePath().c_str(); }

    // The settings the 1-Wire link uses, with reads that return at once.
    void OpenConfigured() {
        ASSERT_TRUE(OpenCOM(Port()));
        ASSERT_TRUE(SetModCOM(115200, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 1, 1));
        ASSERT_TRUE(SetCOMTo(kMaxTimeout, 0, 0, 0, 0));
    }

    // Sends a byte each way and checks that both arrive.
    void ExpectRoundTrip(std::uint8_t out, std::uint8_t in) {
        ASSERT_TRUE(TxByteCOM(out));
        EXPECT_EQ(m_pty.Receive(1, 5s), std::vector<std::uint8_t>{out});
        m_pty.Send({in});
        ASSERT_TRUE(SetCOMTo(0, 0, 5000, 0, 0));
        std::uint8_t got = 0;
        std::uint32_t count = 0;
        EXPECT_TRUE(RxDataCOM(&got, 1, &count));
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(got, in);
    }

    test::PseudoTerminal m_pty;
};

TEST_F(SerialPort, HeldPortCannotBeOpenedAgain) {
    const LineView line(Port());
    ASSERT_TRUE(AccessCOM(Port()));
    EXPECT_FALSE(line.Exclusive()) << "the access test leaves the line as it found it";

    OpenConfigured();
    // Our programs keep apart by the lock; a pseudo-terminal is never made exclusive, since
    // a kill would leave that mode on the line (see below).
    EXPECT_FALSE(line.Exclusive());
    EXPECT_NE(flock(line.Fd(), LOCK_EX | LOCK_NB), 0) << "the port's lock is held";
    EXPECT_FALSE(AccessCOM(Port()));
    EXPECT_FALSE(OpenCOM(Port()));
    const test::PseudoTerminal other;
    EXPECT_FALSE(OpenCOM(other.SlavePath().c_str())) << "a second port while one is open";
    ExpectRoundTrip(0x5A, 0xA5);

    ASSERT_TRUE(CloseCOM());
    EXPECT_FALSE(line.Exclusive());
    EXPECT_TRUE(AccessCOM(Port()));
}

TEST_F(SerialPort, LineHeldByAnotherOwnerIsNotAccessible) {
    const LineView holder(Port());
    ASSERT_EQ(flock(holder.Fd(), LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(AccessCOM(Port()));
    EXPECT_FALSE(OpenCOM(Port()));
    ASSERT_EQ(flock(holder.Fd(), LOCK_UN), 0);

    // A program that only makes the line exclusive; root's opens pass that, ours do not.
    ASSERT_EQ(ioctl(holder.Fd(), TIOCEXCL), 0);
    EXPECT_FALSE(AccessCOM(Port()));
    EXPECT_FALSE(OpenCOM(Port()));
    EXPECT_TRUE(holder.Exclusive()) << "the other owner's exclusive mode stays";
    ASSERT_EQ(ioctl(holder.Fd(), TIOCNXCL), 0);
    EXPECT_TRUE(AccessCOM(Port()));
}

// Another program that makes the line exclusive and is killed leaves the mode on the line (a
// pseudo-terminal keeps it while its master lives). While that program runs its hold stays;
// once nobody has the line open, the mode is stale and our open clears it.
TEST_F(SerialPort, ExclusiveModeOfAKilledProgramIsCleared) {
    if (geteuid() != 0) GTEST_SKIP() << "the kernel refuses an exclusive line to all but root";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open(Port(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool held = fd >= 0 && ioctl(fd, TIOCEXCL) == 0;
        if (write(ready[1], held ? "1" : "0", 1) != 1 || !held) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, '1');
    EXPECT_FALSE(OpenCOM(Port())) << "a running program's hold";

    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    {
        const LineView line(Port());
        EXPECT_TRUE(line.Exclusive()) << "the kill left the mode on the line";
    }
    ASSERT_TRUE(OpenCOM(Port()));
    ASSERT_TRUE(CloseCOM());
    const LineView line(Port());
    EXPECT_FALSE(line.Exclusive());
}

// One of our programs killed while it holds a pseudo-terminal: the lock ended with it and no
// exclusive mode is left, so an ordinary user's next start opens the line. Until the kill
// the hold stays. Under root the whole of it runs as "nobody", who owns the line then.
TEST_F(SerialPort, AKilledHolderLeavesTheLineFreeForAnOrdinaryUser) {
    const test::TempDir folder;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(Port(), test::NobodyId, test::NobodyId), 0);
    }
    EXPECT_EQ(test::RunUnprivileged(folder.Path(),
                                    [&] {
                                        int ready[2];
                                        if (pipe(ready) != 0) return 2;
                                        const pid_t holder = fork();
                                        if (holder == 0) {
                                            const char held = OpenCOM(Port()) ? '1' : '0';
                                            if (write(ready[1], &held, 1) != 1) _exit(1);
                                            pause();
                                            _exit(0);
                                        }
                                        close(ready[1]);
                                        char held = 0;
                                        EXPECT_EQ(read(ready[0], &held, 1), 1);
                                        close(ready[0]);
                                        EXPECT_EQ(held, '1');
                                        EXPECT_FALSE(OpenCOM(Port())) << "a running program's hold";
                                        EXPECT_EQ(errno, EBUSY);
                                        kill(holder, SIGKILL);
                                        waitpid(holder, nullptr, 0);
                                        EXPECT_TRUE(AccessCOM(Port()));
                                        EXPECT_TRUE(OpenCOM(Port())) << std::strerror(errno);
                                        EXPECT_TRUE(CloseCOM());
                                        return test::FailuresAsExitCode();
                                    }),
              0);
}

TEST_F(SerialPort, RefusesWhatIsNoUsablePort) {
    const test::TempDir folder;
    std::ofstream(folder.File("plain")) << "not a terminal";
    std::filesystem::create_directory(folder.File("folder"));
    const std::string tooLong = "/" + std::string(kMaxPortNameLength, 'x');
    const char* const names[] = {nullptr,     "",     tooLong.c_str(), "/dev/no-such-port",
                                 "/dev/null",  // a device, but no terminal
                                 "COM7",      "ttyS0"};
    for (const char* name : names) {
        EXPECT_FALSE(AccessCOM(name)) << (name ? name : "(null)");
        EXPECT_FALSE(OpenCOM(name)) << (name ? name : "(null)");
    }
    for (const std::string& path : {folder.File("plain"), folder.File("folder")}) {
        EXPECT_FALSE(AccessCOM(path.c_str())) << path;
        EXPECT_FALSE(OpenCOM(path.c_str())) << path;
    }
    EXPECT_FALSE(PurgeCOM()) << "no port may be held after failed opens";
}

TEST_F(SerialPort, OpensComNamesThroughPortLinks) {
    const test::TempDir folder;
    const std::filesystem::path ports = std::filesystem::path(folder.Path()) / "ports";
    std::filesystem::create_directory(ports);
    std::filesystem::create_symlink(m_pty.SlavePath(), ports / "com3");
    std::filesystem::create_symlink(folder.File("absent"), ports / "com4");
    const PortEnvironment environment{folder.Path(), "ttyS0\n", folder.Path()};

    EXPECT_FALSE(AccessPort("COM4", environment));
    EXPECT_TRUE(AccessPort("com3", environment));
    ASSERT_TRUE(OpenPort("Com3", environment));
    ASSERT_TRUE(SetModCOM(115200, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 0, 0));
    ExpectRoundTrip(0x01, 0xFE);
}

// The check happens before any open: a watch on the line sees no open at all.
TEST_F(SerialPort, ConsoleLineIsNeverOpened) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, Port(), IN_OPEN), 0);
    const auto opensSeen = [watch] {
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(watch, events, sizeof events);
        return n > 0;
    };
    const test::TempDir folder;
    const std::filesystem::path ports = std::filesystem::path(folder.Path()) / "ports";
    std::filesystem::create_directory(ports);
    std::filesystem::create_symlink(m_pty.SlavePath(), ports / "com1");

    const PortEnvironment console{folder.Path(), "tty0 " + m_pty.DeviceName() + "\n",
                                  folder.Path()};
    EXPECT_FALSE(AccessPort(Port(), console));
    EXPECT_FALSE(OpenPort(Port(), console));
    EXPECT_FALSE(AccessPort("COM1", console));
    EXPECT_FALSE(OpenPort("COM1", console));
    EXPECT_FALSE(opensSeen());

    // The watch does see the library's opens of a line that is no console.
    EXPECT_TRUE(AccessPort("COM1", {folder.Path(), "ttyS0\n", folder.Path()}));
    EXPECT_TRUE(opensSeen());
    close(watch);
}

TEST_F(SerialPort, FlagWordFollowsDtrAndRts) {
    struct FlagCase {
        bool modified;  // SetModCOM, else SetCOM
        bool dtr;
        bool rts;
        std::uint32_t flags;
    };
    const FlagCase cases[] = {
        {true, false, false, 0x0001}, {true, true, false, 0x0011},   {true, false, true, 0x1001},
        {true, true, true, 0x1011},   {false, false, false, 0x0001},
    };
    ASSERT_TRUE(OpenCOM(Port()));
    for (const FlagCase& c : cases) {
        // Start from the opposite word, so a SetCOM that kept the old one would show.
        ASSERT_TRUE(SetModCOM(9600, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, !c.dtr, !c.rts));
        const bool applied =
            c.modified ? SetModCOM(9600, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, c.dtr, c.rts)
                       : SetCOM(9600, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT);
        EXPECT_TRUE(applied);
        EXPECT_EQ(StoredLineSettings().Flags, c.flags)
            << "modified " << c.modified << " dtr " << c.dtr << " rts " << c.rts;
    }
}

TEST_F(SerialPort, OpenReadsTheLineAndSettingKeepsTheRest) {
    const LineView line(Port());
    termios before = line.Settings();
    cfsetspeed(&before, B2400);
    before.c_cflag |= CSTOPB;  // a pseudo-terminal keeps this, but always 8 bits, no parity
    before.c_cc[VSTART] = 0x05;
    before.c_cc[VSTOP] = 0x06;
    before.c_cc[VEOF] = 0x07;
    ASSERT_EQ(tcsetattr(line.Fd(), TCSANOW, &before), 0);

    ASSERT_TRUE(OpenCOM(Port()));
    const Dcb opened = StoredLineSettings();
    EXPECT_EQ(opened.DCBlength, sizeof(Dcb));
    EXPECT_EQ(opened.BaudRate, 2400u);
    EXPECT_EQ(opened.ByteSize, 8);
    EXPECT_EQ(opened.Parity, UARTIO_NOPARITY);
    EXPECT_EQ(opened.StopBits, UARTIO_TWOSTOPBITS);
    EXPECT_EQ(opened.XonChar, 0x05);
    EXPECT_EQ(opened.XoffChar, 0x06);
    EXPECT_EQ(opened.EofChar, 0x07);
    EXPECT_NE(opened.XonLim, 0);
    EXPECT_NE(opened.XoffLim, 0);

    ASSERT_TRUE(SetModCOM(115200, 7, UARTIO_EVENPARITY, UARTIO_ONESTOPBIT, 1, 0));
    Dcb expected = opened;
    expected.BaudRate = 115200;
    expected.Flags = 0x0011;
    expected.ByteSize = 7;
    expected.Parity = UARTIO_EVENPARITY;
    expected.StopBits = UARTIO_ONESTOPBIT;
    const Dcb& stored = StoredLineSettings();
    EXPECT_EQ(std::memcmp(&stored, &expected, sizeof(Dcb)), 0);
    EXPECT_EQ(line.Settings().c_cc[VSTART], 0x05) << "the kept characters are applied too";
    EXPECT_EQ(line.Settings().c_cc[VSTOP], 0x06);
}

// A pseudo-terminal keeps speed, stop bits and the parity kind (it forces 8 bits without
// parity); TermiosMappingTest checks the full mapping.
TEST_F(SerialPort, AppliesSpeedAndFramingInRawMode) {
    struct FramingCase {
        std::uint32_t baud;
        std::uint8_t parity, stopBits;
        speed_t speed;
        tcflag_t cflags;  // of PARODD | CMSPAR | CSTOPB
    };
    const FramingCase cases[] = {
        {300, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, B300, 0},
        {9600, UARTIO_ODDPARITY, UARTIO_TWOSTOPBITS, B9600, PARODD | CSTOPB},
        {19200, UARTIO_EVENPARITY, UARTIO_ONE5STOPBITS, B19200, CSTOPB},
        {115200, UARTIO_MARKPARITY, UARTIO_ONESTOPBIT, B115200, PARODD | CMSPAR},
        {230400, UARTIO_SPACEPARITY, UARTIO_ONESTOPBIT, B230400, CMSPAR},
        {4000000, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, B4000000, 0},
    };
    const LineView line(Port());
    ASSERT_TRUE(OpenCOM(Port()));
    for (const FramingCase& c : cases) {
        ASSERT_TRUE(SetCOM(c.baud, 8, c.parity, c.stopBits)) << c.baud;
        const termios tio = line.Settings();
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.baud;
        EXPECT_EQ(cfgetispeed(&tio), c.speed) << c.baud;
        EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR | CSTOPB), c.cflags) << c.baud;
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.baud;
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u) << c.baud;
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << c.baud;
    }
}

TEST_F(SerialPort, RefusesLineValuesTheLineCannotTake) {
    ASSERT_TRUE(OpenCOM(Port()));
    EXPECT_FALSE(SetCOM(0, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT));
    EXPECT_FALSE(SetCOM(12345, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT));
    EXPECT_FALSE(SetCOM(9600, 4, UARTIO_NOPARITY, UARTIO_ONESTOPBIT));
    EXPECT_FALSE(SetCOM(9600, 9, UARTIO_NOPARITY, UARTIO_ONESTOPBIT));
    EXPECT_FALSE(SetCOM(9600, 8, 5, UARTIO_ONESTOPBIT));
    EXPECT_FALSE(SetModCOM(9600, 8, UARTIO_NOPARITY, 3, 1, 1));
    EXPECT_TRUE(SetCOM(9600, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT));
}

TEST_F(SerialPort, CarriesEveryByteValueBothWays) {
    OpenConfigured();
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);

    std::uint32_t written = 0;
    ASSERT_TRUE(TxDataCOM(all.data(), static_cast<std::uint32_t>(all.size()), &written));
    EXPECT_EQ(written, all.size());
    EXPECT_EQ(m_pty.Receive(all.size(), 5s), all);

    m_pty.Send(all);
    ASSERT_TRUE(SetCOMTo(0, 0, 5000, 0, 0));
    std::vector<std::uint8_t> got(all.size());
    std::uint32_t count = 0;
    ASSERT_TRUE(RxDataCOM(got.data(), static_cast<std::uint32_t>(got.size()), &count));
    EXPECT_EQ(count, all.size());
    EXPECT_EQ(got, all);

    ExpectRoundTrip(0xF0, 0xE0);
}

TEST_F(SerialPort, PurgeDropsWhatHasArrived) {
    OpenConfigured();
    m_pty.Send({1, 2, 3});
    ASSERT_TRUE(SetCOMTo(0, 0, 5000, 0, 0));
    std::uint8_t first = 0;
    std::uint32_t count = 0;
    ASSERT_TRUE(RxDataCOM(&first, 1, &count));  // the bytes are in the driver now
    ASSERT_TRUE(PurgeCOM());
    ASSERT_TRUE(SetCOMTo(kMaxTimeout, 0, 0, 0, 0));
    std::uint8_t rest[2] = {};
    EXPECT_TRUE(RxDataCOM(rest, 2, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(SerialPort, XoffHoldsOutputUntilXon) {
    OpenConfigured();
    ASSERT_TRUE(SetCOMTo(kMaxTimeout, 0, 0, 0, 200));
    ASSERT_TRUE(EscFuncCOM(UARTIO_SETXOFF));
    const std::uint8_t byte = 0x42;
    std::uint32_t written = 99;
    EXPECT_TRUE(TxDataCOM(&byte, 1, &written)) << "a write time-out is no failure";
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(m_pty.Receive(1, 100ms).empty());
    ASSERT_TRUE(EscFuncCOM(UARTIO_SETXON));
    ASSERT_TRUE(TxByteCOM(byte));
    EXPECT_EQ(m_pty.Receive(1, 5s), std::vector<std::uint8_t>{byte});
}

// A pseudo-terminal has no modem lines, no break and no error counters: the functions that
// use them succeed with nothing to report.
TEST_F(SerialPort, LineFunctionsOnALineWithoutModemSignals) {
    OpenConfigured();
    for (std::uint32_t function = UARTIO_SETXOFF; function <= UARTIO_CLRBREAK; ++function) {
        EXPECT_TRUE(EscFuncCOM(function)) << function;
    }
    EXPECT_FALSE(EscFuncCOM(0));
    EXPECT_FALSE(EscFuncCOM(UARTIO_CLRBREAK + 1));
    std::uint32_t status = 0xFFFFFFFF;
    EXPECT_TRUE(GetModem(&status));
    EXPECT_EQ(status, 0u);
    std::uint32_t errors = 0xFFFFFFFF;
    EXPECT_TRUE(ClrErrCOM(&errors));
    EXPECT_EQ(errors, 0u);
    EXPECT_TRUE(SetCOMBuff(4096, 4096));
    EXPECT_TRUE(FlushCOM());
    ExpectRoundTrip(0x33, 0xCC);
}

TEST_F(SerialPort, NullOutputAddressesAreRefused) {
    OpenConfigured();
    std::uint8_t byte = 0;
    std::uint32_t count = 99;
    EXPECT_FALSE(GetModem(nullptr));
    EXPECT_FALSE(ClrErrCOM(nullptr));
    EXPECT_FALSE(TxDataCOM(&byte, 1, nullptr));
    EXPECT_FALSE(RxDataCOM(&byte, 1, nullptr));
    EXPECT_FALSE(TxDataCOM(nullptr, 1, &count));
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_FALSE(RxDataCOM(nullptr, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(m_pty.Receive(1, 50ms).empty());
}

// After CloseCOM the old descriptor number soon belongs to something else; no call may
// reach it.
TEST_F(SerialPort, CallsWithoutAnOpenPortFailAndTouchNothing) {
    ASSERT_TRUE(OpenCOM(Port()));
    ASSERT_TRUE(CloseCOM());
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);  // takes the lowest free numbers, the port's among them

    std::uint8_t byte = 0x55;
    std::uint32_t count = 99;
    std::uint32_t status = 99;
    EXPECT_FALSE(CloseCOM());
    EXPECT_FALSE(SetCOM(9600, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT));
    EXPECT_FALSE(SetModCOM(9600, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 1, 1));
    EXPECT_FALSE(SetCOMTo(kMaxTimeout, 0, 0, 0, 0));
    EXPECT_FALSE(SetCOMBuff(4096, 4096));
    EXPECT_FALSE(EscFuncCOM(UARTIO_SETDTR));
    EXPECT_FALSE(GetModem(&status));
    EXPECT_FALSE(PurgeCOM());
    EXPECT_FALSE(FlushCOM());
    EXPECT_FALSE(TxByteCOM(byte));
    EXPECT_FALSE(TxDataCOM(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_FALSE(RxDataCOM(&byte, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(ClrErrCOM(&status));

    pollfd readEnd{pipeEnds[0], POLLIN, 0};
    EXPECT_EQ(poll(&readEnd, 1, 0), 0) << "nothing was written into the pipe";
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_TRUE(m_pty.Receive(1, 50ms).empty());
}

}  // namespace
}  // namespace qm52::uartio
