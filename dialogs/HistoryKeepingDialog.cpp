// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/HistoryKeepingDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>

namespace qm52::dialogs {

// Shows two keeping times in spin boxes and stores them when the dialog is accepted. The
// constructor sets each range before its value, because setValue clamps to the range in force. The
// OK button is connected to QDialog::accept, but that method is virtual, so the override below
// runs, stores both values and then closes the dialog. Cancel goes to reject and leaves the
// settings as they were.
HistoryKeepingDialog::HistoryKeepingDialog(QWidget* owner, settings::HistorySettings& settings)
    : QDialog(owner), m_settings(settings) {
    setWindowTitle(QStringLiteral("History keeping"));
    auto* layout = new QFormLayout(this);
    RawHours = new QSpinBox(this);
    RawHours->setRange(settings::HistorySettings::MinRawHours,
                       settings::HistorySettings::MaxRawHours);
    RawHours->setSuffix(QStringLiteral(" hours"));
    RawHours->setValue(settings.RawHours);
    MinuteDays = new QSpinBox(this);
    MinuteDays->setRange(settings::HistorySettings::MinMinuteDays,
                         settings::HistorySettings::MaxMinuteDays);
    MinuteDays->setSuffix(QStringLiteral(" days"));
    MinuteDays->setValue(settings.MinuteDays);
    layout->addRow(QStringLiteral("Every &reading for"), RawHours);
    layout->addRow(QStringLiteral("One row a &minute for"), MinuteDays);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

void HistoryKeepingDialog::accept() {
    // Stored before the base call, so code that runs on the accepted signal or after exec already
    // finds the new values.
    m_settings = settings::ValidHistorySettings({RawHours->value(), MinuteDays->value()});
    QDialog::accept();
}

}  // namespace qm52::dialogs
