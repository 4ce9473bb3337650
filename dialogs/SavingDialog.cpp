// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SavingDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "dialogs/BoundUpDown.h"
#include "dialogs/SavingRules.h"
#include "display/Fonts.h"
#include "measure/DataFiles.h"
#include "measure/ExportHandOver.h"
#include "platform/qt/GuiCall.h"
#include "widgets/KeyFilter.h"
#include "widgets/UpDown.h"

namespace qm52::dialogs {

using namespace qm52::measure;

namespace {

constexpr int ClientWidth = 194;
constexpr int ClientHeight = 244;
// Stands in the edit only until FormCreate puts the stored period there.
constexpr int DesignPeriod = 1;
// These two serve both as button ids in m_fileChoice and as FileType values, so the checked id can
// be compared with the stored type directly.
constexpr int AutomaticFile = 0;
constexpr int CustomFile = 1;

const char* const SaveDlgTitle = "Выбор файла";
const char* const SaveDlgSuffix = "txt";
const char* const SaveDlgTextFilter = "Файлы данных (*.txt)";
// "*" rather than "*.*": here a pattern with a dot hides the names without one.
const char* const SaveDlgAllFilter = "Все файлы (*)";

}  // namespace

SavingDialog::SavingDialog(QWidget* owner, measure::Measurement& measurement,
                           measure::ExportFileChoice& exportFile, std::string dataHome)
    : QDialog(owner),
      m_measurement(measurement),
      m_exportFile(exportFile),
      m_dataHome(std::move(dataHome)) {
    setWindowTitle("Save in file");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(display::DefaultFont());

    GroupBox1 = new QGroupBox("Save period (sec.)", this);
    GroupBox1->setGeometry(8, 8, 177, 57);
    SavePeriod = new QLineEdit(QString::number(DesignPeriod), GroupBox1);
    SavePeriod->setGeometry(8, 24, 41, 21);
    SavePeriod->setMaxLength(PeriodMaxLength);
    UpDownSavePeriod = new widgets::UpDown(GroupBox1);
    UpDownSavePeriod->setGeometry(49, 24, 15, 21);
    m_period = new BoundUpDown(UpDownSavePeriod, SavePeriod);
    m_period->SetRange(DesignPeriod, PeriodMax);
    m_period->SetPosition(DesignPeriod);
    NoSaveData = new QCheckBox("&Disable saving", GroupBox1);
    NoSaveData->setGeometry(72, 26, 97, 17);

    FileData = new QGroupBox("Create file folder", this);
    FileData->setGeometry(8, 72, 177, 65);
    FileDataAuto = new QRadioButton("&auto create", FileData);
    // Two items share the group's height below its caption, as a radio group arranges them.
    FileDataAuto->setGeometry(4, 14, 167, 23);
    FileDataCustom = new QRadioButton("&custom create", FileData);
    FileDataCustom->setGeometry(4, 37, 167, 23);
    m_fileChoice = new QButtonGroup(this);
    m_fileChoice->addButton(FileDataAuto, AutomaticFile);
    m_fileChoice->addButton(FileDataCustom, CustomFile);
    // Checked before the signals are connected, so no handler runs yet; from here on the group has
    // one checked button.
    FileDataAuto->setChecked(true);

    GroupBox2 = new QGroupBox("Custom create file ", this);
    GroupBox2->setGeometry(8, 144, 177, 57);
    FilePath = new QLineEdit(GroupBox2);
    FilePath->setGeometry(8, 24, 145, 21);
    SelectFileButton = new QPushButton("...", GroupBox2);
    SelectFileButton->setGeometry(149, 24, 21, 21);
    // Push buttons in a QDialog are auto-default: with the focus on "..." or Cancel, Enter would
    // press that button instead of OK unless this is turned off.
    SelectFileButton->setAutoDefault(false);

    OkButton = new QPushButton("&OK", this);
    OkButton->setGeometry(11, 212, 78, 25);
    OkButton->setDefault(true);
    CancelButton = new QPushButton("&Cancel", this);
    CancelButton->setGeometry(104, 212, 78, 25);
    CancelButton->setAutoDefault(false);

    new widgets::KeyFilter(SavePeriod, [this](char32_t key) { return SavePeriodKeyPress(key); });
    SavePeriod->installEventFilter(this);
    connect(NoSaveData, &QCheckBox::toggled, this, &SavingDialog::NoSaveDataClick);
    // A change of choice toggles two buttons, the old one off and the new one on; reacting to the
    // checked one alone runs FileDataClick once.
    connect(m_fileChoice, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) FileDataClick();
    });
    connect(SelectFileButton, &QPushButton::clicked, this, &SavingDialog::SelectFileClick);
    connect(OkButton, &QPushButton::clicked, this, &SavingDialog::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &SavingDialog::CancelClick);

    FormCreate();
}

int SavingDialog::FileDataIndex() const { return m_fileChoice->checkedId(); }

// An index other than 1 selects the automatic name, so a stored type such as 2 is shown as
// automatic.
void SavingDialog::SetFileDataIndex(int index) {
    (index == CustomFile ? FileDataCustom : FileDataAuto)->setChecked(true);
}

// Brings the settings into the controls, with the handlers already connected. With export on, the
// box is already unticked and setChecked emits nothing, so showing the dialog does not open the
// data files again.
void SavingDialog::FormCreate() {
    const int step = PeriodStep(m_measurement.OneSecondCycle);
    // The stored period is set while the constructor's range of 1 to 60 still holds; the cycle's
    // own minimum follows, which is 2 for a two-second cycle.
    m_period->SetPosition(m_measurement.PeriodSave);
    m_period->SetIncrement(step);
    m_period->SetRange(step, PeriodMax);
    // Ticking the box runs NoSaveDataClick, which only disables controls here: Save is
    // already false, so nothing is paused or closed.
    NoSaveData->setChecked(!m_measurement.Save);
    SetFileDataIndex(m_exportFile.FileType);
    FilePath->setText(QString::fromStdString(m_exportFile.FileSave));
    // Needed as a direct call: when the stored choice is automatic, its button is already checked,
    // no signal comes, and the path edit would stay writable.
    FileDataClick();
}

char32_t SavingDialog::SavePeriodKeyPress(char32_t key) { return PeriodCharPasses(key) ? key : 0; }

// Rewrites the text by the rules of the current cycle: with a two-second cycle "7" becomes "6" and
// an empty edit becomes "2".
void SavingDialog::SavePeriodExit() {
    SavePeriod->setText(SettledPeriodText(SavePeriod->text(), m_measurement.OneSecondCycle));
}

// FileData takes its two radio buttons with it. NoSaveData and its parent GroupBox1 are left out,
// because disabling either would leave no way to switch saving on again.
void SavingDialog::SetSavingControlsEnabled(bool enabled) {
    for (QWidget* control :
         {static_cast<QWidget*>(SavePeriod), static_cast<QWidget*>(UpDownSavePeriod),
          static_cast<QWidget*>(FileData), static_cast<QWidget*>(FilePath),
          static_cast<QWidget*>(SelectFileButton)})
        control->setEnabled(enabled);
}

// Acts on the measurement at the click, without waiting for OK, so Cancel does not undo it.
void SavingDialog::NoSaveDataClick() {
    if (NoSaveData->isChecked()) {
        // Done before StopExporting, whose wait keeps handling window messages: the user could
        // otherwise still work these controls meanwhile.
        SetSavingControlsEnabled(false);
        StopExporting(m_measurement,
                      platform::ProcessingMessagesWait(platform::WaitCursor::Hourglass));
    } else {
        SetSavingControlsEnabled(true);
        // "..." follows the file choice, as everywhere else, rather than being enabled for
        // an automatic name.
        FileDataClick();
        // Opens the stored file choice, not the one now in the controls; OK switches to that one
        // if it differs. Save is set last, so that it does not announce exporting before
        // OpenDataFiles has run.
        OpenDataFiles(m_dataHome, m_exportFile);
        m_measurement.Save = true;
    }
}

// The path edit becomes read-only rather than disabled, so an automatic choice keeps the path text
// and lets it be selected and copied. The button colour marks it as not writable; both colours
// come from the application's palette, so switching back restores the normal look.
void SavingDialog::FileDataClick() {
    const bool custom = FileDataIndex() == CustomFile;
    FilePath->setReadOnly(!custom);
    QPalette palette = FilePath->palette();
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(custom ? QPalette::Base : QPalette::Button));
    FilePath->setPalette(palette);
    SelectFileButton->setEnabled(custom);
}

void SavingDialog::SelectFileClick() {
    QFileDialog SaveDlg(this, SaveDlgTitle);
    SaveDlg.setAcceptMode(QFileDialog::AcceptSave);
    SaveDlg.setFileMode(QFileDialog::AnyFile);
    // Added to a name typed without a suffix: "run1" becomes "run1.txt".
    SaveDlg.setDefaultSuffix(SaveDlgSuffix);
    SaveDlg.setNameFilters({SaveDlgTextFilter, SaveDlgAllFilter});
    // The export file is meant to be rewritten, and the file in use is the usual pick.
    SaveDlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!FilePath->text().isEmpty()) SaveDlg.selectFile(FilePath->text());
    // Only the edit's text changes here; the export file itself is switched in OkClick, so a later
    // Cancel drops the pick.
    if (SaveDlg.exec() == QDialog::Accepted && !SaveDlg.selectedFiles().isEmpty())
        FilePath->setText(SaveDlg.selectedFiles().constFirst());
}

void SavingDialog::OkClick() {
    // After Enter in the edit the focus has not moved, so SavePeriodExit has not run and the text
    // is taken unsettled.
    m_measurement.PeriodSave = PeriodSaveFromText(SavePeriod->text());
    m_measurement.SaveCounter = 0;  // the next export comes a full period later
    const int choice = FileDataIndex();
    // With choice and path unchanged, the export file in use is left alone. The path counts under
    // the automatic choice too, since it is stored along with the type.
    if (FileChoiceChanged(choice, m_exportFile.FileType, FilePath->text(), m_exportFile.FileSave)) {
        // The choice is mapped to one of the two known values before it is narrowed: checkedId's
        // -1 for "none" would become 255 in a byte.
        const ExportFileChoice chosen{
            static_cast<std::uint8_t>(choice == CustomFile ? CustomFile : AutomaticFile),
            FilePath->text().toStdString()};
        SwitchExportFile(m_measurement, m_exportFile, chosen, m_dataHome,
                         platform::ProcessingMessagesWait(platform::WaitCursor::Unchanged));
    }
    accept();
}

void SavingDialog::CancelClick() { reject(); }

bool SavingDialog::eventFilter(QObject* watched, QEvent* event) {
    // The period is settled when the focus moves to another control of the dialog, not when
    // the whole window loses it: Enter in the edit confirms the typed number as it stands.
    if (watched == SavePeriod && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The edit's context menu takes the focus with the popup reason and must not rewrite the
        // text being edited. The visibility test leaves out the focus loss that comes with hiding
        // the dialog.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            SavePeriodExit();
    }
    // The event is only watched, not consumed: the edit still needs its FocusOut, for example to
    // hide the cursor.
    return QDialog::eventFilter(watched, event);
}

void SavingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events come again when a hidden dialog is reshown; centring only the first time keeps
    // the place the user moved it to.
    if (m_placed) return;
    m_placed = true;
    if (const QScreen* shown = screen()) {
        // The frame, title bar included, is centred in the part of the screen that panels leave
        // free.
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace qm52::dialogs
