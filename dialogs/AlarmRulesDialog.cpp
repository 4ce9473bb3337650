// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AlarmRulesDialog.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "alarm/CommandLine.h"
#include "display/Fonts.h"
#include "widgets/OkCancelRow.h"

namespace qm52::dialogs {

namespace {

// Edits the alarm settings through a form and writes them back in one go. The constructor fills
// the widgets from the settings and connects the buttons; from then on the edits live in the
// widgets alone, so Cancel has nothing to undo. OkClick tests the command line by splitting it and
// stores the three settings only when that succeeds or the line is empty. Errors go through
// m_errorBox, which starts as ShowError and can be replaced with SetErrorBox.
constexpr int DialogWidth = 420;

// Waits in exec until the user closes the box, so OkClick moves the focus only after that.
void ShowError(QWidget* owner, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok,
                    owner);
    box.exec();
}

const QString CommandNote = QStringLiteral(
    "Run at each alarm start and end, sensor error and recovery. The line is split into words "
    "at blanks; quotes keep blanks in a word. No shell reads it: the event's facts come in "
    "environment variables (QM52_EVENT, QM52_SENSOR_ID, QM52_SENSOR_NAME, QM52_VALUE, "
    "QM52_LEVEL, QM52_TIME, ...). Empty: no command.");

}  // namespace

// Keeps a reference to settings, not a copy, so the settings must outlive the dialog.
AlarmRulesDialog::AlarmRulesDialog(QWidget* owner, alarm::AlarmSettings& settings)
    : QDialog(owner), m_settings(settings), m_errorBox(ShowError) {
    setWindowTitle(QStringLiteral("Alarm rules"));
    setFont(display::DefaultFont());
    setFixedWidth(DialogWidth);

    Delay = new QSpinBox(this);
    // The range goes before the value: a spin box clamps setValue to its current range, whose
    // default maximum is 99, so a stored 300 would turn into 99.
    Delay->setRange(0, alarm::MaxDelaySeconds);
    Delay->setSuffix(QStringLiteral(" s"));
    Delay->setValue(settings.Timing.DelaySeconds);
    Delay->setToolTip(
        QStringLiteral("The alarm begins when the reading has been outside the "
                       "levels this long; 0: at once."));
    Margin = new QDoubleSpinBox(this);
    Margin->setRange(0.0, static_cast<double>(alarm::MaxMargin));
    // The box rounds to one decimal, so a stored margin with more decimals is rounded when shown,
    // and OK then stores the rounded value.
    Margin->setDecimals(1);
    Margin->setSingleStep(0.1);
    Margin->setSuffix(QStringLiteral(" °C"));
    Margin->setValue(static_cast<double>(settings.Timing.Margin));
    Margin->setToolTip(
        QStringLiteral("The alarm ends when the reading is back inside the "
                       "levels by this much; 0: at the levels."));
    Command = new QLineEdit(QString::fromStdString(settings.Command), this);
    Command->setPlaceholderText(QStringLiteral("/usr/local/bin/temperature-alarm"));
    auto* note = new QLabel(CommandNote, this);
    note->setWordWrap(true);
    CommandTimeout = new QSpinBox(this);
    CommandTimeout->setRange(1, alarm::MaxCommandTimeoutSeconds);
    CommandTimeout->setSuffix(QStringLiteral(" s"));
    CommandTimeout->setValue(settings.CommandTimeoutSeconds);
    CommandTimeout->setToolTip(QStringLiteral("A command still running after this is killed."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Delay before an alarm:"), Delay);
    form->addRow(QStringLiteral("&Margin before the all-clear:"), Margin);
    form->addRow(QStringLiteral("&Command:"), Command);
    form->addRow(note);
    form->addRow(QStringLiteral("&Time limit of the command:"), CommandTimeout);

    // Supplies the two button pointers, so it must run before the connects below.
    QHBoxLayout* buttons = widgets::OkCancelRow(this, OkButton, CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &AlarmRulesDialog::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AlarmRulesDialog::OkClick() {
    const std::string command = Command->text().trimmed().toStdString();
    // A line of blanks is empty after trimming: it skips the check and is stored as no command.
    if (!command.empty()) {
        // The split is a test here; what gets stored is the trimmed line, not its words.
        const alarm::SplitLine line = alarm::SplitCommandLine(command);
        if (!line.Error.empty()) {
            m_errorBox(this, QStringLiteral("The command line cannot be used: %1")
                                 .arg(QString::fromStdString(line.Error)));
            Command->setFocus();
            return;
        }
    }
    // Nothing is written before this point, so a refused command line leaves the delay and margin
    // unchanged too.
    m_settings.Timing = {Delay->value(), static_cast<measure::Temp>(Margin->value())};
    m_settings.Command = command;
    m_settings.CommandTimeoutSeconds = CommandTimeout->value();
    accept();
}

}  // namespace qm52::dialogs
