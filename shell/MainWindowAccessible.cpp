// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads from the main window: a name and a description for the
// value panel, the summary fields, the limit edits with their arrows and the buttons. The
// pictures say what they show; the value panel tells its text as its value.
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "display/PaintBox.h"
#include "shell/MainWindow.h"
#include "widgets/Panel.h"
#include "widgets/UpDown.h"

namespace qm52::shell {

namespace {

// The widget is dereferenced unchecked, so it must already exist. Both texts are replaced
// outright, not added to.
void Describe(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

// Derives the texts of four widgets from one name and one phrase: "Scale top" also yields "Scale
// top arrows", "Scale top up" and "Scale top down". The phrase runs straight on into " in °C;
// ...", so pass it without a closing full stop.
void DescribeLimit(QLineEdit* edit, UpDown* spin, const QString& name, const QString& what) {
    Describe(edit, name, what + QStringLiteral(" in °C; Enter or leaving the field applies it"));
    Describe(spin, name + QStringLiteral(" arrows"), QStringLiteral("One degree up or down"));
    // The limit's name leads here too; with a bare "up", the buttons of the four limits would
    // sound alike.
    Describe(spin->UpButton(), name + QStringLiteral(" up"), QStringLiteral("One degree up"));
    Describe(spin->DownButton(), name + QStringLiteral(" down"), QStringLiteral("One degree down"));
}

}  // namespace

// Call this once the widgets are built. The texts are fixed and do not follow the measurement or
// the settings.
void MainWindow::DescribeControls() {
    // This description gives way while an announcement from FollowDisplay holds on the same panel.
    Describe(m_panelView, QStringLiteral("Temperature"),
             QStringLiteral("The current temperature, or the state of measuring"));
    Describe(ThermometerView, QStringLiteral("Thermometer"),
             QStringLiteral("A column that shows the current temperature on a scale"));
    Describe(m_graphView, QStringLiteral("Graph"),
             QStringLiteral("The last readings over time, with the alarm levels"));
    Describe(MinimumField, QStringLiteral("Minimum"), QStringLiteral("The lowest reading held"));
    // Midpoint is meant literally: for readings 20, 20 and 26 it is 23, while their mean would be
    // 22.
    Describe(AverageField, QStringLiteral("Average"),
             QStringLiteral("The midpoint between the lowest and the highest reading"));
    Describe(MaximumField, QStringLiteral("Maximum"), QStringLiteral("The highest reading held"));
    // The scale limits keep their descriptions while AutoScaleClick has them disabled, as the
    // alarm levels do under ControlTClick.
    DescribeLimit(ScaleHighEdit, ScaleHighSpin, QStringLiteral("Scale top"),
                  QStringLiteral("The highest temperature of the graph's scale"));
    DescribeLimit(ScaleLowEdit, ScaleLowSpin, QStringLiteral("Scale bottom"),
                  QStringLiteral("The lowest temperature of the graph's scale"));
    DescribeLimit(LevelHighEdit, LevelHighSpin, QStringLiteral("High alarm level"),
                  QStringLiteral("A reading above it starts the alarm"));
    DescribeLimit(LevelLowEdit, LevelLowSpin, QStringLiteral("Low alarm level"),
                  QStringLiteral("A reading below it starts the alarm"));
    // One name covers both states, because Start and Stop swap the caption but leave the
    // accessible name alone.
    Describe(StartButton, QStringLiteral("Start or stop"),
             QStringLiteral("Starts or stops the measurement"));
    Describe(ExitButton, QStringLiteral("Exit"), QStringLiteral("Ends the program"));
}

}  // namespace qm52::shell
