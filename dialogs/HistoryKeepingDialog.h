// SPDX-License-Identifier: GPL-3.0-or-later
// "History keeping": how long the history keeps every reading and its minute rows.
#pragma once

#include <QDialog>
#include <QSpinBox>

#include "settings/HistorySettingsIni.h"

namespace qm52::dialogs {

class HistoryKeepingDialog : public QDialog {
  public:
    // OK stores the values shown into settings; Cancel leaves it as it was.
    HistoryKeepingDialog(QWidget* owner, settings::HistorySettings& settings);

    QSpinBox* RawHours;
    QSpinBox* MinuteDays;

    void accept() override;

  private:
    settings::HistorySettings& m_settings;
};

}  // namespace qm52::dialogs
