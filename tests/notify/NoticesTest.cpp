// SPDX-License-Identifier: GPL-3.0-or-later
// When a notice is due and what it says: alarm starts, sensor failures and recoveries, each
// once, and nothing for what happened while measuring was stopped. What the tray shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/Notices.h"
#include "notify/TrayStatus.h"

namespace qm52::notify {
namespace {

constexpr ClockTime Noon{12, 3, 7};

DisplayState Normal(measure::Temp t) { return {true, true, false, false, t, 10.0L, 30.0L}; }
DisplayState Alarm(measure::Temp t) { return {true, true, false, true, t, 10.0L, 30.0L}; }
DisplayState Failed(measure::Temp last) { return {true, true, true, false, last, 10.0L, 30.0L}; }
DisplayState Stopped() { return {false, false, false, false, 0.0L, 10.0L, 30.0L}; }
DisplayState Starting() { return {true, false, false, false, 0.0L, 10.0L, 30.0L}; }

std::vector<std::string> Summaries(const std::vector<Notice>& notices) {
    std::vector<std::string> out;
    for (const Notice& n : notices) out.push_back(n.Summary);
    return out;
}

TEST(NoticeRulesTest, EachEventIsPostedOnceAtItsStart) {
    struct Step {
        DisplayState state;
        std::vector<std::string> summaries;
    };
    const std::vector<Step> steps = {
        {Stopped(), {}},
        {Starting(), {}},
        {Normal(22.5L), {}},
        {Alarm(31.5L), {"Temperature alarm: 31.5 °C"}},
        {Alarm(32.0L), {}},  // the same alarm goes on
        {Normal(29.0L), {}},
        {Alarm(9.5L), {"Temperature alarm: 9.5 °C"}},
        {Failed(9.5L), {"Sensor error"}},  // the failure ends the alarm
        {Failed(9.5L), {}},
        {Alarm(9.0L), {"Sensor recovered: 9.0 °C", "Temperature alarm: 9.0 °C"}},
        {Normal(20.0L), {}},
        {Failed(20.0L), {"Sensor error"}},
        {Stopped(), {}},  // stopped with the sensor failed: no recovery afterwards
        {Starting(), {}},
        {Normal(20.1L), {}},
        {Alarm(40.0L), {"Temperature alarm: 40.0 °C"}},
        {Stopped(), {}},
        {Normal(20.1L), {}},
        {Alarm(40.0L), {"Temperature alarm: 40.0 °C"}},  // a new run's alarm is news again
    };
    NoticeRules rules;
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(Summaries(rules.Observe(steps[i].state, Noon)), steps[i].summaries)
            << "step " << i;
}

TEST(NoticeRulesTest, TextsCarryValueLevelAndTime) {
    NoticeRules rules;
    rules.Observe(Normal(20.0L), Noon);
    const std::vector<Notice> high = rules.Observe(Alarm(31.46L), Noon);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0], (Notice{NoticeKind::Alarm, true, "Temperature alarm: 31.5 °C",
                               "The temperature is above the high level of 30.0 °C since "
                               "12:03:07."}));
    rules.Observe(Normal(20.0L), Noon);
    const std::vector<Notice> low = rules.Observe(Alarm(-0.04L), {23, 59, 0});
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].Body, "The temperature is below the low level of 10.0 °C since 23:59:00.");

    const std::vector<Notice> failed = rules.Observe(Failed(-0.04L), {0, 0, 1});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], (Notice{NoticeKind::Sensor, true, "Sensor error",
                                 "The sensor gave no valid reading at 00:00:01. The last "
                                 "valid reading was 0.0 °C."}));
    const std::vector<Notice> back = rules.Observe(Normal(21.0L), {0, 1, 0});
    ASSERT_EQ(back.size(), 1u);
    // The same kind as the failure, so it takes the failure's place on the screen.
    EXPECT_EQ(back[0], (Notice{NoticeKind::Sensor, false, "Sensor recovered: 21.0 °C",
                               "Valid readings again since 00:01:00."}));
}

TEST(TrayStatusTest, StateValueAndToolTip) {
    struct Case {
        DisplayState state;
        TrayStatus expected;
    };
    const Case cases[] = {
        {Stopped(), {TrayState::Stopped, "", "QM52: stopped"}},
        {Starting(), {TrayState::Measuring, "", "QM52: starting"}},
        {Normal(22.5L), {TrayState::Measuring, "23", "QM52: 22.5 °C, measuring"}},
        {Normal(22.4L), {TrayState::Measuring, "22", "QM52: 22.4 °C, measuring"}},
        {Normal(-0.4L), {TrayState::Measuring, "0", "QM52: -0.4 °C, measuring"}},
        {Normal(-5.5L), {TrayState::Measuring, "-6", "QM52: -5.5 °C, measuring"}},
        {Alarm(125.0L), {TrayState::Alarm, "125", "QM52: 125.0 °C, alarm"}},
        {Failed(21.0L), {TrayState::Error, "!", "QM52: sensor error (last 21.0 °C)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TrayStatusOf(c.state), c.expected) << c.expected.ToolTip;
}

}  // namespace
}  // namespace qm52::notify
