// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's scale and level edits: typed characters, Enter, the arrow keys, the
// up-down clicks and leaving an edit. The rules themselves are in LimitEdit.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>

#include "shell/LimitEdit.h"
#include "shell/MainWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/UpDown.h"

namespace qm52::shell {

namespace {

// The key press handlers compare with this only after LimitCharPasses has let the character
// through, so that check has to accept it for Enter to commit.
constexpr char32_t EnterChar = U'\r';

// Whatever is not UpDown::Up counts as a step down.
StepDirection DirectionOf(UpDown::Button button) {
    return button == UpDown::Up ? StepDirection::Up : StepDirection::Down;
}

// The arrow keys step only without Shift, Ctrl and Alt; other keys are left to the edit.
std::optional<StepDirection> ArrowStep(const QKeyEvent& key) {
    // Only these three modifiers block a step. An arrow that carries Qt::KeypadModifier, as one
    // from the numeric pad does, still steps.
    if (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return std::nullopt;
    if (key.key() == Qt::Key_Up) return StepDirection::Up;
    if (key.key() == Qt::Key_Down) return StepDirection::Down;
    return std::nullopt;
}

// Leaving an edit inside the window commits it; the window losing the focus to another
// program, a dialog or an opened menu does not.
bool LeavesWithinWindow(const QFocusEvent& focus) {
    // The test works by exclusion, so Tab, Backtab, a mouse click and reasons such as
    // Qt::OtherFocusReason all count as leaving.
    return focus.reason() != Qt::ActiveWindowFocusReason && focus.reason() != Qt::PopupFocusReason;
}

}  // namespace

void MainWindow::ConnectLimitEdits() {
    for (QLineEdit* edit : {ScaleHighEdit, ScaleLowEdit}) {
        // The lambda copies the pointer because the loop variable is gone when a key arrives. The
        // copy also tells the shared handler which of the two edits was typed in.
        new widgets::KeyFilter(edit,
                               [this, edit](char32_t c) { return ScaleEditKeyPress(edit, c); });
        // Has to stay after the KeyFilter is made: Qt runs the filter installed last first, and
        // FilterLimitEditEvent relies on seeing the key down before the character is handled.
        edit->installEventFilter(this);
    }
    for (QLineEdit* edit : {LevelHighEdit, LevelLowEdit}) {
        new widgets::KeyFilter(edit,
                               [this, edit](char32_t c) { return LevelEditKeyPress(edit, c); });
        edit->installEventFilter(this);
    }
    for (UpDown* spin : {ScaleHighSpin, ScaleLowSpin})
        connect(spin, &UpDown::Click, this,
                [this, spin](UpDown::Button b) { ScaleSpinClick(spin, b); });
    for (UpDown* spin : {LevelHighSpin, LevelLowSpin})
        connect(spin, &UpDown::Click, this,
                [this, spin](UpDown::Button b) { LevelSpinClick(spin, b); });
}

bool MainWindow::FilterLimitEditEvent(QObject* watched, QEvent* event) {
    // The cast gives null for an object that is not a QLineEdit. Null matches none of the four
    // edits once they exist, so such events go to the base class.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const bool scale = edit == ScaleHighEdit || edit == ScaleLowEdit;
    const bool level = edit == LevelHighEdit || edit == LevelLowEdit;
    if (!scale && !level) return QMainWindow::eventFilter(watched, event);
    // This filter is installed after the character filter, so it sees a key first, as a key
    // down comes before the character it types.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // True ends the event here, so an arrow that stepped a limit reaches neither the character
        // filter nor the edit. False lets other keys travel on to both.
        return scale ? ScaleEditKeyDown(edit, *key) : LevelEditKeyDown(edit, *key);
    }
    if (event->type() == QEvent::FocusOut &&
        LeavesWithinWindow(*static_cast<QFocusEvent*>(event))) {
        scale ? ScaleEditExit(edit) : LevelEditExit(edit);
    }
    // A focus loss is passed on even after a commit, because the edit has its own work to do on
    // it, such as hiding the caret.
    return QMainWindow::eventFilter(watched, event);
}

// Returns the character the edit should take, or 0 to drop it. Enter is used up here: it commits
// the limit, selects the text and redraws.
char32_t MainWindow::ScaleEditKeyPress(QLineEdit* sender, char32_t key) {
    if (!LimitCharPasses(key)) return 0;
    if (key != EnterChar) return key;
    CommitScaleEdit(sender, sender == ScaleHighEdit ? m_settings.HiT : m_settings.LoT);
    // The commit calls setText, which clears any selection, so selecting has to come after it. The
    // next typed character then replaces the whole number.
    sender->selectAll();
    UpdateDisplay();
    return 0;  // the edit would only beep at it
}

// Works as ScaleEditKeyPress does, but on the limits in m_measurement and without a redraw.
char32_t MainWindow::LevelEditKeyPress(QLineEdit* sender, char32_t key) {
    if (!LimitCharPasses(key)) return 0;
    if (key != EnterChar) return key;
    CommitLevelEdit(sender, sender == LevelHighEdit ? m_measurement.HiL : m_measurement.LoL);
    sender->selectAll();
    return 0;
}

bool MainWindow::ScaleEditKeyDown(QLineEdit* sender, const QKeyEvent& key) {
    const std::optional<StepDirection> step = ArrowStep(key);
    if (step)
        StepScaleEdit(sender, sender == ScaleHighEdit ? m_settings.HiT : m_settings.LoT, *step);
    // True means the key was a plain Up or Down, even if the step left the limit as it was.
    return step.has_value();
}

bool MainWindow::LevelEditKeyDown(QLineEdit* sender, const QKeyEvent& key) {
    const std::optional<StepDirection> step = ArrowStep(key);
    if (step)
        StepLevelEdit(sender, sender == LevelHighEdit ? m_measurement.HiL : m_measurement.LoL,
                      *step);
    return step.has_value();
}

// Commits without selecting the text or redrawing, so this handler leaves showing the changed
// scale to a later UpdateDisplay.
void MainWindow::ScaleEditExit(QLineEdit* sender) {
    CommitScaleEdit(sender, sender == ScaleHighEdit ? m_settings.HiT : m_settings.LoT);
}

void MainWindow::LevelEditExit(QLineEdit* sender) {
    CommitLevelEdit(sender, sender == LevelHighEdit ? m_measurement.HiL : m_measurement.LoL);
}

// Finds the edit and limit that belong to the up-down, so a click takes the same path as an arrow
// key in that edit.
void MainWindow::ScaleSpinClick(UpDown* sender, UpDown::Button button) {
    const bool high = sender == ScaleHighSpin;
    StepScaleEdit(high ? ScaleHighEdit : ScaleLowEdit, high ? m_settings.HiT : m_settings.LoT,
                  DirectionOf(button));
}

void MainWindow::LevelSpinClick(UpDown* sender, UpDown::Button button) {
    const bool high = sender == LevelHighSpin;
    StepLevelEdit(high ? LevelHighEdit : LevelLowEdit, high ? m_measurement.HiL : m_measurement.LoL,
                  DirectionOf(button));
}

// The edit and value must belong together, as the edit alone decides the opposite limit and the
// role. ScaleHighEdit goes with HiT and is checked with LoT as LimitRole::High; ScaleLowEdit goes
// with LoT and is checked with HiT as LimitRole::Low.
void MainWindow::CommitScaleEdit(QLineEdit* edit, measure::Temp& value) {
    const bool high = edit == ScaleHighEdit;
    const std::string shown =
        CommitLimit(edit->text().toStdString(), value, high ? m_settings.LoT : m_settings.HiT,
                    high ? LimitRole::High : LimitRole::Low);
    // The edit shows the text CommitLimit returned, which replaces whatever was typed.
    edit->setText(QString::fromStdString(shown));
}

// StepLimit receives the edit's text as it stands, committed or not, along with the stored limit.
void MainWindow::StepScaleEdit(QLineEdit* edit, measure::Temp& value, StepDirection direction) {
    const bool high = edit == ScaleHighEdit;
    const StepOutcome outcome =
        StepLimit(edit->text().toStdString(), value, high ? m_settings.LoT : m_settings.HiT,
                  high ? LimitRole::High : LimitRole::Low, direction);
    edit->setText(QString::fromStdString(outcome.text));
    // The text is replaced after every step, but the display is redrawn only when the outcome asks
    // for it.
    if (outcome.shown) UpdateDisplay();
}

void MainWindow::CommitLevelEdit(QLineEdit* edit, measure::Guarded<measure::Temp>& value) {
    const bool high = edit == LevelHighEdit;
    measure::Temp v = value;
    const std::string shown =
        CommitLimit(edit->text().toStdString(), v, high ? m_measurement.LoL : m_measurement.HiL,
                    high ? LimitRole::High : LimitRole::Low);
    // CommitLimit worked on the plain copy v. Without this assignment the new limit would appear
    // in the edit but never reach m_measurement.
    value = v;
    edit->setText(QString::fromStdString(shown));
}

// Follows StepScaleEdit, with the limit copied out of its Guarded holder and stored back
// afterwards. It ignores outcome.shown and does not redraw.
void MainWindow::StepLevelEdit(QLineEdit* edit, measure::Guarded<measure::Temp>& value,
                               StepDirection direction) {
    const bool high = edit == LevelHighEdit;
    measure::Temp v = value;
    const StepOutcome outcome =
        StepLimit(edit->text().toStdString(), v, high ? m_measurement.LoL : m_measurement.HiL,
                  high ? LimitRole::High : LimitRole::Low, direction);
    value = v;
    edit->setText(QString::fromStdString(outcome.text));
}

}  // namespace qm52::shell
