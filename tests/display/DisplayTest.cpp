// SPDX-License-Identifier: GPL-3.0-or-later
// One display update per state of measuring: what the value panel, the summary fields, the
// title, the thermometer and the graph show.
#include <gtest/gtest.h>

#include <QTimer>
#include <optional>

#include "display/Colour.h"
#include "display/Display.h"
#include "display/Graph.h"
#include "display/Thermometer.h"
#include "display/ValuePanel.h"
#include "tests/display/DisplayFixture.h"

namespace qm52::test {
namespace {

using namespace display;
using measure::Colour;

// Puts a measurement into one state, renders a single display update and compares the value panel
// and the returned frame with what that state must show. The fixture gives every update the same
// colours and options, so differences come from the process state, the published samples and the
// sensor error. A sink on the panel counts redraws, which tells an untouched panel from one
// redrawn with the same content.
constexpr Colour Normal = 0x00C4FFC4;
constexpr Colour Stopped = 0x00E7CEFF;
constexpr Colour ErrorBack = 0x00FFB7B7;
// Colour values are 0x00BBGGRR, so 0x000080FF is red 255, green 128, blue 0.
constexpr Colour Orange = 0x000080FF;
const SystemColours System{QColor(0xEF, 0xEF, 0xEF), QColor(0, 0, 0)};

class DisplayTest : public DisplayStateTest {
  protected:
    void SetUp() override {
        DisplayStateTest::SetUp();
        m_colours.NormalColor = Normal;
        m_colours.StopColor = Stopped;
        m_colours.ErrorColor = ErrorBack;
        m_colours.TempColor = Orange;
        m_panel.SetSink([this](const QImage&) { ++m_redraws; });
    }
    // Control and the alarm sound are both off in these options, so no reading starts the alarm
    // and the panel's background comes from the state alone.
    DisplayFrame Update() {
        return RenderDisplay(
            TakeSnapshot(m_measurement, m_colours,
                         {false, true, false, measure::RangeBottom, measure::RangeTop}),
            m_panel, m_alarm, System);
    }

    QTimer m_timer;
    CountingSound m_sound;
    // Declared after the timer and the sound because members are initialised in that order and the
    // alarm is constructed from both.
    Alarm m_alarm{m_timer, m_sound, m_colours, m_panel, [] {}};
    int m_redraws = 0;
};

TEST_F(DisplayTest, PanelFieldsAndTitleForEachProcessState) {
    // Colour, size and text that no state produces, so a case expecting this content proves that
    // the update left the panel alone.
    const PanelContent before{0x00123456, 0, 20, QStringLiteral("before")};
    // The summary fields end in two spaces; the panel's own dashes do not.
    const QString dashes = QStringLiteral("- - - °C  ");
    struct Case {
        const char* what;
        std::uint8_t processState;
        measure::SampleHistory samples;
        PanelContent panel;
        std::optional<QString> min, avg, max;
        bool stoppedTitle;
    };
    // The running case tells the midpoint from the mean: 22.5, 29.0 and 20.0 average 23.8, but the
    // field shows (20.0 + 29.0) / 2 = 24.5.
    const Case cases[] = {
        {"stopped",
         measure::ProcessStopped,
         {},
         {Stopped, 0, 36, QStringLiteral("- - - °C")},
         dashes,
         dashes,
         dashes,
         true},
        {"stopped with samples",
         measure::ProcessStopped,
         HistoryOf({22.5L, 21.0L}),
         {Stopped, 0, 36, QStringLiteral("- - - °C")},
         dashes,
         dashes,
         dashes,
         true},
        {"starting",
         measure::ProcessStarting,
         {},
         {Normal, 0, 12, QStringLiteral("Start process...")},
         dashes,
         dashes,
         dashes,
         false},
        {"running, no sample yet",
         measure::ProcessRunning,
         {},
         before,
         dashes,
         dashes,
         dashes,
         false},
        {"finished", measure::ProcessFinished, HistoryOf({22.5L}), before, dashes, dashes, dashes,
         false},
        {"running",
         measure::ProcessRunning,
         HistoryOf({22.5L, 29.0L, 20.0L}),
         {Normal, 0, 36, QStringLiteral("22.5 °C")},
         QStringLiteral("20.0 °C  "),
         QStringLiteral("24.5 °C  "),
         QStringLiteral("29.0 °C  "),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same panel; otherwise one that expects no change would see the
        // previous case's content. Publishing the case's history, even an empty one, likewise
        // replaces the previous samples.
        m_panel = ValuePanel(before);
        m_measurement.ProcessState = c.processState;
        PublishSamples(m_measurement, c.samples);
        const DisplayFrame frame = Update();
        EXPECT_EQ(m_panel.Content().BackColor, c.panel.BackColor);
        EXPECT_EQ(m_panel.Content().FontSize, c.panel.FontSize);
        EXPECT_EQ(m_panel.Content().Text, c.panel.Text);
        // Must stop the test here, as the next lines dereference the optional.
        ASSERT_TRUE(frame.Summary.has_value());
        EXPECT_EQ(frame.Summary->Min, c.min);
        EXPECT_EQ(frame.Summary->Avg, c.avg);
        EXPECT_EQ(frame.Summary->Max, c.max);
        // Checked apart from the text, since value_or alone could not tell a missing title from an
        // empty one.
        EXPECT_EQ(frame.ApplicationTitle.has_value(), c.stoppedTitle);
        EXPECT_EQ(frame.ApplicationTitle.value_or(QString()),
                  c.stoppedTitle ? QStringLiteral("QM 2.0F") : QString());
        EXPECT_EQ(frame.Graph.size(), QSize(GraphWidth, GraphHeight));
    }
}

TEST_F(DisplayTest, PanelIsNotRedrawnBeforeTheFirstSampleNorAfterTheEnd) {
    for (std::uint8_t state : {measure::ProcessRunning, measure::ProcessFinished}) {
        m_measurement.ProcessState = state;
        // Cleared for each state so that the count covers this update alone.
        m_redraws = 0;
        Update();
        EXPECT_EQ(m_redraws, 0) << int(state);
    }
}

TEST_F(DisplayTest, MeasuringShowsColumnAndBulbIdleShowsTheGreyBulb) {
    PublishSamples(m_measurement, HistoryOf({22.5L, 21.0L}));
    m_measurement.ProcessState = measure::ProcessRunning;
    const DisplayFrame measuring = Update();
    // The column for 22.5 ends on row 87 and row 151 lies in the bulb; x = 53 runs through both.
    EXPECT_EQ(PixelColour(measuring.Thermometer, 53, ColumnTop(22.5L)), ColumnNormal);
    EXPECT_EQ(PixelColour(measuring.Thermometer, 53, 151), ColumnNormal);

    // The samples stay published, so the missing column below comes from the stopped state and not
    // from a lack of data.
    m_measurement.ProcessState = measure::ProcessStopped;
    const DisplayFrame idle = Update();
    EXPECT_EQ(PixelColour(idle.Thermometer, 53, ColumnTop(22.5L)), TubeColor);
    EXPECT_EQ(PixelColour(idle.Thermometer, 53, 151), TubeColor);
    // Stopped, the graph still shows the curve of the held samples.
    bool curve = false;
    // The newest of n samples lies at x = 40 + 4 * (n - 1), here 44 for two. Its row depends on
    // the scale, so the whole column is searched.
    for (int y = 0; y < GraphHeight; ++y) curve |= PixelColour(idle.Graph, 44, y) == Orange;
    EXPECT_TRUE(curve);
}

TEST_F(DisplayTest, SensorErrorLeavesThermometerAndGraphUndrawnAndFieldsAsTheyWere) {
    PublishSamples(m_measurement, HistoryOf({22.5L, 21.0L}));
    m_measurement.ProcessState = measure::ProcessRunning;
    // Samples and a running state are already in place, so the blank pictures can only be due to
    // the error.
    PublishSensorError(m_measurement, true);
    m_redraws = 0;
    const DisplayFrame frame = Update();
    EXPECT_EQ(m_panel.Content().Text, QStringLiteral("Sensor error!"));
    EXPECT_EQ(m_panel.Content().FontSize, 12);
    EXPECT_EQ(m_panel.Content().BackColor, ErrorBack);
    EXPECT_EQ(m_redraws, 2);  // the new colour, then the text
    // An absent summary or title means the update gives the window nothing to change, unlike the
    // dashes of a stopped process.
    EXPECT_FALSE(frame.Summary.has_value());
    EXPECT_FALSE(frame.ApplicationTitle.has_value());
    EXPECT_EQ(frame.Thermometer, BlankThermometer());
    EXPECT_EQ(frame.Graph, BlankGraph(System));
}

}  // namespace
}  // namespace qm52::test
