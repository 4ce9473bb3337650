// SIGTERM and SIGINT (logout, kill, Ctrl+C) as a Qt signal on the GUI thread, so that the
// program can close its window in order instead of dying in the middle of a measurement.
#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace qm52::platform {

class SignalBridge : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers; one bridge per process. The destructor restores the defaults.
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;
    SignalBridge(const SignalBridge&) = delete;
    SignalBridge& operator=(const SignalBridge&) = delete;

  signals:
    void TerminationRequested(int signalNumber);

  private:
    void OnReadable();

    int m_fds[2] = {-1, -1};  // [0] read by the GUI thread, [1] written by the handler
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace qm52::platform
