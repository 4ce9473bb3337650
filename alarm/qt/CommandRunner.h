// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the alarm command without ever waiting for it: each run is a process of its own,
// started from the GUI thread's event loop, given the event's facts in its environment and
// killed (with everything it started) once its time limit is over. Its end is logged: the
// exit code and the first line it wrote to stderr; a command that cannot start is logged
// too. Measuring never notices any of it.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "alarm/CommandLine.h"

class QProcess;

namespace qm52::alarm {

class CommandRunner : public QObject {
    Q_OBJECT
  public:
    using Log = std::function<void(const QString&)>;
    // More than this many commands still running: the next is skipped (and logged), so that
    // a command that hangs at every event cannot pile up processes.
    static constexpr int MaxRunning = 8;

    // log: where the outcome goes; by default the program's warnings (stderr).
    explicit CommandRunner(Log log = {}, QObject* parent = nullptr);
    ~CommandRunner() override;

    // words: the program and its arguments, as SplitCommandLine made them.
    void Run(const std::vector<std::string>& words, const Environment& environment, int timeoutMs);
    int Running() const { return m_running; }

  private:
    void Finished(QProcess* process, const QString& what, int exitCode, bool crashed,
                  bool timedOut);

    Log m_log;
    int m_running = 0;
};

}  // namespace qm52::alarm
