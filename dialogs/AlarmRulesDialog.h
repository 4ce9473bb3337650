// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog "Alarm rules": how long a reading must stay outside the levels before the alarm
// begins, how far back inside them it must come before the alarm ends, and the command run
// at every alarm event with its time limit. OK checks the command line and stores the
// settings; any other way out changes nothing.
#pragma once

#include <QDialog>
#include <functional>

#include "alarm/AlarmSettings.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qm52::dialogs {

class AlarmRulesDialog : public QDialog {
    Q_OBJECT
  public:
    // settings: the window's; OK changes them.
    AlarmRulesDialog(QWidget* owner, alarm::AlarmSettings& settings);

    QSpinBox* Delay;         // seconds
    QDoubleSpinBox* Margin;  // degrees
    QLineEdit* Command;
    QSpinBox* CommandTimeout;  // seconds
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Shows message in an error box (caption "Error"); tests replace it.
    using ErrorBox = std::function<void(QWidget* owner, const QString& message)>;
    void SetErrorBox(ErrorBox box) { m_errorBox = std::move(box); }

    // Takes the fields, or says why the command line cannot be used and keeps the dialog open.
    void OkClick();

  private:
    alarm::AlarmSettings& m_settings;
    ErrorBox m_errorBox;
};

}  // namespace qm52::dialogs
