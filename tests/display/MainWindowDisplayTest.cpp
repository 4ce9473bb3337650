// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as far as the display goes: its client area and controls, what an update
// puts on them, the alarm's restore, painting that never feeds itself, and which paints run
// the display (the window's own exposure) and which do not (a control's repaint).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QExposeEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <vector>

#include "display/Alarm.h"
#include "display/Fonts.h"
#include "display/PaintBox.h"
#include "display/Thermometer.h"
#include "display/ValuePanel.h"
#include "shell/MainWindow.h"
#include "tests/display/DisplayFixture.h"
#include "widgets/Panel.h"
#include "widgets/UpDown.h"

namespace qm52::test {
namespace {

using shell::MainWindow;

// Given to the window as its stop colour, so that finding it in the panel's image shows that the
// setting was used.
constexpr measure::Colour Stopped = 0x00E7CEFF;
// Time for the paints that follow a show or an update to run out before a test starts counting.
constexpr int SettleMs = 300;
// How long the tests watch for paints. It serves both ways: an idle window must stay quiet this
// long, and a focused edit's caret must repaint at least once within it.
constexpr int IdleMs = 1000;

// Counts the paint events of one window's widgets.
class PaintCounter : public QObject {
  public:
    // The filter sits on the application, so it sees the events of widgets at any depth without
    // being installed on each of them. Counting starts here, so a test lets earlier paints settle
    // before it creates the counter.
    explicit PaintCounter(QWidget* window) : m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count = 0;
    // Which widgets were painted; the pointers are compared and not followed. Setting Count back
    // to zero leaves this set as it is.
    QSet<const QObject*> Painted;

  protected:
    // The widget check has to come before the cast, as an application filter also receives events
    // for objects that are not widgets. Comparing window() leaves out other top-level windows.
    // Returning false lets the event go on, so counting does not stop the painting.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == m_window) {
            ++Count;
            Painted.insert(object);
        }
        return false;
    }

  private:
    QWidget* m_window;
};

class MainWindowDisplayTest : public DisplayStateTest {
  protected:
    void SetUp() override {
        DisplayStateTest::SetUp();
        auto sound = std::make_unique<CountingSound>();
        // Taken before the window receives ownership, so the tests can read the counts of starts
        // and stops. The pointer is good until m_window is reset in TearDown.
        m_sound = sound.get();
        m_window = std::make_unique<MainWindow>(std::move(sound));
    }
    void TearDown() override {
        m_window.reset();
        DisplayStateTest::TearDown();
    }
    // The wait after the exposure lets follow-up paints finish, so counts taken afterwards start
    // from a quiet window. The assertion leaves this helper only: a test that calls it goes on
    // even if the window was not exposed.
    void ShowAndSettle() {
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(SettleMs);
    }
    // What the window system sends when it uncovers the window.
    void Expose() {
        // The region is the whole window, as if all of it had been covered.
        QExposeEvent expose(QRect(QPoint(), m_window->size()));
        // The event goes to the native window behind the widget, which exists once the window has
        // been shown, so ShowAndSettle has to come first. sendEvent delivers at once, and the
        // callers check the results without waiting.
        QCoreApplication::sendEvent(m_window->windowHandle(), &expose);
    }
    // Prepares the state for an alarm decision without running the display; the alarm starts or
    // ends at the next update or exposure. With the levels at 10 and 30, a reading of 5.0 is a low
    // alarm and 20.0 is none.
    void AlarmConditions(measure::Temp reading) {
        m_window->Settings().SignalUse = true;
        m_window->SharedMeasurement().LoL = 10.0L;
        m_window->SharedMeasurement().HiL = 30.0L;
        m_window->ControlT->setChecked(true);
        PublishSamples(m_window->SharedMeasurement(), HistoryOf({reading}));
        m_window->SharedMeasurement().ProcessState = measure::ProcessRunning;
    }

    CountingSound* m_sound = nullptr;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowDisplayTest, ClientAreaAndControlsLieWhereTheFormPutsThem) {
    MainWindow& w = *m_window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Gradix v2.0F"));
    EXPECT_EQ(w.centralWidget(), w.ClientArea());
    EXPECT_EQ(w.centralWidget()->size(), QSize(641, 427));
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    // QFontInfo tells the font really in use, so this fails where Liberation Sans is missing and
    // another font is put in its place.
    EXPECT_EQ(QFontInfo(w.font()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(w.font().pixelSize(), 11);

    QWidget* client = w.ClientArea();
    struct Case {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    };
    // Each place is relative to the parent named beside it, so moving a group moves its controls
    // without changing their rows here. The arrows join their edits without a gap: the scale's top
    // edit starts at 36 and is 41 wide, and its arrows start at 77.
    const Case cases[] = {
        {w.Bevel1, client, {8, 0, 625, 233}},
        {w.GraphView(), client, {17, 7, 600, 218}},
        {w.ValueFrame, client, {112, 240, 281, 145}},
        {w.PanelView(), w.ValueFrame, {2, 2, 277, 141}},  // (114, 242) of the client area
        {w.ScaleGroup, client, {408, 235, 105, 91}},
        {w.ScaleHighEdit, w.ScaleGroup, {36, 38, 41, 21}},
        {w.ScaleHighSpin, w.ScaleGroup, {77, 38, 16, 21}},
        {w.ScaleLowEdit, w.ScaleGroup, {36, 62, 41, 21}},
        {w.ScaleLowSpin, w.ScaleGroup, {77, 62, 16, 21}},
        {w.LevelGroup, client, {408, 328, 105, 89}},
        {w.LevelHighEdit, w.LevelGroup, {32, 36, 41, 21}},
        {w.LevelHighSpin, w.LevelGroup, {73, 36, 16, 21}},
        {w.LevelLowEdit, w.LevelGroup, {32, 60, 41, 21}},
        {w.LevelLowSpin, w.LevelGroup, {73, 60, 16, 21}},
        {w.StartButton, client, {544, 264, 75, 25}},
        {w.ExitButton, client, {544, 360, 75, 25}},
        {w.MinimumField, client, {112, 392, 89, 25}},
        {w.AverageField, client, {208, 392, 89, 25}},
        {w.MaximumField, client, {304, 392, 89, 25}},
        {w.ThermometerPanel, client, {8, 240, 89, 177}},
        {w.ThermBG, w.ThermometerPanel, {18, 10, 53, 156}},
        {w.ThermometerView, w.ThermometerPanel, {8, 10, 73, 157}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->parentWidget(), c.parent) << c.control->objectName().toStdString();
        EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->objectName().toStdString();
    }
    // Check boxes and labels start at their place and are at least as wide as given.
    struct Text {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    };
    const Text texts[] = {
        {w.AutoScale, w.ScaleGroup, {8, 16, 73, 17}},
        {w.ScaleHighLabel, w.ScaleGroup, {12, 42, 20, 13}},
        {w.ScaleLowLabel, w.ScaleGroup, {12, 66, 16, 13}},
        {w.ControlT, w.LevelGroup, {8, 14, 89, 17}},
        {w.LevelHighLabel, w.LevelGroup, {8, 40, 20, 13}},
        {w.LevelLowLabel, w.LevelGroup, {8, 64, 16, 13}},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(t.control->parentWidget(), t.parent);
        // Place and height are exact, but the width may exceed the given one, since the text's
        // width depends on the font. The last check keeps a wider control from running out of its
        // group.
        EXPECT_EQ(t.control->pos(), t.geometry.topLeft()) << t.control->objectName().toStdString();
        EXPECT_EQ(t.control->height(), t.geometry.height());
        EXPECT_GE(t.control->width(), t.geometry.width());
        EXPECT_LE(t.control->geometry().right(), t.parent->width());
    }
    // A menu bar sits above the client area; the window grows by its height and stays fixed.
    w.menuBar()->addMenu(QStringLiteral("&Action"));
    // Applies the new layout now rather than on a later pass of the event loop, so the sizes can
    // be checked on the next lines.
    w.layout()->activate();
    EXPECT_EQ(w.centralWidget()->size(), QSize(641, 427));
    EXPECT_EQ(w.centralWidget()->y(), w.menuBar()->height());
    // The menu bar's height is added to the window and not taken from the client area, which keeps
    // its 641 by 427.
    EXPECT_EQ(w.size(), QSize(641, 427 + w.menuBar()->height()));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());

    EXPECT_EQ(w.Timer->interval(), 400);
    // Building the window does not start the blinking; the timer runs once an alarm has started.
    EXPECT_FALSE(w.Timer->isActive());
    // At a device pixel ratio of 1 the scale is the asset, pixel for pixel.
    EXPECT_EQ(
        w.ThermBG->Image(),
        QImage(QStringLiteral(":/ThermBG")).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST_F(MainWindowDisplayTest, TextsHintsEditsAndTabOrder) {
    MainWindow& w = *m_window;
    EXPECT_EQ(w.ScaleGroup->title(), QStringLiteral("Edit scale front, °C"));
    EXPECT_EQ(w.LevelGroup->title(), QStringLiteral("Admission t, °C"));
    EXPECT_EQ(w.AutoScale->text(), QStringLiteral("Autoscale"));
    EXPECT_EQ(w.ControlT->text(), QStringLiteral("Enable control"));
    EXPECT_FALSE(w.AutoScale->isChecked());
    EXPECT_FALSE(w.ControlT->isChecked());
    EXPECT_EQ(w.StartButton->text(), QStringLiteral("&Start"));
    EXPECT_EQ(w.ExitButton->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(w.ScaleHighLabel->text(), QStringLiteral("high"));
    EXPECT_EQ(w.ScaleLowLabel->text(), QStringLiteral("low"));
    EXPECT_EQ(w.LevelHighLabel->text(), QStringLiteral("high"));
    EXPECT_EQ(w.LevelLowLabel->text(), QStringLiteral("low"));
    EXPECT_EQ(w.ScaleHighLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.ScaleLowLabel->palette().color(QPalette::WindowText), QColor(Qt::blue));

    const std::pair<QLineEdit*, const char*> edits[] = {{w.ScaleHighEdit, "125"},
                                                        {w.ScaleLowEdit, "-55"},
                                                        {w.LevelHighEdit, "0"},
                                                        {w.LevelLowEdit, "0"}};
    for (auto [edit, text] : edits) {
        EXPECT_EQ(edit->text(), QString::fromLatin1(text));
        EXPECT_EQ(edit->maxLength(), 5);
    }
    EXPECT_EQ(w.MinimumField->text(), QStringLiteral("- - - °C  "));
    EXPECT_EQ(w.AverageField->text(), QStringLiteral("- - - °C  "));
    // Before the first update this field has two blanks ahead of the unit where the other two have
    // one. UpdateDisplay then writes all three in the same form, as the update test checks.
    EXPECT_EQ(w.MaximumField->text(), QStringLiteral("- - -  °C  "));
    const QString current = QStringLiteral("Текущее значение температуры");
    EXPECT_EQ(w.ValueFrame->toolTip(), current);
    EXPECT_EQ(w.ThermometerPanel->toolTip(), current);
    EXPECT_EQ(w.MinimumField->toolTip(), QStringLiteral("Минимальное значение температуры"));
    EXPECT_EQ(w.AverageField->toolTip(), QStringLiteral("Среднее значение температуры"));
    EXPECT_EQ(w.MaximumField->toolTip(), QStringLiteral("Максимальное значение температуры"));
    for (auto [panel, caption] :
         {std::pair{w.MinimumField, "Min."}, std::pair{w.AverageField, "Avrg."},
          std::pair{w.MaximumField, "Max."}}) {
        auto* label = panel->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(caption));
        EXPECT_EQ(label->pos(), QPoint(8, 6));
    }

    // Serves as a filter only: the order here does not matter, and the one required stands in
    // "order" below.
    const std::vector<QWidget*> expected = {w.StartButton, w.ScaleLowEdit, w.ScaleHighEdit,
                                            w.AutoScale,   w.LevelLowEdit, w.LevelHighEdit,
                                            w.ControlT,    w.ExitButton};
    std::vector<QWidget*> chain;
    // The focus chain is a ring through all widgets of the window, inner ones included. The walk
    // goes round once from the start button and keeps the eight controls of interest. The test
    // comes at the end of the loop because the first widget is also the last.
    QWidget* next = w.StartButton;
    do {
        if (std::find(expected.begin(), expected.end(), next) != expected.end())
            chain.push_back(next);
        next = next->nextInFocusChain();
    } while (next != w.StartButton);
    const std::vector<QWidget*> order = {w.StartButton,   w.ExitButton, w.ScaleLowEdit,
                                         w.ScaleHighEdit, w.AutoScale,  w.LevelLowEdit,
                                         w.LevelHighEdit, w.ControlT};
    EXPECT_EQ(chain, order);

    ShowAndSettle();
    // The first control in the tab order has the focus once the window is shown, with nothing
    // having set it in the test.
    EXPECT_EQ(QApplication::focusWidget(), w.StartButton);
}

TEST_F(MainWindowDisplayTest, UpDownArrowsReportWhichWasClicked) {
    ShowAndSettle();
    std::vector<widgets::UpDown::Button> clicks;
    QObject::connect(m_window->LevelLowSpin, &widgets::UpDown::Click,
                     [&clicks](widgets::UpDown::Button b) { clicks.push_back(b); });
    // click() runs the connected slots before it returns, so both entries are in the list when it
    // is compared.
    m_window->LevelLowSpin->UpButton()->click();
    m_window->LevelLowSpin->DownButton()->click();
    EXPECT_EQ(clicks, (std::vector{widgets::UpDown::Up, widgets::UpDown::Down}));
    // The upper arrow fills the upper half.
    EXPECT_EQ(m_window->LevelLowSpin->UpButton()->geometry(), QRect(0, 0, 16, 10));
    // The control is 21 high, an odd number: the upper arrow takes 10 and the lower one the
    // remaining 11, starting at y 10.
    EXPECT_EQ(m_window->LevelLowSpin->DownButton()->geometry(), QRect(0, 10, 16, 11));
}

TEST_F(MainWindowDisplayTest, UpdatePutsTheDisplayOnTheWindow) {
    MainWindow& w = *m_window;
    w.Colours().StopColor = Stopped;
    // An update with no samples and no running process gives the stopped display: dashes in the
    // fields, the stop colour behind the value and the idle thermometer.
    w.UpdateDisplay();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));
    EXPECT_EQ(w.MaximumField->text(), QStringLiteral("- - - °C  "));
    // The expected picture is composed from the panel's own content, so this checks that the view
    // received it; the pixel below then checks the colour on its own.
    EXPECT_EQ(w.PanelView()->Image(), display::ComposeValuePanel(w.ValuePanel().Content()));
    EXPECT_EQ(PixelColour(w.PanelView()->Image(), 1, 1), Stopped);
    EXPECT_EQ(w.ThermometerView->Image(), display::ComposeIdleThermometer());
    EXPECT_EQ(w.GraphView()->Image().size(), QSize(600, 218));

    // The first sample, 22.5, is the current one and goes to the panel and the thermometer; the
    // lowest and the highest come from the whole history.
    PublishSamples(m_window->SharedMeasurement(), HistoryOf({22.5L, 29.0L, 20.0L}));
    m_window->SharedMeasurement().ProcessState = measure::ProcessRunning;
    w.UpdateDisplay();
    EXPECT_EQ(w.MinimumField->text(), QStringLiteral("20.0 °C  "));
    // The field shows the middle between the lowest and the highest reading, (20.0 + 29.0) / 2 =
    // 24.5. The mean of the three samples would be 23.8.
    EXPECT_EQ(w.AverageField->text(), QStringLiteral("24.5 °C  "));
    EXPECT_EQ(w.MaximumField->text(), QStringLiteral("29.0 °C  "));
    EXPECT_EQ(w.ValuePanel().Content().Text, QStringLiteral("22.5 °C"));
    // Looks at the column's top row for 22.5, inside the column at x 53, so both the height and
    // the colour have to be right.
    EXPECT_EQ(PixelColour(w.ThermometerView->Image(), 53, display::ColumnTop(22.5L)),
              display::ColumnNormal);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));  // measuring leaves the title alone
}

TEST_F(MainWindowDisplayTest, AnIdleWindowPaintsNothingAndARepaintDoesNotFeedItself) {
    ShowAndSettle();
    int updates = 0;
    // Counts how often the client area reports a paint, apart from the paint events that the
    // counter sees. The slot refers to a local variable, so it must not run after the test has
    // returned.
    QObject::connect(m_window->ClientArea(), &display::PaintBox::Paint, [&updates] { ++updates; });
    PaintCounter paints(m_window.get());
    QTest::qWait(IdleMs);
    EXPECT_EQ(paints.Count, 0);

    // One exposure of the whole client area: a few paints, then quiet again.
    m_window->ClientArea()->update();
    QTest::qWait(SettleMs);
    EXPECT_GE(updates, 1);
    // A loose bound: one exposure may repaint the client area and the controls on it, but paints
    // that set off new paints would run far past it.
    EXPECT_LT(paints.Count, 40);
    paints.Count = 0;
    QTest::qWait(IdleMs);
    EXPECT_EQ(paints.Count, 0);

    // A change of state shows on the next update and repaints the graph once.
    PublishSamples(m_window->SharedMeasurement(), HistoryOf({22.5L, 21.0L}));
    m_window->UpdateDisplay();
    QTest::qWait(SettleMs);
    EXPECT_GT(paints.Count, 0);
    paints.Count = 0;
    // The first wait has taken in the paints of the update itself; any counted now would mean that
    // drawing the new state asked for another drawing.
    QTest::qWait(IdleMs);
    EXPECT_EQ(paints.Count, 0);
}

// The window itself exposed (shown, uncovered, restored) redraws the measurement once and
// runs the alarm decision again; the sound is not restarted. An uncovered window gets an
// expose event from the window system, which the test sends as X11 would.
TEST_F(MainWindowDisplayTest, AnExposureRunsTheDisplayOnceWithTheAlarmDecision) {
    ShowAndSettle();
    // Set after the window has settled, so the first exposure that sees the low reading is the one
    // sent below and not the one from showing the window.
    AlarmConditions(5.0L);
    int runs = m_window->DisplayRuns();
    Expose();
    EXPECT_EQ(m_window->DisplayRuns(), runs + 1);
    EXPECT_TRUE(m_window->Timer->isActive());
    EXPECT_EQ(m_sound->Starts, 1);
    // The reading is still 5.0, so the decision runs again but finds the alarm already on, and the
    // sound keeps its single start.
    Expose();
    EXPECT_EQ(m_sound->Starts, 1);

    // 20.0 lies between the levels, so this exposure ends the alarm: the timer stops and so does
    // the sound.
    PublishSamples(m_window->SharedMeasurement(), HistoryOf({20.0L}));
    Expose();
    EXPECT_FALSE(m_window->Timer->isActive());
    EXPECT_EQ(m_sound->Stops, 1);

    // Hidden and shown again, as a restored window is: one run.
    runs = m_window->DisplayRuns();
    m_window->hide();
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::qWait(SettleMs);
    // Exactly one run is required, even if showing the window sends more than one event.
    EXPECT_EQ(m_window->DisplayRuns(), runs + 1);
}

// A control repainting itself shows what is drawn and runs nothing: a caret blinking in a
// focused edit, a check box toggled (the graph keeps its scale until the next drawing), a
// level committed with Enter (which would start this alarm if the display ran).
TEST_F(MainWindowDisplayTest, AControlRepaintingItselfRunsNoDisplay) {
    AlarmConditions(20.0L);
    // The window is first shown with the process stopped, so the exposure draws the two samples
    // without deciding on an alarm for them.
    m_window->SharedMeasurement().ProcessState = measure::ProcessStopped;
    PublishSamples(m_window->SharedMeasurement(), HistoryOf({22.5L, 21.0L}));
    ShowAndSettle();
    // A caret blinks only in the window that has the keyboard focus, so the window is made active
    // before the edit is focused.
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Taken after the window was shown, since its exposure runs the display too. Nothing below may
    // raise the count.
    const int runs = m_window->DisplayRuns();
    // A QImage is shared until it is written to, so this copy keeps the old picture even if the
    // view draws a new one.
    const QImage graph = m_window->GraphView()->Image();

    m_window->LevelLowEdit->setFocus();
    QTest::qWait(SettleMs);  // the button that lost the focus has repainted
    PaintCounter paints(m_window.get());
    QTest::qWait(IdleMs);
    EXPECT_GT(paints.Count, 0) << "the caret blinks";
    EXPECT_TRUE(paints.Painted.contains(m_window->LevelLowEdit));
    // Only the edit repaints: not its group box beneath, nor the client area.
    EXPECT_FALSE(paints.Painted.contains(m_window->LevelGroup));
    EXPECT_FALSE(paints.Painted.contains(m_window->ClientArea()));

    // Each box is clicked twice and ends as it began. The clicks still repaint the boxes and
    // change the settings on the way, and the graph must not follow them.
    m_window->ControlT->click();
    m_window->AutoScale->click();
    m_window->AutoScale->click();
    m_window->ControlT->click();
    QTest::qWait(SettleMs);
    EXPECT_EQ(m_window->GraphView()->Image(), graph);

    // 20.0 is quiet with the low level at 10 but lies below the 25 typed next, so a single display
    // run after Enter would start the alarm.
    PublishSamples(m_window->SharedMeasurement(), HistoryOf({20.0L}));
    m_window->SharedMeasurement().ProcessState = measure::ProcessRunning;
    m_window->LevelLowEdit->setFocus();
    // With the old text selected, the typed digits replace it and are not added to it.
    m_window->LevelLowEdit->selectAll();
    QTest::keyClicks(m_window->LevelLowEdit, "25");
    QTest::keyClick(m_window->LevelLowEdit, Qt::Key_Return);
    QTest::qWait(SettleMs);
    // Enter has stored the new level, which shows that the missing alarm below is due to the
    // display not running and not to a level that was never committed.
    EXPECT_EQ(static_cast<measure::Temp>(m_window->SharedMeasurement().LoL), 25.0L);
    EXPECT_FALSE(m_window->Timer->isActive());
    EXPECT_EQ(m_sound->Starts, 0);

    EXPECT_EQ(m_window->DisplayRuns(), runs);
}

TEST_F(MainWindowDisplayTest, AMinimisedWindowIsRestoredOnlyWhenAnAlarmStarts) {
    ShowAndSettle();
    // Set after the window has been shown, so its exposure does not start the alarm early; the
    // start has to fall while the window is minimised.
    AlarmConditions(5.0L);
    m_window->showMinimized();
    ASSERT_TRUE(m_window->isMinimized());
    m_window->UpdateDisplay();
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(m_window->isVisible());

    // The user may minimise the window again during an alarm: the restore belongs to the start,
    // and the next update finds the same alarm still on.
    m_window->showMinimized();
    m_window->UpdateDisplay();  // the same alarm goes on
    EXPECT_TRUE(m_window->isMinimized());
    EXPECT_EQ(m_sound->Starts, 1);
}

TEST_F(MainWindowDisplayTest, TheTimerBlinksThePanelViewWhileAnAlarmIsOn) {
    // The two colours must differ from each other, since the test tells the halves of the blinking
    // apart by them.
    constexpr measure::Colour Normal = 0x00C4FFC4;
    constexpr measure::Colour LowBlink = 0x00FFA953;
    constexpr int Patience = 5000;  // generous: a loaded machine may delay timers
    m_window->Colours().NormalColor = Normal;
    m_window->Colours().LoTColor = LowBlink;
    AlarmConditions(5.0L);
    // The update starts the alarm and with it the timer; from there the colour changes come from
    // the timer alone, as the test makes no further updates.
    m_window->UpdateDisplay();
    ASSERT_TRUE(m_window->Timer->isActive());
    // Reads the pixel at (1, 1) of the panel, which lies in the background and not in the digits.
    const auto shown = [this] { return PixelColour(m_window->PanelView()->Image(), 1, 1); };
    // qWaitFor runs the event loop, so the timer can fire. Seeing the alarm colour, the normal one
    // and the alarm colour again shows a repeated change; a single switch to the alarm colour
    // would fail at the second line. At 400 ms a tick, the limit for each wait leaves room for
    // many ticks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == LowBlink; }, Patience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == Normal; }, Patience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == LowBlink; }, Patience));
}

}  // namespace
}  // namespace qm52::test
