// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "measure/MeasureTypes.h"
#include "measure/SamplingCycle.h"
#include "measure/TempFormat.h"

namespace qm52::measure {
namespace {

// Drives SamplingCycle without hardware or real time: the clock is a counter, the sensor a queue
// of values, and what the cycle sends out lands in vectors that the tests compare. CycleTest owns
// the Measurement that the cycle takes its settings from and publishes into, and Hooks ties the
// cycle to the fixture. Many tests queue readings, call RunCycle a known number of times and check
// history, exports, titles and sleeps. Those about start and stop call Run instead, where a hook
// has to set the stopped state or throw, or the loop would not end. LineTest adds a port that can
// go away and return.
constexpr Temp F = InvalidTemp;  // a failed reading in the tables
constexpr bus::RomCode SensorRomCode{0x28, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0xF7};

// A pass over a bus of one DS18B20 that read t (F: a CRC failure).
std::vector<SensorResult> OneSensorRead(Temp t) {
    // The value travels in the result even when it is marked as failed. The comparison below works
    // because F equals itself; a NaN would not, and would leave here marked as a good reading.
    SensorResult result{SensorRomCode, SensorDS18B20, false, {t, bus::ReadFailure::None}};
    if (t == F) result.Result.Failure = bus::ReadFailure::Crc;
    return {result};
}

// The cycle with a fake clock, a scripted sensor and recorders for what leaves it.
class CycleTest : public testing::Test {
  protected:
    // RunCycle is called directly in many tests, so the state that Run would have set is put in
    // place here. Tests that call Run set ProcessStarting themselves first.
    void SetUp() override {
        m_measurement.ProcessState = ProcessRunning;
        m_measurement.SensorFound = true;
        m_measurement.OneSecondCycle = true;
        m_measurement.Save = true;
        // With period 1 and the counter already at 1, an export is due in the first completed
        // cycle and in each one after it, unless a test changes these.
        m_measurement.PeriodSave = 1;
        m_measurement.SaveCounter = 1;  // the start command's SaveCounter = PeriodSave
    }

    // The lambdas capture the fixture, so a cycle built from them must not outlive the test.
    // Record, AwaitDisplay, LineLost and Reopen are not set here, so the cycle has to work without
    // them.
    SamplingHooks Hooks() {
        SamplingHooks hooks;
        hooks.UpdateDisplay = [this] {
            ++m_redraws;
            // Runs after the count has gone up, so a test's own action can tell by m_redraws which
            // redraw it is in. It may change ProcessState or throw.
            if (m_onRedraw) m_onRedraw();
        };
        hooks.SetTitle = [this](const std::string& title) { m_titles.push_back(title); };
        hooks.ReadSensors = [this] {
            // The time passes before the script is looked at, so a reading that throws costs as
            // much of the period as one that succeeds.
            m_clock += m_readMs;
            // The cycle takes an exception from here as a failed reading. A test that runs more
            // cycles than it has readings therefore gets failures, not an abort.
            if (m_readings.empty()) throw std::logic_error("the script has no more readings");
            const Temp t = m_readings.front();
            m_readings.pop_front();
            return OneSensorRead(t);
        };
        hooks.Export = [this](Temp t) {
            // Recorded before the result is chosen, so m_exports lists attempts, including those
            // that are then answered with "disk full".
            m_exports.push_back(t);
            return m_exportSucceeds ? ExportResult{} : ExportResult{"/data/tempC.txt", "disk full"};
        };
        hooks.TellExport = [this](const std::string& text, bool failing) {
            m_told.push_back((failing ? "failing: " : "ended: ") + text);
        };
        hooks.Tick = [this] { return m_clock; };
        hooks.Sleep = [this](std::uint32_t ms) {
            m_sleeps.push_back(ms);
            // Sleeping is what moves the clock, apart from readings. The recorded value is what
            // the cycle asked for; the oversleep shows up only in the next Tick.
            m_clock += ms + m_oversleepMs;
        };
        return hooks;
    }

    Measurement m_measurement;
    std::deque<Temp> m_readings;
    // Starts well away from zero, so a cycle that took the tick itself for elapsed time would
    // compute wrong sleeps.
    std::uint32_t m_clock = 0x12345678;
    // Leaves 200 ms of the 1000 ms period, which is the sleep expected wherever a test does not
    // change the reading time or the period.
    std::uint32_t m_readMs = 800;  // reset, conversion and scratchpad
    int m_redraws = 0;
    std::function<void()> m_onRedraw;
    std::vector<std::string> m_titles;
    std::vector<Temp> m_exports;
    bool m_exportSucceeds = true;
    std::vector<std::string> m_told;
    std::vector<std::uint32_t> m_sleeps;
    std::uint32_t m_oversleepMs = 0;  // how late a sleep returns
};

// One row is one run of RunCycle. The outcomes string needs one character per reading, as it sets
// the number of cycles. The exports hold F where a reported failure was written, and the history
// holds valid values alone, newest first.
struct CycleCase {
    const char* name;
    std::vector<Temp> readings;
    std::uint8_t periodSave;
    bool save;
    // Per reading: r retried silently, v valid, e failure reported.
    std::string outcomes;
    std::vector<Temp> exported;
    std::vector<Temp> history;  // entries 0 .. SampleCount - 1
    Temp maxTemp;
    Temp minTemp;
    std::uint8_t saveCounter;
};

class CycleTableTest : public CycleTest, public testing::WithParamInterface<CycleCase> {};

TEST_P(CycleTableTest, Sequence) {
    const CycleCase& c = GetParam();
    // Counter and period are set alike, as at a start, so the first completed cycle is due for
    // export whatever the period.
    m_measurement.PeriodSave = c.periodSave;
    m_measurement.SaveCounter = c.periodSave;
    m_measurement.Save = c.save;
    // Filled before the first RunCycle, which takes its value from the front of the queue.
    m_readings.assign(c.readings.begin(), c.readings.end());
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);

    int completed = 0;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
        SCOPED_TRACE("reading " + std::to_string(i));
        const bool errorBefore = m_measurement.Latest().SensorError;
        const auto outcome = cycle.RunCycle();
        switch (c.outcomes[i]) {
            // A retry must leave no trace: the published error flag stays as it was, so the
            // display goes on showing the last result. In the string an r follows the start, a v
            // or another r; after an e, a further failure is reported at once.
            case 'r':
                EXPECT_EQ(outcome, SamplingCycle::Outcome::Retried);
                EXPECT_EQ(m_measurement.Latest().SensorError, errorBefore);
                break;
            case 'v':
                EXPECT_EQ(outcome, SamplingCycle::Outcome::Completed);
                EXPECT_FALSE(m_measurement.Latest().SensorError);
                // Valid and reported cycles both count as completed. Redraws, titles and sleeps
                // are all held against this one number.
                ++completed;
                break;
            case 'e':
                EXPECT_EQ(outcome, SamplingCycle::Outcome::Completed);
                EXPECT_TRUE(m_measurement.Latest().SensorError);
                // A cycle that wrongly retried set no title: this case fails, the rest run.
                if (m_titles.empty()) {
                    ADD_FAILURE() << "no title was set";
                } else {
                    EXPECT_EQ(m_titles.back(), "Sensor rerror!");
                }
                ++completed;
                break;
        }
        EXPECT_EQ(m_redraws, completed);  // a retried cycle does not redraw or set a title
        EXPECT_EQ(m_titles.size(), static_cast<std::size_t>(completed));
    }
    // A sleep per completed cycle holds here because each takes 800 of 1000 ms. A cycle that
    // overran its period would add none.
    EXPECT_EQ(m_sleeps.size(), static_cast<std::size_t>(completed));  // nor pace

    EXPECT_EQ(m_exports, c.exported);
    const SampleHistory s = m_measurement.Latest().Samples;
    // Fatal on a mismatch, since the loop below indexes the history by the expected size.
    ASSERT_EQ(s.SampleCount, c.history.size());
    EXPECT_EQ(s.SampleIndex, c.history.size());
    for (std::size_t k = 0; k < c.history.size(); ++k)
        EXPECT_EQ(s.History[k].Reading, c.history[k]);
    // The entry behind the last sample must still be unused, which catches a failure stored as a
    // sample. The rows stay far below HistorySize, so this index exists.
    EXPECT_EQ(s.History[c.history.size()].Reading, InvalidTemp);
    EXPECT_EQ(s.MaxTemp, c.maxTemp);
    EXPECT_EQ(s.MinTemp, c.minTemp);
    // An export puts the counter back so that it reads 1 after that cycle, and each further
    // completed cycle adds 1. With period 5 and 12 valid readings, the exports fall on 1, 6 and
    // 11, and the twelfth leaves 2. Retries do not count: four valid readings with four glitches
    // between leave 4.
    EXPECT_EQ(m_measurement.SaveCounter, c.saveCounter);
}

// The exports follow from outcomes and period together. In "vrrevrreev" with period 1, the values
// 1, 2 and 3 and the three reported failures are written, while the four silent retries are not,
// giving 1, F, 2, F, F, 3. The history of the same row keeps just 3, 2, 1.
INSTANTIATE_TEST_SUITE_P(Table, CycleTableTest,
                         testing::Values(CycleCase{"ThreeFailuresAtTheStart",
                                                   {F, F, F, 20.0L},
                                                   1,
                                                   true,
                                                   "rrev",
                                                   {InvalidTemp, 20.0L},
                                                   {20.0L},
                                                   20.0L,
                                                   20.0L,
                                                   1},
                                         CycleCase{"SingleGlitchesBetweenValidOnesNeverReported",
                                                   {20.0L, F, 21.0L, F, 22.0L, F, 23.0L, F},
                                                   5,
                                                   true,
                                                   "vrvrvrvr",
                                                   {20.0L},
                                                   {23.0L, 22.0L, 21.0L, 20.0L},
                                                   23.0L,
                                                   20.0L,
                                                   4},
                                         CycleCase{"TwoInARowBetweenValidOnesNeverReported",
                                                   {1, F, F, 2, F, F, 3, F, F, 4},
                                                   1,
                                                   true,
                                                   "vrrvrrvrrv",
                                                   {1, 2, 3, 4},
                                                   {4, 3, 2, 1},
                                                   4.0L,
                                                   1.0L,
                                                   1},
                                         CycleCase{"EachRunOfFailuresGetsItsOwnRetries",
                                                   {1, F, F, F, 2, F, F, F, F, 3},
                                                   1,
                                                   true,
                                                   "vrrevrreev",
                                                   {1, F, 2, F, F, 3},
                                                   {3, 2, 1},
                                                   3.0L,
                                                   1.0L,
                                                   1},
                                         CycleCase{"PeriodFiveExportsFirstSixthEleventh",
                                                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                                   5,
                                                   true,
                                                   "vvvvvvvvvvvv",
                                                   {1.0L, 6.0L, 11.0L},
                                                   {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                                                   12.0L,
                                                   1.0L,
                                                   2},
                                         CycleCase{"PeriodOneExportsEveryCycleAndReportedFailures",
                                                   {F, 5.5L, F, F, F, F},
                                                   1,
                                                   true,
                                                   "rvrree",
                                                   {5.5L, F, F},
                                                   {5.5L},
                                                   5.5L,
                                                   5.5L,
                                                   1},
                                         CycleCase{"PeriodOneWithAValidAfterTheFailures",
                                                   {F, F, F, -3.25L, 12.0L, 0.0L},
                                                   1,
                                                   true,
                                                   "rrevvv",
                                                   {F, -3.25L, 12.0L, 0.0L},
                                                   {0.0L, 12.0L, -3.25L},
                                                   12.0L,
                                                   -3.25L,
                                                   1},
                                         CycleCase{"WithoutSaveTheCounterStillCounts",
                                                   {1, F, F, F, 2},
                                                   0,
                                                   false,
                                                   "vrrev",
                                                   {},
                                                   {2, 1},
                                                   2.0L,
                                                   1.0L,
                                                   3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CycleTest, GlitchesBetweenValidReadingsAreNeverReportedHoweverMany) {
    // 900 readings in 300 groups, each with one valid value and the two failures that are still
    // silent. If a valid reading did not reset the count of failures, the error would appear in
    // the second group.
    for (int i = 0; i < 300; ++i) m_readings.insert(m_readings.end(), {20.0L + i, F, F});
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    while (!m_readings.empty()) {
        cycle.RunCycle();
        ASSERT_FALSE(m_measurement.Latest().SensorError) << m_readings.size() << " readings left";
    }
    EXPECT_EQ(m_titles.size(), 300u);
    // More samples than the history holds: the count stops at HistorySize and does not run on to
    // 300.
    EXPECT_EQ(m_measurement.Latest().Samples.SampleCount, HistorySize);
}

TEST_F(CycleTest, SaveCounterWrapsAfter255) {
    // With saving off no export resets the counter, so it goes on past 255. It must wrap to 0
    // without harm to the cycle.
    m_measurement.Save = false;
    m_measurement.SaveCounter = 255;
    m_readings = {1.0L};
    SamplingCycle(m_measurement, Hooks(), CycleUnitMs).RunCycle();
    EXPECT_EQ(m_measurement.SaveCounter, 0);
}

// The limits are stored with the sample, so a later change of LoL or HiL need not alter how older
// entries are judged.
TEST_F(CycleTest, EntryCarriesTheLevelsInForce) {
    m_measurement.LoL = 10.5L;
    m_measurement.HiL = 30.25L;
    m_readings = {20.0L};
    SamplingCycle(m_measurement, Hooks(), CycleUnitMs).RunCycle();
    const HistoryEntry e = m_measurement.Latest().Samples.History[0];
    EXPECT_EQ(e.Reading, 20.0L);
    EXPECT_EQ(e.LoL, 10.5L);
    EXPECT_EQ(e.HiL, 30.25L);
}

TEST_F(CycleTest, AfterTheHundredFortyFirstSampleTheOldestHasGone) {
    // The largest value is the first sample; it must leave the extremes with the 141st.
    m_readings.push_back(99.0L);
    // Together with the 99.0 this makes 141 readings, from 0.25 up to 140 x 0.25 = 35.0.
    for (int i = 1; i <= HistorySize; ++i) m_readings.push_back(i * 0.25L);
    m_measurement.Save = false;
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    for (int i = 0; i < HistorySize; ++i) cycle.RunCycle();
    SampleHistory s = m_measurement.Latest().Samples;
    EXPECT_EQ(s.SampleCount, HistorySize);
    // The index has wrapped to 0 after 140 samples while the count stays full, so the index alone
    // cannot tell an empty history from a full one.
    EXPECT_EQ(s.SampleIndex, 0);
    EXPECT_EQ(s.MaxTemp, 99.0L);

    cycle.RunCycle();
    s = m_measurement.Latest().Samples;
    EXPECT_EQ(s.SampleCount, HistorySize);
    EXPECT_EQ(s.SampleIndex, 1);
    EXPECT_EQ(s.History[0].Reading, 140 * 0.25L);
    EXPECT_EQ(s.History[139].Reading, 0.25L);  // the second sample taken
    // The 99.0 was overwritten by the last sample, so the maximum falls to 35.0. A running maximum
    // that is only ever raised would still give 99.0; the extremes have to come from the samples
    // that are kept.
    EXPECT_EQ(s.MaxTemp, 140 * 0.25L);
    EXPECT_EQ(s.MinTemp, 0.25L);
}

TEST_F(CycleTest, NotANumberIsAFailedReading) {
    // A NaN is unequal to everything, so OneSensorRead passes it on without a failure mark. The
    // cycle has to reject such values itself, and the three different kinds here count as one run
    // of failures, the third being reported.
    m_readings = {std::nanl(""), -INFINITY, 1000.5L};
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Retried);
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Retried);
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Completed);
    EXPECT_TRUE(m_measurement.Latest().SensorError);
    EXPECT_EQ(m_measurement.Latest().Samples.SampleCount, 0);
}

TEST_F(CycleTest, ReadingThatThrowsIsAFailedReading) {
    SamplingCycle cycle(m_measurement, Hooks(),
                        CycleUnitMs);  // the script is empty: the reading throws
    // The exception has to be caught inside RunCycle and counted like a bad value: two silent
    // retries, then a report.
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Retried);
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Retried);
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Completed);
    EXPECT_TRUE(m_measurement.Latest().SensorError);
}

TEST_F(CycleTest, PauseIsAcknowledgedAndHoldsBackTheExport) {
    m_readings = {F, 1.0L, 2.0L, 3.0L};
    // The GUI thread sets the request and must wait for the acknowledgement before it touches the
    // files. The cycle gives it only in a completed cycle, so a run of retries delays it.
    m_measurement.SavePause = PauseRequested;
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    cycle.RunCycle();  // retried: no acknowledgement yet
    EXPECT_EQ(m_measurement.SavePause, PauseRequested);
    cycle.RunCycle();
    EXPECT_EQ(m_measurement.SavePause, PauseAcknowledged);
    cycle.RunCycle();
    EXPECT_EQ(m_measurement.SavePause, PauseAcknowledged);
    EXPECT_TRUE(m_exports.empty());
    // The counter went from 1 to 3 over two paused cycles, beyond the period of 1. The export
    // after the pause is still due, so the test for it must be "at least the period"; an equality
    // test would miss it.
    EXPECT_EQ(m_measurement.SaveCounter, 3);  // counted on while paused

    m_measurement.SavePause = PauseNone;  // the GUI thread is done with the files
    cycle.RunCycle();
    EXPECT_EQ(m_exports, std::vector<Temp>{3.0L});
}

TEST_F(CycleTest, FailedOrThrowingExportKeepsTheCycleGoing) {
    m_readings = {1.0L, 2.0L, 3.0L};
    m_exportSucceeds = false;
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Completed);
    EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Completed);

    // A second cycle on the same Measurement: samples and ExportErrorCount carry on, to 3 each.
    // What has been told belongs to the cycle object, so the new one tells its failure again, now
    // with the exception's text.
    SamplingHooks throwing = Hooks();
    throwing.Export = [](Temp) -> ExportResult { throw std::runtime_error("disk gone"); };
    SamplingCycle other(m_measurement, throwing, CycleUnitMs);
    EXPECT_EQ(other.RunCycle(), SamplingCycle::Outcome::Completed);
    // The throwing hook replaces the recorder, so its attempt with 3.0 is missing here although it
    // is counted as an error.
    EXPECT_EQ(m_exports, (std::vector<Temp>{1.0L, 2.0L}));
    EXPECT_EQ(m_redraws, 3);
    EXPECT_EQ(m_measurement.Latest().Samples.SampleCount, 3);
    EXPECT_EQ(m_measurement.Latest().Counters.ExportErrorCount, 3u);
    ASSERT_FALSE(m_told.empty());
    EXPECT_EQ(m_told.back(), "failing: Export failed: disk gone. It is tried again every cycle.");
}

// However long the exports fail, the user is told once when they start failing and once
// when they work again; each failed export counts, and is tried again at the next cycle
// rather than after the export period.
TEST_F(CycleTest, AFailingExportIsToldOnceCountedAndRetriedEveryCycle) {
    // 1.0 is written, 2.0 and 3.0 are not due, and 4.0 is the first to fail. The attempts with
    // 5.0, 6.0 and 7.0 follow without waiting for the period, which makes 4 errors. Once 8.0 is
    // written the period counts afresh, so 9.0 is left out.
    m_measurement.PeriodSave = 3;
    m_measurement.SaveCounter = 3;
    m_readings = {1.0L, 2.0L, 3.0L, 4.0L, 5.0L, 6.0L, 7.0L, 8.0L, 9.0L};
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    cycle.RunCycle();  // exports 1.0
    m_exportSucceeds = false;
    for (int n = 0; n < 6; ++n) cycle.RunCycle();  // 4.0 fails, then every cycle again
    m_exportSucceeds = true;
    cycle.RunCycle();  // 8.0 written
    cycle.RunCycle();  // 9.0: not due before the period has passed again
    EXPECT_EQ(m_exports, (std::vector<Temp>{1.0L, 4.0L, 5.0L, 6.0L, 7.0L, 8.0L}));
    EXPECT_EQ(m_measurement.Latest().Counters.ExportErrorCount, 4u);
    // One message per change of state, not per failure: four failed exports give a single
    // "failing" text.
    EXPECT_EQ(m_told, (std::vector<std::string>{
                          "failing: Export failed for /data/tempC.txt: disk full. It is tried "
                          "again every cycle.",
                          "ended: The export files are written again."}));
}

TEST_F(CycleTest, TitleShowsTheValueOrTheError) {
    EXPECT_EQ(TitleText(23.46L, false), "t = 23.5 °C");
    // A small negative value that rounds to zero must lose its sign, so the title does not read
    // "-0.0".
    EXPECT_EQ(TitleText(-0.04L, false), "t = 0.0 °C");
    EXPECT_EQ(TitleText(InvalidTemp, true), "Sensor rerror!");
}

// An adapter that can be unplugged: a reading while it is away finds the line gone, and a
// reopen succeeds only once it is back.
class LineTest : public CycleTest {
  protected:
    SamplingHooks LineHooks() {
        SamplingHooks hooks = Hooks();
        // The capture copies the scripted reader before the assignment replaces it, so the new
        // hook calls the old one and not itself.
        hooks.ReadSensors = [this, read = hooks.ReadSensors] {
            EXPECT_TRUE(m_open) << "read from a closed port";
            ++m_reads;
            // The script is used up only while the adapter is present. Readings queued by a test
            // are thus the valid ones, however many cycles the line is gone.
            if (m_present) return read();
            m_clock += m_readMs;
            // The loss is noticed by reading, as with a real port; LineLost stays false until a
            // read has failed.
            m_lost = true;
            return OneSensorRead(F);
        };
        hooks.LineLost = [this] { return m_lost; };
        hooks.Reopen = [this] {
            ++m_reopens;
            // A failed reopen leaves the port closed and the line lost, so the cycle has to try
            // again and must not read in between.
            m_open = m_present;
            m_lost = !m_present;
            return m_open;
        };
        return hooks;
    }

    // One cycle per character of plugs ('+' the adapter is there, '-' it is not); checks
    // each cycle's outcome ('r' retried, 'v' valid, 'e' failure reported).
    void RunPlugged(SamplingCycle& cycle, const std::string& plugs, const std::string& outcomes) {
        // Ends just this helper when the strings differ in length, and the test that called it
        // goes on.
        ASSERT_EQ(plugs.size(), outcomes.size());
        for (std::size_t i = 0; i < plugs.size(); ++i) {
            SCOPED_TRACE("cycle " + std::to_string(i) + " of " + plugs);
            m_present = plugs[i] == '+';
            const auto outcome = cycle.RunCycle();
            EXPECT_EQ(outcome == SamplingCycle::Outcome::Retried, outcomes[i] == 'r');
            // A retried cycle publishes nothing, so the flag still belongs to an earlier reading
            // and is not checked.
            if (outcomes[i] != 'r') {
                EXPECT_EQ(m_measurement.Latest().SensorError, outcomes[i] == 'e');
            }
        }
    }

    bool m_present = true;
    bool m_open = true;
    bool m_lost = false;
    int m_reads = 0;
    int m_reopens = 0;
};

TEST_F(LineTest, UnpluggedTwiceMeasuringResumesEachTimeItReturns) {
    m_readings = {1, 2, 3, 4, 5, 6};
    const std::uint32_t reconnectsBefore = m_measurement.Latest().Counters.Reconnects;
    SamplingCycle cycle(m_measurement, LineHooks(), CycleUnitMs);

    // The third cycle reads, finds the line gone and tries one reopen. The next three reopen in
    // vain without reading, and the seventh reopens and reads in the same cycle. That makes 5
    // reopens, and 5 reads in cycles 1, 2, 3, 7 and 8.
    RunPlugged(cycle, "++----++", "vvrreevv");
    // Gone in the third reading: one reopen right after it, then one per cycle until back.
    EXPECT_EQ(m_reopens, 5);
    EXPECT_EQ(m_reads, 5);  // nothing is read from a closed port
    EXPECT_EQ(m_measurement.Latest().Counters.Reconnects - reconnectsBefore, 1u);
    // The reported cycles while it is gone are paced like any other.
    EXPECT_EQ(m_sleeps, (std::vector<std::uint32_t>{200, 200, 1000, 1000, 200, 200}));

    // Losing the line again gets two silent retries of its own. Four more reopens, three in vain,
    // bring the total to 9.
    RunPlugged(cycle, "---++", "rrevv");
    EXPECT_EQ(m_reopens, 9);
    EXPECT_EQ(m_measurement.Latest().Counters.Reconnects - reconnectsBefore, 2u);

    // History, statistics and exports go on from where they were.
    const SampleHistory s = m_measurement.Latest().Samples;
    EXPECT_EQ(s.SampleCount, 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s.History[k].Reading, 6 - k);
    EXPECT_EQ(s.MaxTemp, 6.0L);
    EXPECT_EQ(s.MinTemp, 1.0L);
    // The first absence is reported twice and the second once, so F appears two times and then one
    // time between the valid values.
    EXPECT_EQ(m_exports, (std::vector<Temp>{1, 2, F, F, 3, 4, F, 5, 6}));
    ASSERT_FALSE(m_titles.empty());
    EXPECT_EQ(m_titles.back(), "t = 6.0 °C");
}

TEST_F(LineTest, ADropThatIsOverAtOnceCostsOneRetriedReading) {
    m_readings = {1, F, 2};  // the adapter's hiccup loses the second reading's line
    SamplingHooks hooks = LineHooks();
    // Wraps the hook once more: the adapter is present all along, but a bad reading also marks the
    // line as lost. The reopen right after it succeeds at once, so the next cycle reads normally.
    hooks.ReadSensors = [this, read = hooks.ReadSensors] {
        std::vector<SensorResult> results = read();
        if (!results.front().Result.Valid()) m_lost = true;
        return results;
    };
    const std::uint32_t reconnectsBefore = m_measurement.Latest().Counters.Reconnects;
    SamplingCycle cycle(m_measurement, hooks, CycleUnitMs);
    RunPlugged(cycle, "+++", "vrv");
    EXPECT_EQ(m_reopens, 1);
    EXPECT_EQ(m_measurement.Latest().Counters.Reconnects - reconnectsBefore, 1u);
    EXPECT_EQ(m_measurement.Latest().Samples.SampleCount, 2);
}

TEST_F(LineTest, DemonstrationLeavesTheLineAlone) {
    // Without a sensor the values are computed, so even a lost line must cause neither a reopen
    // nor a read.
    m_measurement.SensorFound = false;
    m_lost = true;
    m_present = false;
    SamplingCycle cycle(m_measurement, LineHooks(), CycleUnitMs);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Completed);
    EXPECT_EQ(m_reopens, 0);
    EXPECT_EQ(m_reads, 0);
}

TEST(Demonstration, ValuesAlongTheWave) {
    EXPECT_EQ(DemonstrationTemp(0), 0.0L);
    EXPECT_NEAR(static_cast<double>(DemonstrationTemp(1)), 0.89639, 1e-5);
    EXPECT_EQ(FormatTemp(DemonstrationTemp(1)), "0.9");
    // The checked values fit 10 x sin(2 x pi x i / 70). The crest lies at 17.5, midway between two
    // samples, so 17 and 18 share the highest value, and 52 and 53 the lowest.
    for (int i : {17, 18}) EXPECT_NEAR(static_cast<double>(DemonstrationTemp(i)), 9.98993, 1e-5);
    for (int i : {52, 53}) EXPECT_NEAR(static_cast<double>(DemonstrationTemp(i)), -9.98993, 1e-5);
    // Those are the wave's extremes over the whole history.
    for (int i = 0; i < HistorySize; ++i) {
        // Compared exactly, without a tolerance: the value at 18 must not exceed the one at 17
        // even in the last bit. The demonstration test below relies on this when it takes 17 and
        // 52 as the extremes.
        EXPECT_LE(DemonstrationTemp(i), DemonstrationTemp(17)) << i;
        EXPECT_GE(DemonstrationTemp(i), DemonstrationTemp(52)) << i;
    }
}

TEST_F(CycleTest, DemonstrationFollowsSampleIndexAndNeverFails) {
    m_measurement.SensorFound = false;
    SamplingCycle cycle(m_measurement, Hooks(),
                        CycleUnitMs);  // the sensor script is empty and unused
    for (int i = 0; i < 54; ++i) EXPECT_EQ(cycle.RunCycle(), SamplingCycle::Outcome::Completed);
    const SampleHistory s = m_measurement.Latest().Samples;
    EXPECT_EQ(s.SampleIndex, 54);
    ASSERT_EQ(m_titles.size(), 54u);
    EXPECT_EQ(m_titles[0], "t = 0.0 °C");
    EXPECT_EQ(m_titles[1], "t = 0.9 °C");
    EXPECT_EQ(m_titles[17], "t = 10.0 °C");
    EXPECT_EQ(m_titles[52], "t = -10.0 °C");
    // The newest sample is entry 0, so after 54 cycles sample i sits at entry 53 - i.
    for (int i : {0, 1, 17, 18, 52, 53}) EXPECT_EQ(s.History[53 - i].Reading, DemonstrationTemp(i));
    EXPECT_EQ(s.MaxTemp, DemonstrationTemp(17));
    EXPECT_EQ(s.MinTemp, DemonstrationTemp(52));
}

// The history is handed each reading once its retries are over, as it is published, and
// never a demonstration value.
TEST_F(CycleTest, RecordHookGetsEachReportedReadingButNoDemonstration) {
    std::vector<std::pair<Temp, bool>> recorded;  // latest sample, sensor error
    SamplingHooks hooks = Hooks();
    // Captures the local vector by reference, so the cycle must not be run after this test's scope
    // ends.
    hooks.Record = [&](const PublishedReading& published) {
        recorded.emplace_back(published.Samples.History[0].Reading, published.SensorError);
    };
    m_readings = {21.5L, F, F, F, 22.0L};
    SamplingCycle cycle(m_measurement, hooks, CycleUnitMs);
    for (int i = 0; i < 5; ++i) cycle.RunCycle();
    ASSERT_EQ(recorded.size(), 3u);  // the two silent retries are not in it
    EXPECT_EQ(recorded[0], std::make_pair(21.5L, false));
    // A reported failure stores no sample, so the newest entry is still 21.5 and only the flag
    // tells the two records apart.
    EXPECT_EQ(recorded[1], std::make_pair(21.5L, true));
    EXPECT_EQ(recorded[2], std::make_pair(22.0L, false));

    // The same cycle object goes on as a demonstration, so the setting has to be read in each
    // cycle and not just at construction.
    m_measurement.SensorFound = false;
    for (int i = 0; i < 3; ++i) cycle.RunCycle();
    EXPECT_EQ(recorded.size(), 3u);
}

struct RemainingCase {
    std::uint32_t start;
    std::uint32_t now;
    std::uint32_t period;
    std::int32_t remaining;
};

class RemainingTest : public testing::TestWithParam<RemainingCase> {};

TEST_P(RemainingTest, SignedRestOfThePeriod) {
    const RemainingCase& c = GetParam();
    // The result is start + period - now in wrapping 32-bit arithmetic, read as signed. A negative
    // value means that the period has been overrun by that many milliseconds.
    EXPECT_EQ(RemainingMs(c.start, c.now, c.period), c.remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemainingTest,
    testing::Values(RemainingCase{1000, 1800, 1000, 200}, RemainingCase{1000, 2000, 1000, 0},
                    RemainingCase{1000, 2300, 1000, -300},
                    RemainingCase{0xFFFFFF00u, 0x00000220u, 1000, 200},  // across the wrap
                    RemainingCase{0xFFFFFFFFu, 0x00000000u, 2000, 1999},
                    RemainingCase{0xFFFFFC18u, 0x00000400u, 1000, -1024},
                    RemainingCase{0x7FFFFF00u, 0x80000020u, 1000, 712}));

TEST_F(CycleTest, PacingSleepsTheRestOfThePeriodAcrossTheWrap) {
    // 512 ms before the wrap, so the first reading of 800 ms ends beyond it.
    m_clock = 0xFFFFFE00u;  // the counter wraps during the first cycle
    m_readings = {1.0L, 2.0L, 3.0L, F, 4.0L};
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    cycle.RunCycle();
    cycle.RunCycle();
    m_readMs = 1300;  // a cycle longer than the period starts the next at once
    cycle.RunCycle();
    m_readMs = 800;
    cycle.RunCycle();  // retried: no pause
    cycle.RunCycle();
    // The sleeps belong to the first, second and fifth cycle. The third overran by 300 ms and the
    // fourth was retried. The fifth gets a full period from its own start, so the lost time is not
    // made up by shortening it.
    EXPECT_EQ(m_sleeps, (std::vector<std::uint32_t>{200, 200, 200}));
    EXPECT_EQ(m_clock, 0xFFFFFE00u + 1000 + 1000 + 1300 + 800 + 1000);
}

TEST_F(CycleTest, LateWakingDoesNotAddUp) {
    m_oversleepMs = 3;
    m_readings = {1.0L, 2.0L, 3.0L, F, 4.0L, 5.0L};
    // The first sleep wakes at 1003 instead of 1000. The second cycle still counts from 1000 and
    // has read by 1803, so it sleeps 197. Counting from the wake-up would ask for 200 each time
    // and drift by 3 ms a cycle.
    SamplingCycle cycle(m_measurement, Hooks(), CycleUnitMs);
    for (int i = 0; i < 6; ++i) cycle.RunCycle();
    // Starts stay on the 1000 ms grid although every wake-up is 3 ms late; the retried
    // cycle and the one after it start at once, which sets a new grid.
    EXPECT_EQ(m_sleeps, (std::vector<std::uint32_t>{200, 197, 197, 200, 197}));
}

TEST_F(CycleTest, PeriodIsTwoUnitsWithoutNT) {
    m_measurement.OneSecondCycle = false;
    m_readings = {1.0L};
    SamplingCycle(m_measurement, Hooks(), CycleUnitMs).RunCycle();
    // 2000 ms less the 800 ms of the reading.
    EXPECT_EQ(m_sleeps, std::vector<std::uint32_t>{1200});
    EXPECT_EQ(CyclePeriodMs(CycleUnitMs, m_measurement.OneSecondCycle), 2000u);
    m_measurement.OneSecondCycle = true;
    EXPECT_EQ(CyclePeriodMs(CycleUnitMs, m_measurement.OneSecondCycle), 1000u);
}

TEST_F(CycleTest, RunMovesOneToTwoAndEndsWithThreeAfterAStop) {
    m_measurement.ProcessState = ProcessStarting;
    m_readings = {1.0L, 2.0L, 3.0L, 4.0L};
    // The first redraw comes before any cycle, so redraw 4 belongs to the third cycle. A stop does
    // not cut that cycle short: its sample is kept and one reading stays in the script.
    m_onRedraw = [this] {
        if (m_redraws == 1) {
            EXPECT_EQ(m_measurement.ProcessState, ProcessStarting);  // the first redraw
        } else {
            EXPECT_EQ(m_measurement.ProcessState, ProcessRunning);
        }
        if (m_redraws == 4)
            m_measurement.ProcessState = ProcessStopped;  // a stop during the third cycle
    };
    SamplingCycle(m_measurement, Hooks(), CycleUnitMs).Run();
    EXPECT_EQ(m_measurement.ProcessState, ProcessFinished);
    EXPECT_EQ(m_measurement.Latest().Samples.SampleCount, 3);  // the cycle in progress was finished
    EXPECT_EQ(m_readings.size(), 1u);
}

TEST_F(CycleTest, StopBeforeTheMoveToTwoEndsWithoutACycle) {
    m_measurement.ProcessState = ProcessStarting;
    // The reading must stay unused. The move to running has to depend on the state still being
    // ProcessStarting; a plain store would overwrite the stop and the loop would go on.
    m_readings = {1.0L};
    m_onRedraw = [this] {
        m_measurement.ProcessState = ProcessStopped;
    };  // Stop clicked before the thread ran
    SamplingCycle(m_measurement, Hooks(), CycleUnitMs).Run();
    EXPECT_EQ(m_measurement.ProcessState, ProcessFinished);
    EXPECT_EQ(m_redraws, 1);
    EXPECT_EQ(m_readings.size(), 1u);
}

TEST_F(CycleTest, RetriedCyclesStillSeeTheStop) {
    m_measurement.ProcessState = ProcessStarting;
    m_readings = {F};
    SamplingHooks hooks = Hooks();
    // Sets the stop from within a reading that fails. The state must be looked at after a retry
    // too, not only after a completed cycle, so the one redraw is the one at the start.
    hooks.ReadSensors = [this] {
        m_measurement.ProcessState = ProcessStopped;
        return OneSensorRead(F);
    };
    SamplingCycle(m_measurement, hooks, CycleUnitMs).Run();
    EXPECT_EQ(m_measurement.ProcessState, ProcessFinished);
    EXPECT_EQ(m_redraws, 1);
}

TEST_F(CycleTest, AnExceptionOutsideReadingAndExportStillEndsWithThree) {
    m_measurement.ProcessState = ProcessStarting;
    m_readings = {1.0L, 2.0L};
    // Throws in the first cycle's redraw, outside the parts that turn exceptions into failures.
    // Run must still set ProcessFinished, because whoever stops the measurement waits for that
    // state.
    m_onRedraw = [this] {
        if (m_redraws == 2) throw std::runtime_error("window gone");
    };
    SamplingCycle(m_measurement, Hooks(), CycleUnitMs).Run();
    EXPECT_EQ(m_measurement.ProcessState, ProcessFinished);
}

// A redraw handed over without a wait runs later, when the cycle awaits it: still once per
// published reading, each showing its own reading (retries and failures included), and the
// last one before the end is told.
TEST_F(CycleTest, DeferredRedrawsEachShowTheirReadingAndAllRunBeforeTheEnd) {
    m_measurement.ProcessState = ProcessStarting;
    m_readings = {1.0L, F, 2.0L, F, F, F, 3.0L};
    std::vector<std::uint32_t> shown;  // the reading count each redraw saw
    int pending = 0;
    SamplingHooks hooks = Hooks();
    // Only notes that a redraw is due. What it would show is read later, in AwaitDisplay, from
    // whatever is published by then.
    hooks.UpdateDisplay = [&] { ++pending; };
    hooks.AwaitDisplay = [&] {
        ASSERT_LE(pending, 1) << "a redraw was handed over before the one before had run";
        // The cycle may wait with nothing outstanding; such calls must not add an entry to shown.
        if (pending == 0) return;
        pending = 0;
        shown.push_back(m_measurement.Latest().Counters.ReadingCount);
        // Asks for the stop once the script is used up. The redraw still outstanding then has to
        // run before ProcessFinished is set, which the next check confirms.
        if (m_readings.empty()) m_measurement.ProcessState = ProcessStopped;
        EXPECT_NE(m_measurement.ProcessState, ProcessFinished);
    };
    SamplingCycle(m_measurement, hooks, CycleUnitMs).Run();
    EXPECT_EQ(m_measurement.ProcessState, ProcessFinished);
    EXPECT_EQ(pending, 0);
    // The start's (nothing read yet), then one per reported reading: 1.0, 2.0 (the F before
    // it a silent retry), the third F in a row, 3.0.
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{0, 1, 3, 6, 7}));
}

}  // namespace
}  // namespace qm52::measure
