// SPDX-License-Identifier: GPL-3.0-or-later
// The colors dialog: swatches start from the settings, a double-click edits one through the
// colour dialog, OK writes all nine, every other way out writes nothing; the sensor group.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <array>

#include "dialogs/ColoursDialog.h"
#include "display/ValuePanel.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorPort.h"
#include "tests/dialogs/ModalRunner.h"
#include "widgets/KeyFilter.h"
#include "widgets/Panel.h"

namespace qm52::dialogs {
namespace {

using namespace qm52::measure;
using test::RunModal;

// The nine colour settings in the order of the swatches: Temp, UpT, DownT, ValueT, NormalT,
// LowerT, UpperT, PassiveT, ErrorT.
using Colours = std::array<Colour, 9>;

// The panel keeps its own font colour, so index 3 comes from its content and the other eight from
// DisplayColours. The order must match SetSettings and Swatches, since the tests compare them by
// index.
Colours Settings(const DisplayColours& d, const display::ValuePanel& panel) {
    return {d.TempColor,   d.HPTColor, d.LPTColor, panel.Content().FontColor,
            d.NormalColor, d.LoTColor, d.HiTColor, d.StopColor,
            d.ErrorColor};
}

// Writes the same nine places that Settings reads, index for index; the fourth goes through
// SetFontColor, the setter whose redraws the fixture counts.
void SetSettings(DisplayColours& d, display::ValuePanel& panel, const Colours& c) {
    d.TempColor = c[0];
    d.HPTColor = c[1];
    d.LPTColor = c[2];
    panel.SetFontColor(c[3]);
    d.NormalColor = c[4];
    d.LoTColor = c[5];
    d.HiTColor = c[6];
    d.StopColor = c[7];
    d.ErrorColor = c[8];
}

// The names differ from those of the settings: index 1 pairs UpT with HPTColor, index 2 DownT with
// LPTColor, index 7 PassiveT with StopColor. The pointers are good only while the dialog lives.
std::array<widgets::Panel*, 9> Swatches(const ColoursDialog& d) {
    return {d.Temp, d.UpT, d.DownT, d.ValueT, d.NormalT, d.LowerT, d.UpperT, d.PassiveT, d.ErrorT};
}

// Nine different values, so a swatch tied to the wrong setting fails its comparison. Red is in the
// lowest byte: 0x0000FF is pure red.
const Colours Before = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0x654321,
                        0x0A0B0C, 0xC0B0A0, 0x808080, 0x00FFFF};
// Differs from Before at each index, so a colour that OK leaves unwritten shows.
const Colours After = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555,
                       0x666666, 0x777777, 0x888888, 0x999999};

class ColoursDialogTest : public testing::Test {
  protected:
    // The starting colours go in before the sink, so a draw they cause is not counted and
    // m_panelDraws holds only what the test itself brings about.
    void SetUp() override {
        SetSettings(m_colours, m_panel, Before);
        m_panel.SetSink([this](const QImage&) { ++m_panelDraws; });
    }

    DisplayColours m_colours;
    display::ValuePanel m_panel;
    SensorPort m_sensorPort;
    int m_panelDraws = 0;
};

TEST_F(ColoursDialogTest, SwatchesStartFromTheSettingsAtTheirPlaces) {
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    EXPECT_EQ(dialog.windowTitle(), "Colors");
    EXPECT_EQ(dialog.size(), QSize(418, 326));
    const auto swatches = Swatches(dialog);
    for (std::size_t i = 0; i < swatches.size(); ++i)
        EXPECT_EQ(ColoursDialog::SwatchColour(swatches[i]), Before[i]) << i;
    EXPECT_EQ(dialog.Temp->parentWidget(), dialog.GraphColoursGroup);
    EXPECT_EQ(dialog.ErrorT->parentWidget(), dialog.PanelColoursGroup);
    // geometry() is relative to the parent widget, so these are places within the parent, not
    // within the dialog.
    EXPECT_EQ(dialog.UpT->geometry(), QRect(16, 60, 25, 25));
    EXPECT_EQ(dialog.PassiveT->geometry(), QRect(16, 184, 25, 25));
    // The swatch shows its colour inside its bevels.
    const QImage shown = dialog.NormalT->grab().toImage();
    // Before[4] is 0x654321; with red in the lowest byte that gives red 0x21, green 0x43, blue
    // 0x65.
    EXPECT_EQ(shown.pixelColor(12, 12), QColor(0x21, 0x43, 0x65));
}

TEST_F(ColoursDialogTest, OkWritesAllNineAndThePanelColourThroughItsSetter) {
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    const auto swatches = Swatches(dialog);
    // Sets the swatches directly, without the colour dialog, so that the test covers OK alone.
    for (std::size_t i = 0; i < swatches.size(); ++i)
        ColoursDialog::SetSwatchColour(swatches[i], After[i]);
    EXPECT_EQ(Settings(m_colours, m_panel), Before);  // the swatches are copies
    EXPECT_EQ(RunModal(dialog, [&] { QTest::mouseClick(dialog.OkButton, Qt::LeftButton); }),
              QDialog::Accepted);
    EXPECT_EQ(Settings(m_colours, m_panel), After);
    EXPECT_EQ(m_panelDraws, 1);  // the changed text colour shows at once
}

TEST_F(ColoursDialogTest, OkWithoutChangesRewritesTheSameValuesAndDoesNotRedrawThePanel) {
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    // Return goes to the dialog, not to a button, so the dialog itself must take it as OK.
    EXPECT_EQ(RunModal(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Return); }),
              QDialog::Accepted);
    EXPECT_EQ(Settings(m_colours, m_panel), Before);
    // The panel is given the colour it already has, and that must not reach the sink.
    EXPECT_EQ(m_panelDraws, 0);
}

TEST_F(ColoursDialogTest, EveryOtherWayOutWritesNothing) {
    const std::function<void(ColoursDialog&)> ways[] = {
        [](ColoursDialog& d) { QTest::mouseClick(d.CancelButton, Qt::LeftButton); },
        [](ColoursDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](ColoursDialog& d) { d.close(); },
    };
    for (const auto& leave : ways) {
        ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
        // 0xABCDEF is not among the values of Before, so even one written swatch would break the
        // comparison below.
        for (widgets::Panel* swatch : Swatches(dialog))
            ColoursDialog::SetSwatchColour(swatch, 0xABCDEF);
        EXPECT_EQ(RunModal(dialog, [&] { leave(dialog); }), QDialog::Rejected);
        EXPECT_EQ(Settings(m_colours, m_panel), Before);
    }
    EXPECT_EQ(m_panelDraws, 0);
}

TEST_F(ColoursDialogTest, DoubleClickEditsTheSwatchThroughTheColourDialog) {
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    QColor offered;
    // Must be set up before the double-click: mouseDClick does not return until the chooser has
    // closed, so the lambda runs from a timer inside the chooser's own loop.
    test::OnModal<QColorDialog>([&](QColorDialog* chooser) {
        offered = chooser->currentColor();
        chooser->setCurrentColor(QColor(0x10, 0x20, 0x30));
        chooser->accept();
    });
    QTest::mouseDClick(dialog.LowerT, Qt::LeftButton);
    EXPECT_EQ(offered, QColor(0x0C, 0x0B, 0x0A));  // preset to the swatch's colour
    // Red 0x10 lands in the lowest byte and blue 0x30 in the highest, which gives 0x302010.
    EXPECT_EQ(ColoursDialog::SwatchColour(dialog.LowerT), 0x302010u);
    EXPECT_EQ(m_colours.LoTColor, Before[5]);  // nothing is written before OK
}

TEST_F(ColoursDialogTest, CancellingTheColourDialogKeepsTheSwatch) {
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    bool seen = false;
    test::OnModal<QColorDialog>([&](QColorDialog* chooser) {
        seen = true;
        // A new colour is picked before the reject, so an unchanged swatch shows that the choice
        // was thrown away.
        chooser->setCurrentColor(Qt::white);
        chooser->reject();
    });
    QTest::mouseDClick(dialog.Temp, Qt::LeftButton);
    // Without this the test would also pass if no chooser had opened, as the swatch keeps its
    // colour then too.
    EXPECT_TRUE(seen);
    EXPECT_EQ(ColoursDialog::SwatchColour(dialog.Temp), Before[0]);
}

TEST_F(ColoursDialogTest, SensorGroupShowsTypeAndSerialNumber) {
    m_sensorPort.Sensor.SensorType = SensorDS18S20;
    m_sensorPort.Sensor.SerialHigh = 0x28;
    m_sensorPort.Sensor.SerialLow = 0xA5;
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    EXPECT_EQ(dialog.SensorCOD->title(), "DS18S20");
    // Each half is padded to eight digits, the high one first: 0x28 gives 00000028 and 0xA5 gives
    // 000000A5.
    EXPECT_EQ(dialog.EditSN->text(), "00000028000000A5");
    EXPECT_TRUE(dialog.EditSN->isReadOnly());
    EXPECT_EQ(dialog.EditSN->maxLength(), 16);
    // Only the Tab bit is tested, so the edit may still take the focus by a click.
    EXPECT_FALSE(dialog.EditSN->focusPolicy() & Qt::TabFocus);
}

TEST_F(ColoursDialogTest, NoSensorShowsSixteenZerosAndUnknownSensor) {
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    EXPECT_EQ(dialog.SensorCOD->title(), "Unknown sensor");
    EXPECT_EQ(dialog.EditSN->text(), "0000000000000000");
}

TEST_F(ColoursDialogTest, SerialEditReceivesOnlyWhatItsFilterPasses) {
    ColoursDialog dialog(nullptr, m_colours, m_panel, m_sensorPort.Sensor);
    // Seen behind the filter: what reaches the edit.
    struct Recorder : QObject {
        QString received;
        bool eventFilter(QObject*, QEvent* e) override {
            // Key releases are left out; counting them as well would record a character twice.
            if (e->type() == QEvent::KeyPress) received += static_cast<QKeyEvent*>(e)->text();
            return false;
        }
    } recorder;
    // Filters run newest first: the recorder, then the dialog's filter again on top of it.
    auto* filter = dialog.EditSN->findChild<widgets::KeyFilter*>();
    ASSERT_NE(filter, nullptr);
    dialog.EditSN->installEventFilter(&recorder);
    // Installing a filter again on the same object moves it to the front instead of adding it
    // twice, so the recorder gets only the keys this filter lets through.
    dialog.EditSN->installEventFilter(filter);
    // b and f arrive in upper case, 9 as it is; G, the space, the full stop and z are dropped,
    // which leaves BF9.
    QTest::keyClicks(dialog.EditSN, "bG f.9z");
    EXPECT_EQ(recorder.received, "BF9");
    QTest::keyClick(dialog.EditSN, Qt::Key_Backspace);
    EXPECT_EQ(recorder.received, "BF9\b");
    EXPECT_EQ(dialog.EditSN->text(), "0000000000000000");  // read-only all the same
}

}  // namespace
}  // namespace qm52::dialogs
