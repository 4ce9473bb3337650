// SPDX-License-Identifier: GPL-3.0-or-later
// What the notice of each alarm event says and what it does with the notice of its kind on
// screen; what the tray shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/Notices.h"
#include "notify/TrayStatus.h"

namespace qm52::notify {
namespace {

// Builds alarm events and display states by hand, turns each into a Notice or a TrayStatus and
// compares that with the expected one, wording included. The time of day is passed in, so the
// texts do not depend on when the tests run. Small helpers make the states and events; a test then
// sets the event fields that matter to its case.
constexpr ClockTime Noon{12, 3, 7};

// The fields are positional. A false first flag means stopped, a false second one that no reading
// has come yet; the third marks a sensor error and the fourth an alarm. The alarm comes from its
// flag alone: Normal(-5.5L) is expected as measuring.
DisplayState Normal(measure::Temp t) { return {true, true, false, false, t, 10.0L, 30.0L}; }
DisplayState Alarm(measure::Temp t) { return {true, true, false, true, t, 10.0L, 30.0L}; }
DisplayState Failed(measure::Temp last) { return {true, true, true, false, last, 10.0L, 30.0L}; }
DisplayState Stopped() { return {false, false, false, false, 0.0L, 10.0L, 30.0L}; }
DisplayState Starting() { return {true, false, false, false, 0.0L, 10.0L, 30.0L}; }

// Fields not listed here keep their defaults. An AlarmEnd whose Reason is left alone counts as
// ended by the temperature, which the first test relies on.
alarm::AlarmEvent Event(alarm::EventKind kind, measure::Temp value) { return {kind, 0, value}; }

TEST(NoticesTest, EachEventHasItsNoticeWithValueLevelTimeAndWhatToDoWithTheLastOne) {
    using alarm::EventKind;
    alarm::AlarmEvent high = Event(EventKind::AlarmStart, 31.46L);
    high.Level = 30.0L;
    alarm::AlarmEvent low = Event(EventKind::AlarmStart, -0.04L);
    low.Below = true;
    low.Level = 10.0L;
    alarm::AlarmEvent over = Event(EventKind::AlarmEnd, 29.0L);
    over.Level = 30.0L;
    over.Extreme = 35.04L;
    // 243.999 s: the fraction is cut off, not rounded, so the text says 4 min 3 s.
    over.DurationMs = 243999;
    // Level stays 30.0 in the copy, which does no harm: the text of an alarm's end names no level,
    // only the extreme, and Below picks highest or lowest.
    alarm::AlarmEvent overLow = over;
    overLow.Below = true;
    overLow.Extreme = -3.0L;
    overLow.DurationMs = 7500000;
    alarm::AlarmEvent recovery = Event(EventKind::SensorRecovery, 21.0L);
    recovery.DurationMs = 59000;

    struct Case {
        alarm::AlarmEvent event;
        ClockTime now;
        Notice expected;
    };
    // An expected notice without a fifth value has the default action of Notice; the ends and the
    // recovery name theirs. Temperatures are rounded as elsewhere, so 31.46 reads 31.5 and -0.04
    // reads 0.0 without a sign.
    const Case cases[] = {
        {high,
         Noon,
         {NoticeKind::Alarm, true, "Temperature alarm: 31.5 °C",
          "The temperature is above the high level of 30.0 °C since 12:03:07."}},
        {low,
         {23, 59, 0},
         {NoticeKind::Alarm, true, "Temperature alarm: 0.0 °C",
          "The temperature is below the low level of 10.0 °C since 23:59:00."}},
        {over,
         Noon,
         {NoticeKind::Alarm, false, "Temperature alarm over: 29.0 °C",
          "The temperature is back within the levels since 12:03:07. The alarm lasted 4 min "
          "3 s; the highest reading was 35.0 °C.",
          NoticeAction::WithdrawAndShow}},
        {overLow,
         Noon,
         {NoticeKind::Alarm, false, "Temperature alarm over: 29.0 °C",
          "The temperature is back within the levels since 12:03:07. The alarm lasted 2 h 5 "
          "min; the lowest reading was -3.0 °C.",
          NoticeAction::WithdrawAndShow}},
        {Event(EventKind::SensorError, -0.04L),
         {0, 0, 1},
         {NoticeKind::Sensor, true, "Sensor error",
          "The sensor gave no valid reading at 00:00:01. The last valid reading was 0.0 °C."}},
        // The same kind as the failure: it takes the failure's place on the screen.
        {recovery,
         {0, 1, 0},
         {NoticeKind::Sensor, false, "Sensor recovered: 21.0 °C",
          "Valid readings again since 00:01:00, after 59 s without.",
          NoticeAction::WithdrawAndShow}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticeOf(c.event, c.now), c.expected) << c.expected.Summary;
}

TEST(NoticesTest, AnAlarmEndedByAnythingButTheTemperatureIsWithdrawnOnly) {
    for (const alarm::EndReason reason :
         {alarm::EndReason::SensorError, alarm::EndReason::SwitchedOff,
          alarm::EndReason::Stopped}) {
        alarm::AlarmEvent end = Event(alarm::EventKind::AlarmEnd, 35.0L);
        end.Reason = reason;
        // The texts stay empty although the event carries 35.0. The reason is printed as a number
        // because the summary, used as the label above, is empty here.
        EXPECT_EQ(NoticeOf(end, Noon),
                  (Notice{NoticeKind::Alarm, false, "", "", NoticeAction::Withdraw}))
            << static_cast<int>(reason);
    }
}

TEST(NoticesTest, Durations) {
    // Two units at most, with the rest cut off: 90061000 ms is 25 h 1 min 1 s and loses its
    // second. Hours start at 3600000 ms and never turn into days; a zero in the smaller unit is
    // still written.
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0 s"},
                                                          {999, "0 s"},
                                                          {59999, "59 s"},
                                                          {60000, "1 min 0 s"},
                                                          {3599000, "59 min 59 s"},
                                                          {3600000, "1 h 0 min"},
                                                          {90061000, "25 h 1 min"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(DurationText(ms), text) << ms;
}

TEST(TrayStatusTest, StateValueAndToolTip) {
    struct Case {
        DisplayState state;
        TrayStatus expected;
    };
    // The icon has whole degrees with halves away from zero, so 22.5 gives 23 and -5.5 gives -6,
    // and -0.4 gives 0 without a sign. The tool tip keeps the tenth. After a sensor error the last
    // reading appears in the tool tip only.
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
