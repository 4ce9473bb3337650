// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarm/qt/CommandRunner.h"

#include <QProcess>
#include <QTimer>
#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace qm52::alarm {

namespace {

// Starts alarm commands as child processes and reports how they ended through the log callback.
// Run sets up the process, its handlers and its time limit, then returns; later the finished
// signal leads to Finished, or a failed start to its own handler. Both lower m_running, which Run
// raises and checks against MaxRunning.
void Warn(const QString& text) { qWarning("QM52 alarm command: %s", qPrintable(text)); }

// The whole process group on Unix: a shell script's children die with it.
void KillTree(QProcess& process) {
#ifdef Q_OS_UNIX
    // A negative id signals the whole group. The check matters: processId is 0 when nothing runs,
    // and kill with 0 would hit this program's own group.
    if (process.processId() > 0) ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
#endif
    process.kill();
}

}  // namespace

CommandRunner::CommandRunner(Log log, QObject* parent)
    : QObject(parent), m_log(log ? std::move(log) : Log(Warn)) {}

CommandRunner::~CommandRunner() {
    // The program ends: no command outlives it beyond its limit, none is waited for.
    for (QProcess* process : findChildren<QProcess*>()) {
        // waitForFinished can emit finished, so the handlers are cut off first and none logs or
        // counts during destruction.
        process->disconnect(this);
        KillTree(*process);
        process->waitForFinished(1000);
    }
}

void CommandRunner::Run(const std::vector<std::string>& words, const Environment& environment,
                        int timeoutMs) {
    if (words.empty()) return;
    QString what = QString::fromStdString(words.front());
    for (const auto& [name, value] : environment)
        if (name == "QM52_EVENT")
            what += QStringLiteral(" (%1)").arg(QString::fromStdString(value));
    if (m_running >= MaxRunning) {
        m_log(
            QStringLiteral("%1 not run: %2 earlier runs are still going").arg(what).arg(m_running));
        return;
    }
    auto* process = new QProcess(this);
    // The command inherits this program's variables, such as PATH; the event's values replace
    // those of the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    process->setProcessEnvironment(env);
    QStringList arguments;
    for (std::size_t i = 1; i < words.size(); ++i) arguments << QString::fromStdString(words[i]);
    process->setProgram(QString::fromStdString(words.front()));
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // A group of its own, so that the time limit ends whatever the command started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    // Shared by the timer's lambda, which sets it, and the finish handler's, which reads it after
    // Run has returned.
    auto killed = std::make_shared<bool>(false);
    // Owned by the process, so a command that ends early takes its timer with it.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, [process, killed] {
        *killed = true;
        KillTree(*process);
    });
    connect(process, &QProcess::finished, this,
            [this, process, what, killed](int exitCode, QProcess::ExitStatus status) {
                Finished(process, what, exitCode, status == QProcess::CrashExit, *killed);
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, what](QProcess::ProcessError error) {
                // A process that fails to start emits no finished, so this handler does the
                // counting down; a crash emits both signals and would be counted twice.
                if (error != QProcess::FailedToStart) return;  // the end comes by finished
                m_log(QStringLiteral("%1 could not start: %2").arg(what, process->errorString()));
                --m_running;
                process->deleteLater();
            });
    // Raised before start, which may report a failure before it returns.
    ++m_running;
    process->start();
    limit->start(timeoutMs);
}

void CommandRunner::Finished(QProcess* process, const QString& what, int exitCode, bool crashed,
                             bool timedOut) {
    --m_running;
    process->deleteLater();
    const QString firstLine =
        QString::fromLocal8Bit(process->readAllStandardError()).section(QLatin1Char('\n'), 0, 0);
    // The time limit is tested first because a command killed by SIGKILL also shows up as crashed.
    QString outcome = timedOut  ? QStringLiteral("%1 killed after its time limit").arg(what)
                      : crashed ? QStringLiteral("%1 crashed").arg(what)
                                : QStringLiteral("%1 exited with code %2").arg(what).arg(exitCode);
    if (!firstLine.isEmpty()) outcome += QStringLiteral(": ") + firstLine;
    m_log(outcome);
}

}  // namespace qm52::alarm
