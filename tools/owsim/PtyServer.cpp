// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qm52::owsim {

namespace {

constexpr std::size_t kChunk = 4096;
// With no slave end open the master reports a hang-up at once; look again this often.
constexpr auto kReopenPoll = std::chrono::milliseconds(5);
// The slave is held for its baud rate while the bus is busy and let go this long after the
// last byte or echo, so that opening it is paid about once per transaction and the master
// still learns soon that the program closed the port.
constexpr auto kSlaveHold = std::chrono::milliseconds(5);
// A slot byte lasts 87 us at 115200 baud; the default timer slack of 50 us would blur it.
constexpr unsigned long kTimerSlackNs = 1000;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) { g_stopSignal = signal; }

bool MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return false;
    cfmakeraw(&settings);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // the other end is gone or not reading: the echo is lost
        data += written;
        count -= static_cast<std::size_t>(written);
    }
}

// How long from `now` until the earliest of the deadlines, nothing when there is none.
std::optional<timespec> WaitUntil(std::initializer_list<std::optional<Clock::time_point>> deadlines,
                                  Clock::time_point now) {
    std::optional<Clock::time_point> earliest;
    for (const auto& deadline : deadlines) {
        if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
    }
    if (!earliest) return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::nanoseconds>(
        std::max(*earliest - now, Clock::duration::zero()));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return timespec{static_cast<time_t>(seconds.count()),
                    static_cast<long>((left - seconds).count())};
}

void Answer(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

PtyServer::~PtyServer() {
    if (m_master >= 0) close(m_master);
}

bool PtyServer::Open(std::string& error) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[256];
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, path, sizeof path) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    m_slavePath = path;
    m_slaveLine.emplace(m_slavePath);
    // The slave end starts in cooked mode with echo on, which would answer the master's
    // echoes by itself before the program under test has set the line up; make it raw once
    // here (the setting stays with the pair).
    const int slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool raw = slave >= 0 && MakeRaw(slave) && MakeRaw(m_master);
    if (slave >= 0) close(slave);
    if (!raw || fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0) {
        error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    return true;
}

int PtyServer::Run(Adapter& adapter, Converter& converter, Controller& controller, bool readStdin) {
    std::signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
    // The stop signals stay blocked except inside ppoll, so none is lost between the check
    // of the flag and the wait.
    sigset_t stopSet;
    sigemptyset(&stopSet);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) {
        sigaddset(&stopSet, signal);
        sigaction(signal, &action, nullptr);
    }
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSet, &waitMask);
    for (int signal : kStopSignals) sigdelset(&waitMask, signal);

    bool slaveOpen = true;
    while (g_stopSignal == 0) {
        pollfd fds[2];
        nfds_t count = 0;
        if (slaveOpen) fds[count++] = {m_master, POLLIN, 0};
        const nfds_t control = count;
        if (readStdin) fds[count++] = {STDIN_FILENO, POLLIN, 0};
        const Clock::time_point now = Clock::now();
        const auto wait = WaitUntil({converter.NextDelivery(), SlaveRelease(converter),
                                     slaveOpen ? std::nullopt : std::optional(now + kReopenPoll)},
                                    now);
        const int ready = ppoll(fds, count, wait ? &*wait : nullptr, &waitMask);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::perror("owsim: poll");
            return EXIT_FAILURE;
        }
        if (!slaveOpen) {
            slaveOpen = true;  // look again whether a program has opened the slave
        } else if (fds[0].revents != 0) {
            slaveOpen = ServeBus(adapter, converter);
        }
        DeliverEchoes(converter);
        if (const auto release = SlaveRelease(converter); release && Clock::now() >= *release) {
            m_slaveLine->Release();
        }
        if (readStdin && fds[control].revents != 0 && !ServeControl(controller)) break;
    }
    return EXIT_SUCCESS;
}

bool PtyServer::ServeBus(Adapter& adapter, Converter& converter) {
    std::uint8_t input[kChunk];
    const ssize_t got = read(m_master, input, sizeof input);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (got <= 0) {  // EIO: no slave end is open any more
        converter.Drop();
        return false;
    }
    const Clock::time_point arrival = Clock::now();
    m_lastBusActivity = arrival;
    // The rate in force when the bytes are read: a master changes it only between bytes
    // whose echoes it has waited for. Without the slave's settings, the rate a master uses.
    const std::optional<long> baud = converter.LineTiming() ? m_slaveLine->Baud() : std::nullopt;
    for (ssize_t i = 0; i < got; ++i) {
        const LineTime line = converter.Transmit(arrival, baud.value_or(Adapter::BaudOf(input[i])));
        if (const auto echo = adapter.Exchange(input[i], line.start, baud)) {
            converter.Receive(*echo, line.end);
        }
    }
    return true;
}

void PtyServer::DeliverEchoes(Converter& converter) {
    const Clock::time_point now = Clock::now();
    const std::vector<std::uint8_t> echoes = converter.TakeDelivered(now);
    if (echoes.empty()) return;
    WriteAll(m_master, echoes.data(), echoes.size());
    m_lastBusActivity = now;
}

std::optional<Clock::time_point> PtyServer::SlaveRelease(const Converter& converter) const {
    if (!m_slaveLine->Held() || converter.NextDelivery()) return std::nullopt;
    return m_lastBusActivity + kSlaveHold;
}

bool PtyServer::ServeControl(Controller& controller) {
    char input[kChunk];
    const ssize_t got = read(STDIN_FILENO, input, sizeof input);
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    if (got == 0) return false;
    m_controlInput.append(input, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = m_controlInput.find('\n')) != std::string::npos) {
        const std::string line = m_controlInput.substr(0, end);
        m_controlInput.erase(0, end + 1);
        Answer(controller.Execute(line));
        if (controller.QuitRequested()) return false;
    }
    return true;
}

}  // namespace qm52::owsim
