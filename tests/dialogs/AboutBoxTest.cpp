// SPDX-License-Identifier: GPL-3.0-or-later
// The About dialog: its texts and pictures, the contact link, and every way of closing it.
#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include "dialogs/AboutBox.h"
#include "dialogs/AboutText.h"
#include "tests/dialogs/ModalRunner.h"

namespace qm52::dialogs {
namespace {

using test::RunModal;

// Each test builds its own parentless AboutBox and passes it the function that receives a clicked
// link, so a test can drop the URL or collect and count it. The checks read the dialog's child
// widgets directly, first for texts, geometry and pictures, then for the link. The closing tests
// run the dialog through RunModal and do one closing action per case.
TEST(AboutBox, ShowsTheProductTextsAtTheirPlaces) {
    AboutBox about(nullptr, [](const QUrl&) {});
    EXPECT_EQ(about.windowTitle(), "About QM");
    EXPECT_EQ(about.size(), QSize(315, 272));
    EXPECT_EQ(about.Label1->text(), "Gradix");
    EXPECT_EQ(about.Version->text(), "Version 2.0F");
    EXPECT_EQ(about.OkButton->text(), "OK");
    EXPECT_EQ(about.MyEMail->text(), ContactAddress);
    EXPECT_EQ(about.Label5->toolTip(), QString("e-mail: ") + ContactAddress);
    EXPECT_EQ(about.Img2->toolTip(), "Сделано для России");
    EXPECT_EQ(about.Version->pos(), QPoint(112, 212));
    EXPECT_EQ(about.OkButton->geometry(), QRect(115, 232, 75, 25));
    EXPECT_EQ(about.Bevel1->geometry(), QRect(8, 72, 297, 65));
    EXPECT_TRUE(about.Version->font().bold());
    EXPECT_TRUE(about.Version->font().italic());
}

TEST(AboutBox, LetteringHasItsShadowBelowRightAndUnderneath) {
    AboutBox about(nullptr, [](const QUrl&) {});
    EXPECT_EQ(about.Label3->text(), "QM");
    EXPECT_EQ(about.Label10->text(), "QM");
    // Qt's y axis points down, so shadow minus letters = (2, 2) puts the black Label3 two pixels
    // right of and below the coloured Label10.
    EXPECT_EQ(about.Label3->pos() - about.Label10->pos(), QPoint(2, 2));
    EXPECT_EQ(about.Label3->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(about.Label10->palette().color(QPalette::WindowText), QColor(0x00, 0x9F, 0xEC));
    // Later siblings are painted over earlier ones: the coloured letters lie on the shadow.
    const QObjectList& order = about.children();
    EXPECT_LT(order.indexOf(about.Label3), order.indexOf(about.Label10));
}

TEST(AboutBox, PicturesAreLoadedAndTheFlagHasItsStripes) {
    AboutBox about(nullptr, [](const QUrl&) {});
    const QImage banner = about.Img1->pixmap().toImage();
    // The size is asserted before any pixel is read, because a picture that failed to load has no
    // pixels to sample.
    ASSERT_EQ(banner.size(), QSize(297, 57));
    const QImage flag = about.Img2->pixmap().toImage();
    ASSERT_EQ(flag.size(), QSize(70, 48));
    // The flag is 48 pixels high, so each of three stripes takes 16; rows 8, 24 and 40 are their
    // middles, and column 35 is half of the width of 70.
    const QColor top = flag.pixelColor(35, 8), middle = flag.pixelColor(35, 24),
                 bottom = flag.pixelColor(35, 40);
    EXPECT_EQ(top, QColor(Qt::white));
    // Only the dominance of one channel is checked, so the exact shade of the picture may change;
    // white above must match exactly.
    EXPECT_GT(middle.blue(), 2 * middle.red());  // blue
    EXPECT_GT(bottom.red(), 2 * bottom.blue());  // red
}

TEST(AboutBox, ClickingTheAddressOpensAMailtoLinkAndKeepsTheDialogOpen) {
    QList<QUrl> opened;
    AboutBox about(nullptr, [&](const QUrl& url) { opened.append(url); });
    // A widget that was never shown is not visible, so the check after the click needs this call.
    about.show();
    QTest::mouseClick(about.MyEMail, Qt::LeftButton);
    // Stops the test here if nothing was opened, since the next line indexes the list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QString("mailto:") + ContactAddress));
    EXPECT_TRUE(about.isVisible());
    QTest::mouseClick(about.Label5, Qt::LeftButton);  // the credit line is not a link
    EXPECT_EQ(opened.size(), 1);
}

TEST(AboutBox, LinkIsBuiltFromTheShownText) {
    QList<QUrl> opened;
    AboutBox about(nullptr, [&](const QUrl& url) { opened.append(url); });
    // An address other than ContactAddress: a link built from the constant instead of the label
    // would fail here.
    about.MyEMail->setText("someone@example.net");
    about.MyEMailClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "mailto:someone@example.net");
}

// The name also becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct CloseWay {
    const char* name;
    std::function<void(AboutBox&)> act;
};

void PrintTo(const CloseWay& way, std::ostream* os) { *os << way.name; }

class AboutBoxCloses : public testing::TestWithParam<CloseWay> {};

TEST_P(AboutBoxCloses, ClosesTheDialog) {
    AboutBox about(nullptr, [](const QUrl&) {});
    bool timedOut = false;
    const int result = RunModal(
        about, [&] { GetParam().act(about); }, &timedOut);
    EXPECT_FALSE(timedOut);
    // OK ends with Rejected like the other ways, so a caller cannot tell from the result how the
    // dialog was closed.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(about.isVisible());
}

// Enter and Esc are sent to the dialog itself, not to its button.
INSTANTIATE_TEST_SUITE_P(
    EachWay, AboutBoxCloses,
    testing::Values(CloseWay{"OkButton",
                             [](AboutBox& a) { QTest::mouseClick(a.OkButton, Qt::LeftButton); }},
                    CloseWay{"Enter", [](AboutBox& a) { QTest::keyClick(&a, Qt::Key_Return); }},
                    CloseWay{"Esc", [](AboutBox& a) { QTest::keyClick(&a, Qt::Key_Escape); }},
                    CloseWay{"CloseBox", [](AboutBox& a) { a.close(); }}),
    [](const testing::TestParamInfo<CloseWay>& info) { return info.param.name; });

}  // namespace
}  // namespace qm52::dialogs
