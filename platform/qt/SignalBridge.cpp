// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SignalBridge.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace qm52::platform {

namespace {

// The handler may only use async-signal-safe calls: it writes the signal number into the
// socket and the GUI thread does the rest, or, before anyone receives it, ends the process.
volatile std::sig_atomic_t s_writeFd = -1;
volatile std::sig_atomic_t s_forwarding = 0;

// SIGHUP: the terminal or the session the program was started from has ended (a logout).
constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void ForwardSignal(int signalNumber) {
    if (s_forwarding == 0) {
        // The default action, as if no handler had been installed: the process ends at once.
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full socket means a request is already pending; dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = write(s_writeFd, &byte, 1);
    errno = savedErrno;
}

void SetHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
    // Without the pair the signals keep their default action: the program still runs.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) return;
    s_writeFd = m_fds[1];
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalBridge::OnReadable);
    for (int signalNumber : HandledSignals) SetHandler(signalNumber, ForwardSignal);
}

SignalBridge::~SignalBridge() {
    if (m_notifier == nullptr) return;
    for (int signalNumber : HandledSignals) SetHandler(signalNumber, SIG_DFL);
    s_forwarding = 0;
    s_writeFd = -1;
    close(m_fds[0]);
    close(m_fds[1]);
}

void SignalBridge::StartForwarding() { s_forwarding = 1; }

void SignalBridge::OnReadable() {
    unsigned char byte = 0;
    while (read(m_fds[0], &byte, 1) == 1) emit TerminationRequested(byte);
}

}  // namespace qm52::platform
