// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the desktop: notices of an alarm, a failure and a recovery go to the
// notifier (unless turned off) and to assistive technology; the Properties items; the tray
// icon's status and click; the accessible names and descriptions, the value panel's value
// and its announcements, read through Qt's accessibility interfaces. (The offscreen platform
// has no accessibility backend, so Qt delivers no accessibility events there.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "display/Alarm.h"
#include "display/PaintBox.h"
#include "notify/Notifier.h"
#include "notify/qt/TrayIcon.h"
#include "shell/MainWindow.h"
#include "tests/display/DisplayFixture.h"
#include "widgets/Panel.h"
#include "widgets/UpDown.h"

namespace qm52::test {
namespace {

using shell::MainWindow;

// Keeps a reference to the fixture's vector rather than its own list, because the window takes
// ownership of the notifier and the tests need the notices without reaching into the window. The
// vector must therefore outlive the notifier.
class RecordingNotifier : public notify::Notifier {
  public:
    explicit RecordingNotifier(std::vector<notify::Notice>& posted) : m_posted(posted) {}
    void Post(const notify::Notice& notice) override { m_posted.push_back(notice); }

  private:
    std::vector<notify::Notice>& m_posted;
};

class MainWindowDesktopTest : public DisplayStateTest {
  protected:
    // The base fixture is set up before the window is built. The notifier goes in before the first
    // reading, so no notice is missed. With the levels at 10 and 30 and control enabled, a reading
    // of 20.0 is quiet and 31.0 raises the high alarm.
    void SetUp() override {
        DisplayStateTest::SetUp();
        m_window = std::make_unique<MainWindow>(std::make_unique<CountingSound>());
        m_window->SetNotifier(std::make_unique<RecordingNotifier>(m_posted));
        m_window->Settings().SignalUse = true;
        m_window->SharedMeasurement().LoL = 10.0L;
        m_window->SharedMeasurement().HiL = 30.0L;
        m_window->ControlT->setChecked(true);
    }
    void TearDown() override {
        // The window goes first, while the state that the base fixture prepared is still there,
        // and takes its notifier along before m_posted is destroyed.
        m_window.reset();
        DisplayStateTest::TearDown();
    }
    // Runs one measurement step without the sampling code: a history of the single sample t, the
    // sensor's error flag, the running state, then one display update. The update comes last
    // because it is what turns the published state into notices, so a test can check the results
    // as soon as this returns.
    void Reading(measure::Temp t, bool failed = false) {
        PublishSamples(m_window->SharedMeasurement(), HistoryOf({t}));
        PublishSensorError(m_window->SharedMeasurement(), failed);
        m_window->SharedMeasurement().ProcessState = measure::ProcessRunning;
        m_window->UpdateDisplay();
    }
    // What a screen reader hears as the panel's latest announcement.
    QString Announced() const {
        return QAccessible::queryAccessibleInterface(m_window->PanelView())
            ->text(QAccessible::Description);
    }
    // Reduces the posted notices to strings that can be compared in one go, in posting order. A
    // plain Withdraw becomes "(withdrawn)"; a notice that withdraws and shows something new, such
    // as the all-clear, appears under its summary.
    std::vector<std::string> PostedSummaries() const {
        std::vector<std::string> out;
        for (const notify::Notice& n : m_posted)
            out.push_back(n.Action == notify::NoticeAction::Withdraw ? "(withdrawn)" : n.Summary);
        return out;
    }

    // Declared before m_window, so it is destroyed after it: the notifier inside the window refers
    // to this vector.
    std::vector<notify::Notice> m_posted;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowDesktopTest, NoticesArePostedAndAnnouncedOnceEach) {
    MainWindow& w = *m_window;
    QWidget* panel = w.PanelView();
    Reading(20.0L);
    Reading(31.0L);
    Reading(31.5L);  // the same alarm
    // 20.0 lies within the levels and posts nothing, 31.0 crosses the high level of 30 and posts,
    // and 31.5 belongs to the alarm already on. The summary keeps the 31.0 that started it.
    EXPECT_EQ(PostedSummaries(), (std::vector<std::string>{"Temperature alarm: 31.0 °C"}));
    EXPECT_TRUE(Announced().startsWith(
        QString::fromUtf8("Temperature alarm: 31.0 °C. The temperature is above")))
        << Announced().toStdString();
    (void)panel;

    // The value stays above the level while the sensor fails, so the withdrawal comes from the
    // failure and not from a temperature back within the levels. The next good reading, 20.0,
    // brings the recovery notice and no all-clear.
    Reading(31.5L, true);
    Reading(20.0L);
    // The failure ends the alarm: its notice goes before the failure's comes.
    EXPECT_EQ(PostedSummaries(),
              (std::vector<std::string>{"Temperature alarm: 31.0 °C", "(withdrawn)", "Sensor error",
                                        "Sensor recovered: 20.0 °C"}));
    EXPECT_TRUE(Announced().startsWith(
        QString::fromUtf8("Sensor recovered: 20.0 °C. Valid readings again since ")));
}

// The announcement stands in for the panel's description while what it tells of holds, and
// gives way to the description once it is over.
TEST_F(MainWindowDesktopTest, TheDescriptionKeepsNoPastAnnouncement) {
    // Taken before any reading, so it is the panel's own description, to be compared in full after
    // the last step.
    const QString standing = m_window->PanelView()->accessibleDescription();
    ASSERT_FALSE(standing.isEmpty());
    struct Step {
        measure::Temp reading;
        bool failed;
        const char* described;  // the description's start
    };
    // The steps run in order on one window, each building on the state before it. An alarm or a
    // sensor error keeps its text while it lasts: 35.5 still reads 35.0. An ending is told for one
    // update: the first 21.5 gives the all-clear, the second the ordinary description again.
    const Step steps[] = {
        {20.0L, false, "The current temperature"},
        {35.0L, false, "Temperature alarm: 35.0 °C. The temperature is above"},
        {35.5L, false, "Temperature alarm: 35.0 °C"},  // the same alarm
        {21.5L, false, "Temperature alarm over: 21.5 °C"},  // the all-clear is news
        {21.5L, false, "The current temperature"},
        {21.5L, true, "Sensor error"},
        {21.5L, true, "Sensor error"},
        {21.0L, false, "Sensor recovered: 21.0 °C"},
        {21.0L, false, "The current temperature"},
    };
    for (const Step& step : steps) {
        Reading(step.reading, step.failed);
        EXPECT_TRUE(Announced().startsWith(QString::fromUtf8(step.described)))
            << static_cast<double>(step.reading) << ": " << Announced().toStdString();
    }
    // The loop compares beginnings; this compares the whole text, so no remainder of an
    // announcement may be left behind.
    EXPECT_EQ(Announced(), standing);
}

TEST_F(MainWindowDesktopTest, TurnedOffNoticesAreStillAnnouncedButNotPosted) {
    MainWindow& w = *m_window;
    EXPECT_TRUE(w.M_Notify->isChecked());
    // The two desktop items follow the last of the settings dialogs.
    EXPECT_EQ(w.M_Options->actions().indexOf(w.M_Notify),
              w.M_Options->actions().indexOf(w.M_HistoryKeeping) + 1);
    EXPECT_EQ(w.M_Options->actions().indexOf(w.M_Tray),
              w.M_Options->actions().indexOf(w.M_HistoryKeeping) + 2);
    // Triggering the menu item flips both the setting and the check mark, as a user's choice
    // would.
    w.M_Notify->trigger();
    EXPECT_FALSE(w.Settings().Desktop.Notifications);
    EXPECT_FALSE(w.M_Notify->isChecked());
    Reading(20.0L);
    Reading(40.0L);
    EXPECT_TRUE(m_posted.empty());
    EXPECT_TRUE(Announced().startsWith(QString::fromUtf8("Temperature alarm: 40.0 °C")));
    w.M_Notify->trigger();
    EXPECT_TRUE(w.Settings().Desktop.Notifications);
    // Notices are on again while the alarm from 40.0 still lasts. The failure ends that alarm, so
    // a withdrawal is posted even though the alarm's own notice was held back, and then the error
    // follows.
    Reading(40.0L, true);
    EXPECT_EQ(PostedSummaries(), (std::vector<std::string>{"(withdrawn)", "Sensor error"}));
}

TEST_F(MainWindowDesktopTest, TheMarginHoldsTheAlarmAndItsEndBringsTheAllClearAndTheCommand) {
    MainWindow& w = *m_window;
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("events"));
    // The second value is the margin: a high alarm at level 30 ends once the reading has come down
    // past 30 - 2 = 28. So 29.0 keeps it on and 27.9 ends it.
    w.Settings().Alarms.Timing = {0, 2.0L};
    // The shell script takes its values from the QM52_ environment variables and the log's path as
    // $0, the argument after the script. It appends with >>, so the start's line and the end's
    // line both stay in the file.
    w.Settings().Alarms.Command =
        "/bin/sh -c 'echo \"$QM52_EVENT $QM52_VALUE $QM52_SIDE $QM52_EXTREME $QM52_SUMMARY\" "
        ">> \"$0\"' " +
        log.toStdString();
    Reading(20.0L);
    Reading(31.0L);
    Reading(33.5L);
    Reading(29.0L);  // within the levels, not yet by the margin
    EXPECT_TRUE(w.AlarmSignal().IsOn());
    Reading(27.9L);
    EXPECT_FALSE(w.AlarmSignal().IsOn());
    EXPECT_EQ(PostedSummaries(), (std::vector<std::string>{"Temperature alarm: 31.0 °C",
                                                           "Temperature alarm over: 27.9 °C"}));
    // The all-clear replaces the alarm's notice in a single post, which is why the list above
    // holds two entries and no "(withdrawn)".
    EXPECT_EQ(m_posted.back().Action, notify::NoticeAction::WithdrawAndShow);
    // The extreme is the peak of the whole alarm, 33.5, neither the 31.0 that started it nor the
    // 27.9 that ended it.
    EXPECT_NE(m_posted.back().Body.find("the highest reading was 33.5 °C"), std::string::npos);

    // Two commands, each running on its own: their lines may come in either order.
    auto lines = [&] {
        // Until a command has created the file this yields an empty list, so it can be polled.
        // Sorting fixes the order for the comparison: "alarm_end" comes before "alarm_start".
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) return QStringList();
        QStringList read = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        read.sort();
        return read;
    };
    // The commands run outside the test, so it polls for up to ten seconds. Waiting for both lines
    // also keeps the temporary folder in place until they have been written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines().size() == 2; }, 10000));
    // The start line has two spaces after "high": QM52_EXTREME expands to nothing at the start of
    // an alarm, and the blanks on either side of it remain.
    EXPECT_EQ(
        lines(),
        (QStringList{QString::fromUtf8("alarm_end 27.9 high 33.5 Temperature alarm over: 27.9 °C"),
                     QString::fromUtf8("alarm_start 31.0 high  Temperature alarm: 31.0 °C")}));
}

TEST_F(MainWindowDesktopTest, TheTrayCarriesTheStatusAndAClickShowsOrHidesTheWindow) {
    MainWindow& w = *m_window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // There is no tray object until the menu item first asks for one, so code that uses Tray() has
    // to allow for null.
    EXPECT_EQ(w.Tray(), nullptr);
    w.M_Tray->trigger();
    ASSERT_NE(w.Tray(), nullptr);
    EXPECT_TRUE(w.Settings().Desktop.TrayIcon);
    EXPECT_TRUE(w.M_Tray->isChecked());
    EXPECT_EQ(w.Tray()->Icon().toolTip(), "QM52: stopped");

    Reading(22.5L);
    EXPECT_EQ(w.Tray()->Icon().toolTip(), QString::fromUtf8("QM52: 22.5 °C, measuring"));
    Reading(35.0L);
    EXPECT_EQ(w.Tray()->Status().State, notify::TrayState::Alarm);
    Reading(35.0L, true);
    EXPECT_EQ(w.Tray()->Status().State, notify::TrayState::Error);

    // The signal is emitted directly, so the test needs no real system tray to click in. The first
    // activation hides the visible window and the second shows it again.
    emit w.Tray()->Icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(w.isVisible());
    emit w.Tray()->Icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());

    w.M_Tray->trigger();
    EXPECT_FALSE(w.Settings().Desktop.TrayIcon);
    // Turning the icon off hides it but keeps the object: Tray() can still be dereferenced here.
    EXPECT_FALSE(w.Tray()->IsVisible());
}

TEST_F(MainWindowDesktopTest, ControlsCarryNamesAndThePanelItsValue) {
    MainWindow& w = *m_window;
    struct Case {
        QWidget* widget;
        const char* name;
    };
    const Case cases[] = {
        {w.PanelView(), "Temperature"},
        {w.MinimumField, "Minimum"},
        {w.AverageField, "Average"},
        {w.MaximumField, "Maximum"},
        {w.ScaleHighEdit, "Scale top"},
        {w.ScaleLowEdit, "Scale bottom"},
        {w.LevelHighEdit, "High alarm level"},
        {w.LevelLowEdit, "Low alarm level"},
        {w.LevelHighSpin->UpButton(), "High alarm level up"},
        {w.StartButton, "Start or stop"},
        {w.ExitButton, "Exit"},
        {w.ThermometerView, "Thermometer"},
        {w.GraphView(), "Graph"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_FALSE(a->text(QAccessible::Description).isEmpty()) << c.name;
    }

    // Fetched once and read again after each update below, so the interface has to give the
    // panel's present value and not the one from when it was queried.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(w.PanelView());
    w.UpdateDisplay();
    EXPECT_EQ(panel->text(QAccessible::Value), QString::fromUtf8("- - - °C"));
    EXPECT_EQ(panel->role(), QAccessible::StaticText);
    Reading(22.5L);
    EXPECT_EQ(panel->text(QAccessible::Value), QString::fromUtf8("22.5 °C"));
    // A good-looking 22.6 comes with the failure to show that the error text takes the value's
    // place.
    Reading(22.6L, true);
    EXPECT_EQ(panel->text(QAccessible::Value), QString::fromUtf8("Sensor error!"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.GraphView())->role(), QAccessible::Graphic);
}

// A screen reader reads the panel and the three fields as it reads labels: their name, and
// their text as the value and through the text interface, new with each reading.
TEST_F(MainWindowDesktopTest, ThePanelAndTheFieldsTellTheirTextWithEachReading) {
    MainWindow& w = *m_window;
    struct Shown {
        QWidget* widget;
        const char* name;
    };
    // The order matches the columns of Step::texts, since the loop below pairs the two by index.
    const Shown shown[] = {{w.PanelView(), "Temperature"},
                           {w.MinimumField, "Minimum"},
                           {w.AverageField, "Average"},
                           {w.MaximumField, "Maximum"}};
    struct Step {
        measure::SampleHistory history;
        bool failed;
        const char* texts[4];  // panel, Min, Avrg., Max
    };
    // The first sample of a history is the current one: with 25.0 and 20.0 the panel shows 25.0
    // and the average is 22.5. In the last step the sensor fails with the same history, so the
    // panel turns to the error while the three fields keep their figures.
    const Step steps[] = {
        {HistoryOf({20.0L}), false, {"20.0 °C", "20.0 °C", "20.0 °C", "20.0 °C"}},
        {HistoryOf({25.0L, 20.0L}), false, {"25.0 °C", "20.0 °C", "22.5 °C", "25.0 °C"}},
        {HistoryOf({25.0L, 20.0L}), true, {"Sensor error!", "20.0 °C", "22.5 °C", "25.0 °C"}},
    };
    w.SharedMeasurement().ProcessState = measure::ProcessRunning;
    for (const Step& step : steps) {
        PublishSamples(w.SharedMeasurement(), step.history);
        PublishSensorError(w.SharedMeasurement(), step.failed);
        w.UpdateDisplay();
        for (std::size_t i = 0; i < std::size(shown); ++i) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(shown[i].widget);
            // The expected text has no blanks at its end, although the fields' own text ends in
            // two; one string serves for both the value and the text interface.
            const QString expected = QString::fromUtf8(step.texts[i]);
            EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(shown[i].name));
            EXPECT_EQ(a->text(QAccessible::Value), expected) << shown[i].name;
            EXPECT_EQ(a->role(), QAccessible::StaticText) << shown[i].name;
            QAccessibleTextInterface* text = a->textInterface();
            ASSERT_NE(text, nullptr) << shown[i].name;
            EXPECT_EQ(text->text(0, text->characterCount()), expected) << shown[i].name;
        }
    }
}

}  // namespace
}  // namespace qm52::test
