// The main window's commands: creation from the settings, the menu, the command states of
// Start and Stop, the demonstration question, the waits for the sampling thread and what
// may happen during them, the port choice, the first activation, the option toggles, and
// the close with its order, its abandonment and the close asked for by a signal, which
// ends the program even when the settings cannot be written.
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

#include "display/Colour.h"
#include "display/PaintBox.h"
#include "measure/ProgramState.h"
#include "tests/dialogs/ModalRunner.h"
#include "tests/shell/TMainFixture.h"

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
void ExpectIdle(const shell::TMain& w) {
    EXPECT_EQ(w.BTN_Start_Stop->text(), QStringLiteral("&Start"));
    EXPECT_EQ(w.M_Start_Stop->text(), QStringLiteral("&Start"));
    EXPECT_TRUE(w.BTN_Start_Stop->isEnabled());
    EXPECT_TRUE(w.M_Start_Stop->isEnabled());
    EXPECT_TRUE(w.M_Reset->isEnabled());
    EXPECT_TRUE(w.M_Port->isEnabled());
    EXPECT_EQ(measure::ProcessState, ProcessStopped);
}

void ExpectMeasuring(const shell::TMain& w) {
    EXPECT_EQ(w.BTN_Start_Stop->text(), QStringLiteral("&Stop"));
    EXPECT_EQ(w.M_Start_Stop->text(), QStringLiteral("&Stop"));
    EXPECT_FALSE(w.M_Reset->isEnabled());
    EXPECT_FALSE(w.M_Port->isEnabled());
}

TEST_F(TMainTest, CreationShowsTheSettingsAndDisablesPortsThatLeadNowhere) {
    Create(
        "[GENERAL]\nSignalUse=0\nControlT=0\nAutoScale=0\nAutoRun=1\nPORT=3\n"
        "[COLORS]\nLPTColor=65280\nHPTColor=16776960\n[LIMITS]\nLoT=10\nHiT=30\n"
        "[LEVELS]\nLoL=-5.25\nHiL=40\n[DATA]\nSave=1\n");
    shell::TMain& w = *m_window;
    EXPECT_EQ(measure::ExePath, m_dir.Path() + "/");
    EXPECT_EQ(w.EditHiT->text(), QStringLiteral("30.0"));
    EXPECT_EQ(w.EditLoT->text(), QStringLiteral("10.0"));
    EXPECT_EQ(w.EditHiL->text(), QStringLiteral("40.0"));
    EXPECT_EQ(w.EditLoL->text(), QStringLiteral("-5.3"));  // shown rounded, kept as read
    EXPECT_EQ(measure::LoL.Load(), -5.25L);
    EXPECT_EQ(w.LoD->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(w.MinT->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(w.HiD->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    EXPECT_EQ(w.MaxT->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    EXPECT_FALSE(w.M_AS->isChecked());
    EXPECT_TRUE(w.M_AutoRun->isChecked());
    // ControlT off: the levels are locked; AutoScale off: the scale is open.
    for (QWidget* level : {static_cast<QWidget*>(w.EditLoL), static_cast<QWidget*>(w.EditHiL),
                           static_cast<QWidget*>(w.SpinLoL), static_cast<QWidget*>(w.SpinHiL)})
        EXPECT_FALSE(level->isEnabled());
    for (QWidget* scale : {static_cast<QWidget*>(w.EditLoT), static_cast<QWidget*>(w.EditHiT),
                           static_cast<QWidget*>(w.SpinLoT), static_cast<QWidget*>(w.SpinHiT)})
        EXPECT_TRUE(scale->isEnabled());
    // This test program's ports/com1 ... com4 lead to paths that do not exist.
    for (QAction* port : {w.M_COM1, w.M_COM2, w.M_COM3, w.M_COM4}) EXPECT_FALSE(port->isEnabled());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));  // the idle display has run
    const measure::SampleHistory samples = measure::Samples;
    for (const measure::HistoryEntry& e : samples.History)
        EXPECT_EQ(e.Reading, measure::InvalidTemp);
    // Export on: the folder and the Celsius file's automatic path.
    EXPECT_TRUE(fs::is_directory(m_dir.File("DATA")));
    EXPECT_EQ(measure::FileSave, m_dir.File("DATA/tempC.txt"));
    EXPECT_EQ(m_searches, 0);  // nothing is searched before the window appears
}

TEST_F(TMainTest, MenuItemsCaptionsAndShortcuts) {
    Create();
    shell::TMain& w = *m_window;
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
        {w.M_Start_Stop, "&Start", QKeySequence(Qt::Key_F9)},
        {w.M_Reset, "&Throw off", QKeySequence(Qt::Key_F8)},
        {w.M_Exit, "&Exit", QKeySequence(Qt::ALT | Qt::Key_X)},
        {w.M_AS, "&Alarm sound", QKeySequence(Qt::Key_F5)},
        {w.N1, "&Sensor...", QKeySequence(Qt::Key_F4)},
        {w.M_PZD, "&Temp. saving...", QKeySequence()},
        {w.M_Feeds, "&Feeds...", QKeySequence()},
        {w.M_Port->menuAction(), "&Port", QKeySequence()},
        {w.M_AutoRun, "&Autostart ", QKeySequence()},
        {w.N4, "&About...", QKeySequence()},
        // the device beside the caption: this test program's ports lead nowhere
        {w.M_COM1, "COM&1\t/nonexistent/qm52-com1", QKeySequence()},
        {w.M_COM4, "COM&4\t/nonexistent/qm52-com4", QKeySequence()},
    };
    for (const Item& item : items) {
        EXPECT_EQ(item.action->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
    }
    EXPECT_EQ(w.M_Action->actions(), (QList<QAction*>{w.M_Start_Stop, w.M_Reset, w.N6, w.M_Exit}));
    EXPECT_TRUE(w.N6->isSeparator());
    EXPECT_EQ(w.M_Options->actions(),
              (QList<QAction*>{w.M_AS, w.N1, w.M_PZD, w.M_Feeds, w.M_Port->menuAction(), w.N5,
                               w.M_AutoRun}));
    EXPECT_TRUE(w.N5->isSeparator());
    EXPECT_EQ(w.M_Port->actions(), (QList<QAction*>{w.M_COM1, w.M_COM2, w.M_COM3, w.M_COM4}));
}

TEST_F(TMainTest, StartWithoutSensorAsksAndMeasuresTheDemonstrationUntilStop) {
    Create();
    shell::TMain& w = *m_window;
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
    EXPECT_EQ(measure::ProcessState, measure::ProcessStarting);
    ASSERT_TRUE(WaitUntil([] { return measure::Samples.Load().SampleCount >= 3; }));
    EXPECT_EQ(measure::ProcessState, ProcessRunning);

    w.M_Start_Stop->trigger();  // the menu item stops as the button does
    ExpectIdle(w);
    const int count = measure::Samples.Load().SampleCount;
    QTest::qWait(200);  // ten cycles' time: the thread has ended
    EXPECT_EQ(measure::Samples.Load().SampleCount, count);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));
}

TEST_F(TMainTest, NoToTheDemonstrationChangesNothing) {
    Create();
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    ClickStartStop();
    EXPECT_EQ(m_searches, 1);
    ExpectIdle(*m_window);
}

TEST_F(TMainTest, CommandsDuringTheStopWaitStartNoSecondThreadAndSearchNothing) {
    Create();
    shell::TMain& w = *m_window;
    StartDemo();
    bool waiting = false;
    bool startEnabled = true;
    bool menuStartEnabled = true;
    UnexpectedQuestions questions;
    QTimer::singleShot(0, [&] {
        waiting = w.Waiting();
        startEnabled = w.BTN_Start_Stop->isEnabled();
        menuStartEnabled = w.M_Start_Stop->isEnabled();
        w.BTN_Start_StopClick();  // the button already reads "&Start"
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
    EXPECT_NE(measure::Port, 2);
    const int count = measure::Samples.Load().SampleCount;
    QTest::qWait(200);
    EXPECT_EQ(measure::ProcessState, ProcessStopped);
    EXPECT_EQ(measure::Samples.Load().SampleCount, count);
}

TEST_F(TMainTest, StopSilencesTheAlarmBeforeTheThreadHasEnded) {
    Create();
    // The demonstration stays within 10 degrees of 0, below a low level of 20.
    measure::SignalUse = true;
    measure::LoL = 20.0L;
    measure::HiL = 30.0L;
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

TEST_F(TMainTest, StopRightAfterStartIsNotLost) {
    Create();
    const EndRescue rescue;  // a lost stop fails instead of hanging
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    ClickStartStop();
    ClickStartStop();  // before the thread could report that it runs
    EXPECT_FALSE(rescue.Used());
    ExpectIdle(*m_window);
}

// The sampling thread may end without being asked (its cycle failed beyond recovery) while the
// window still shows a measurement: Stop and close then go on at once instead of waiting for
// an end that has already come.
TEST_F(TMainTest, StopAndCloseAfterTheThreadEndedOnItsOwnDoNotWait) {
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
        measure::ProcessState = ProcessStopped;  // the thread's loop ends as if on its own
        ASSERT_TRUE(WaitUntil([] { return measure::ProcessState == ProcessFinished; }));
        ExpectMeasuring(*m_window);

        const EndRescue rescue;
        c.act();
        EXPECT_FALSE(rescue.Used());
    }
}

TEST_F(TMainTest, ResetClearsTheHistoryOnlyWhileIdle) {
    Create();
    StartDemo();
    ASSERT_TRUE(WaitUntil([] { return measure::Samples.Load().SampleCount >= 2; }));
    m_window->M_ResetClick();  // disabled while measuring; a call changes nothing
    EXPECT_GE(measure::Samples.Load().SampleCount, 2);
    ClickStartStop();
    const QImage graph = m_window->GraphView()->Image();
    m_window->M_Reset->trigger();
    const measure::SampleHistory samples = measure::Samples;
    EXPECT_EQ(samples.SampleCount, 0);
    EXPECT_EQ(samples.MaxTemp, 125.0L);
    EXPECT_EQ(samples.MinTemp, -55.0L);
    EXPECT_NE(m_window->GraphView()->Image(), graph);  // redrawn without the curve
}

TEST_F(TMainTest, SelectPortSearchesOnlyWhenThePortIsNotTheOpenOne) {
    Create("[GENERAL]\nPORT=1\n[DATA]\nSave=0\n");
    ShowAndActivate();
    shell::TMain& w = *m_window;
    EXPECT_EQ(measure::OpenPort, 1);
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
    EXPECT_EQ(measure::Port, 2);
    EXPECT_EQ(measure::OpenPort, 0);
    EXPECT_FALSE(w.M_COM2->isChecked());  // it could not be opened
    w.M_COM2->trigger();                  // so choosing it again searches again
    EXPECT_EQ(m_searches, 3);

    m_portOpens = true;
    w.M_COM3->trigger();
    EXPECT_EQ(m_searches, 4);
    EXPECT_EQ(measure::OpenPort, 3);
    EXPECT_TRUE(w.M_COM3->isChecked());
    EXPECT_FALSE(w.M_COM1->isChecked());
}

TEST_F(TMainTest, FirstAppearanceSearchesAndAutostartsOnceOnly) {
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

TEST_F(TMainTest, OptionTogglesInvertTheirSettingsAndLockTheEdits) {
    Create();
    shell::TMain& w = *m_window;
    const bool signal = measure::SignalUse;
    w.M_AS->trigger();
    EXPECT_EQ(measure::SignalUse, !signal);
    EXPECT_EQ(w.M_AS->isChecked(), !signal);
    w.M_AS->trigger();
    EXPECT_EQ(measure::SignalUse, signal);
    EXPECT_EQ(w.M_AS->isChecked(), signal);

    w.M_AutoRun->trigger();
    EXPECT_TRUE(measure::AutoRun);
    EXPECT_TRUE(w.M_AutoRun->isChecked());

    w.ControlT->click();
    EXPECT_FALSE(w.EditLoL->isEnabled());
    EXPECT_FALSE(w.SpinHiL->isEnabled());
    w.AutoScale->click();
    EXPECT_FALSE(w.EditHiT->isEnabled());
    EXPECT_FALSE(w.SpinLoT->isEnabled());
    w.AutoScale->click();
    EXPECT_TRUE(w.EditHiT->isEnabled());
}

TEST_F(TMainTest, CloseWhileMeasuringStopsTheThreadAndSavesTheSettings) {
    Create("[GENERAL]\nPORT=2\n[DATA]\nSave=0\n");
    ShowAndActivate();
    StartDemo();
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(measure::ProcessState, ProcessFinished);  // the program ends; it stays 3
    const std::string ini = ReadFile(m_dir.File("QM.ini"));
    EXPECT_NE(ini.find("PORT=2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[LEVELS]"), std::string::npos) << ini;
    EXPECT_TRUE(fs::exists(m_dir.File("config/QM52/Information.conf")));
}

TEST_F(TMainTest, ClosingWithNoPortOpenSavesTheConfiguredPort) {
    m_portOpens = false;
    Create("[GENERAL]\nPORT=4\n[DATA]\nSave=0\n");
    ShowAndActivate();
    m_window->BTN_Exit->click();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_NE(ReadFile(m_dir.File("QM.ini")).find("PORT=4"), std::string::npos);
}

TEST_F(TMainTest, CloseDuringTheStopWaitHappensAfterIt) {
    Create();
    ShowAndActivate();
    StartDemo();
    QTimer::singleShot(0, [&] { m_window->close(); });
    ClickStartStop();
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(measure::ProcessState, ProcessStopped);
    EXPECT_TRUE(fs::exists(m_dir.File("QM.ini")));
}

TEST_F(TMainTest, AbandonedCloseLeavesAUsableIdleWindow) {
    Create();
    ShowAndActivate();
    StartDemo();
    // A folder where the new settings file should be written makes the save fail.
    fs::create_directory(m_dir.File("QM.ini.new"));
    std::ofstream(m_dir.File("QM.ini.new/inside")) << "x";
    QString error;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        error = box->text();
        box->accept();
    });
    EXPECT_FALSE(m_window->close());
    EXPECT_EQ(error, QString::fromStdString("Unable to write to " + m_dir.File("QM.ini")));
    EXPECT_TRUE(m_window->isVisible());
    ExpectIdle(*m_window);
    ASSERT_EQ(m_window->BTN_Start_Stop->text(), QStringLiteral("&Start"));
    // The port was closed by then: the next Start searches again.
    EXPECT_EQ(measure::OpenPort, 0);
    EXPECT_FALSE(measure::SensorFound);

    const int searches = m_searches;
    StartDemo();
    EXPECT_EQ(m_searches, searches + 1);
    ClickStartStop();  // waits for the new thread, not for the old one
    ExpectIdle(*m_window);

    fs::remove_all(m_dir.File("QM.ini.new"));
    EXPECT_TRUE(m_window->close());
}

// At the end of the session the program ends even when the settings cannot be written: the
// error goes to standard error instead of a box that would hold up the logout.
TEST_F(TMainTest, SignalCloseWithAnUnwritableSettingsFileReportsOnStandardErrorAndEnds) {
    Create();
    ShowAndActivate();
    StartDemo();
    // A folder where the new settings file should be written makes the save fail, for root too.
    fs::create_directory(m_dir.File("QM.ini.new"));
    std::ofstream(m_dir.File("QM.ini.new/inside")) << "x";
    const UnexpectedQuestions boxes;
    const std::string errors = StandardErrorOf([&] { m_window->RequestClose(); });
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_NE(errors.find("QM52: Unable to write to " + m_dir.File("QM.ini") + "\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(measure::ProcessState, ProcessFinished);  // the measurement was stopped first
    EXPECT_TRUE(fs::exists(m_dir.File("config/QM52/Information.conf")));
}

TEST_F(TMainTest, SignalCloseAnswersAnOpenQuestionAndClosesInOrder) {
    Create();
    ShowAndActivate();
    OnModal<QMessageBox>([&](QMessageBox*) { m_window->RequestClose(); });
    ClickStartStop();
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(measure::ProcessState, ProcessStopped);  // the question counted as No
    EXPECT_TRUE(fs::exists(m_dir.File("QM.ini")));
}

}  // namespace
}  // namespace qm52::test
