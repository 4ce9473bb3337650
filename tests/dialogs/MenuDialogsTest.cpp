// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu items of the three dialogs: each opens its dialog over the window,
// and the colors dialog leaves the level labels in the line colours whichever way it closes;
// the program's icon on the window and every dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>

#include "dialogs/AboutBox.h"
#include "dialogs/ColoursDialog.h"
#include "dialogs/SavingDialog.h"
#include "dialogs/SensorSearchDialog.h"
#include "display/Colour.h"
#include "display/PaintBox.h"
#include "display/Resources.h"
#include "measure/MeasureTypes.h"
#include "tests/dialogs/ModalRunner.h"
#include "tests/shell/MainWindowFixture.h"
#include "tests/support/TestPaths.h"

namespace qm52::dialogs {
namespace {

using namespace qm52::measure;

class MenuDialogsTest : public test::MainWindowTest {
  protected:
    QColor LabelColour(QLabel* label) const { return label->palette().color(QPalette::WindowText); }

    void ExpectLevelLabels(Colour low, Colour high) {
        EXPECT_EQ(LabelColour(m_window->ScaleLowLabel), display::ToQColor(low));
        EXPECT_EQ(LabelColour(m_window->LevelLowLabel), display::ToQColor(low));
        EXPECT_EQ(LabelColour(m_window->ScaleHighLabel), display::ToQColor(high));
        EXPECT_EQ(LabelColour(m_window->LevelHighLabel), display::ToQColor(high));
    }
};

TEST_F(MenuDialogsTest, AboutOpensFromTheInfoMenuAndClosesEachWay) {
    Create();
    const std::function<void(AboutBox*)> ways[] = {
        [](AboutBox* a) { QTest::mouseClick(a->OkButton, Qt::LeftButton); },
        [](AboutBox* a) { QTest::keyClick(a, Qt::Key_Return); },
        [](AboutBox* a) { QTest::keyClick(a, Qt::Key_Escape); },
        [](AboutBox* a) { a->close(); },
    };
    for (const auto& leave : ways) {
        bool opened = false;
        test::OnModal<AboutBox>([&](AboutBox* about) {
            opened = true;
            EXPECT_EQ(about->parentWidget(), m_window.get());
            leave(about);
        });
        m_window->M_About->trigger();  // returns once the dialog has closed
        EXPECT_TRUE(opened);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(m_window->findChildren<AboutBox*>().isEmpty());  // made for one showing
    }
}

TEST_F(MenuDialogsTest, ColorsRecolourTheLevelLabelsAfterCancel) {
    Create();
    m_window->Colours().LPTColor = 0x00FF00;  // changed behind the labels' back
    m_window->Colours().HPTColor = 0x0000FF;
    bool opened = false;
    test::OnModal<ColoursDialog>([&](ColoursDialog* params) {
        opened = true;
        ColoursDialog::SetSwatchColour(params->DownT, 0x123456);
        QTest::keyClick(params, Qt::Key_Escape);
    });
    m_window->M_Colours->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(m_window->Colours().LPTColor, 0x00FF00u);
    ExpectLevelLabels(0x00FF00, 0x0000FF);
}

TEST_F(MenuDialogsTest, ColorsRecolourTheLevelLabelsAndThePanelTextWithTheColoursTakenByOk) {
    Create();
    test::OnModal<ColoursDialog>([](ColoursDialog* params) {
        ColoursDialog::SetSwatchColour(params->DownT, 0x123456);
        ColoursDialog::SetSwatchColour(params->UpT, 0x654321);
        ColoursDialog::SetSwatchColour(params->ValueT, 0x00FF00);
        QTest::mouseClick(params->OkButton, Qt::LeftButton);
    });
    m_window->M_Colours->trigger();
    EXPECT_EQ(m_window->Colours().LPTColor, 0x123456u);
    EXPECT_EQ(m_window->Colours().HPTColor, 0x654321u);
    ExpectLevelLabels(0x123456, 0x654321);
    EXPECT_EQ(m_window->ValuePanel().Content().FontColor, 0x00FF00u);
    EXPECT_EQ(m_window->PanelView()->Image(),
              display::ComposeValuePanel(m_window->ValuePanel().Content()))
        << "shown at once";
}

TEST_F(MenuDialogsTest, SavingDialogOpensFromItsMenuItem) {
    Create();
    QString title;
    test::OnModal<SavingDialog>([&](SavingDialog* pzd) {
        title = pzd->windowTitle();
        QTest::mouseClick(pzd->CancelButton, Qt::LeftButton);
    });
    m_window->M_Saving->trigger();
    EXPECT_EQ(title, "Save in file");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The program's icon, given to the application as the program does, is on the main window
// and on every dialog, at each size the asset script draws up to 128 pixels (the 256 one is
// the desktop entry's).
TEST_F(MenuDialogsTest, EveryWindowCarriesTheProgramIcon) {
    display::InstallProgramIcon();
    Create();
    const QList<QSize> sizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    const QImage drawn32(QString::fromStdString(test::SourceFile("assets/icons/qm52-32.png")));
    const auto expectProgramIcon = [&](const QWidget* window, const char* name) {
        const QIcon icon = window->windowIcon();
        EXPECT_EQ(icon.availableSizes(), sizes) << name;
        // A pixmap holds premultiplied pixels: compared so, nothing is rounded twice.
        EXPECT_EQ(icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  drawn32.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << name;
    };
    expectProgramIcon(m_window.get(), "MainWindow");
    const SensorSearchDialog search(m_window.get(), m_window->Settings().Port,
                                    m_window->SharedMeasurement(), m_window->Sensor());
    expectProgramIcon(&search, "SensorSearchDialog");
    int dialogs = 0;
    const auto seeAndClose = [&](QDialog* dialog) {
        ++dialogs;
        expectProgramIcon(dialog, dialog->metaObject()->className());
        dialog->reject();
    };
    test::OnModal<ColoursDialog>(seeAndClose);
    m_window->M_Colours->trigger();
    test::OnModal<SavingDialog>(seeAndClose);
    m_window->M_Saving->trigger();
    test::OnModal<AboutBox>(seeAndClose);
    m_window->M_About->trigger();
    EXPECT_EQ(dialogs, 3);
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace qm52::dialogs
