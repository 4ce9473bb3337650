// SPDX-License-Identifier: GPL-3.0-or-later
// The scale and level edits on the main window, driven with key events and clicks: Enter,
// leaving an edit, the arrow keys, the up-down buttons and the character filter. The scale
// pair redraws (seen as the idle title coming back), the level pair does not.
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "measure/MeasureTypes.h"
#include "measure/TempFormat.h"
#include "tests/shell/MainWindowFixture.h"

namespace qm52::test {
namespace {

using measure::Temp;

// A title the window does not show when idle. SetValues() puts it up, so finding IdleTitle there
// later proves that the idle display has run since.
const QString Marker = QStringLiteral("not redrawn");
const QString IdleTitle = QStringLiteral("QM 2.0F");

// Picks one of the four edits: T marks the scale pair, kept in the window's settings, and L the
// level pair, kept in the shared measurement.
enum class Which { HiT, LoT, HiL, LoL };

class MainWindowLimitsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Create();
        ShowAndActivate();
        m_window->activateWindow();
        // Focus changes are delivered only within an active window, and the tests rely on them. A
        // failure here also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    QLineEdit* Edit(Which which) const {
        switch (which) {
            case Which::HiT:
                return m_window->ScaleHighEdit;
            case Which::LoT:
                return m_window->ScaleLowEdit;
            case Which::HiL:
                return m_window->LevelHighEdit;
            case Which::LoL:
                return m_window->LevelLowEdit;
        }
        return nullptr;
    }

    // Reads the stored value rather than the edit's text, so a test can tell typed text from
    // committed text.
    Temp Value(Which which) const {
        switch (which) {
            case Which::HiT:
                return m_window->Settings().HiT;
            case Which::LoT:
                return m_window->Settings().LoT;
            case Which::HiL:
                return m_window->SharedMeasurement().HiL;
            case Which::LoL:
                return m_window->SharedMeasurement().LoL;
        }
        return measure::InvalidTemp;
    }

    // Puts the four values and their texts in place, as the creation shows them.
    void SetValues(Temp loT, Temp hiT, Temp loL, Temp hiL) {
        // The values are written directly, past the window's own commit code, so a case can start
        // from any combination, and nothing is redrawn by it.
        m_window->Settings().LoT = loT;
        m_window->Settings().HiT = hiT;
        m_window->SharedMeasurement().LoL = loL;
        m_window->SharedMeasurement().HiL = hiL;
        for (Which which : {Which::HiT, Which::LoT, Which::HiL, Which::LoL})
            Edit(which)->setText(QString::fromStdString(measure::FormatTemp(Value(which))));
        // Set last, so that Redrawn() reports only what the test does after this call.
        m_window->setWindowTitle(Marker);
    }

    // Replaces the edit's text by typing, as a user who selected it all.
    void Type(Which which, const QString& text) {
        QLineEdit* edit = Edit(which);
        // Taking the focus makes the edit that had it commit its text. After SetValues() that text
        // matches its stored value, so a previous case does not leak into this one.
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        // An empty string would send no key at all and leave the old text selected; Backspace
        // deletes the selection.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    bool Redrawn() const { return m_window->windowTitle() == IdleTitle; }
};

struct EnterCase {
    Which which;
    Temp hiT;  // HiT before; the others start at -55, 125
    const char* typed;
    Temp stored;
    const char* shown;
};

TEST_F(MainWindowLimitsTest, EnterCommitsSelectsAndRedrawsOnlyTheScale) {
    // Limits and rounding: 126 ends at 125.0 and -56 at -55.0. With HiT at 30, a LoT of 29 is
    // accepted, but 29.5 is less than one degree below it and LoT ends at -55.0, where it started.
    // Halves go to the even tenth: 22.25 gives 22.2 and 22.75 gives 22.8.
    const EnterCase cases[] = {
        {Which::HiT, 125.0L, "30", 30.0L, "30.0"},    {Which::HiL, 125.0L, "30", 30.0L, "30.0"},
        {Which::HiT, 125.0L, "126", 125.0L, "125.0"}, {Which::LoT, 125.0L, "-56", -55.0L, "-55.0"},
        {Which::HiL, 125.0L, "126", 125.0L, "125.0"}, {Which::LoL, 125.0L, "-56", -55.0L, "-55.0"},
        {Which::HiT, 100.0L, "125", 125.0L, "125.0"}, {Which::LoT, 30.0L, "29", 29.0L, "29.0"},
        {Which::LoT, 30.0L, "29.5", -55.0L, "-55.0"}, {Which::LoT, 125.0L, "22.25", 22.2L, "22.2"},
        {Which::LoL, 125.0L, "22.75", 22.8L, "22.8"}, {Which::LoT, 125.0L, "5.", 5.0L, "5.0"},
        {Which::HiL, 125.0L, ".5", 0.5L, "0.5"},
    };
    for (const EnterCase& c : cases) {
        SetValues(-55.0L, c.hiT, -55.0L, 125.0L);
        Type(c.which, QString::fromLatin1(c.typed));
        QTest::keyClick(Edit(c.which), Qt::Key_Return);
        const bool scale = c.which == Which::HiT || c.which == Which::LoT;
        // The expected value goes through the tenths rounding too, because a tenth such as 22.2
        // has no exact binary form and the comparison is exact.
        EXPECT_EQ(Value(c.which), measure::RoundTenthsHalfEven(c.stored)) << c.typed;
        EXPECT_EQ(Edit(c.which)->text(), QString::fromLatin1(c.shown)) << c.typed;
        // After Enter the whole text is selected, so the next typing replaces it.
        EXPECT_EQ(Edit(c.which)->selectedText(), QString::fromLatin1(c.shown)) << c.typed;
        // The scale redraws even when the entry leaves the value as it was, as with 126 typed over
        // 125.
        EXPECT_EQ(Redrawn(), scale) << c.typed;
    }
}

TEST_F(MainWindowLimitsTest, LeavingAnEditCommitsWithoutRedrawing) {
    struct Case {
        Which which;
        const char* typed;
        Temp stored;
        const char* shown;
    };
    const Case cases[] = {
        {Which::LoT, "", 12.0L, "12.0"},   // empty: the old value
        {Which::LoT, "-", 12.0L, "12.0"},  // a lone minus sign: the old value
        {Which::LoT, ".", 0.0L, "0.0"},    // a lone point is 0.0
        {Which::LoL, "-", 12.0L, "12.0"},  {Which::LoL, ".", 0.0L, "0.0"},
        {Which::HiL, "40", 40.0L, "40.0"},
    };
    for (const Case& c : cases) {
        // The low values start at 12, so a kept old value differs from the 0.0 that a lone point
        // gives.
        SetValues(12.0L, 125.0L, 12.0L, 125.0L);
        Type(c.which, QString::fromLatin1(c.typed));
        // Only the focus moves to the button; it is not clicked, so no measurement starts.
        m_window->StartButton->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(Value(c.which), c.stored) << '"' << c.typed << '"';
        EXPECT_EQ(Edit(c.which)->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_FALSE(Redrawn());
    }
}

TEST_F(MainWindowLimitsTest, FocusGoingToAnotherWindowCommitsNothing) {
    SetValues(-55.0L, 125.0L, -55.0L, 125.0L);
    Type(Which::HiT, QStringLiteral("50"));
    // The event is sent by hand with the reason Qt gives when the whole window loses activation.
    // The half-typed 50 must stay in the edit while the stored value remains 125.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(m_window->ScaleHighEdit, &away);
    EXPECT_EQ(m_window->Settings().HiT, 125.0L);
    EXPECT_EQ(m_window->ScaleHighEdit->text(), QStringLiteral("50"));
}

struct ArrowCase {
    Which which;
    Temp loT, hiT, loL, hiL;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Temp stored;
    const char* shown;
    bool redrawn;
};

TEST_F(MainWindowLimitsTest, ArrowKeysStepWithoutModifiersOnly) {
    // At the outer limit, Up on 125 keeps the value but still redraws. A step that would bring a
    // pair closer than one degree, such as LoT from 29 to 30 below a HiT of 30, is refused without
    // a redraw.
    const ArrowCase cases[] = {
        {Which::HiT, -55, 125, -55, 125, Qt::Key_Up, Qt::NoModifier, 125, "125.0", true},
        {Which::LoT, -55, 125, -55, 125, Qt::Key_Down, Qt::NoModifier, -55, "-55.0", true},
        {Which::LoT, 29, 30, -55, 125, Qt::Key_Up, Qt::NoModifier, 29, "29.0", false},
        {Which::HiT, -55, 100, -55, 125, Qt::Key_Down, Qt::NoModifier, 99, "99.0", true},
        {Which::HiL, -55, 125, -55, 100, Qt::Key_Up, Qt::NoModifier, 101, "101.0", false},
        {Which::LoL, -55, 125, 10, 11, Qt::Key_Up, Qt::NoModifier, 10, "10.0", false},
        {Which::HiT, -55, 100, -55, 125, Qt::Key_Up, Qt::ControlModifier, 100, "100.0", false},
        {Which::HiT, -55, 100, -55, 125, Qt::Key_Up, Qt::ShiftModifier, 100, "100.0", false},
        {Which::LoL, -55, 125, 0, 125, Qt::Key_Down, Qt::AltModifier, 0, "0.0", false},
    };
    for (const ArrowCase& c : cases) {
        SetValues(c.loT, c.hiT, c.loL, c.hiL);
        Edit(c.which)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Edit(c.which), c.key, c.modifiers);
        EXPECT_EQ(Value(c.which), c.stored) << c.shown;
        EXPECT_EQ(Edit(c.which)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Redrawn(), c.redrawn) << c.shown;
    }
}

TEST_F(MainWindowLimitsTest, UpDownClicksStepTheirEdit) {
    SetValues(-55.0L, 125.0L, -55.0L, 125.0L);
    m_window->ScaleHighSpin->DownButton()->click();
    EXPECT_EQ(m_window->Settings().HiT, 124.0L);
    EXPECT_EQ(m_window->ScaleHighEdit->text(), QStringLiteral("124.0"));
    EXPECT_TRUE(Redrawn());

    // Puts the marker title back, since the scale step above replaced it.
    SetValues(-55.0L, 125.0L, -55.0L, 125.0L);
    m_window->LevelLowSpin->UpButton()->click();
    EXPECT_EQ(m_window->SharedMeasurement().LoL.Load(), -54.0L);
    EXPECT_EQ(m_window->LevelLowEdit->text(), QStringLiteral("-54.0"));
    EXPECT_FALSE(Redrawn());

    // A step commits the typed text first.
    SetValues(-55.0L, 125.0L, -55.0L, 125.0L);
    // The 20 is typed but not yet stored, and click() does not move the focus. The step itself
    // must therefore commit it: the result is 21, not the -54 that a step from the stored -55
    // would give.
    Type(Which::LoT, QStringLiteral("20"));
    m_window->ScaleLowSpin->UpButton()->click();
    EXPECT_EQ(m_window->Settings().LoT, 21.0L);
}

TEST_F(MainWindowLimitsTest, OnlyDigitsSignPointAndControlKeysAreTyped) {
    for (Which which : {Which::HiT, Which::LoT, Which::HiL, Which::LoL}) {
        SetValues(-55.0L, 125.0L, -55.0L, 125.0L);
        // The comma and the letters are dropped. The filter looks at the character, not its place,
        // so a minus sign after digits gets through and the text becomes "25-.".
        Type(which, QStringLiteral("2,5a-.x"));
        EXPECT_EQ(Edit(which)->text(), QStringLiteral("25-."));
        QTest::keyClick(Edit(which), Qt::Key_Backspace);
        EXPECT_EQ(Edit(which)->text(), QStringLiteral("25-"));
        EXPECT_FALSE(Redrawn());
    }
    // At most five characters.
    Type(Which::HiT, QStringLiteral("123456"));
    // The sixth digit is refused; the first five stay.
    EXPECT_EQ(m_window->ScaleHighEdit->text(), QStringLiteral("12345"));
}

}  // namespace
}  // namespace qm52::test
