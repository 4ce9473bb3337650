// SPDX-License-Identifier: GPL-3.0-or-later
// The value panel: which setter redraws, the picture kept for the same content, and the
// composed picture (background, bold text centred with truncating halves, cut at both sides
// when too wide). Also the colour helper.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRect>
#include <vector>

#include "display/Colour.h"
#include "display/Fonts.h"
#include "display/ValuePanel.h"
#include "tests/display/DisplayFixture.h"

namespace qm52::test {
namespace {

using namespace display;

constexpr measure::Colour PaleGreen = 0x00C4FFC4;
constexpr measure::Colour Black = 0x00000000;
constexpr measure::Colour Navy = 0x00800000;

// The bounding box of the pixels that differ from the background colour.
QRect TextBox(const QImage& image, measure::Colour background) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (PixelColour(image, x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
}

// A panel of its own whose pictures the test collects.
class ValuePanelTest : public testing::Test {
  protected:
    void SetUp() override { Show(m_panel); }
    void Show(ValuePanel& panel) {
        panel.SetSink([this](const QImage& image) { m_shown.push_back(image); });
    }
    ValuePanel m_panel;
    std::vector<QImage> m_shown;
};

TEST_F(ValuePanelTest, OnlyChangesOfColourAndEveryTextRedraw) {
    struct Case {
        const char* what;
        void (*apply)(ValuePanel&);
        int redraws;
    };
    const Case cases[] = {
        {"back colour as stored", [](ValuePanel& p) { p.SetBackColor(PaleGreen); }, 0},
        {"back colour changed", [](ValuePanel& p) { p.SetBackColor(Navy); }, 1},
        {"font colour as stored", [](ValuePanel& p) { p.SetFontColor(Black); }, 0},
        {"font colour changed", [](ValuePanel& p) { p.SetFontColor(Navy); }, 1},
        {"font size", [](ValuePanel& p) { p.SetFontSize(12); }, 0},
        {"text as stored", [](ValuePanel& p) { p.SetText(QStringLiteral("22.5 °C")); }, 1},
        {"text changed", [](ValuePanel& p) { p.SetText(QStringLiteral("Start process...")); }, 1},
    };
    for (const Case& c : cases) {
        ValuePanel panel({PaleGreen, Black, 36, QStringLiteral("22.5 °C")});
        Show(panel);
        m_shown.clear();
        c.apply(panel);
        EXPECT_EQ(static_cast<int>(m_shown.size()), c.redraws) << c.what;
    }
}

TEST_F(ValuePanelTest, SizeThenTextIsOneRedrawWithTheNewSize) {
    ValuePanel panel({PaleGreen, Black, 36, QStringLiteral("Start process...")});
    Show(panel);
    panel.SetFontSize(12);
    panel.SetText(QStringLiteral("Start process..."));
    ASSERT_EQ(m_shown.size(), 1u);
    const QRect small = TextBox(m_shown[0], PaleGreen);

    panel.SetFontSize(36);
    panel.SetText(QStringLiteral("Start process..."));
    const QRect large = TextBox(m_shown[1], PaleGreen);
    EXPECT_GT(large.height(), 2 * small.height());
    EXPECT_LT(small.height(), QFontMetrics(PanelFont(12)).height());
}

TEST_F(ValuePanelTest, TextIsCentredOnTheBackground) {
    m_panel.SetFontSize(36);
    m_panel.SetFontColor(Navy);
    m_panel.SetBackColor(PaleGreen);
    m_panel.SetText(QStringLiteral("22.5 °C"));
    const QImage& panel = m_shown.back();
    ASSERT_EQ(panel.size(), QSize(PanelWidth, PanelHeight));
    for (QPoint corner : {QPoint(0, 0), QPoint(276, 0), QPoint(0, 140), QPoint(276, 140)})
        EXPECT_EQ(PixelColour(panel, corner.x(), corner.y()), PaleGreen);

    // The text cell starts at W div 2 - tw div 2 and H div 2 - th div 2.
    const QFontMetrics metrics(PanelFont(36));
    const QString text = QStringLiteral("22.5 °C");
    const int left = PanelWidth / 2 - metrics.horizontalAdvance(text) / 2;
    const int top = PanelHeight / 2 - metrics.height() / 2;
    const QRect box = TextBox(panel, PaleGreen);
    EXPECT_GE(box.left(), left);
    EXPECT_LE(box.left(), left + metrics.height() / 4);  // a glyph's left bearing at most
    EXPECT_GE(box.top(), top);
    EXPECT_LE(box.bottom(), top + metrics.height());
    EXPECT_NEAR(box.center().x(), PanelWidth / 2, 3);
    bool navySeen = false;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            navySeen |= PixelColour(panel, x, y) == Navy;
    EXPECT_TRUE(navySeen);
}

TEST_F(ValuePanelTest, TextWiderThanThePanelIsCutAtBothSides) {
    m_panel.SetFontSize(36);
    m_panel.SetBackColor(PaleGreen);
    m_panel.SetText(QStringLiteral("888888888888888.8 °C"));
    const QRect box = TextBox(m_shown.back(), PaleGreen);
    EXPECT_EQ(box.left(), 0);
    EXPECT_EQ(box.right(), PanelWidth - 1);
}

TEST_F(ValuePanelTest, SettersWithoutAWindowOnlyStore) {
    m_panel.SetSink({});
    m_panel.SetFontColor(Navy);  // what the settings loader does before the window exists
    m_panel.SetText(QStringLiteral("x"));
    EXPECT_EQ(m_panel.Content().FontColor, Navy);
    EXPECT_EQ(m_panel.Content().Text, QStringLiteral("x"));
    EXPECT_TRUE(m_shown.empty());
}

// The same content again hands the view the picture it holds, so that it sees at once that
// nothing changed; another ratio is composed anew.
TEST_F(ValuePanelTest, TheSameContentGivesBackTheSamePicture) {
    m_panel.SetText(QStringLiteral("22.5 °C"));
    m_panel.SetText(QStringLiteral("22.5 °C"));
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[1].cacheKey(), m_shown[0].cacheKey());

    m_panel.SetRatio(2.0);
    ASSERT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_shown[2].devicePixelRatio(), 2.0);
    EXPECT_EQ(m_shown[2].size(), QSize(2 * PanelWidth, 2 * PanelHeight));
}

TEST(ColourTest, ValuesMapToRedGreenBlue) {
    struct Case {
        measure::Colour value;
        QColor colour;
    };
    const Case cases[] = {
        {0x000000FF, QColor(255, 0, 0)},     {0x0000FF00, QColor(0, 255, 0)},
        {0x00FF0000, QColor(0, 0, 255)},     {0x000080FF, QColor(255, 128, 0)},
        {0x00E7CEFF, QColor(255, 206, 231)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToQColor(c.value), c.colour) << std::hex << c.value;
        EXPECT_EQ(FromQColor(c.colour), c.value) << std::hex << c.value;
    }
    EXPECT_EQ(ToQColor(0x8000000F), QColor(15, 0, 0));  // the top byte does not count
}

}  // namespace
}  // namespace qm52::test
