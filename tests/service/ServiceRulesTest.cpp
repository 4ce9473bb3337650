// SPDX-License-Identifier: GPL-3.0-or-later
// The service's rules without a process: its command line, the folders it picks, the events it
// tells and the state it feeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/Measurement.h"
#include "service/EventLog.h"
#include "service/ServiceFeedState.h"
#include "service/ServiceOptions.h"

namespace qm52::service {
namespace {

// Most of these tests run tables of inputs through the service's functions and compare the results
// field by field. Rows for ParseServiceOptions and ChooseServiceFolders stand alone, so their
// order is free. The EventLog steps depend on order: one log object follows consecutive cycles,
// and what it tells depends on what it saw before. The ServiceFeedState rows share one
// Measurement, which is published anew before each call.
struct OptionsCase {
    std::vector<std::string> arguments;
    Action action;
    std::string configFile;
    std::string dataFolder;
};

TEST(ServiceOptions, CommandLines) {
    // Both "--name value" and "--name=value" are accepted. Help drops what was read before it:
    // "--config x --help" expects an empty configFile, not "x". A word that is no option, such as
    // "QM.ini", is a usage error and not taken as the settings file.
    const std::vector<OptionsCase> cases = {
        {{}, Action::Run, "", ""},
        {{"--config", "/etc/qm52/QM.ini"}, Action::Run, "/etc/qm52/QM.ini", ""},
        {{"--config=/tmp/a.ini", "--data", "/var/lib/qm52"},
         Action::Run,
         "/tmp/a.ini",
         "/var/lib/qm52"},
        {{"--data=/srv/q"}, Action::Run, "", "/srv/q"},
        {{"--config", "x", "--help"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"--config"}, Action::Usage, "", ""},        // no value
        {{"--config="}, Action::Usage, "", ""},       // an empty one
        {{"--port", "COM2"}, Action::Usage, "", ""},  // unknown
        {{"QM.ini"}, Action::Usage, "", ""},
    };
    for (const OptionsCase& c : cases) {
        // The rows start at the first option, so the vector must not hold the program's name; an
        // empty vector means a plain run.
        const ServiceOptions options = ParseServiceOptions(c.arguments);
        // The rows have no names, so the joined arguments tell in a failure message which one
        // broke.
        std::string line;
        for (const auto& a : c.arguments) line += a + " ";
        EXPECT_EQ(options.action, c.action) << line;
        // A usage error only has to give some problem text, whose wording stays free. The row's
        // two empty strings are not expectations here, as the loop goes on before comparing them.
        if (c.action == Action::Usage) {
            EXPECT_FALSE(options.problem.empty()) << line;
            continue;
        }
        EXPECT_EQ(options.configFile, c.configFile) << line;
        EXPECT_EQ(options.dataFolder, c.dataFolder) << line;
    }
}

TEST(ServiceFolders, OptionsThenSystemdThenTheWindowsFolders) {
    // Both paths are the last resort, taken only when neither an option nor the environment names
    // a folder.
    const platform::ProgramFolders window{false, "/home/u/.config/QM52/",
                                          "/home/u/.local/share/QM52/", {}};
    struct Case {
        ServiceOptions options;
        // The first string holds the settings folders, the second the data folder; an empty one
        // means that systemd gave none.
        ServiceEnvironment environment;
        ServiceFolders expected;
    };
    // Settings and data are chosen separately, so the last row takes its file from the option and
    // its data folder from the window. An option's file brings its own folder:
    // "/srv/conf/site.ini" gives "/srv/conf/", a bare "site.ini" gives "./". Folders end in
    // exactly one slash, whether or not the input had it.
    const std::vector<Case> cases = {
        {{},
         {"", "", window},
         {"/home/u/.config/QM52/QM.ini", "/home/u/.config/QM52/", "/home/u/.local/share/QM52/"}},
        {{},
         {"/etc/qm52", "/var/lib/qm52", window},
         {"/etc/qm52/QM.ini", "/etc/qm52/", "/var/lib/qm52/"}},
        // systemd lists several folders with ':'; the unit names one.
        {{},
         {"/etc/qm52:/etc/other", "/var/lib/qm52/", window},
         {"/etc/qm52/QM.ini", "/etc/qm52/", "/var/lib/qm52/"}},
        {{Action::Run, "/srv/conf/site.ini", "/srv/data", {}},
         {"/etc/qm52", "/var/lib/qm52", window},
         {"/srv/conf/site.ini", "/srv/conf/", "/srv/data/"}},
        {{Action::Run, "site.ini", "", {}},
         {"", "", window},
         {"site.ini", "./", "/home/u/.local/share/QM52/"}},
    };
    for (const Case& c : cases) {
        const ServiceFolders folders = ChooseServiceFolders(c.options, c.environment);
        EXPECT_EQ(folders.settingsFile, c.expected.settingsFile);
        EXPECT_EQ(folders.settingsFolder, c.expected.settingsFolder) << folders.settingsFile;
        EXPECT_EQ(folders.dataFolder, c.expected.dataFolder) << folders.settingsFile;
    }
}

// Each event is told once when it happens, however many cycles it lasts.
TEST(EventLog, TellsEachChangeOnce) {
    EventLog log("COM1 (/dev/ttyUSB0)");
    struct Step {
        // The values are, in order, the sensor error, the latest reading, the count of reopenings
        // and whether the line is lost.
        CycleFacts facts;
        std::vector<std::string> lines;
    };
    // A changed value alone is no event: 21.5 to 21.6 gives no line. When the line is lost during
    // a sensor error, only the loss is told, as the error was told two steps before. The count
    // going from 0 to 1 gives the reopening, which comes before the sensor's recovery.
    const std::vector<Step> steps = {
        {{false, 21.5L, 0, false}, {"first reading: 21.5 °C"}},
        {{false, 21.6L, 0, false}, {}},
        {{true, 21.6L, 0, false}, {"sensor error: no valid reading after the retries"}},
        {{true, 21.6L, 0, false}, {}},
        {{true, 21.6L, 0, true},
         {"serial line COM1 (/dev/ttyUSB0) lost; reopening it every cycle"}},
        {{true, 21.6L, 0, true}, {}},
        {{false, 22.0L, 1, false},
         {"serial line COM1 (/dev/ttyUSB0) reopened", "sensor reading again: 22.0 °C"}},
        {{false, 22.0L, 1, false}, {}},
        // Lost and found again within one cycle: only the reopen is seen.
        {{false, 22.0L, 2, false}, {"serial line COM1 (/dev/ttyUSB0) reopened"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(log.Follow(steps[i].facts), steps[i].lines) << "step " << i;
}

TEST(EventLog, AFirstCycleThatFailedSaysSo) {
    EventLog log("COM2 (/dev/pts/3)");
    // Without any reading before it, the failure gets its own wording instead of the usual sensor
    // error line.
    EXPECT_EQ(log.Follow({true, std::nullopt, 0, false}),
              std::vector<std::string>{"first reading: sensor error"});
    // The failed cycle has used up the "first reading" message, so the first valid value is told
    // as a recovery.
    EXPECT_EQ(log.Follow({false, -3.5L, 0, false}),
              std::vector<std::string>{"sensor reading again: -3.5 °C"});
}

// The alarm the feeds report is the window's: a valid reading outside the levels while
// measuring, with the levels watched and the alarm sound on.
TEST(ServiceFeedState, AlarmAndCountersAsTheWindowFeedsThem) {
    measure::Measurement measurement;
    measurement.LoL.Store(10.0L);
    measurement.HiL.Store(30.0L);
    measurement.ProcessState = measure::ProcessRunning;
    // The reading is stored even when error is true, so Latest must still show it beside
    // SensorError. With SampleCount at 1, History[0] is the latest sample.
    const auto publish = [&measurement](measure::Temp t, bool error) {
        measurement.Published.Modify([&](measure::PublishedReading& p) {
            p.Samples.History[0].Reading = t;
            p.Samples.SampleCount = 1;
            p.SensorError = error;
            p.Counters.ReadingCount = 7;
            p.Counters.Reconnects = 2;
        });
    };
    bus::SensorIdentity sensor;
    sensor.SensorType = bus::SensorDS18B20;
    // Each half is printed as eight hex digits, high half first: 28000000 and 000000AB give
    // "28000000000000AB". Without the zero padding the low half would shrink to "AB".
    sensor.SerialHigh = 0x28000000;
    sensor.SerialLow = 0x000000AB;
    struct Case {
        measure::Temp t;
        bool error;
        AlarmChoice choice;
        bool alarm;
    };
    // Against the levels 10 and 30, 31.0 and 9.5 raise the alarm and 20.0 does not. Either choice
    // switched off silences 31.0, and so does a sensor error.
    const std::vector<Case> cases = {
        {31.0L, false, {true, true}, true},   {9.5L, false, {true, true}, true},
        {20.0L, false, {true, true}, false},  {31.0L, false, {false, true}, false},
        {31.0L, false, {true, false}, false}, {31.0L, true, {true, true}, false},
    };
    for (const Case& c : cases) {
        publish(c.t, c.error);
        const feeds::ReadingState state = ServiceFeedState(measurement, sensor, c.choice);
        EXPECT_EQ(state.Alarm, c.alarm) << static_cast<double>(c.t) << " error " << c.error;
        EXPECT_TRUE(state.Measuring);
        EXPECT_EQ(state.SensorError, c.error);
        // The next line dereferences Latest, so an empty one has to end the test here.
        ASSERT_TRUE(state.Latest);
        EXPECT_EQ(*state.Latest, static_cast<double>(c.t));
        EXPECT_EQ(state.Readings, 7u);
        EXPECT_EQ(state.Reconnects, 2u);
        ASSERT_TRUE(state.Sensor);
        EXPECT_EQ(state.Sensor->Type, "DS18B20");
        EXPECT_EQ(state.Sensor->Serial, "28000000000000AB");
    }
    // The reading and choices are those of the first row, which raised the alarm; only the process
    // state differs.
    measurement.ProcessState = measure::ProcessFinished;
    publish(31.0L, false);
    const feeds::ReadingState stopped = ServiceFeedState(measurement, sensor, {true, true});
    EXPECT_FALSE(stopped.Measuring);
    EXPECT_FALSE(stopped.Alarm);
}

}  // namespace
}  // namespace qm52::service
