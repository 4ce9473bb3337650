// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C, a closed terminal) as a Qt signal on the GUI
// thread, so that the program can close its window in order instead of dying in the middle of a
// measurement.
#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace qm52::platform {

class SignalBridge : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers; one bridge per process. The destructor restores the defaults.
    // Until StartForwarding, a signal ends the process at once, as it would without a handler:
    // during the start nothing is there to save, and a start-up message box or a stuck file
    // must not hold the program (and its single-instance lock) against a logout or a kill.
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;
    SignalBridge(const SignalBridge&) = delete;
    SignalBridge& operator=(const SignalBridge&) = delete;

    // From now on a signal becomes TerminationRequested, once its receiver is connected.
    void StartForwarding();

  signals:
    void TerminationRequested(int signalNumber);

  private:
    void OnReadable();

    int m_fds[2] = {-1, -1};  // [0] read by the GUI thread, [1] written by the handler
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace qm52::platform
