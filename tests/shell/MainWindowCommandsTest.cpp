// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: creation from the settings, the menu, the command states of
// Start and Stop, the demonstration question, the waits for the sampling thread and what
// may happen during them, the port choice, the first activation, the option toggles, and
// the close with its order, its abandonment and the close asked for by a signal, which
// ends the program even when the settings cannot be written.
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "dialogs/SensorsWindow.h"
#include "display/Colour.h"
#include "display/PaintBox.h"
#include "measure/MeasureTypes.h"
#include "tests/dialogs/ModalRunner.h"
#include "tests/shell/MainWindowFixture.h"

namespace qm52::test {
namespace {

namespace fs = std::filesystem;
using measure::ProcessFinished;
using measure::ProcessRunning;
using measure::ProcessStopped;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What f writes to the process's standard error (descriptor 2) while it runs.
std::string StandardErrorOf(const std::function<void()>& f) {
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    f();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(capture);
    std::string text;
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture))
        text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// The state a Stop leaves: Start offered, reset and port choice open.
void ExpectIdle(const shell::MainWindow& w) {
    EXPECT_EQ(w.StartButton->text(), QStringLiteral("&Start"));
    EXPECT_EQ(w.M_StartStop->text(), QStringLiteral("&Start"));
    EXPECT_TRUE(w.StartButton->isEnabled());
    EXPECT_TRUE(w.M_StartStop->isEnabled());
    EXPECT_TRUE(w.M_Reset->isEnabled());
    EXPECT_TRUE(w.M_Port->isEnabled());
    EXPECT_EQ(w.SharedMeasurement().ProcessState, ProcessStopped);
}

void ExpectMeasuring(const shell::MainWindow& w) {
    EXPECT_EQ(w.StartButton->text(), QStringLiteral("&Stop"));
    EXPECT_EQ(w.M_StartStop->text(), QStringLiteral("&Stop"));
    EXPECT_FALSE(w.M_Reset->isEnabled());
    EXPECT_FALSE(w.M_Port->isEnabled());
}

TEST_F(MainWindowTest, CreationShowsTheSettingsAndDisablesPortsThatLeadNowhere) {
    Create(
        "[GENERAL]\nSignalUse=0\nControlT=0\nAutoScale=0\nAutoRun=1\nPORT=3\n"
        "[COLORS]\nLPTColor=65280\nHPTColor=16776960\n[LIMITS]\nLoT=10\nHiT=30\n"
        "[LEVELS]\nLoL=-5.25\nHiL=40\n[DATA]\nSave=1\n");
    shell::MainWindow& w = *m_window;
    EXPECT_EQ(w.Folders().settings, m_dir.Path() + "/");
    EXPECT_EQ(w.Folders().data, m_dir.Path() + "/");
    EXPECT_EQ(w.ScaleHighEdit->text(), QStringLiteral("30.0"));
    EXPECT_EQ(w.ScaleLowEdit->text(), QStringLiteral("10.0"));
    EXPECT_EQ(w.LevelHighEdit->text(), QStringLiteral("40.0"));
    EXPECT_EQ(w.LevelLowEdit->text(), QStringLiteral("-5.3"));  // shown rounded, kept as read
    EXPECT_EQ(m_window->SharedMeasurement().LoL.Load(), -5.25L);
    EXPECT_EQ(w.ScaleLowLabel->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(w.LevelLowLabel->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(w.ScaleHighLabel->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    EXPECT_EQ(w.LevelHighLabel->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    EXPECT_FALSE(w.M_AlarmSound->isChecked());
    EXPECT_TRUE(w.M_AutoRun->isChecked());
    // ControlT off: the levels are locked; AutoScale off: the scale is open.
    for (QWidget* level :
         {static_cast<QWidget*>(w.LevelLowEdit), static_cast<QWidget*>(w.LevelHighEdit),
          static_cast<QWidget*>(w.LevelLowSpin), static_cast<QWidget*>(w.LevelHighSpin)})
        EXPECT_FALSE(level->isEnabled());
    for (QWidget* scale :
         {static_cast<QWidget*>(w.ScaleLowEdit), static_cast<QWidget*>(w.ScaleHighEdit),
          static_cast<QWidget*>(w.ScaleLowSpin), static_cast<QWidget*>(w.ScaleHighSpin)})
        EXPECT_TRUE(scale->isEnabled());
    // This test program's ports/com1 ... com4 lead to paths that do not exist.
    for (QAction* port : {w.M_COM1, w.M_COM2, w.M_COM3, w.M_COM4}) EXPECT_FALSE(port->isEnabled());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));  // the idle display has run
    const measure::SampleHistory samples = m_window->SharedMeasurement().Latest().Samples;
    for (const measure::HistoryEntry& e : samples.History)
        EXPECT_EQ(e.Reading, measure::InvalidTemp);
    // Export on: the folder and the Celsius file's automatic path.
    EXPECT_TRUE(fs::is_directory(m_dir.File("DATA")));
    EXPECT_EQ(m_window->Settings().ExportFile.FileSave, m_dir.File("DATA/tempC.txt"));
    EXPECT_EQ(m_searches, 0);  // nothing is searched before the window appears
}

TEST_F(MainWindowTest, MenuItemsCaptionsAndShortcuts) {
    Create();
    shell::MainWindow& w = *m_window;
    const QList<QAction*> menus = w.menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&Action"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Properties"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("&Info"));
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {w.M_StartStop, "&Start", QKeySequence(Qt::Key_F9)},
        {w.M_Reset, "&Throw off", QKeySequence(Qt::Key_F8)},
        {w.M_History, "&History...", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {w.M_Sensors, "Se&nsors...", QKeySequence()},
        {w.M_Rescan, "&Rescan the bus", QKeySequence()},
        {w.M_Exit, "&Exit", QKeySequence(Qt::ALT | Qt::Key_X)},
        {w.M_AlarmSound, "&Alarm sound", QKeySequence(Qt::Key_F5)},
        {w.M_AlarmRules, "Alarm &rules...", QKeySequence()},
        {w.M_Colours, "&Sensor...", QKeySequence(Qt::Key_F4)},
        {w.M_Saving, "&Temp. saving...", QKeySequence()},
        {w.M_Feeds, "&Feeds...", QKeySequence()},
        {w.M_HistoryKeeping, "History &keeping...", QKeySequence()},
        {w.M_Notify, "&Desktop notifications", QKeySequence()},
        {w.M_Tray, "Tray &icon", QKeySequence()},
        {w.M_Port->menuAction(), "&Port", QKeySequence()},
        {w.M_AutoRun, "&Autostart ", QKeySequence()},
        {w.M_About, "&About...", QKeySequence()},
        // the device beside the caption: this test program's ports lead nowhere
        {w.M_COM1, "COM&1\t/nonexistent/qm52-com1", QKeySequence()},
        {w.M_COM4, "COM&4\t/nonexistent/qm52-com4", QKeySequence()},
    };
    for (const Item& item : items) {
        EXPECT_EQ(item.action->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
    }
    EXPECT_EQ(w.M_Exit->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_X),
                                                          QKeySequence(Qt::CTRL | Qt::Key_Q)}));
    EXPECT_EQ(w.M_Action->actions(),
              (QList<QAction*>{w.M_StartStop, w.M_Reset, w.M_History, w.M_Sensors, w.M_Rescan,
                               w.M_ActionSeparator, w.M_Exit}));
    EXPECT_TRUE(w.M_ActionSeparator->isSeparator());
    EXPECT_EQ(w.M_Options->actions(),
              (QList<QAction*>{w.M_AlarmSound, w.M_AlarmRules, w.M_Colours, w.M_Saving, w.M_Feeds,
                               w.M_HistoryKeeping, w.M_Notify, w.M_Tray, w.M_Port->menuAction(),
                               w.M_OptionsSeparator, w.M_AutoRun}));
    EXPECT_TRUE(w.M_OptionsSeparator->isSeparator());
    EXPECT_EQ(w.M_Port->actions(), (QList<QAction*>{w.M_COM1, w.M_COM2, w.M_COM3, w.M_COM4}));
}

// Rescan asks the cycle for a new search of the bus; Sensors opens the one sensors table,
// which follows each redraw while open.
TEST_F(MainWindowTest, RescanAsksTheCycleAndSensorsOpensTheTable) {
    Create();
    shell::MainWindow& w = *m_window;
    measure::Measurement& measurement = w.SharedMeasurement();
    EXPECT_FALSE(measurement.RescanRequested.load());
    w.M_Rescan->trigger();
    EXPECT_TRUE(measurement.RescanRequested.load());

    EXPECT_EQ(w.SensorsTable(), nullptr);
    w.M_Sensors->trigger();
    dialogs::SensorsWindow* table = w.SensorsTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->Model()->rowCount(), 0);
    measure::BusSensorStatus sensor;
    sensor.Id = "280008014C3BA2F7";
    sensor.SensorType = measure::SensorDS18B20;
    sensor.Value = 21.5L;
    measurement.Published.Modify([&](measure::PublishedReading& p) { p.Sensors = {sensor}; });
    w.UpdateDisplay();
    EXPECT_EQ(table->Model()->rowCount(), 1);
    w.M_Sensors->trigger();
    EXPECT_EQ(w.SensorsTable(), table) << "one table, raised again";
}

TEST_F(MainWindowTest, StartWithoutSensorAsksAndMeasuresTheDemonstrationUntilStop) {
    Create();
    shell::MainWindow& w = *m_window;
    ExpectIdle(w);
    QString title;
    QString text;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    ClickStartStop();
    EXPECT_EQ(m_searches, 1);  // no sensor yet: searched again first
    EXPECT_EQ(title, QStringLiteral("Question"));
    EXPECT_EQ(text, QStringLiteral("Sensor not found.\r\r\nStart demo process?"));
    ExpectMeasuring(w);
    EXPECT_EQ(m_window->SharedMeasurement().ProcessState, measure::ProcessStarting);
    ASSERT_TRUE(WaitUntil(
        [this] { return m_window->SharedMeasurement().Latest().Samples.SampleCount >= 3; }));
    EXPECT_EQ(m_window->SharedMeasurement().ProcessState, ProcessRunning);

    w.M_StartStop->trigger();  // the menu item stops as the button does
    ExpectIdle(w);
    const int count = m_window->SharedMeasurement().Latest().Samples.SampleCount;
    QTest::qWait(200);  // ten cycles' time: the thread has ended
    EXPECT_EQ(m_window->SharedMeasurement().Latest().Samples.SampleCount, count);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));
}

TEST_F(MainWindowTest, NoToTheDemonstrationChangesNothing) {
    Create();
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    ClickStartStop();
    EXPECT_EQ(m_searches, 1);
    ExpectIdle(*m_window);
}

TEST_F(MainWindowTest, CommandsDuringTheStopWaitStartNoSecondThreadAndSearchNothing) {
    Create();
    shell::MainWindow& w = *m_window;
    StartDemo();
    bool waiting = false;
    bool startEnabled = true;
    bool menuStartEnabled = true;
    UnexpectedQuestions questions;
    QTimer::singleShot(0, [&] {
        waiting = w.Waiting();
        startEnabled = w.StartButton->isEnabled();
        menuStartEnabled = w.M_StartStop->isEnabled();
        w.StartStopClick();  // the button already reads "&Start"
        w.SelectPort(2);
    });
    const int searches = m_searches;
    ClickStartStop();
    EXPECT_TRUE(waiting);
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(menuStartEnabled);
    ExpectIdle(w);
    EXPECT_EQ(m_searches, searches);
    EXPECT_EQ(questions.Count(), 0);
    EXPECT_NE(m_window->Settings().Port, 2);
    const int count = m_window->SharedMeasurement().Latest().Samples.SampleCount;
    QTest::qWait(200);
    EXPECT_EQ(m_window->SharedMeasurement().ProcessState, ProcessStopped);
    EXPECT_EQ(m_window->SharedMeasurement().Latest().Samples.SampleCount, count);
}

TEST_F(MainWindowTest, StopSilencesTheAlarmBeforeTheThreadHasEnded) {
    Create();
    // The demonstration stays within 10 degrees of 0, below a low level of 20.
    m_window->Settings().SignalUse = true;
    m_window->SharedMeasurement().LoL = 20.0L;
    m_window->SharedMeasurement().HiL = 30.0L;
    StartDemo();
    ASSERT_TRUE(WaitUntil([&] { return m_window->Timer->isActive(); }));
    ASSERT_EQ(m_sound->Starts, 1);
    bool blinking = true;
    int stops = 0;
    QTimer::singleShot(0, [&] {
        blinking = m_window->Timer->isActive();
        stops = m_sound->Stops;
    });
    ClickStartStop();
    EXPECT_FALSE(blinking);  // seen while the wait for the thread still ran
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(m_window->Timer->isActive());
}

TEST_F(MainWindowTest, StopRightAfterStartIsNotLost) {
    Create();
    const EndRescue rescue(m_window->SharedMeasurement());  // a lost stop fails instead of hanging
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    ClickStartStop();
    ClickStartStop();  // before the thread could report that it runs
    EXPECT_FALSE(rescue.Used());
    ExpectIdle(*m_window);
}

// The sampling thread may end without being asked (its cycle failed beyond recovery) while the
// window still shows a measurement: Stop and close then go on at once instead of waiting for
// an end that has already come.
TEST_F(MainWindowTest, StopAndCloseAfterTheThreadEndedOnItsOwnDoNotWait) {
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Stop",
         [this] {
             ClickStartStop();
             ExpectIdle(*m_window);
         }},
        {"close",
         [this] {
             EXPECT_TRUE(m_window->close());
             EXPECT_FALSE(m_window->isVisible());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Create();
        ShowAndActivate();
        StartDemo();
        m_window->SharedMeasurement().ProcessState =
            ProcessStopped;  // the thread's loop ends as if on its own
        ASSERT_TRUE(WaitUntil(
            [this] { return m_window->SharedMeasurement().ProcessState == ProcessFinished; }));
        ExpectMeasuring(*m_window);

        const EndRescue rescue(m_window->SharedMeasurement());
        c.act();
        EXPECT_FALSE(rescue.Used());
    }
}

TEST_F(MainWindowTest, ResetClearsTheHistoryOnlyWhileIdle) {
    Create();
    StartDemo();
    ASSERT_TRUE(WaitUntil(
        [this] { return m_window->SharedMeasurement().Latest().Samples.SampleCount >= 2; }));
    m_window->M_ResetClick();  // disabled while measuring; a call changes nothing
    EXPECT_GE(m_window->SharedMeasurement().Latest().Samples.SampleCount, 2);
    ClickStartStop();
    const QImage graph = m_window->GraphView()->Image();
    m_window->M_Reset->trigger();
    const measure::SampleHistory samples = m_window->SharedMeasurement().Latest().Samples;
    EXPECT_EQ(samples.SampleCount, 0);
    EXPECT_EQ(samples.MaxTemp, 125.0L);
    EXPECT_EQ(samples.MinTemp, -55.0L);
    EXPECT_NE(m_window->GraphView()->Image(), graph);  // redrawn without the curve
}

TEST_F(MainWindowTest, SelectPortSearchesOnlyWhenThePortIsNotTheOpenOne) {
    Create("[GENERAL]\nPORT=1\n[DATA]\nSave=0\n");
    ShowAndActivate();
    shell::MainWindow& w = *m_window;
    EXPECT_EQ(m_window->Sensor().OpenPort, 1);
    EXPECT_EQ(m_searches, 1);
    // The window puts the marks right after the search: the open port's entry only.
    EXPECT_TRUE(w.M_COM1->isChecked());
    EXPECT_FALSE(w.M_COM2->isChecked());
    // As if the ports existed: the creation disabled them here, where they lead nowhere.
    for (QAction* port : {w.M_COM1, w.M_COM2, w.M_COM3}) port->setEnabled(true);

    w.M_COM1->trigger();  // the open port: nothing, and its mark stays
    EXPECT_EQ(m_searches, 1);
    EXPECT_TRUE(w.M_COM1->isChecked());

    m_portOpens = false;
    w.M_COM2->trigger();
    EXPECT_EQ(m_searches, 2);
    EXPECT_EQ(m_window->Settings().Port, 2);
    EXPECT_EQ(m_window->Sensor().OpenPort, 0);
    EXPECT_FALSE(w.M_COM2->isChecked());  // it could not be opened
    w.M_COM2->trigger();                  // so choosing it again searches again
    EXPECT_EQ(m_searches, 3);

    m_portOpens = true;
    w.M_COM3->trigger();
    EXPECT_EQ(m_searches, 4);
    EXPECT_EQ(m_window->Sensor().OpenPort, 3);
    EXPECT_TRUE(w.M_COM3->isChecked());
    EXPECT_FALSE(w.M_COM1->isChecked());
}

TEST_F(MainWindowTest, FirstAppearanceSearchesAndAutostartsOnceOnly) {
    Create("[GENERAL]\nAutoRun=1\nPORT=1\n[DATA]\nSave=0\n");
    int questions = 0;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        ++questions;
        box->button(QMessageBox::No)->click();
    });
    ShowAndActivate();
    // The activation's search, then Start's search, then the question.
    ASSERT_TRUE(WaitUntil([&] { return questions == 1; }));
    EXPECT_EQ(m_searches, 2);

    // Brought to the front by a second start, or focused again: no new search.
    m_window->BringToFront();
    QApplication::setActiveWindow(nullptr);
    m_window->activateWindow();
    QTest::qWait(200);
    EXPECT_EQ(m_searches, 2);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
}

TEST_F(MainWindowTest, OptionTogglesInvertTheirSettingsAndLockTheEdits) {
    Create();
    shell::MainWindow& w = *m_window;
    const bool signal = m_window->Settings().SignalUse;
    w.M_AlarmSound->trigger();
    EXPECT_EQ(m_window->Settings().SignalUse, !signal);
    EXPECT_EQ(w.M_AlarmSound->isChecked(), !signal);
    w.M_AlarmSound->trigger();
    EXPECT_EQ(m_window->Settings().SignalUse, signal);
    EXPECT_EQ(w.M_AlarmSound->isChecked(), signal);

    w.M_AutoRun->trigger();
    EXPECT_TRUE(m_window->Settings().AutoRun);
    EXPECT_TRUE(w.M_AutoRun->isChecked());

    w.ControlT->click();
    EXPECT_FALSE(w.LevelLowEdit->isEnabled());
    EXPECT_FALSE(w.LevelHighSpin->isEnabled());
    w.AutoScale->click();
    EXPECT_FALSE(w.ScaleHighEdit->isEnabled());
    EXPECT_FALSE(w.ScaleLowSpin->isEnabled());
    w.AutoScale->click();
    EXPECT_TRUE(w.ScaleHighEdit->isEnabled());
}

TEST_F(MainWindowTest, CloseWhileMeasuringStopsTheThreadAndSavesTheSettings) {
    Create("[GENERAL]\nPORT=2\n[DATA]\nSave=0\n");
    ShowAndActivate();
    StartDemo();
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(m_window->SharedMeasurement().ProcessState,
              ProcessFinished);  // the program ends; it stays 3
    const std::string ini = ReadFile(m_dir.File("QM.ini"));
    EXPECT_NE(ini.find("PORT=2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[LEVELS]"), std::string::npos) << ini;
    // A copy with QM.ini beside it is portable: the record is beside QM.ini too.
    EXPECT_TRUE(fs::exists(m_dir.File("Information.conf")));
    EXPECT_FALSE(fs::exists(m_dir.File("config/QM52/Information.conf")));
}

// What the window's own objects hold (the value panel's text colour, the feeds' and the
// desktop's settings) comes from QM.ini at the creation and goes back at the close.
TEST_F(MainWindowTest, PanelColourFeedsAndDesktopGoFromTheFileToTheWindowAndBack) {
    Create(QuietSettings +
           "[COLORS]\nTempValueColor=255\n[MQTT]\nHost=broker.lan\n"
           "[DESKTOP]\nNotifications=0\n");
    shell::MainWindow& w = *m_window;
    EXPECT_EQ(w.ValuePanel().Content().FontColor, 255u);
    const QImage panel = w.PanelView()->Image();
    bool red = false;
    for (int y = 0; y < panel.height() && !red; ++y)
        for (int x = 0; x < panel.width() && !red; ++x)
            red = test::PixelColour(panel, x, y) == 255u;
    EXPECT_TRUE(red) << "the panel's text in the colour loaded";
    EXPECT_EQ(w.Settings().Feeds.Mqtt.Host, "broker.lan");
    EXPECT_FALSE(w.M_Notify->isChecked());
    ShowAndActivate();
    w.M_Notify->trigger();
    w.ExitButton->click();
    const std::string ini = ReadFile(m_dir.File("QM.ini"));
    EXPECT_NE(ini.find("TempValueColor=255\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[MQTT]\nHost=broker.lan\nEnabled=0\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[DESKTOP]\nNotifications=1\nTrayIcon=0\n"), std::string::npos) << ini;
}

TEST_F(MainWindowTest, ClosingWithNoPortOpenSavesTheConfiguredPort) {
    m_portOpens = false;
    Create("[GENERAL]\nPORT=4\n[DATA]\nSave=0\n");
    ShowAndActivate();
    m_window->ExitButton->click();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_NE(ReadFile(m_dir.File("QM.ini")).find("PORT=4"), std::string::npos);
}

TEST_F(MainWindowTest, CloseDuringTheStopWaitHappensAfterIt) {
    Create();
    ShowAndActivate();
    StartDemo();
    QTimer::singleShot(0, [&] { m_window->close(); });
    ClickStartStop();
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(m_window->SharedMeasurement().ProcessState, ProcessStopped);
    EXPECT_TRUE(fs::exists(m_dir.File("QM.ini")));
}

TEST_F(MainWindowTest, AbandonedCloseLeavesAUsableIdleWindow) {
    Create();
    ShowAndActivate();
    StartDemo();
    // A FIFO in the settings file's place is refused, which makes the save fail.
    fs::remove(m_dir.File("QM.ini"));
    ASSERT_EQ(mkfifo(m_dir.File("QM.ini").c_str(), 0644), 0);
    QString error;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        error = box->text();
        box->accept();
    });
    EXPECT_FALSE(m_window->close());
    EXPECT_EQ(error, QString::fromStdString("Unable to write to " + m_dir.File("QM.ini")));
    EXPECT_TRUE(m_window->isVisible());
    ExpectIdle(*m_window);
    ASSERT_EQ(m_window->StartButton->text(), QStringLiteral("&Start"));
    // The port was closed by then: the next Start searches again.
    EXPECT_EQ(m_window->Sensor().OpenPort, 0);
    EXPECT_FALSE(m_window->SharedMeasurement().SensorFound);

    const int searches = m_searches;
    StartDemo();
    EXPECT_EQ(m_searches, searches + 1);
    ClickStartStop();  // waits for the new thread, not for the old one
    ExpectIdle(*m_window);

    fs::remove(m_dir.File("QM.ini"));
    EXPECT_TRUE(m_window->close());
}

// At the end of the session the program ends even when the settings cannot be written: the
// error goes to standard error instead of a box that would hold up the logout.
TEST_F(MainWindowTest, SignalCloseWithAnUnwritableSettingsFileReportsOnStandardErrorAndEnds) {
    Create();
    ShowAndActivate();
    StartDemo();
    // A FIFO in the settings file's place is refused, for root too, and never waited on.
    fs::remove(m_dir.File("QM.ini"));
    ASSERT_EQ(mkfifo(m_dir.File("QM.ini").c_str(), 0644), 0);
    const UnexpectedQuestions boxes;
    const std::string errors = StandardErrorOf([&] { m_window->RequestClose(); });
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_NE(errors.find("QM52: Unable to write to " + m_dir.File("QM.ini") + "\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(m_window->SharedMeasurement().ProcessState,
              ProcessFinished);  // the measurement was stopped first
    // A copy with QM.ini beside it is portable: the record is beside QM.ini too.
    EXPECT_TRUE(fs::exists(m_dir.File("Information.conf")));
    EXPECT_FALSE(fs::exists(m_dir.File("config/QM52/Information.conf")));
}

TEST_F(MainWindowTest, SignalCloseAnswersAnOpenQuestionAndClosesInOrder) {
    Create();
    ShowAndActivate();
    OnModal<QMessageBox>([&](QMessageBox*) { m_window->RequestClose(); });
    ClickStartStop();
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(m_window->SharedMeasurement().ProcessState,
              ProcessStopped);  // the question counted as No
    EXPECT_TRUE(fs::exists(m_dir.File("QM.ini")));
}

}  // namespace
}  // namespace qm52::test
