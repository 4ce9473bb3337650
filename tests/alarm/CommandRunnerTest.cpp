// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm command's processes: hostile values reach the command as they are and run
// nothing; a command that hangs is killed with what it started; a missing or failing one
// is logged; none of it holds up the caller.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "alarm/qt/CommandRunner.h"

namespace qm52::alarm {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CommandRunnerTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return (m_dir.path() + "/" + name).toStdString(); }

    QTemporaryDir m_dir;
    QStringList m_log;
    CommandRunner m_runner{[this](const QString& line) { m_log << line; }};
};

TEST_F(CommandRunnerTest, HostileValuesArriveAsTheyAreAndRunNothing) {
    const std::string out = Path("out");
    const std::string hostile = "Cellar \"A\" 'B'; touch " + Path("semicolon") + "\n$(touch " +
                                Path("substituted") + ") `touch " + Path("backticks") + "` && x";
    // The user's own line may well use a shell: the values still come only through its
    // environment, quoted by the user's script.
    const SplitLine line = SplitCommandLine(
        "/bin/sh -c 'printf %s \"$QM52_SENSOR_NAME\" > \"$1\"; printf %s \"$QM52_EVENT\" > "
        "\"$1.event\"' sh " +
        out);
    ASSERT_EQ(line.Error, "");
    m_runner.Run(line.Words, {{"QM52_EVENT", "alarm_start"}, {"QM52_SENSOR_NAME", hostile}}, 10000);
    ASSERT_TRUE(WaitFor([&] { return !m_log.isEmpty(); }));
    EXPECT_EQ(m_log.front(), "/bin/sh (alarm_start) exited with code 0");
    EXPECT_EQ(ReadAll(QString::fromStdString(out)).toStdString(), hostile);
    EXPECT_EQ(ReadAll(QString::fromStdString(out + ".event")), "alarm_start");
    for (const char* name : {"semicolon", "substituted", "backticks"})
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(name)))) << name;

    // A word of the line is a word: the program is not looked up through a shell either.
    m_log.clear();
    m_runner.Run({"/bin/echo;", "touch", Path("semicolon")}, {}, 10000);
    ASSERT_TRUE(WaitFor([&] { return !m_log.isEmpty(); }));
    EXPECT_TRUE(m_log.front().startsWith("/bin/echo; could not start"))
        << m_log.front().toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("semicolon"))));
}

TEST_F(CommandRunnerTest, AHangingCommandIsKilledWithWhatItStartedWithoutHoldingUpTheCaller) {
    const std::string pidFile = Path("child.pid");
    QElapsedTimer timer;
    timer.start();
    m_runner.Run({"/bin/sh", "-c", "sleep 60 & echo $! > \"$0\"; wait", pidFile}, {}, 500);
    EXPECT_LT(timer.elapsed(), 5000);  // far below the command's minute: no wait for it
    EXPECT_EQ(m_runner.Running(), 1);
    ASSERT_TRUE(WaitFor([&] { return !m_log.isEmpty(); }));
    EXPECT_EQ(m_log.front(), "/bin/sh killed after its time limit");
    EXPECT_EQ(m_runner.Running(), 0);
    const pid_t child = ReadAll(QString::fromStdString(pidFile)).trimmed().toInt();
    ASSERT_GT(child, 0);
    // The shell's own child went with it (reaped by init, so it may linger a moment).
    EXPECT_TRUE(WaitFor([&] { return ::kill(child, 0) != 0; }, 5000));
}

TEST_F(CommandRunnerTest, MissingAndFailingCommandsAreLogged) {
    m_runner.Run({"/nonexistent/qm52-alarm-command", "x"}, {{"QM52_EVENT", "sensor_error"}}, 1000);
    m_runner.Run({"/bin/sh", "-c", "echo 'first line' >&2; echo second >&2; exit 3"}, {}, 5000);
    m_runner.Run({"/bin/sh", "-c", "kill -SEGV $$"}, {}, 5000);
    ASSERT_TRUE(WaitFor([&] { return m_log.size() == 3; }));
    m_log.sort();
    EXPECT_TRUE(m_log[0].startsWith("/bin/sh crashed")) << m_log[0].toStdString();
    EXPECT_EQ(m_log[1], "/bin/sh exited with code 3: first line");
    EXPECT_TRUE(
        m_log[2].startsWith("/nonexistent/qm52-alarm-command (sensor_error) could not start"))
        << m_log[2].toStdString();
    EXPECT_EQ(m_runner.Running(), 0);
}

TEST_F(CommandRunnerTest, TooManyRunningCommandsSkipTheNext) {
    for (int i = 0; i < CommandRunner::MaxRunning; ++i) m_runner.Run({"sleep", "60"}, {}, 60000);
    EXPECT_EQ(m_runner.Running(), CommandRunner::MaxRunning);
    m_runner.Run({"sleep", "60"}, {}, 60000);
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_EQ(m_log.front(), "sleep not run: 8 earlier runs are still going");
    // The runner's end kills what is left; nothing waits out the minute.
}

}  // namespace
}  // namespace qm52::alarm
