// The saving dialog while no measurement runs: what it shows, the period edit and its
// up-down, the check box acting at once, the file choice, OK and Cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "dialogs/TPZD.h"
#include "measure/DataFiles.h"
#include "widgets/UpDown.h"
#include "tests/dialogs/ModalRunner.h"
#include "tests/dialogs/SavingFixture.h"

namespace qm52::dialogs {
namespace {

using namespace qm52::measure;
using test::OpenDescriptorsOn;
using test::RunModal;

namespace fs = std::filesystem;

constexpr int ListingWaitMs = 2000;  // a file system model lists a small folder at once

// The dialog reads Save, PeriodSave, FileType, FileSave and IsWinNT as the program's shared
// settings, so the tests set them before building a TPZD and check them again after it closes.
class TPZDTest : public test::SavingFixture {
  protected:
    // Shows the dialog as the active window, so that focus moves as a user's would.
    static void Activate(TPZD& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // The files the chooser lists in its folder, sorted, once count of them are there: its
    // model fills in the background.
    static QStringList ListedFiles(const QFileDialog& chooser, int count) {
        // Qt's own chooser holds this model as a child; a native one has none. The empty list then
        // fails the caller's comparison instead of crashing the test.
        const auto* model = chooser.findChild<QFileSystemModel*>();
        if (model == nullptr) return {};
        const QModelIndex folder = model->index(chooser.directory().absolutePath());
        QStringList files;
        // Waits by running the event loop, which the model needs to deliver its entries. The
        // result is left unused on purpose: after a timeout the shorter list goes back and the
        // caller's comparison shows what is missing.
        [[maybe_unused]] const bool complete = QTest::qWaitFor(
            [&] {
                // The check runs again and again until it succeeds, so the list starts afresh or
                // files would be counted twice.
                files.clear();
                for (int row = 0; row < model->rowCount(folder); ++row) {
                    const QModelIndex entry = model->index(row, 0, folder);
                    if (!model->isDir(entry)) files << model->fileName(entry);
                }
                // At least count, not exactly: an unexpected extra file ends the wait too and then
                // shows in the comparison.
                return files.size() >= count;
            },
            ListingWaitMs);
        // Makes the result independent of the model's order. The sort is case-sensitive, so README
        // comes before log.csv.
        files.sort();
        return files;
    }
};

TEST_F(TPZDTest, ShowsTheSettingsWithExportOn) {
    Save = true;
    PeriodSave = 5;
    FileType = 1;
    FileSave = m_dir.File("mine.txt");
    TPZD dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Save in file");
    EXPECT_EQ(dialog.size(), QSize(194, 244));
    EXPECT_EQ(dialog.SavePeriod->text(), "5");
    EXPECT_FALSE(dialog.NoSaveData->isChecked());
    EXPECT_EQ(dialog.FileDataIndex(), 1);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(FileSave));
    // The casts give the list one element type; the three members are pointers to different
    // classes.
    for (QWidget* w :
         {static_cast<QWidget*>(dialog.SavePeriod), static_cast<QWidget*>(dialog.UpDownSavePeriod),
          static_cast<QWidget*>(dialog.FileData)})
        EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(dialog.FilePath->isReadOnly());
    EXPECT_TRUE(dialog.BTN_SelectFile->isEnabled());
    EXPECT_FALSE(fs::exists(FileSave));  // opening the dialog touches no file
}

TEST_F(TPZDTest, ExportOffDisablesThePeriodAndFileControlsButNotTheCustomFileButton) {
    FileType = 1;
    FileSave = m_dir.File("mine.txt");
    TPZD dialog(nullptr);
    // The check box is the inverse of Save: checked means that nothing is exported. Save isn't set
    // here, so the test relies on the fixture starting with it off.
    EXPECT_TRUE(dialog.NoSaveData->isChecked());
    EXPECT_FALSE(dialog.SavePeriod->isEnabled());
    EXPECT_FALSE(dialog.UpDownSavePeriod->isEnabled());
    EXPECT_FALSE(dialog.FileData->isEnabled());
    EXPECT_FALSE(dialog.FilePath->isEnabled());
    EXPECT_TRUE(dialog.BTN_SelectFile->isEnabled());  // it follows the file choice alone
    EXPECT_FALSE(Save);
    EXPECT_EQ(SavePause.load(), PauseNone);
}

TEST_F(TPZDTest, AutomaticChoiceShowsThePathReadOnly) {
    Save = true;
    FileSave = AutomaticPath();
    TPZD dialog(nullptr);
    EXPECT_EQ(dialog.FileDataIndex(), 0);
    EXPECT_TRUE(dialog.FilePath->isReadOnly());
    EXPECT_FALSE(dialog.BTN_SelectFile->isEnabled());
    // The read-only state is also visible, as a background that differs from the application's
    // normal one. Choosing the custom file must bring back both the editing and the colour,
    // without waiting for OK.
    EXPECT_NE(dialog.FilePath->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    test::Choose(dialog.FileDataCustom);
    EXPECT_FALSE(dialog.FilePath->isReadOnly());
    EXPECT_TRUE(dialog.BTN_SelectFile->isEnabled());
    EXPECT_EQ(dialog.FilePath->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
}

// One starting period and the values that follow. The step is 1 with IsWinNT and 2 without it, and
// 60 is the upper bound for both.
struct StepRun {
    bool isWinNT;
    int start;
    std::vector<int> afterUps;  // the edit after each click on the upper button
};

TEST_F(TPZDTest, UpDownStepsWithinItsBounds) {
    // The runs from 58 and 56 reach 60 on the second click; the third must leave it there, neither
    // passing the bound nor wrapping round.
    const StepRun runs[] = {
        {true, 1, {2, 3, 4}},
        {true, 58, {59, 60, 60}},
        {false, 2, {4, 6, 8}},
        {false, 56, {58, 60, 60}},
    };
    for (const StepRun& run : runs) {
        // Set before the dialog is built, and a new dialog is built for each run, so no step or
        // bound carries over from the run before.
        IsWinNT = run.isWinNT;
        Save = true;
        PeriodSave = run.start;
        TPZD dialog(nullptr);
        for (const int expected : run.afterUps) {
            Click(dialog.UpDownSavePeriod->UpButton());
            EXPECT_EQ(dialog.SavePeriod->text().toInt(), expected) << "NT=" << run.isWinNT;
        }
    }
    for (const bool nt : {true, false}) {
        IsWinNT = nt;
        PeriodSave = 4;
        TPZD dialog(nullptr);
        // Four clicks from 4 go past the lower bound either way: 3, 2, 1, 1 with IsWinNT and 2, 2,
        // 2, 2 without.
        for (int i = 0; i < 4; ++i) Click(dialog.UpDownSavePeriod->DownButton());
        EXPECT_EQ(dialog.SavePeriod->text(), nt ? "1" : "2");
    }
}

TEST_F(TPZDTest, ArrowKeysInTheEditStepAsTheButtonsDo) {
    Save = true;
    PeriodSave = 10;
    TPZD dialog(nullptr);
    // Two presses from 10 give 12, a step of 1, so this test counts on IsWinNT being true when it
    // starts.
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Up);
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Up);
    EXPECT_EQ(dialog.SavePeriod->text(), "12");
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Down);
    EXPECT_EQ(dialog.SavePeriod->text(), "11");
}

TEST_F(TPZDTest, UpDownStartsFromTheTypedNumber) {
    Save = true;
    PeriodSave = 3;
    TPZD dialog(nullptr);
    // The step must begin at the text in the edit. Had the up-down kept its own position from
    // PeriodSave, the click would give 4 and not 41.
    dialog.SavePeriod->setText("40");
    Click(dialog.UpDownSavePeriod->UpButton());
    EXPECT_EQ(dialog.SavePeriod->text(), "41");
}

TEST_F(TPZDTest, LettersAreDroppedAndTwoDigitsFit) {
    Save = true;
    TPZD dialog(nullptr);
    dialog.SavePeriod->clear();
    // Of these seven characters the digit alone gets through. After it, "23" adds just the 2, as
    // the edit is then full at two characters; Backspace has to pass the same filter or a full
    // edit couldn't be corrected.
    QTest::keyClicks(dialog.SavePeriod, "a1-b. x");
    EXPECT_EQ(dialog.SavePeriod->text(), "1");
    QTest::keyClicks(dialog.SavePeriod, "23");
    EXPECT_EQ(dialog.SavePeriod->text(), "12");
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Backspace);
    EXPECT_EQ(dialog.SavePeriod->text(), "1");
}

// Shared by the two tests below: settled is the text left in the edit after Tab in the first, and
// the number stored in PeriodSave after Enter in the second.
struct ExitCase {
    bool isWinNT;
    const char* typed;
    const char* settled;
};

TEST_F(TPZDTest, LeavingTheEditSettlesTheTypedPeriod) {
    // Settling brings the number into 1 to 60 with IsWinNT, or 2 to 60 in even steps without: 0
    // becomes 1 or 2, 99 becomes 60, and an odd 7 drops to 6. It also rewrites "05" as "5" and
    // turns an empty edit into the minimum.
    const ExitCase cases[] = {{true, "0", "1"}, {false, "0", "2"}, {false, "7", "6"},
                              {true, "7", "7"}, {true, "05", "5"}, {true, "99", "60"},
                              {false, "", "2"}};
    for (const ExitCase& c : cases) {
        IsWinNT = c.isWinNT;
        Save = true;
        TPZD dialog(nullptr);
        // Settling hangs on the edit losing focus, and focus moves between widgets in an active
        // window, so the dialog must be active before Tab is pressed.
        Activate(dialog);
        dialog.SavePeriod->setFocus(Qt::MouseFocusReason);
        dialog.SavePeriod->clear();
        QTest::keyClicks(dialog.SavePeriod, c.typed);
        QTest::keyClick(dialog.SavePeriod, Qt::Key_Tab);
        EXPECT_FALSE(dialog.SavePeriod->hasFocus());
        EXPECT_EQ(dialog.SavePeriod->text(), c.settled) << "typed " << c.typed;
    }
}

TEST_F(TPZDTest, EnterInTheEditConfirmsTheTypedNumberUnchecked) {
    // The same kind of input that Tab would settle is stored as typed: 0 stays 0, 99 stays 99, and
    // 7 stays odd without IsWinNT.
    const ExitCase cases[] = {{true, "0", "0"}, {true, "99", "99"}, {false, "7", "7"}};
    for (const ExitCase& c : cases) {
        IsWinNT = c.isWinNT;
        Save = true;
        // Differs from every typed number, so a period that was never taken can't pass for one
        // that was.
        PeriodSave = 10;
        TPZD dialog(nullptr);
        const int result = RunModal(dialog, [&] {
            QApplication::setActiveWindow(&dialog);
            dialog.SavePeriod->setFocus();
            dialog.SavePeriod->clear();
            QTest::keyClicks(dialog.SavePeriod, c.typed);
            QTest::keyClick(dialog.SavePeriod, Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(PeriodSave.load(), QString(c.settled).toInt()) << "typed " << c.typed;
    }
}

TEST_F(TPZDTest, OkWithAnUnchangedChoiceTakesThePeriodAndLeavesTheFilesAlone) {
    FileType = 1;
    FileSave = m_dir.File("mine.txt");
    Save = true;
    ASSERT_TRUE(OpenDataFiles());
    fs::remove(FileSave);  // a reopening would create it again
    // OK starts the count anew along with the new period, so it must be back at 0 below. Cancel
    // leaves the counter as it was, which another test checks.
    SaveCounter = 7;
    TPZD dialog(nullptr);
    dialog.SavePeriod->setText("12");
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.BTN_OK); }), QDialog::Accepted);
    EXPECT_EQ(PeriodSave.load(), 12);
    EXPECT_EQ(SaveCounter.load(), 0);
    EXPECT_EQ(FileType, 1);
    EXPECT_FALSE(fs::exists(FileSave));
    EXPECT_EQ(SavePause.load(), PauseNone);
}

TEST_F(TPZDTest, CustomToAutomaticTakesTheAutomaticPathShownReadOnlyNextTime) {
    FileType = 1;
    FileSave = m_dir.File("mine.txt");
    Save = true;
    ASSERT_TRUE(OpenDataFiles());
    {
        TPZD dialog(nullptr);
        test::Choose(dialog.FileDataAuto);
        EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.BTN_OK); }), QDialog::Accepted);
    }
    EXPECT_EQ(FileType, 0);
    EXPECT_EQ(FileSave, AutomaticPath());
    // FileSave is the setting and CelsiusFilePath the file in use. Checking both, and that the
    // file exists, shows that OK reopened the files and didn't merely change the name.
    EXPECT_EQ(CelsiusFilePath(), AutomaticPath());
    EXPECT_TRUE(fs::exists(AutomaticPath()));
    EXPECT_EQ(OpenDescriptorsOn(m_dir.File("mine.txt")), 0);  // the old file was let go
    TPZD again(nullptr);
    EXPECT_EQ(again.FilePath->text(), QString::fromStdString(AutomaticPath()));
    EXPECT_TRUE(again.FilePath->isReadOnly());
}

TEST_F(TPZDTest, FileButtonOffersTextFilesAndTakesTheChosenPath) {
    Save = true;
    FileType = 1;
    FileSave = m_dir.File("old.txt");
    TPZD dialog(nullptr);
    bool seen = false;
    // Has to be set up before the click: the chooser is modal, so Click doesn't return until this
    // handler has closed it.
    test::OnModal<QFileDialog>([&](QFileDialog* chooser) {
        seen = true;
        EXPECT_EQ(chooser->windowTitle(), "Выбор файла");
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(chooser->defaultSuffix(), "txt");
        EXPECT_EQ(chooser->nameFilters(), QStringList({"Файлы данных (*.txt)", "Все файлы (*)"}));
        // Given without a suffix on purpose; the default suffix makes it chosen.txt, as checked
        // below.
        chooser->selectFile(QString::fromStdString(m_dir.File("chosen")));
        static_cast<QDialog*>(chooser)->accept();  // QFileDialog::accept, which is protected
    });
    Click(dialog.BTN_SelectFile);
    // Without this, a click that opened no chooser would leave the handler's checks unrun and
    // unnoticed.
    ASSERT_TRUE(seen);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(m_dir.File("chosen.txt")));
    EXPECT_EQ(FileSave, m_dir.File("old.txt"));  // nothing is taken before OK

    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.BTN_OK); }), QDialog::Accepted);
    EXPECT_EQ(FileType, 1);
    EXPECT_EQ(FileSave, m_dir.File("chosen.txt"));
    EXPECT_EQ(CelsiusFilePath(), m_dir.File("chosen.txt"));
    // Exactly one descriptor: the file has been opened, and not a second time on top of the first.
    EXPECT_EQ(OpenDescriptorsOn(m_dir.File("chosen.txt")), 1);
}

// The file in use is the usual pick: it is offered, taken as it is without an overwrite
// question, and the all-files entry lists names without a dot as well.
TEST_F(TPZDTest, FilePickerTakesTheFileInUseWithoutAskingAndListsEveryFile) {
    Save = true;
    // Opens the automatic file, tempC.txt, which joins the three names written next. That makes
    // two text files and four files in all, the counts given to ListedFiles.
    ASSERT_TRUE(OpenDataFiles());
    for (const char* name : {"tempF.txt", "README", "log.csv"})
        std::ofstream(m_dir.File(std::string("DATA/") + name)) << "x";
    // Switched after the files were opened, so FileSave still holds the automatic path while the
    // file button, which needs the custom choice, is enabled.
    FileType = 1;
    TPZD dialog(nullptr);
    QStringList textFiles;
    QStringList allFiles;
    bool asked = false;
    test::OnModal<QFileDialog>([&](QFileDialog* chooser) {
        EXPECT_TRUE(chooser->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(chooser->selectedFiles(), QStringList{QString::fromStdString(AutomaticPath())});
        textFiles = ListedFiles(*chooser, 2);
        // The second filter is the all-files entry. Changing it makes the model list again, hence
        // the new wait for four names.
        chooser->selectNameFilter(chooser->nameFilters().at(1));
        allFiles = ListedFiles(*chooser, 4);
        // An overwrite question would be a modal box of its own on top of the chooser.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        static_cast<QDialog*>(chooser)->accept();
    });
    Click(dialog.BTN_SelectFile);
    EXPECT_EQ(textFiles, QStringList({"tempC.txt", "tempF.txt"}));
    EXPECT_EQ(allFiles, QStringList({"README", "log.csv", "tempC.txt", "tempF.txt"}));
    EXPECT_FALSE(asked);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(AutomaticPath()));
}

TEST_F(TPZDTest, CancellingTheFileDialogKeepsThePath) {
    FileType = 1;
    FileSave = m_dir.File("old.txt");
    // Save isn't set here, so export is off as the fixture leaves it; the button still opens the
    // chooser because FileType is 1.
    TPZD dialog(nullptr);
    test::OnModal<QFileDialog>([](QFileDialog* chooser) { chooser->reject(); });
    Click(dialog.BTN_SelectFile);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(m_dir.File("old.txt")));
}

TEST_F(TPZDTest, CancelTakesNeitherPeriodNorFileChoice) {
    Save = true;
    PeriodSave = 5;
    SaveCounter = 3;
    FileSave = AutomaticPath();
    TPZD dialog(nullptr);
    // Changes the period, the file choice and the path, so that each has something to lose. The
    // counter must stay at 3 as well, since only an accepted period restarts it.
    dialog.SavePeriod->setText("30");
    test::Choose(dialog.FileDataCustom);
    dialog.FilePath->setText(QString::fromStdString(m_dir.File("x.txt")));
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.BTN_Cancel); }), QDialog::Rejected);
    EXPECT_EQ(PeriodSave.load(), 5);
    EXPECT_EQ(SaveCounter.load(), 3);
    EXPECT_EQ(FileType, 0);
    EXPECT_EQ(FileSave, AutomaticPath());
}

TEST_F(TPZDTest, DisablingWhileIdleClosesTheCelsiusFileAtOnceAndStaysAfterCancel) {
    Save = true;
    ASSERT_TRUE(OpenDataFiles());
    // Proves that the file was open beforehand; otherwise the 0 after the click would say nothing.
    ASSERT_EQ(OpenDescriptorsOn(AutomaticPath()), 1);
    {
        TPZD dialog(nullptr);
        // The click checks the box, which turns export off then and there. OK and Cancel have no
        // part in it, so Save is still false after the Cancel below.
        Click(dialog.NoSaveData);
        EXPECT_FALSE(Save);
        EXPECT_EQ(OpenDescriptorsOn(AutomaticPath()), 0);
        EXPECT_FALSE(dialog.SavePeriod->isEnabled());
        EXPECT_FALSE(dialog.BTN_SelectFile->isEnabled());
        EXPECT_EQ(SavePause.load(), PauseNone);  // nothing to pause without a thread
        EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.BTN_Cancel); }), QDialog::Rejected);
    }
    EXPECT_FALSE(Save);
}

TEST_F(TPZDTest, EnablingOpensTheFilesAtOnceAndStaysAfterCancel) {
    // With no path to start from, enabling must fill in the automatic one itself before it can
    // open the file.
    FileSave.clear();
    {
        TPZD dialog(nullptr);
        // Save is off at this point, so the box starts checked and the click clears it. As with
        // disabling, Cancel doesn't undo the change.
        Click(dialog.NoSaveData);
        EXPECT_TRUE(Save);
        EXPECT_EQ(FileSave, AutomaticPath());
        EXPECT_EQ(CelsiusFilePath(), AutomaticPath());
        EXPECT_EQ(OpenDescriptorsOn(AutomaticPath()), 1);
        EXPECT_TRUE(dialog.SavePeriod->isEnabled());
        EXPECT_TRUE(dialog.FileData->isEnabled());
        EXPECT_FALSE(dialog.BTN_SelectFile->isEnabled());  // automatic name: no file to pick
        EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.BTN_Cancel); }), QDialog::Rejected);
    }
    EXPECT_TRUE(Save);
}

}  // namespace
}  // namespace qm52::dialogs
