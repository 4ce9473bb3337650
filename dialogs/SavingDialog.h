// SPDX-License-Identifier: GPL-3.0-or-later
// The saving dialog "Save in file": the export period, export on or off (at once), and the
// Celsius file's automatic name or a path of the user's choice.
#pragma once

#include <QDialog>
#include <string>

#include "measure/ExportFileChoice.h"
#include "measure/Measurement.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qm52::widgets {
class UpDown;
}

namespace qm52::dialogs {

class BoundUpDown;

class SavingDialog : public QDialog {
    Q_OBJECT
  public:
    // The export settings of measurement and the export's file choice, which OK changes (and
    // a switch to export on settles, as OpenDataFiles does); dataHome: the folder that holds
    // DATA/, where the automatic export files go.
    SavingDialog(QWidget* owner, measure::Measurement& measurement,
                 measure::ExportFileChoice& exportFile, std::string dataHome);

    QGroupBox* GroupBox1;
    QLineEdit* SavePeriod;
    widgets::UpDown* UpDownSavePeriod;
    QCheckBox* NoSaveData;
    QGroupBox* FileData;  // a radio group: FileDataIndex() is its choice
    QRadioButton* FileDataAuto;
    QRadioButton* FileDataCustom;
    QGroupBox* GroupBox2;
    QLineEdit* FilePath;
    QPushButton* SelectFileButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    int FileDataIndex() const;  // 0 automatic, 1 custom
    void SetFileDataIndex(int index);

    void FormCreate();
    char32_t SavePeriodKeyPress(char32_t key);
    void SavePeriodExit();
    void NoSaveDataClick();
    void FileDataClick();
    void SelectFileClick();
    void OkClick();
    void CancelClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void SetSavingControlsEnabled(bool enabled);

    measure::Measurement& m_measurement;
    measure::ExportFileChoice& m_exportFile;
    std::string m_dataHome;
    BoundUpDown* m_period;  // UpDownSavePeriod's position, bound to SavePeriod
    QButtonGroup* m_fileChoice;
    bool m_placed = false;
};

}  // namespace qm52::dialogs
