// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm rule on sequences of readings, one a second unless said otherwise: which events
// each sequence gives with the default timing and with a delay or a margin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarm/AlarmRule.h"

namespace qm52::alarm {
namespace {

using measure::Temp;

// Feeds AlarmRule with made-up readings and compares the events it returns. EventsOf runs one
// sequence through a fresh rule and Describe turns each event into a short string, so the table of
// cases can be read and compared as plain text. Tests that need their own times or switch the
// alarm on and off midway call Observe directly and keep one rule across the calls, since its
// state is what they examine. The last test checks the margin's limits without a rule.
constexpr Temp Low = 10.0L;
constexpr Temp High = 30.0L;
constexpr Temp Error = measure::InvalidTemp;  // a reading with the sensor error set
// A marker, not a temperature: EventsOf turns it into the measuring flag and does not pass the
// number on. It has to differ from Error and from the readings the cases use.
constexpr Temp Stop = -1000.0L;               // measuring stopped

// The events as short words: "start@3 high 31.0", "end@9 cleared 4s extreme 35.0", "error@5",
// "recovery@7 2s".
std::string Describe(const AlarmEvent& e) {
    // Rounds to one decimal, so expected texts such as "30.1" do not depend on how the long double
    // is stored.
    auto temp = [](Temp t) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1Lf", t);
        return std::string(text);
    };
    // Whole seconds by integer division: 5400 ms would read "@5".
    const std::string at = "@" + std::to_string(e.TimeMs / 1000);
    switch (e.Kind) {
        case EventKind::AlarmStart:
            return "start" + at + (e.Below ? " low " : " high ") + temp(e.Value);
        case EventKind::AlarmEnd: {
            // Indexed by the value of EndReason, so the order of the words has to match the order
            // of its enumerators.
            const char* reasons[] = {"cleared", "sensor_error", "switched_off", "stopped"};
            return "end" + at + " " + reasons[static_cast<int>(e.Reason)] + " " +
                   std::to_string(e.DurationMs / 1000) + "s extreme " + temp(e.Extreme);
        }
        case EventKind::SensorError:
            return "error" + at + " last " + temp(e.Value);
        case EventKind::SensorRecovery:
            return "recovery" + at + " " + std::to_string(e.DurationMs / 1000) + "s";
    }
    return "?";
}

std::vector<std::string> EventsOf(const std::vector<Temp>& readings, AlarmTiming timing,
                                  bool armed = true) {
    AlarmRule rule;
    std::vector<std::string> events;
    std::int64_t time = 0;
    // Stands in until the first real reading and lies between Low and High, so a sequence that
    // opens with Error has an in-range value to report.
    Temp lastValid = 20;
    for (const Temp t : readings) {
        // At a sensor error the display hands over the last valid reading.
        if (t != Stop && t != Error) lastValid = t;
        // The two flags are independent: Stop clears the measuring flag, Error the validity flag.
        // After either one the value stays at the last real reading, so {31, Stop, Error} reports
        // "error@2 last 31.0".
        const RuleInput input{time, t != Stop, t != Error, lastValid, armed, Low, High};
        for (const AlarmEvent& e : rule.Observe(input, timing)) events.push_back(Describe(e));
        time += 1000;
    }
    return events;
}

struct Case {
    const char* what;
    AlarmTiming timing;
    std::vector<Temp> readings;
    std::vector<std::string> events;
};

TEST(AlarmRuleTest, SequencesGiveTheirEvents) {
    const AlarmTiming instant{};
    // The delay is in seconds and counts from the first reading outside. With 31 at second 1 the
    // alarm starts at 1 + 3 = 4, on the fourth such reading; three of them span two seconds and
    // give nothing.
    const AlarmTiming delay3{3, 0.0L};
    // With this margin a high alarm ends at 30 - 2 = 28 or below and a low one at 10 + 2 = 12 or
    // above, so 29.0 keeps the alarm going and 27.9 ends it.
    const AlarmTiming margin2{0, 2.0L};
    // Two cases are easy to misread. An alarm that jumps from 45 to 0 goes on as one high alarm
    // and keeps 45 as its extreme. After a sensor error that cut an alarm short, the first valid
    // reading outside starts a new one at once, without the three-second delay.
    const Case cases[] = {
        {"in range, the levels themselves included", instant, {20, Low, High, 20}, {}},
        {"default: at once, over at the first reading back in range",
         instant,
         {20, 30.1L, 35, 32, 30, 20},
         {"start@1 high 30.1", "end@4 cleared 3s extreme 35.0"}},
        {"default: hovering at the level gives an alarm each time",
         instant,
         {30.1L, 29.9L, 30.1L, 29.9L},
         {"start@0 high 30.1", "end@1 cleared 1s extreme 30.1", "start@2 high 30.1",
          "end@3 cleared 1s extreme 30.1"}},
        {"below: the lowest reading is the extreme",
         instant,
         {9, 5, 7, 10},
         {"start@0 low 9.0", "end@3 cleared 3s extreme 5.0"}},
        {"a spike shorter than the delay gives nothing", delay3, {20, 40, 40, 40, 20, 40, 20}, {}},
        {"outside for the delay: the alarm begins then",
         delay3,
         {20, 31, 32, 33, 34, 20},
         {"start@4 high 34.0", "end@5 cleared 1s extreme 34.0"}},
        {"a reading back in range restarts the delay",
         delay3,
         {31, 32, 20, 31, 32, 33, 34},
         {"start@6 high 34.0"}},
        {"hovering at the level with a margin: one alarm",
         margin2,
         {30.1L, 29.9L, 30.1L, 29.0L, 30.5L, 27.9L},
         {"start@0 high 30.1", "end@5 cleared 5s extreme 30.5"}},
        {"the margin's edge itself ends the alarm",
         margin2,
         {9, 11.9L, 12},
         {"start@0 low 9.0", "end@2 cleared 2s extreme 9.0"}},
        {"a long alarm across both sides keeps its start",
         instant,
         {31, 40, 45, 5, 0, 42, 25},
         {"start@0 high 31.0", "end@6 cleared 6s extreme 45.0"}},
        {"a sensor error inside an alarm ends it; the alarm is back at once after it",
         delay3,
         {31, 31, 31, 31, Error, Error, 33, 20},
         {"start@3 high 31.0", "end@4 sensor_error 1s extreme 31.0", "error@4 last 31.0",
          "recovery@6 2s", "start@6 high 33.0", "end@7 cleared 1s extreme 33.0"}},
        {"a sensor error, the recovery in range",
         instant,
         {20, Error, Error, 21},
         {"error@1 last 20.0", "recovery@3 2s"}},
        {"stopped during an alarm; afresh after it",
         instant,
         {31, Stop, Error, 20, Error},
         {"start@0 high 31.0", "end@1 stopped 1s extreme 31.0", "error@2 last 31.0",
          "recovery@3 1s", "error@4 last 20.0"}},
        {"a margin beyond half the range is cut to it",
         AlarmTiming{0, 15.0L},
         {31, 21, 20},
         {"start@0 high 31.0", "end@2 cleared 2s extreme 31.0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(EventsOf(c.readings, c.timing), c.events) << c.what;
}

TEST(AlarmRuleTest, AlarmsNeedControlAndSoundButSensorEventsDoNot) {
    EXPECT_EQ(EventsOf({31, 35, Error, 20}, {}, false),
              (std::vector<std::string>{"error@2 last 35.0", "recovery@3 1s"}));

    // Switched off during an alarm: it ends; switched on again, the delay counts afresh.
    AlarmRule rule;
    const AlarmTiming delay2{2, 0.0L};
    auto look = [&](std::int64_t s, Temp t, bool armed) {
        return rule.Observe({s * 1000, true, true, t, armed, Low, High}, delay2);
    };
    EXPECT_TRUE(look(0, 35, true).empty());
    ASSERT_EQ(look(2, 35, true).size(), 1u);
    // The reading is still too high here, so the end comes from switching off alone.
    const std::vector<AlarmEvent> off = look(3, 35, false);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].Reason, EndReason::SwitchedOff);
    EXPECT_FALSE(rule.Active());
    EXPECT_TRUE(look(4, 35, true).empty());
    // The time out of range while switched off does not count: from second 3 the delay would be
    // over now, but from second 4 it runs until 6.
    EXPECT_TRUE(look(5, 35, true).empty());
    EXPECT_EQ(look(6, 35, true).size(), 1u);
}

TEST(AlarmRuleTest, RepeatedLooksAtOneReadingCountTimeButGiveNoNewEvent) {
    // A repaint shows the same reading again: the delay runs on, nothing is posted twice.
    AlarmRule rule;
    const AlarmTiming delay5{5, 0.0L};
    // Ten looks, from 0 to 4500 ms, all short of the delay; the one at exactly 5000 ms starts the
    // alarm.
    for (std::int64_t ms = 0; ms < 5000; ms += 500)
        EXPECT_TRUE(rule.Observe({ms, true, true, 31, true, Low, High}, delay5).empty()) << ms;
    EXPECT_EQ(rule.Observe({5000, true, true, 31, true, Low, High}, delay5).size(), 1u);
    EXPECT_TRUE(rule.Observe({5000, true, true, 31, true, Low, High}, delay5).empty());
    // Two events from one look: the alarm ends and the sensor error is reported. The next look at
    // the same error adds nothing.
    EXPECT_EQ(rule.Observe({5000, true, false, 31, true, Low, High}, delay5).size(), 2u);
    EXPECT_TRUE(rule.Observe({5400, true, false, 31, true, Low, High}, delay5).empty());
}

TEST(AlarmRuleTest, TheMarginInForceIsAtMostHalfTheRange) {
    EXPECT_EQ(EffectiveMargin(1.0L, 10, 30), 1.0L);
    // Half of the range from 10 to 30 is 10, so 25 is cut to 10.
    EXPECT_EQ(EffectiveMargin(25.0L, 10, 30), 10.0L);
    EXPECT_EQ(EffectiveMargin(-3.0L, 10, 30), 0.0L);
    EXPECT_EQ(EffectiveMargin(2.0L, 20, 20), 0.0L);
    // Half the range is -10 here, yet the result has to be 0: a negative margin would move the end
    // of an alarm outside the levels.
    EXPECT_EQ(EffectiveMargin(2.0L, 30, 10), 0.0L);  // levels the wrong way round
}

}  // namespace
}  // namespace qm52::alarm
