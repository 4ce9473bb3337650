// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for the main window's widget tests: a program folder of the test's own with its
// QM.ini, the window built and created on it, a stand-in for the sensor search (which has
// tests of its own against owsim), fast demonstration cycles and a silent alarm.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "shell/MainWindow.h"
#include "tests/display/DisplayFixture.h"
#include "tests/support/TestPaths.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qm52::test {

inline constexpr int PatienceMs = 20000;  // generous: CI machines are slow and loaded

// Settings of a quiet window: no export, no autostart, scale and levels editable.
inline const std::string QuietSettings =
    "[GENERAL]\nAutoRun=0\nControlT=1\nAutoScale=0\n[DATA]\nSave=0\n";

// While it lives, answers every message box that opens with No (or closes it) and counts
// them: a test of something that must not ask fails instead of hanging on the question.
class UnexpectedQuestions {
  public:
    UnexpectedQuestions();
    int Count() const { return m_count; }

  private:
    QTimer m_poll;
    int m_count = 0;
};

// Stands in for the end of a sampling thread that never comes: after the patience it reports
// the end in measurement itself, so that a wait for it fails the test instead of hanging it.
class EndRescue {
  public:
    explicit EndRescue(measure::Measurement& measurement);
    bool Used() const { return m_used; }

  private:
    QTimer m_timer;
    bool m_used = false;
};

class MainWindowTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes QM.ini, builds the window and runs its creation handler.
    void Create(const std::string& settings = QuietSettings);
    // Shows the window and waits for the first activation's search to have run.
    void ShowAndActivate();
    // Clicks the Start/Stop button with the mouse, as a user does: through its connection.
    void ClickStartStop();
    // Starts the demonstration: Start, the question answered Yes, the thread running.
    void StartDemo();
    // Processes events until done() or the patience runs out.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = PatienceMs);

    TempDir m_dir;
    std::unique_ptr<shell::MainWindow> m_window;
    CountingSound* m_sound = nullptr;  // the window's alarm sound
    int m_searches = 0;                // the stand-in search's runs
    bool m_sensorPresent = false;      // what the stand-in finds
    bool m_portOpens = true;           // whether it opens Port
};

}  // namespace qm52::test
