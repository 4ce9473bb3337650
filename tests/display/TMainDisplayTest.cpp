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
#include "shell/TMain.h"
#include "tests/display/DisplayFixture.h"
#include "widgets/Panel.h"
#include "widgets/UpDown.h"

namespace qm52::test {
namespace {

using shell::TMain;

// The lowest byte is red, as in a Windows COLORREF, so this is red 255, green 206, blue 231.
constexpr measure::Colour Stopped = 0x00E7CEFF;
// Time for the event loop to deliver the paints that a show or an update has posted, before
// anything is counted or compared.
constexpr int SettleMs = 300;
// How long an idle window is watched. It must also be long enough for a blinking caret to repaint
// at least once.
constexpr int IdleMs = 1000;

// Counts the paint events of one window's widgets.
class PaintCounter : public QObject {
  public:
    // A filter on the application object sees the events of all widgets, so children need no
    // filter of their own, not even ones created later.
    explicit PaintCounter(QWidget* window) : m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count = 0;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // The filter also sees objects that are not widgets, so the type check has to come before
        // the cast. A top-level widget is its own window(), so the window's own paints count as
        // well as its children's.
        if (event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == m_window)
            ++Count;
        // False lets the event go on to its receiver: counting must not suppress the painting it
        // counts.
        return false;
    }

  private:
    // Not owned, and only compared with, never dereferenced.
    QWidget* m_window;
};

// Gives each test a fresh, still hidden window with a counting sound. The tests write the
// measurement state, which lives in namespace-level variables, and then have the window read it
// through UpdateDisplay() or an exposure; writing the state alone shows nothing.
class TMainDisplayTest : public DisplayStateTest {
  protected:
    void SetUp() override {
        DisplayStateTest::SetUp();
        auto sound = std::make_unique<CountingSound>();
        // Taken before the move, which leaves the local pointer empty. The tests read the counters
        // through it afterwards.
        m_sound = sound.get();
        m_window = std::make_unique<TMain>(std::move(sound));
    }
    void TearDown() override {
        // The window goes first, in the reverse order of SetUp(), so it never outlives the state
        // the base class looks after. m_sound must not be used from here on.
        m_window.reset();
        DisplayStateTest::TearDown();
    }
    // Showing the window is itself an exposure and runs the display. Waiting here keeps that run
    // and the first paints out of whatever a test measures next.
    void ShowAndSettle() {
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(SettleMs);
    }
    // What the window system sends when it uncovers the window.
    void Expose() {
        // The window must have been shown before, because windowHandle() is null until the native
        // window exists. sendEvent() delivers at once, so a caller can check the result on the
        // next line without running the event loop.
        QExposeEvent expose(QRect(QPoint(), m_window->size()));
        QCoreApplication::sendEvent(m_window->windowHandle(), &expose);
    }
    // Sets up an enabled control with the limits 10 to 30 and one reading: 5.0 lies below the low
    // limit and is an alarm, 20.0 lies between them and is not. Nothing is drawn or decided until
    // the display next runs.
    void AlarmConditions(measure::Temp reading) {
        measure::SignalUse = true;
        measure::LoL = 10.0L;
        measure::HiL = 30.0L;
        m_window->ControlT->setChecked(true);
        measure::Samples = HistoryOf({reading});
        measure::ProcessState = measure::ProcessRunning;
    }

    // Not owned; usable only while m_window exists.
    CountingSound* m_sound = nullptr;
    std::unique_ptr<TMain> m_window;
};

TEST_F(TMainDisplayTest, ClientAreaAndControlsLieWhereTheFormPutsThem) {
    TMain& w = *m_window;
    // The title from construction. The first UpdateDisplay() replaces it, so this has to be read
    // before any update.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Gradix v2.0F"));
    EXPECT_EQ(w.centralWidget(), w.ClientArea());
    EXPECT_EQ(w.centralWidget()->size(), QSize(641, 427));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(QFontInfo(w.font()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(w.font().pixelSize(), 11);

    QWidget* client = w.ClientArea();
    // The geometry is relative to the parent, so a rectangle means something only together with
    // the parent it is checked with.
    struct Case {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    };
    // Each arrow pair adjoins its edit: EditHiT starts at 36 and is 41 wide, so SpinHiT starts at
    // 77; in GB2 the same sum is 32 + 41 = 73.
    const Case cases[] = {
        {w.Bevel1, client, {8, 0, 625, 233}},
        {w.GraphView(), client, {17, 7, 600, 218}},
        {w.FrameTemp, client, {112, 240, 281, 145}},
        {w.PanelView(), w.FrameTemp, {2, 2, 277, 141}},  // (114, 242) of the client area
        {w.GB1, client, {408, 235, 105, 91}},
        {w.EditHiT, w.GB1, {36, 38, 41, 21}},
        {w.SpinHiT, w.GB1, {77, 38, 16, 21}},
        {w.EditLoT, w.GB1, {36, 62, 41, 21}},
        {w.SpinLoT, w.GB1, {77, 62, 16, 21}},
        {w.GB2, client, {408, 328, 105, 89}},
        {w.EditHiL, w.GB2, {32, 36, 41, 21}},
        {w.SpinHiL, w.GB2, {73, 36, 16, 21}},
        {w.EditLoL, w.GB2, {32, 60, 41, 21}},
        {w.SpinLoL, w.GB2, {73, 60, 16, 21}},
        {w.BTN_Start_Stop, client, {544, 264, 75, 25}},
        {w.BTN_Exit, client, {544, 360, 75, 25}},
        {w.OutMIN, client, {112, 392, 89, 25}},
        {w.OutAVG, client, {208, 392, 89, 25}},
        {w.OutMAX, client, {304, 392, 89, 25}},
        {w.Panel3, client, {8, 240, 89, 177}},
        {w.ThermBG, w.Panel3, {18, 10, 53, 156}},
        {w.ThermP, w.Panel3, {8, 10, 73, 157}},
    };
    for (const Case& c : cases) {
        // The object name tells which row failed, since all rows share these two checks.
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
        {w.AutoScale, w.GB1, {8, 16, 73, 17}}, {w.HiD, w.GB1, {12, 42, 20, 13}},
        {w.LoD, w.GB1, {12, 66, 16, 13}},      {w.ControlT, w.GB2, {8, 14, 89, 17}},
        {w.MaxT, w.GB2, {8, 40, 20, 13}},      {w.MinT, w.GB2, {8, 64, 16, 13}},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(t.control->parentWidget(), t.parent);
        EXPECT_EQ(t.control->pos(), t.geometry.topLeft()) << t.control->objectName().toStdString();
        EXPECT_EQ(t.control->height(), t.geometry.height());
        EXPECT_GE(t.control->width(), t.geometry.width());
        // The font may widen a text, but not past its group box. ControlT at its given width ends
        // at pixel 8 + 89 - 1 = 96, and GB2 is 105 wide.
        EXPECT_LE(t.control->geometry().right(), t.parent->width());
    }
    // A menu bar sits above the client area; the window grows by its height and stays fixed.
    w.menuBar()->addMenu(QStringLiteral("&Action"));
    // Adding a menu only posts a layout request, and no event loop runs here. Activating the
    // layout applies it now, so the sizes below are the new ones.
    w.layout()->activate();
    EXPECT_EQ(w.centralWidget()->size(), QSize(641, 427));
    EXPECT_EQ(w.centralWidget()->y(), w.menuBar()->height());
    EXPECT_EQ(w.size(), QSize(641, 427 + w.menuBar()->height()));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());

    // The blink timer has its interval from the start but stays idle until an alarm starts it.
    EXPECT_EQ(w.Timer->interval(), 400);
    EXPECT_FALSE(w.Timer->isActive());
    EXPECT_EQ(w.ThermBG->pixmap().size(), QSize(53, 156));
}

TEST_F(TMainDisplayTest, TextsHintsEditsAndTabOrder) {
    TMain& w = *m_window;
    EXPECT_EQ(w.GB1->title(), QStringLiteral("Edit scale front, °C"));
    EXPECT_EQ(w.GB2->title(), QStringLiteral("Admission t, °C"));
    EXPECT_EQ(w.AutoScale->text(), QStringLiteral("Autoscale"));
    EXPECT_EQ(w.ControlT->text(), QStringLiteral("Enable control"));
    EXPECT_FALSE(w.AutoScale->isChecked());
    EXPECT_FALSE(w.ControlT->isChecked());
    EXPECT_EQ(w.BTN_Start_Stop->text(), QStringLiteral("&Start"));
    EXPECT_EQ(w.BTN_Exit->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(w.HiD->text(), QStringLiteral("high"));
    EXPECT_EQ(w.LoD->text(), QStringLiteral("low"));
    EXPECT_EQ(w.MaxT->text(), QStringLiteral("high"));
    EXPECT_EQ(w.MinT->text(), QStringLiteral("low"));
    EXPECT_EQ(w.HiD->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.LoD->palette().color(QPalette::WindowText), QColor(Qt::blue));

    // Five characters are enough for a sign, two digits and one decimal, such as -55.5.
    const std::pair<QLineEdit*, const char*> edits[] = {
        {w.EditHiT, "125"}, {w.EditLoT, "-55"}, {w.EditHiL, "0"}, {w.EditLoL, "0"}};
    for (auto [edit, text] : edits) {
        EXPECT_EQ(edit->text(), QString::fromLatin1(text));
        EXPECT_EQ(edit->maxLength(), 5);
    }
    EXPECT_EQ(w.OutMIN->text(), QStringLiteral("- - - °C  "));
    EXPECT_EQ(w.OutAVG->text(), QStringLiteral("- - - °C  "));
    // Two blanks stand before the degree sign here, unlike in the other two panels. The first
    // update writes the text with one blank, so the difference also shows whether an update has
    // run.
    EXPECT_EQ(w.OutMAX->text(), QStringLiteral("- - -  °C  "));
    const QString current = QStringLiteral("Текущее значение температуры");
    EXPECT_EQ(w.FrameTemp->toolTip(), current);
    EXPECT_EQ(w.Panel3->toolTip(), current);
    EXPECT_EQ(w.OutMIN->toolTip(), QStringLiteral("Минимальное значение температуры"));
    EXPECT_EQ(w.OutAVG->toolTip(), QStringLiteral("Среднее значение температуры"));
    EXPECT_EQ(w.OutMAX->toolTip(), QStringLiteral("Максимальное значение температуры"));
    for (auto [panel, caption] :
         {std::pair{w.OutMIN, "Min."}, std::pair{w.OutAVG, "Avrg."}, std::pair{w.OutMAX, "Max."}}) {
        // The caption is a child label, apart from the panel's own text, so a new value does not
        // touch it.
        auto* label = panel->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(caption));
        EXPECT_EQ(label->pos(), QPoint(8, 6));
    }

    // Used only to pick these controls out of the focus chain; its order does not matter. The
    // order that counts is in the list below.
    const std::vector<QWidget*> expected = {w.BTN_Start_Stop, w.EditLoT, w.EditHiT,  w.AutoScale,
                                            w.EditLoL,        w.EditHiL, w.ControlT, w.BTN_Exit};
    std::vector<QWidget*> chain;
    QWidget* next = w.BTN_Start_Stop;
    // The focus chain is a ring through all widgets of the window, including those Tab never stops
    // at. The test comes after the step because the walk starts on the very widget that ends it.
    do {
        if (std::find(expected.begin(), expected.end(), next) != expected.end())
            chain.push_back(next);
        next = next->nextInFocusChain();
    } while (next != w.BTN_Start_Stop);
    const std::vector<QWidget*> order = {w.BTN_Start_Stop, w.BTN_Exit, w.EditLoT, w.EditHiT,
                                         w.AutoScale,      w.EditLoL,  w.EditHiL, w.ControlT};
    EXPECT_EQ(chain, order);

    ShowAndSettle();
    // There is a focus widget only once the window is active, which is why the window is shown and
    // settled first.
    EXPECT_EQ(QApplication::focusWidget(), w.BTN_Start_Stop);
}

TEST_F(TMainDisplayTest, UpDownArrowsReportWhichWasClicked) {
    ShowAndSettle();
    std::vector<widgets::UpDown::Button> clicks;
    // A connection to a plain lambda is direct, so the list is filled by the time click() returns.
    QObject::connect(m_window->SpinLoL, &widgets::UpDown::Click,
                     [&clicks](widgets::UpDown::Button b) { clicks.push_back(b); });
    m_window->SpinLoL->UpButton()->click();
    m_window->SpinLoL->DownButton()->click();
    EXPECT_EQ(clicks, (std::vector{widgets::UpDown::Up, widgets::UpDown::Down}));
    // The upper arrow fills the upper half.
    EXPECT_EQ(m_window->SpinLoL->UpButton()->geometry(), QRect(0, 0, 16, 10));
    // The height of 21 is odd: the upper arrow gets 21 div 2 = 10 rows and the lower one the
    // remaining 11, leaving no gap.
    EXPECT_EQ(m_window->SpinLoL->DownButton()->geometry(), QRect(0, 10, 16, 11));
}

TEST_F(TMainDisplayTest, UpdatePutsTheDisplayOnTheWindow) {
    TMain& w = *m_window;
    // The colour has to be set before the update, which composes the picture from it.
    measure::StopColor = Stopped;
    w.UpdateDisplay();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));
    EXPECT_EQ(w.OutMAX->text(), QStringLiteral("- - - °C  "));
    EXPECT_EQ(w.PanelView()->Image(), display::ComposeValuePanel(display::ValuePanel));
    // A pixel near the corner shows the background, since the text is centred.
    EXPECT_EQ(PixelColour(w.PanelView()->Image(), 1, 1), Stopped);
    EXPECT_EQ(w.ThermP->Image(), display::ComposeIdleThermometer());
    EXPECT_EQ(w.GraphView()->Image().size(), QSize(600, 218));

    measure::Samples = HistoryOf({22.5L, 29.0L, 20.0L});
    measure::ProcessState = measure::ProcessRunning;
    w.UpdateDisplay();
    EXPECT_EQ(w.OutMIN->text(), QStringLiteral("20.0 °C  "));
    // 24.5 is the middle between the lowest and the highest value, (20.0 + 29.0) / 2. The mean of
    // the three samples would be 23.8.
    EXPECT_EQ(w.OutAVG->text(), QStringLiteral("24.5 °C  "));
    EXPECT_EQ(w.OutMAX->text(), QStringLiteral("29.0 °C  "));
    // The first value given to HistoryOf() is the current reading, here 22.5.
    EXPECT_EQ(display::ValuePanel.Text, QStringLiteral("22.5 °C"));
    EXPECT_EQ(PixelColour(w.ThermP->Image(), 53, display::ColumnTop(22.5L)), display::ColumnNormal);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QM 2.0F"));  // measuring leaves the title alone
}

TEST_F(TMainDisplayTest, AnIdleWindowPaintsNothingAndARepaintDoesNotFeedItself) {
    ShowAndSettle();
    int updates = 0;
    QObject::connect(m_window->ClientArea(), &display::PaintBox::Paint, [&updates] { ++updates; });
    // Created after the window has settled, so the paints of showing it are not counted.
    PaintCounter paints(m_window.get());
    QTest::qWait(IdleMs);
    // Zero is possible only because the focus is on the start button: a focused edit would repaint
    // for its caret.
    EXPECT_EQ(paints.Count, 0);

    // One exposure of the whole client area: a few paints, then quiet again.
    m_window->ClientArea()->update();
    QTest::qWait(SettleMs);
    EXPECT_GE(updates, 1);
    // A loose limit, since one exposure repaints many child widgets and their number is not the
    // point. Painting that asked for another paint would show in the second quiet period below.
    EXPECT_LT(paints.Count, 40);
    paints.Count = 0;
    QTest::qWait(IdleMs);
    EXPECT_EQ(paints.Count, 0);

    // A change of state shows on the next update and repaints the graph once.
    measure::Samples = HistoryOf({22.5L, 21.0L});
    m_window->UpdateDisplay();
    QTest::qWait(SettleMs);
    EXPECT_GT(paints.Count, 0);
    paints.Count = 0;
    QTest::qWait(IdleMs);
    EXPECT_EQ(paints.Count, 0);
}

// The window itself exposed (shown, uncovered, restored) redraws the measurement once and
// runs the alarm decision again; the sound is not restarted. An uncovered window gets an
// expose event from the window system, which the test sends as X11 would.
TEST_F(TMainDisplayTest, AnExposureRunsTheDisplayOnceWithTheAlarmDecision) {
    ShowAndSettle();
    AlarmConditions(5.0L);
    // Taken after the window has settled, because showing it has already run the display.
    int runs = m_window->DisplayRuns();
    Expose();
    EXPECT_EQ(m_window->DisplayRuns(), runs + 1);
    EXPECT_TRUE(m_window->Timer->isActive());
    EXPECT_EQ(m_sound->Starts, 1);
    Expose();
    // The decision ran again, but the alarm was already on, so the sound was not started a second
    // time.
    EXPECT_EQ(m_sound->Starts, 1);

    // 20.0 lies within 10 to 30, so the next exposure ends the alarm: the timer stops and the
    // sound is stopped once.
    measure::Samples = HistoryOf({20.0L});
    Expose();
    EXPECT_FALSE(m_window->Timer->isActive());
    EXPECT_EQ(m_sound->Stops, 1);

    // Hidden and shown again, as a restored window is: one run.
    runs = m_window->DisplayRuns();
    m_window->hide();
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::qWait(SettleMs);
    EXPECT_EQ(m_window->DisplayRuns(), runs + 1);
}

// A control repainting itself shows what is drawn and runs nothing: a caret blinking in a
// focused edit, a check box toggled (the graph keeps its scale until the next drawing), a
// level committed with Enter (which would start this alarm if the display ran).
TEST_F(TMainDisplayTest, AControlRepaintingItselfRunsNoDisplay) {
    AlarmConditions(20.0L);
    // Must follow AlarmConditions(), which sets the process running. The limits and the enabled
    // control stay as it left them for the last part of the test.
    measure::ProcessState = measure::ProcessStopped;
    measure::Samples = HistoryOf({22.5L, 21.0L});
    ShowAndSettle();
    // A caret blinks only in the active window, so without this the count below could stay at
    // zero.
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Compared at the very end, so it covers the caret, the check boxes and the committed level
    // together.
    const int runs = m_window->DisplayRuns();
    const QImage graph = m_window->GraphView()->Image();

    m_window->EditLoL->setFocus();
    PaintCounter paints(m_window.get());
    QTest::qWait(IdleMs);
    EXPECT_GT(paints.Count, 0) << "the caret blinks";

    // Each box is clicked twice and ends as it began: AutoScale off, and ControlT on, as the alarm
    // case below needs it.
    m_window->ControlT->click();
    m_window->AutoScale->click();
    m_window->AutoScale->click();
    m_window->ControlT->click();
    QTest::qWait(SettleMs);
    EXPECT_EQ(m_window->GraphView()->Image(), graph);

    // With the low limit at 10 a reading of 20.0 is no alarm; raising the limit to 25 makes it
    // one.
    measure::Samples = HistoryOf({20.0L});
    measure::ProcessState = measure::ProcessRunning;
    m_window->EditLoL->setFocus();
    // With the old text selected, the typed digits replace it instead of being added to it.
    m_window->EditLoL->selectAll();
    QTest::keyClicks(m_window->EditLoL, "25");
    QTest::keyClick(m_window->EditLoL, Qt::Key_Return);
    QTest::qWait(SettleMs);
    // Shows that the level did arrive, so the silence checked next is not due to lost input.
    EXPECT_EQ(static_cast<measure::Temp>(measure::LoL), 25.0L);
    EXPECT_FALSE(m_window->Timer->isActive());
    EXPECT_EQ(m_sound->Starts, 0);

    EXPECT_EQ(m_window->DisplayRuns(), runs);
}

TEST_F(TMainDisplayTest, AMinimisedWindowIsRestoredOnlyWhenAnAlarmStarts) {
    ShowAndSettle();
    // Set only after the window is shown. Otherwise that exposure would already start the alarm,
    // and the update below would find it on and restore nothing.
    AlarmConditions(5.0L);
    m_window->showMinimized();
    ASSERT_TRUE(m_window->isMinimized());
    m_window->UpdateDisplay();
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(m_window->isVisible());

    // Minimised by hand during the alarm, the window has to stay so: only the start of an alarm
    // restores it, not its continuing.
    m_window->showMinimized();
    m_window->UpdateDisplay();  // the same alarm goes on
    EXPECT_TRUE(m_window->isMinimized());
    EXPECT_EQ(m_sound->Starts, 1);
}

TEST_F(TMainDisplayTest, TheTimerBlinksThePanelViewWhileAnAlarmIsOn) {
    constexpr measure::Colour Normal = 0x00C4FFC4;
    constexpr measure::Colour LowBlink = 0x00FFA953;
    constexpr int Patience = 5000;  // generous: a loaded machine may delay timers
    measure::NormalColor = Normal;
    // The reading of 5.0 is below the low limit, so this is the colour that alternates with the
    // normal one.
    measure::LoTColor = LowBlink;
    AlarmConditions(5.0L);
    m_window->UpdateDisplay();
    ASSERT_TRUE(m_window->Timer->isActive());
    // Reads the picture the view holds rather than the screen, so the window need not be shown.
    const auto shown = [this] { return PixelColour(m_window->PanelView()->Image(), 1, 1); };
    // Low, normal and low again prove a full cycle; a colour that changed only once would fail the
    // third wait. Each wait runs the event loop, so the timer can fire, and returns as soon as the
    // colour is seen. At 400 ms a tick, the limit of 5000 ms leaves room for about twelve.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == LowBlink; }, Patience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == Normal; }, Patience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == LowBlink; }, Patience));
}

}  // namespace
}  // namespace qm52::test
