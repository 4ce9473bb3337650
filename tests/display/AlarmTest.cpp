// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm's states: when an alarm starts, holds and ends, the colour kept from its start,
// the blink phases, the restore at the start only, and the stop on a sensor error.
#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "display/Alarm.h"
#include "display/Display.h"
#include "display/ValuePanel.h"
#include "tests/display/DisplayFixture.h"

namespace qm52::test {
namespace {

using namespace display;
using measure::Colour;
using measure::Temp;

constexpr Colour Normal = 0x00C4FFC4;
constexpr Colour LowBlink = 0x00FFA953;
constexpr Colour HighBlink = 0x00B366FF;
constexpr Colour ErrorBack = 0x00FFB7B7;
constexpr Temp Low = 10.0L;
constexpr Temp High = 30.0L;

class AlarmTest : public DisplayStateTest {
  protected:
    void SetUp() override {
        DisplayStateTest::SetUp();
        m_timer.setInterval(BlinkIntervalMs);
        m_colours.NormalColor = Normal;
        m_colours.ErrorColor = ErrorBack;
        m_colours.LoTColor = LowBlink;
        m_colours.HiTColor = HighBlink;
        m_measurement.LoL = Low;
        m_measurement.HiL = High;
        m_measurement.ProcessState = measure::ProcessRunning;
    }

    AlarmLevels Levels(bool controlT = true, bool signalUse = true) const {
        return {Low, High, controlT, signalUse, LowBlink, HighBlink};
    }

    // One display update with t as the newest reading, as the sampling thread asks for it.
    DisplayFrame Show(Temp t, bool controlT = true) {
        PublishSamples(m_measurement, HistoryOf({t}));
        return RenderDisplay(
            TakeSnapshot(m_measurement, m_colours,
                         {controlT, false, m_signalUse, measure::RangeBottom, measure::RangeTop}),
            m_panel, m_alarm, {Qt::lightGray, Qt::black});
    }

    bool m_signalUse = true;  // the window's alarm sound setting
    QTimer m_timer;
    CountingSound m_sound;
    int m_restores = 0;
    Alarm m_alarm{m_timer, m_sound, m_colours, m_panel, [this] { ++m_restores; }};
};

TEST_F(AlarmTest, DecisionTable) {
    struct Case {
        const char* what;
        Temp t;
        bool controlT;
        bool signalUse;
        bool alarm;
        Colour color;  // the alarm's colour after the decision
    };
    const Case cases[] = {
        {"in range", 20.0L, true, true, false, 0},
        {"equal to the low level", Low, true, true, false, 0},
        {"equal to the high level", High, true, true, false, 0},
        {"below", 9.9L, true, true, true, LowBlink},
        {"above", 30.1L, true, true, true, HighBlink},
        {"below, control off", 9.9L, false, true, false, 0},
        {"above, alarm sound off", 30.1L, true, false, false, 0},
    };
    for (const Case& c : cases) {
        QTimer timer;
        CountingSound sound;
        int restores = 0;
        Alarm alarm(timer, sound, m_colours, m_panel, [&restores] { ++restores; });
        alarm.CheckAlarm(c.t, Levels(c.controlT, c.signalUse));
        EXPECT_EQ(timer.isActive(), c.alarm) << c.what;
        EXPECT_EQ(sound.Starts, c.alarm ? 1 : 0) << c.what;
        EXPECT_EQ(restores, c.alarm ? 1 : 0) << c.what;
        EXPECT_EQ(alarm.AlarmColour(), c.color) << c.what;
        EXPECT_EQ(sound.Stops, 0) << c.what;  // nothing to stop when no alarm was on
    }
}

TEST_F(AlarmTest, AnAlarmKeepsItsColourSoundAndRestoreUntilTheReadingReturns) {
    Show(5.0L);
    ASSERT_TRUE(m_timer.isActive());
    Show(35.0L);  // crossed to the other side: still the same alarm
    Show(4.0L);
    EXPECT_TRUE(m_timer.isActive());
    EXPECT_EQ(m_alarm.AlarmColour(), LowBlink);
    EXPECT_EQ(m_sound.Starts, 1);
    EXPECT_EQ(m_restores, 1);
    EXPECT_EQ(m_sound.Stops, 0);

    Show(20.0L);  // back in range: sound off, blinking over, the normal background
    EXPECT_FALSE(m_timer.isActive());
    EXPECT_EQ(m_sound.Stops, 1);
    EXPECT_EQ(m_panel.Content().BackColor, Normal);

    Show(31.0L);  // a new alarm chooses its colour afresh and restores again
    EXPECT_EQ(m_alarm.AlarmColour(), HighBlink);
    EXPECT_EQ(m_sound.Starts, 2);
    EXPECT_EQ(m_restores, 2);
}

TEST_F(AlarmTest, OptionsSwitchedOffEndTheAlarmAtTheNextUpdate) {
    Show(5.0L);
    ASSERT_TRUE(m_timer.isActive());
    Show(5.0L, false);  // control unchecked
    EXPECT_FALSE(m_timer.isActive());
    EXPECT_EQ(m_sound.Stops, 1);

    Show(5.0L);
    m_signalUse = false;
    Show(5.0L);
    EXPECT_FALSE(m_timer.isActive());
    EXPECT_EQ(m_sound.Stops, 2);
}

TEST_F(AlarmTest, BlinkPhasesAlternateAndCarryOverToTheNextAlarm) {
    PublishSensorError(m_measurement, true);
    Show(20.0L);
    ASSERT_EQ(m_panel.Content().BackColor, ErrorBack);
    PublishSensorError(m_measurement, false);
    Show(5.0L);
    // The background keeps its colour until the first tick.
    EXPECT_EQ(m_panel.Content().BackColor, ErrorBack);
    EXPECT_EQ(m_panel.Content().Text, QStringLiteral("5.0 °C"));

    const std::vector<Colour> ticks = {LowBlink, Normal, LowBlink};
    for (Colour expected : ticks) {
        m_alarm.TimerTimer();
        EXPECT_EQ(m_panel.Content().BackColor, expected);
    }
    EXPECT_TRUE(m_alarm.BlinkPhase());
    Show(20.0L);
    Show(35.0L);
    m_alarm.TimerTimer();  // the phase left true by the last alarm: the first tick is normal
    EXPECT_EQ(m_panel.Content().BackColor, Normal);
    m_alarm.TimerTimer();
    EXPECT_EQ(m_panel.Content().BackColor, HighBlink);
}

TEST_F(AlarmTest, ASensorErrorEndsTheAlarmAndShowsTheErrorColour) {
    Show(5.0L);
    m_alarm.TimerTimer();
    ASSERT_EQ(m_panel.Content().BackColor, LowBlink);
    PublishSensorError(m_measurement, true);
    Show(5.0L);
    EXPECT_FALSE(m_timer.isActive());
    EXPECT_EQ(m_sound.Stops, 1);
    EXPECT_EQ(m_panel.Content().BackColor, ErrorBack);
    EXPECT_EQ(m_panel.Content().Text, QStringLiteral("Sensor error!"));
}

TEST_F(AlarmTest, ADelayAndAMarginHoldTheSoundAndBlinkAndTheEventsSayWhy) {
    std::int64_t now = 0;
    QTimer timer;
    CountingSound sound;
    Alarm alarm(
        timer, sound, m_colours, m_panel, [] {}, [&now] { return now; });
    AlarmLevels levels = Levels();
    levels.Timing = {2, 1.0L};
    auto at = [&](std::int64_t seconds, Temp t) {
        now = seconds * 1000;
        alarm.CheckAlarm(t, levels);
        return timer.isActive();
    };
    EXPECT_FALSE(at(0, 31.0L));
    EXPECT_FALSE(at(1, 32.0L));  // a spike shorter than the delay sounds nothing
    EXPECT_TRUE(at(2, 33.0L));
    EXPECT_EQ(alarm.AlarmColour(), HighBlink);
    EXPECT_TRUE(at(3, 29.5L));  // back at the level, not yet by the margin
    EXPECT_TRUE(at(4, 29.1L));
    EXPECT_FALSE(at(5, 29.0L));
    EXPECT_EQ(sound.Starts, 1);
    EXPECT_EQ(sound.Stops, 1);

    const std::vector<alarm::AlarmEvent> events = alarm.TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, alarm::EventKind::AlarmStart);
    EXPECT_EQ(events[0].TimeMs, 2000);
    EXPECT_EQ(events[1].Kind, alarm::EventKind::AlarmEnd);
    EXPECT_EQ(events[1].DurationMs, 3000);
    EXPECT_EQ(events[1].Extreme, 33.0L);
    EXPECT_TRUE(alarm.TakeEvents().empty());

    // A sensor error and a stop end an alarm as they always did, and say so.
    at(6, 40.0L);
    at(8, 40.0L);
    alarm.SensorFailed(40.0L, levels);
    EXPECT_FALSE(timer.isActive());
    alarm.CheckAlarm(40.0L, levels);  // back at once: the delay was over before the error
    EXPECT_TRUE(timer.isActive());
    alarm.NotMeasuring();
    EXPECT_FALSE(timer.isActive());
    std::vector<alarm::EventKind> kinds;
    std::vector<alarm::EndReason> reasons;
    for (const alarm::AlarmEvent& e : alarm.TakeEvents()) {
        kinds.push_back(e.Kind);
        if (e.Kind == alarm::EventKind::AlarmEnd) reasons.push_back(e.Reason);
    }
    using K = alarm::EventKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::AlarmStart, K::AlarmEnd, K::SensorError, K::SensorRecovery,
                                     K::AlarmStart, K::AlarmEnd}));
    EXPECT_EQ(reasons, (std::vector<alarm::EndReason>{alarm::EndReason::SensorError,
                                                      alarm::EndReason::Stopped}));
}

TEST_F(AlarmTest, RepeatedDecisionsDuringAnAlarmChangeNothing) {
    Show(35.0L);
    m_alarm.TimerTimer();
    for (int i = 0; i < 5; ++i) Show(35.0L);  // e.g. repaints
    EXPECT_EQ(m_sound.Starts, 1);
    EXPECT_EQ(m_restores, 1);
    EXPECT_EQ(m_panel.Content().BackColor, HighBlink);  // the blink still owns the background
}

}  // namespace
}  // namespace qm52::test
