// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "dialogs/SavingDialog.h"
#include "measure/DataFiles.h"
#include "tests/dialogs/ModalRunner.h"
#include "tests/dialogs/SavingFixture.h"
#include "widgets/UpDown.h"

namespace qm52::dialogs {
namespace {

using namespace qm52::measure;
using test::OpenDescriptorsOn;
using test::RunModal;

namespace fs = std::filesystem;

// Builds a SavingDialog over the fixture's m_measurement and m_exportFile, acts on its widgets as
// a user would, then reads both the widgets and those two structures. The dialog writes to them
// directly, so a test sets their fields before constructing it. The NoSaveData box acts at the
// click and is not undone by Cancel, while the period and the file choice are taken only by OK.
// Modal steps go through RunModal and OnModal, and an OnModal handler has to be installed before
// the click that opens its window. Counting open descriptors shows whether the export file is
// held.
constexpr int ListingWaitMs = 2000;  // a file system model lists a small folder at once

// Adds only static helpers. The settings, the temporary folder and the failure list come from the
// fixture, whose TearDown also fails a test during which an export failure was recorded.
class SavingDialogTest : public test::SavingFixture {
  protected:
    // Shows the dialog as the active window, so that focus moves as a user's would.
    static void Activate(SavingDialog& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // ASSERT_TRUE returns from this helper only, so the calling test goes on after the
        // recorded failure if the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Without a position the click lands in the widget's centre, which radio buttons do not accept
    // across their whole width; those go through test::Choose. The event is sent to the widget
    // itself, so the dialog need not be shown.
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // The files the chooser lists in its folder, sorted, once count of them are there: its
    // model fills in the background.
    static QStringList ListedFiles(const QFileDialog& chooser, int count) {
        // Qt's own chooser keeps its file system model as a child object. If there is none, the
        // empty list makes the caller's comparison fail instead of dereferencing null.
        const auto* model = chooser.findChild<QFileSystemModel*>();
        if (model == nullptr) return {};
        const QModelIndex folder = model->index(chooser.directory().absolutePath());
        QStringList files;
        // qWaitFor processes events between the tries, which lets the model fill in. Its result is
        // not used: after a timeout the partial list is returned and the caller's comparison shows
        // what is missing.
        [[maybe_unused]] const bool complete = QTest::qWaitFor(
            [&] {
                // The condition runs many times. Without clearing, a single file seen on two tries
                // would count as two and end the wait early.
                files.clear();
                for (int row = 0; row < model->rowCount(folder); ++row) {
                    const QModelIndex entry = model->index(row, 0, folder);
                    if (!model->isDir(entry)) files << model->fileName(entry);
                }
                // Not an exact match, so a surplus file also ends the wait and then shows up in
                // the caller's comparison.
                return files.size() >= count;
            },
            ListingWaitMs);
        // The order is by character code, capitals before small letters, so README comes before
        // log.csv in the expected lists.
        files.sort();
        return files;
    }
};

TEST_F(SavingDialogTest, ShowsTheSettingsWithExportOn) {
    m_measurement.Save = true;
    m_measurement.PeriodSave = 5;
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("mine.txt");
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    EXPECT_EQ(dialog.windowTitle(), "Save in file");
    EXPECT_EQ(dialog.size(), QSize(194, 244));
    EXPECT_EQ(dialog.SavePeriod->text(), "5");
    EXPECT_FALSE(dialog.NoSaveData->isChecked());
    EXPECT_EQ(dialog.FileDataIndex(), 1);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(m_exportFile.FileSave));
    // The casts give the braced list one element type, QWidget*; from three different pointer
    // types the loop could not deduce it.
    for (QWidget* w :
         {static_cast<QWidget*>(dialog.SavePeriod), static_cast<QWidget*>(dialog.UpDownSavePeriod),
          static_cast<QWidget*>(dialog.FileData)})
        EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(dialog.FilePath->isReadOnly());
    EXPECT_TRUE(dialog.SelectFileButton->isEnabled());
    EXPECT_FALSE(fs::exists(m_exportFile.FileSave));  // opening the dialog touches no file
}

TEST_F(SavingDialogTest, ExportOffDisablesThePeriodAndFileControlsButNotTheCustomFileButton) {
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("mine.txt");
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    EXPECT_TRUE(dialog.NoSaveData->isChecked());
    EXPECT_FALSE(dialog.SavePeriod->isEnabled());
    EXPECT_FALSE(dialog.UpDownSavePeriod->isEnabled());
    EXPECT_FALSE(dialog.FileData->isEnabled());
    EXPECT_FALSE(dialog.FilePath->isEnabled());
    EXPECT_TRUE(dialog.SelectFileButton->isEnabled());  // it follows the file choice alone
    // Setting the check box while the dialog is built must not act as a user's click does, so the
    // measurement is expected to be untouched.
    EXPECT_FALSE(m_measurement.Save);
    EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);
}

TEST_F(SavingDialogTest, AutomaticChoiceShowsThePathReadOnly) {
    m_measurement.Save = true;
    m_exportFile.FileSave = AutomaticPath();
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    EXPECT_EQ(dialog.FileDataIndex(), 0);
    EXPECT_TRUE(dialog.FilePath->isReadOnly());
    EXPECT_FALSE(dialog.SelectFileButton->isEnabled());
    // The background marks the read-only state too: the Base colour differs from the application's
    // while the name is automatic and returns to it once the custom file is chosen.
    EXPECT_NE(dialog.FilePath->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    test::Choose(dialog.FileDataCustom);
    EXPECT_FALSE(dialog.FilePath->isReadOnly());
    EXPECT_TRUE(dialog.SelectFileButton->isEnabled());
    EXPECT_EQ(dialog.FilePath->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
}

// One starting period with the texts expected after successive clicks; a repeated 60 means that
// the last click met the upper bound.
struct StepRun {
    bool oneSecondCycle;
    int start;
    std::vector<int> afterUps;  // the edit after each click on the upper button
};

TEST_F(SavingDialogTest, UpDownStepsWithinItsBounds) {
    // The step is 1 on a one-second cycle and 2 otherwise: 58 goes to 59, 60 and stays, while 56
    // goes to 58, 60 and stays.
    const StepRun runs[] = {
        {true, 1, {2, 3, 4}},
        {true, 58, {59, 60, 60}},
        {false, 2, {4, 6, 8}},
        {false, 56, {58, 60, 60}},
    };
    // Each row has its cycle and period in place before its own dialog is built, so no position
    // carries over from the row before.
    for (const StepRun& run : runs) {
        m_measurement.OneSecondCycle = run.oneSecondCycle;
        m_measurement.Save = true;
        m_measurement.PeriodSave = run.start;
        SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
        for (const int expected : run.afterUps) {
            Click(dialog.UpDownSavePeriod->UpButton());
            EXPECT_EQ(dialog.SavePeriod->text().toInt(), expected)
                << "one-second cycle=" << run.oneSecondCycle;
        }
    }
    // Save is still true from the loop above, which keeps the up-down enabled. Four clicks down
    // from 4 give 3, 2, 1, 1 on a one-second cycle and 2, 2, 2, 2 otherwise, so both lower bounds
    // are met and held.
    for (const bool nt : {true, false}) {
        m_measurement.OneSecondCycle = nt;
        m_measurement.PeriodSave = 4;
        SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
        for (int i = 0; i < 4; ++i) Click(dialog.UpDownSavePeriod->DownButton());
        EXPECT_EQ(dialog.SavePeriod->text(), nt ? "1" : "2");
    }
}

TEST_F(SavingDialogTest, ArrowKeysInTheEditStepAsTheButtonsDo) {
    m_measurement.Save = true;
    m_measurement.PeriodSave = 10;
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    // The fixture's one-second cycle makes the step 1: 10, 11, 12, then back to 11.
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Up);
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Up);
    EXPECT_EQ(dialog.SavePeriod->text(), "12");
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Down);
    EXPECT_EQ(dialog.SavePeriod->text(), "11");
}

TEST_F(SavingDialogTest, UpDownStartsFromTheTypedNumber) {
    m_measurement.Save = true;
    m_measurement.PeriodSave = 3;
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    // The up-down was set up with 3, so a step from its own position would give 4. The expected 41
    // shows that the text in the edit is what counts.
    dialog.SavePeriod->setText("40");
    Click(dialog.UpDownSavePeriod->UpButton());
    EXPECT_EQ(dialog.SavePeriod->text(), "41");
}

TEST_F(SavingDialogTest, LettersAreDroppedAndTwoDigitsFit) {
    m_measurement.Save = true;
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    dialog.SavePeriod->clear();
    // Of these characters only the 1 is a digit; the rest never reach the text.
    QTest::keyClicks(dialog.SavePeriod, "a1-b. x");
    EXPECT_EQ(dialog.SavePeriod->text(), "1");
    // The 2 fills the second place and the 3 is refused, so the text is 12 and not 23 or 123.
    QTest::keyClicks(dialog.SavePeriod, "23");
    EXPECT_EQ(dialog.SavePeriod->text(), "12");
    // Backspace arrives as a control character, which the edit has to let through even when it is
    // full, or a wrong number could not be corrected.
    QTest::keyClick(dialog.SavePeriod, Qt::Key_Backspace);
    EXPECT_EQ(dialog.SavePeriod->text(), "1");
}

// Shared by the next two tests: settled is the text expected once focus has left the edit, or, in
// the Enter test, the number expected in PeriodSave.
struct ExitCase {
    bool oneSecondCycle;
    const char* typed;
    const char* settled;
};

TEST_F(SavingDialogTest, LeavingTheEditSettlesTheTypedPeriod) {
    // Numbers are brought into 1 to 60, or 2 to 60 without the one-second cycle, where an odd
    // number also drops to the even one below: 7 becomes 6. An empty edit gives the minimum, and
    // 05 loses its zero.
    const ExitCase cases[] = {{true, "0", "1"}, {false, "0", "2"}, {false, "7", "6"},
                              {true, "7", "7"}, {true, "05", "5"}, {true, "99", "60"},
                              {false, "", "2"}};
    for (const ExitCase& c : cases) {
        m_measurement.OneSecondCycle = c.oneSecondCycle;
        m_measurement.Save = true;
        SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
        // Settling hangs on the edit losing focus, and focus moves between widgets only in an
        // active window.
        Activate(dialog);
        dialog.SavePeriod->setFocus(Qt::MouseFocusReason);
        // The edit opens with the stored period in it; typed digits would join that number and be
        // cut off at two.
        dialog.SavePeriod->clear();
        QTest::keyClicks(dialog.SavePeriod, c.typed);
        QTest::keyClick(dialog.SavePeriod, Qt::Key_Tab);
        // Confirms that Tab really moved the focus, so a wrong text below points to the settling
        // and not to a focus change that never came.
        EXPECT_FALSE(dialog.SavePeriod->hasFocus());
        EXPECT_EQ(dialog.SavePeriod->text(), c.settled) << "typed " << c.typed;
    }
}

TEST_F(SavingDialogTest, EnterInTheEditConfirmsTheTypedNumberUnchecked) {
    // Leaving the edit would turn these into 1, 60 and 6. Enter confirms while the edit still has
    // the focus, so 0, 99 and 7 are stored as typed.
    const ExitCase cases[] = {{true, "0", "0"}, {true, "99", "99"}, {false, "7", "7"}};
    for (const ExitCase& c : cases) {
        m_measurement.OneSecondCycle = c.oneSecondCycle;
        m_measurement.Save = true;
        // Differs from all the expected numbers, so a match can only come from the dialog storing
        // the typed one.
        m_measurement.PeriodSave = 10;
        SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
        const int result = RunModal(dialog, [&] {
            QApplication::setActiveWindow(&dialog);
            dialog.SavePeriod->setFocus();
            dialog.SavePeriod->clear();
            QTest::keyClicks(dialog.SavePeriod, c.typed);
            QTest::keyClick(dialog.SavePeriod, Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(m_measurement.PeriodSave.load(), QString(c.settled).toInt())
            << "typed " << c.typed;
    }
}

TEST_F(SavingDialogTest, OkWithAnUnchangedChoiceTakesThePeriodAndLeavesTheFilesAlone) {
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("mine.txt");
    m_measurement.Save = true;
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    fs::remove(m_exportFile.FileSave);  // a reopening would create it again
    // Not zero, so the 0 expected after OK shows that the dialog reset the counter; the Cancel
    // test expects its count to stay.
    m_measurement.SaveCounter = 7;
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    dialog.SavePeriod->setText("12");
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.OkButton); }), QDialog::Accepted);
    EXPECT_EQ(m_measurement.PeriodSave.load(), 12);
    EXPECT_EQ(m_measurement.SaveCounter.load(), 0);
    EXPECT_EQ(m_exportFile.FileType, 1);
    EXPECT_FALSE(fs::exists(m_exportFile.FileSave));
    EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);
}

TEST_F(SavingDialogTest, CustomToAutomaticTakesTheAutomaticPathShownReadOnlyNextTime) {
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("mine.txt");
    // The file has to be there already, as a missing one is made only by the first export and
    // would have no descriptor to count. The temporary stream closes at the end of this statement
    // and so does not add to the count.
    std::ofstream(m_exportFile.FileSave) << "+1.0'C\r\n";
    m_measurement.Save = true;
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_EQ(OpenDescriptorsOn(m_dir.File("mine.txt")), 1);
    {
        // In a block of its own, so the first dialog is gone before the results are read and a
        // second one is built from the same settings.
        SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
        test::Choose(dialog.FileDataAuto);
        EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.OkButton); }), QDialog::Accepted);
    }
    EXPECT_EQ(m_exportFile.FileType, 0);
    EXPECT_EQ(m_exportFile.FileSave, AutomaticPath());
    EXPECT_EQ(CelsiusFilePath(), AutomaticPath());
    EXPECT_FALSE(fs::exists(AutomaticPath())) << "the first export makes it, with its line";
    EXPECT_EQ(OpenDescriptorsOn(m_dir.File("mine.txt")), 0);  // the old file was let go
    SavingDialog again(nullptr, m_measurement, m_exportFile, m_dataHome);
    EXPECT_EQ(again.FilePath->text(), QString::fromStdString(AutomaticPath()));
    EXPECT_TRUE(again.FilePath->isReadOnly());
}

TEST_F(SavingDialogTest, FileButtonOffersTextFilesAndTakesTheChosenPath) {
    m_measurement.Save = true;
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("old.txt");
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    // The expectations in the handler are not run at all if no chooser opens; this flag turns that
    // case into a failure.
    bool seen = false;
    test::OnModal<QFileDialog>([&](QFileDialog* chooser) {
        seen = true;
        EXPECT_EQ(chooser->windowTitle(), "Выбор файла");
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(chooser->defaultSuffix(), "txt");
        EXPECT_EQ(chooser->nameFilters(), QStringList({"Файлы данных (*.txt)", "Все файлы (*)"}));
        // The name has no extension, so the chosen.txt expected below shows the default suffix
        // being added.
        chooser->selectFile(QString::fromStdString(m_dir.File("chosen")));
        static_cast<QDialog*>(chooser)->accept();  // QFileDialog::accept, which is protected
    });
    Click(dialog.SelectFileButton);
    ASSERT_TRUE(seen);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(m_dir.File("chosen.txt")));
    EXPECT_EQ(m_exportFile.FileSave, m_dir.File("old.txt"));  // nothing is taken before OK

    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.OkButton); }), QDialog::Accepted);
    EXPECT_EQ(m_exportFile.FileType, 1);
    EXPECT_EQ(m_exportFile.FileSave, m_dir.File("chosen.txt"));
    EXPECT_EQ(CelsiusFilePath(), m_dir.File("chosen.txt"));
    EXPECT_FALSE(fs::exists(m_dir.File("chosen.txt"))) << "the first export makes it";
}

// The file in use is the usual pick: it is offered, taken as it is without an overwrite
// question, and the all-files entry lists names without a dot as well.
TEST_F(SavingDialogTest, FilePickerTakesTheFileInUseWithoutAskingAndListsEveryFile) {
    m_measurement.Save = true;
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    for (const char* name : {"tempC.txt", "tempF.txt", "README", "log.csv"})
        std::ofstream(m_dir.File(std::string("DATA/") + name)) << "x";
    // Only the type changes to custom, which enables the file button. The path stays the automatic
    // one, and the chooser is expected to offer it.
    m_exportFile.FileType = 1;
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    QStringList textFiles;
    QStringList allFiles;
    bool asked = false;
    test::OnModal<QFileDialog>([&](QFileDialog* chooser) {
        EXPECT_TRUE(chooser->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(chooser->selectedFiles(), QStringList{QString::fromStdString(AutomaticPath())});
        // The first filter leaves the two .txt files; the second adds README and log.csv, hence
        // the wait for 4.
        textFiles = ListedFiles(*chooser, 2);
        chooser->selectNameFilter(chooser->nameFilters().at(1));
        allFiles = ListedFiles(*chooser, 4);
        // An overwrite question would be a modal box of its own on top of the chooser.
        QTimer::singleShot(0, [&] {
            // If accept opens a question, this runs inside the question's event loop, and
            // rejecting it lets accept return so that the test can report it. Otherwise no message
            // box is active and nothing happens.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->reject();
            }
        });
        static_cast<QDialog*>(chooser)->accept();
    });
    Click(dialog.SelectFileButton);
    EXPECT_EQ(textFiles, QStringList({"tempC.txt", "tempF.txt"}));
    EXPECT_EQ(allFiles, QStringList({"README", "log.csv", "tempC.txt", "tempF.txt"}));
    EXPECT_FALSE(asked);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(AutomaticPath()));
}

TEST_F(SavingDialogTest, CancellingTheFileDialogKeepsThePath) {
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("old.txt");
    // Export is left off here, and the button still opens the chooser because it depends on the
    // custom choice alone.
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    test::OnModal<QFileDialog>([](QFileDialog* chooser) { chooser->reject(); });
    Click(dialog.SelectFileButton);
    EXPECT_EQ(dialog.FilePath->text(), QString::fromStdString(m_dir.File("old.txt")));
}

TEST_F(SavingDialogTest, CancelTakesNeitherPeriodNorFileChoice) {
    m_measurement.Save = true;
    m_measurement.PeriodSave = 5;
    m_measurement.SaveCounter = 3;
    m_exportFile.FileSave = AutomaticPath();
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    // The edits all differ from the stored settings, 30 against 5 and a custom x.txt against the
    // automatic path, so anything taken on Cancel would show.
    dialog.SavePeriod->setText("30");
    test::Choose(dialog.FileDataCustom);
    dialog.FilePath->setText(QString::fromStdString(m_dir.File("x.txt")));
    EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.CancelButton); }), QDialog::Rejected);
    EXPECT_EQ(m_measurement.PeriodSave.load(), 5);
    EXPECT_EQ(m_measurement.SaveCounter.load(), 3);
    EXPECT_EQ(m_exportFile.FileType, 0);
    EXPECT_EQ(m_exportFile.FileSave, AutomaticPath());
}

TEST_F(SavingDialogTest, DisablingWhileIdleClosesTheCelsiusFileAtOnceAndStaysAfterCancel) {
    m_measurement.Save = true;
    // The stream below cannot create a missing folder and would fail silently, leaving no file to
    // be held open.
    fs::create_directory(m_dir.File("DATA"));
    std::ofstream(AutomaticPath()) << "+19.0'C\r\n";  // a file there is held until the export
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_EQ(OpenDescriptorsOn(AutomaticPath()), 1);
    {
        SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
        Click(dialog.NoSaveData);
        EXPECT_FALSE(m_measurement.Save);
        // Checked while the dialog is still open: the file is let go by the click itself, not by
        // closing the dialog.
        EXPECT_EQ(OpenDescriptorsOn(AutomaticPath()), 0);
        EXPECT_FALSE(dialog.SavePeriod->isEnabled());
        EXPECT_FALSE(dialog.SelectFileButton->isEnabled());
        EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);  // nothing to pause without a thread
        EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.CancelButton); }), QDialog::Rejected);
    }
    EXPECT_FALSE(m_measurement.Save);
}

TEST_F(SavingDialogTest, EnablingOpensTheFilesAtOnceAndStaysAfterCancel) {
    // Cleared so that the path found after the click can only have been filled in by it.
    m_exportFile.FileSave.clear();
    fs::create_directory(m_dir.File("DATA"));
    std::ofstream(AutomaticPath()) << "+19.0'C\r\n";  // a file there is held until the export
    {
        SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
        // Save starts off, so the box starts checked and this click clears it, which turns the
        // export on.
        Click(dialog.NoSaveData);
        EXPECT_TRUE(m_measurement.Save);
        EXPECT_EQ(m_exportFile.FileSave, AutomaticPath());
        EXPECT_EQ(CelsiusFilePath(), AutomaticPath());
        EXPECT_EQ(OpenDescriptorsOn(AutomaticPath()), 1);
        EXPECT_TRUE(dialog.SavePeriod->isEnabled());
        EXPECT_TRUE(dialog.FileData->isEnabled());
        EXPECT_FALSE(dialog.SelectFileButton->isEnabled());  // automatic name: no file to pick
        EXPECT_EQ(RunModal(dialog, [&] { Click(dialog.CancelButton); }), QDialog::Rejected);
    }
    EXPECT_TRUE(m_measurement.Save);
}

}  // namespace
}  // namespace qm52::dialogs
