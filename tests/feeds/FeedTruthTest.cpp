// SPDX-License-Identifier: GPL-3.0-or-later
// When the feeds may carry a temperature: only while a valid reading of a found sensor is
// current. A run through the states the window draws, one step at a time: measuring, an
// expose redraw, a sensor error and its recovery, Stop, a new Start whose history still
// holds the old value, the demonstration and another sensor.
#include <gtest/gtest.h>

#include <optional>

#include "feeds/FeedTruth.h"

namespace qm52::feeds {
namespace {

const SensorName First{"DS18B20", "28000000A1B2C3D4"};
const SensorName Second{"DS18S20", "10000000B1C2D3E4"};

struct Step {
    const char* what;
    std::optional<SensorName> sensor;
    bool measuring;
    bool sensorError;
    std::optional<double> latest;  // the newest history entry
    std::uint64_t readings;
    std::optional<double> temperature;  // expected in the snapshot
    std::optional<double> readingTime;  // expected
};

TEST(FeedTruthTest, ATemperatureIsFedOnlyWhileAValidReadingIsCurrent) {
    const Step steps[] = {
        {"the start's first redraw, before any reading", First, true, false, {}, 0, {}, {}},
        {"first reading", First, true, false, 21.5, 1, 21.5, 2},
        {"the window exposed again: no new reading", First, true, false, 21.5, 1, 21.5, 2},
        {"next reading", First, true, false, 21.75, 2, 21.75, 4},
        {"a retried failure, then a sensor error", First, true, true, 21.75, 5, {}, 4},
        {"the sensor answers again", First, true, false, 22.0, 6, 22.0, 6},
        {"Stop", First, false, false, 22.0, 6, {}, 6},
        {"Start: the history still holds the old value", First, true, false, 22.0, 6, {}, 6},
        {"a reading of this measurement", First, true, false, 22.25, 7, 22.25, 9},
        {"a new search finds nothing: the demonstration",
         std::nullopt,
         true,
         false,
         3.0,
         8,
         {},
         {}},
        {"the demonstration goes on", std::nullopt, true, false, 4.0, 9, {}, {}},
        {"another sensor, its first redraw", Second, true, false, 4.0, 9, {}, {}},
        {"its own reading", Second, true, false, 19.5, 10, 19.5, 13},
    };
    FeedTruth truth;
    double now = 0;  // the steps come one second apart, the first at 1
    for (const Step& step : steps) {
        ++now;
        ReadingState state;
        state.Sensor = step.sensor;
        state.Measuring = step.measuring;
        state.SensorError = step.sensorError;
        state.Latest = step.latest;
        state.Readings = step.readings;
        const FeedSnapshot s = truth.Update(state, now);
        EXPECT_EQ(s.Temperature, step.temperature) << step.what;
        EXPECT_EQ(s.LastReadingTime, step.readingTime) << step.what;
        EXPECT_EQ(s.Sensor, step.sensor) << step.what;
        EXPECT_EQ(s.Measuring, step.measuring) << step.what;
        EXPECT_EQ(s.SensorError, step.sensorError) << step.what;
    }
}

// Every sensor of the bus: its temperature while a reading of this measurement is current,
// never one of a stopped or earlier measurement, of a failing or a gone sensor; the shown
// sensor says what the snapshot's own values say.
TEST(FeedTruthTest, EachSensorOfTheBusIsFedOnlyWhileItsOwnReadingIsCurrent) {
    struct BusStep {
        const char* what;
        bool measuring;
        std::uint64_t readings;
        // The second sensor (not shown): its reading, last reading time, failing, gone.
        std::optional<double> value;
        std::optional<double> time;
        bool failing;
        bool gone;
        // Expected for it, and for the shown one.
        std::optional<double> temperature;
        bool error;
        std::optional<double> shownTemperature;
    };
    const BusStep steps[] = {
        {"stopped with a value of an earlier run", false, 0, 5.5, 100, false, false, {}, false, {}},
        {"started: the old value is no reading of this run",
         true,
         0,
         5.5,
         100,
         false,
         false,
         {},
         false,
         {}},
        {"both read", true, 1, 6.0, 200, false, false, 6.0, false, 21.0},
        {"the second fails, the shown one reads", true, 2, {}, 200, true, false, {}, true, 21.0},
        {"the second is gone", true, 3, {}, 200, false, true, {}, true, 21.0},
        {"it answers again", true, 4, 6.5, 400, false, false, 6.5, false, 21.0},
        {"Stop", false, 4, 6.5, 400, false, false, {}, false, {}},
    };
    FeedTruth truth;
    double now = 0;
    for (const BusStep& step : steps) {
        ++now;
        ReadingState state;
        state.Sensor = First;
        state.Measuring = step.measuring;
        state.Latest = 21.0;
        state.Readings = step.readings;
        SensorReadingState shown;
        shown.Sensor = First;
        shown.Name = "Freezer";
        shown.Value = 21.0;
        shown.LastReadingTime = 50 + step.readings;
        SensorReadingState second;
        second.Sensor = Second;
        second.Value = step.value;
        second.LastReadingTime = step.time;
        second.Failing = step.failing;
        second.Gone = step.gone;
        state.Sensors = {shown, second};
        const FeedSnapshot s = truth.Update(state, now);
        ASSERT_EQ(s.Sensors.size(), 2u) << step.what;
        EXPECT_TRUE(s.Sensors[0].Shown) << step.what;
        EXPECT_EQ(s.Sensors[0].Name, "Freezer") << step.what;
        EXPECT_EQ(s.Sensors[0].Temperature, s.Temperature) << step.what;
        EXPECT_EQ(s.Sensors[0].LastReadingTime, s.LastReadingTime) << step.what;
        EXPECT_EQ(s.Sensors[0].Temperature, step.shownTemperature) << step.what;
        const SensorFeed& other = s.Sensors[1];
        EXPECT_FALSE(other.Shown) << step.what;
        EXPECT_EQ(other.Sensor, Second) << step.what;
        EXPECT_EQ(other.Temperature, step.temperature) << step.what;
        EXPECT_EQ(other.Error, step.error) << step.what;
        EXPECT_EQ(other.Gone, step.gone) << step.what;
        EXPECT_EQ(other.LastReadingTime, step.time) << step.what;
    }
}

TEST(FeedTruthTest, CountersLevelsAndAlarmPassThrough) {
    ReadingState state;
    state.Alarm = true;
    state.LowLevel = -5.5;
    state.HighLevel = 30;
    state.Readings = 7;
    state.FailedReadings = 2;
    state.Reconnects = 1;
    state.ExportErrors = 3;
    const FeedSnapshot s = FeedTruth().Update(state, 1);
    EXPECT_TRUE(s.Alarm);
    EXPECT_EQ(s.LowLevel, -5.5);
    EXPECT_EQ(s.HighLevel, 30);
    EXPECT_EQ(s.Readings, 7u);
    EXPECT_EQ(s.FailedReadings, 2u);
    EXPECT_EQ(s.Reconnects, 1u);
    EXPECT_EQ(s.ExportErrors, 3u);
}

}  // namespace
}  // namespace qm52::feeds
