// SPDX-License-Identifier: GPL-3.0-or-later
// The sampling thread against owsim: start, cycles, faults and their recovery, stop, the
// hand-overs with the GUI thread and the export files while the thread rewrites them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "bus/OneWire.h"
#include "bus/SensorSearch.h"
#include "measure/DataFiles.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorPort.h"
#include "measure/SensorReading.h"
#include "measure/qt/ReadTemp.h"
#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"
#include "uartio/uartio.h"

namespace qm52::measure {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto Patience = 60s;  // generous: a loaded CI machine under ThreadSanitizer
constexpr int PrimingAttempts = 20;
constexpr SamplingTiming FastTiming{.PeriodUnitMs = 20, .ConversionMs = 5};

// What UpdateDisplay saw, on the GUI thread, as the window's drawing would read it.
struct Redraw {
    std::uint8_t State;
    bool Error;
    std::uint8_t Count;
    Temp Newest;
    Clock::time_point When;
};

// Processes events until done() holds; false after the patience has run out.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = Patience) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One whole export line: an optional sign, digits, ".", one digit, "'", the unit, CR LF.
bool IsExportLine(const std::string& text, char unit) {
    const std::string end = std::string("'") + unit + "\r\n";
    if (text.size() < end.size() + 3 ||
        text.compare(text.size() - end.size(), end.size(), end) != 0)
        return false;
    const std::string number = text.substr(0, text.size() - end.size());
    const std::size_t start = (number[0] == '+' || number[0] == '-') ? 1 : 0;
    const std::size_t point = number.size() - 2;
    if (number[point] != '.' || !std::isdigit(static_cast<unsigned char>(number.back())) ||
        point == start)
        return false;
    for (std::size_t i = start; i < point; ++i)
        if (!std::isdigit(static_cast<unsigned char>(number[i]))) return false;
    return true;
}

namespace fs = std::filesystem;

constexpr const char* NoCom1 = "/nonexistent/qm52-com1";

// Points this program's ports/com1 at target in one step, so COM1 never falls through to a
// real serial port.
void PointCom1At(const std::string& target) {
    const fs::path link = fs::read_symlink("/proc/self/exe").parent_path() / "ports" / "com1";
    const fs::path staged = link.string() + ".new";
    fs::remove(staged);
    fs::create_symlink(target, staged);
    fs::rename(staged, link);
}

class ReadTempTest : public testing::Test {
  protected:
    void SetUp() override { m_measurement.OneSecondCycle = true; }

    void TearDown() override {
        if (m_thread) Stop();
        PurgeCOM();
        CloseCOM();
        m_sim.reset();
        PointCom1At(NoCom1);
    }

    void StartSim(const std::string& type, const std::string& temp, std::uint8_t typeCode) {
        m_sim = std::make_unique<test::OwSimProcess>(
            std::vector<std::string>{"--type", type, "--temp", temp});
        ASSERT_TRUE(m_sensorPort.OpenNamed(m_sim->SlavePath()));
        const bus::SearchResult search = bus::FindSensor();
        ASSERT_TRUE(search.Found);
        m_sensorPort.Sensor = search.Identity;
        ASSERT_EQ(m_sensorPort.Sensor.SensorType, typeCode);
        m_measurement.SensorFound = true;
        // One conversion first: a Convert T lost to a busy machine then repeats the set value
        // instead of the power-up 85.0.
        const Temp set = std::stold(temp);
        SensorReader reader(SensorRom(search.Identity));
        bool primed = false;
        for (int i = 0; i < PrimingAttempts && !primed; ++i) primed = reader.Read(0).Value == set;
        ASSERT_TRUE(primed);
    }

    // The adapter plugged in at COM1: a new owsim behind this program's ports/com1.
    void PlugIn() {
        m_sim = std::make_unique<test::OwSimProcess>(
            std::vector<std::string>{"--type", "ds18b20", "--temp", "30.0"});
        PointCom1At(m_sim->SlavePath());
    }

    // Unplugged: owsim ends and its pseudo-terminal hangs up under the open port. The link
    // goes first: the terminal's number is free after that and may go to another program's
    // terminal, which a reopen must not reach.
    void Unplug() {
        PointCom1At(NoCom1);
        m_sim.reset();
    }

    void StartOnCom1(const SamplingTiming& timing = FastTiming) {
        PlugIn();
        ASSERT_TRUE(m_sensorPort.Open(1));
        m_measurement.SensorFound = true;
        m_sensorPort.Sensor.SensorType = SensorDS18B20;
        Start(timing);
        ASSERT_TRUE(WaitForRedraw([](const Redraw& r) { return !r.Error && r.Count > 0; }));
    }

    // As the Start command does it: SaveCounter first, the thread, then ProcessState 1.
    void Start(const SamplingTiming& timing = FastTiming) {
        m_measurement.SaveCounter = m_measurement.PeriodSave.load();
        m_thread = ReadTemp::Start(
            &m_window, m_measurement, m_sensorPort, [this] { RecordRedraw(); }, timing);
        m_measurement.ProcessState = ProcessStarting;
    }

    // As the Stop command does it: 0, wait for 3, 0; then the thread object is gone.
    void Stop() {
        m_measurement.ProcessState = ProcessStopped;
        EXPECT_TRUE(WaitUntil([this] { return m_measurement.ProcessState == ProcessFinished; }));
        m_measurement.ProcessState = ProcessStopped;
        EXPECT_TRUE(WaitUntil([this] { return m_thread.isNull(); })) << "not deleted";
    }

    void RecordRedraw() {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        const PublishedReading published = m_measurement.Latest();
        const SampleHistory& s = published.Samples;
        m_redraws.push_back({m_measurement.ProcessState.load(), published.SensorError,
                             s.SampleCount, s.History[0].Reading, Clock::now()});
    }

    // Waits for n more redraws after the ones seen so far.
    bool WaitForRedraws(std::size_t n) {
        const std::size_t target = m_redraws.size() + n;
        return WaitUntil([&] { return m_redraws.size() >= target; });
    }
    bool WaitForRedraw(const std::function<bool(const Redraw&)>& match) {
        std::size_t seen = m_redraws.size();
        return WaitUntil([&] {
            for (; seen < m_redraws.size(); ++seen)
                if (match(m_redraws[seen])) return true;
            return false;
        });
    }
    std::string Title() {
        QCoreApplication::processEvents();
        return m_window.windowTitle().toStdString();
    }

    Measurement m_measurement;
    SensorPort m_sensorPort;  // the GUI thread's: the thread hands a new sensor back here
    QWidget m_window;
    std::unique_ptr<test::OwSimProcess> m_sim;
    QPointer<ReadTemp> m_thread;
    std::vector<Redraw> m_redraws;
};

struct SensorCase {
    const char* type;
    const char* setTemp;
    std::uint8_t code;
    Temp expected;
    const char* title;
};

class ReadTempSensorTest : public ReadTempTest, public testing::WithParamInterface<SensorCase> {};

TEST_P(ReadTempSensorTest, MeasuresUntilStoppedAndDeletesItself) {
    const SensorCase& c = GetParam();
    StartSim(c.type, c.setTemp, c.code);
    Start();
    ASSERT_TRUE(WaitForRedraws(5));
    EXPECT_EQ(m_redraws[0].State, ProcessStarting);  // the first, synchronised redraw
    EXPECT_EQ(m_redraws[0].Count, 0);
    // A loaded machine may lose a reading now and then; every valid one is the set value.
    std::uint8_t valid = 0;
    for (std::size_t i = 1; i < m_redraws.size(); ++i) {
        EXPECT_EQ(m_redraws[i].State, ProcessRunning);
        if (m_redraws[i].Error) continue;
        EXPECT_EQ(m_redraws[i].Count, ++valid);
        EXPECT_EQ(m_redraws[i].Newest, c.expected);
    }
    EXPECT_GE(valid, 3);
    EXPECT_TRUE(WaitUntil([&] { return Title() == c.title; })) << Title();
    Stop();
    // The redraws are handed over without a wait: the last one has still run before the end
    // was told, and none comes after it.
    const std::size_t redraws = m_redraws.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_redraws.size(), redraws) << "a redraw after the end";
    EXPECT_EQ(m_redraws.back().Count, m_measurement.Latest().Samples.SampleCount);
    const SampleHistory s = m_measurement.Latest().Samples;
    EXPECT_EQ(s.MaxTemp, c.expected);
    EXPECT_EQ(s.MinTemp, c.expected);
    EXPECT_GE(s.SampleCount, valid);  // the cycle in progress at the stop may have added one
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, ReadTempSensorTest,
    testing::Values(SensorCase{"ds18b20", "21.5", SensorDS18B20, 21.5L, "t = 21.5 °C"},
                    SensorCase{"ds18s20", "-10.5", SensorDS18S20, -10.5L, "t = -10.5 °C"}),
    [](const auto& info) { return std::string(info.param.type); });

struct FaultCase {
    const char* name;
    const char* fault;
    bool atStart;       // in force before the first reading, or set after valid readings
    bool everyReading;  // no reading gets through while it lasts
};

class ReadTempFaultTest : public ReadTempTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(ReadTempFaultTest, ReportsAfterTwoRetriesAndRecovers) {
    const FaultCase& c = GetParam();
    StartSim("ds18b20", "30.0", SensorDS18B20);
    if (c.atStart) m_sim->Command(std::string("fault ") + c.fault);
    Start();
    if (!c.atStart) {
        ASSERT_TRUE(WaitForRedraws(3));
        m_sim->Command(std::string("fault ") + c.fault);
    }
    ASSERT_TRUE(WaitForRedraw([](const Redraw& r) { return r.Error; }));
    EXPECT_TRUE(WaitUntil([this] { return Title() == "Sensor rerror!"; })) << Title();
    const std::uint8_t countAtError = m_measurement.Latest().Samples.SampleCount;
    if (c.everyReading) {
        ASSERT_TRUE(WaitForRedraws(2));
        EXPECT_TRUE(m_redraws.back().Error);
        EXPECT_EQ(m_measurement.Latest().Samples.SampleCount,
                  countAtError);  // a failure leaves no trace
    }
    if (c.atStart && c.everyReading) {
        EXPECT_EQ(countAtError, 0);
    }

    // Recovered: the set value enters the history again.
    m_sim->Command("fault none");
    ASSERT_TRUE(WaitForRedraw(
        [&](const Redraw& r) { return !r.Error && r.Newest == 30.0L && r.Count > countAtError; }));
    EXPECT_TRUE(WaitUntil([this] { return Title() == "t = 30.0 °C"; })) << Title();
    Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadTempFaultTest,
    testing::Values(FaultCase{"CrcEveryReading", "crc 1", true, true},
                    FaultCase{"EmptyBus", "empty", true, true},
                    FaultCase{"AdapterUnpluggedWhileMeasuring", "noecho", false, true},
                    FaultCase{"BusShortAtTheStart", "heldlow", true, true},
                    FaultCase{"BusShortWhileMeasuring", "heldlow", false, true},
                    // A sensor that resets at every Convert T keeps its
                    // power-on 85.0, which is never shown.
                    FaultCase{"ResetAtEveryConversion", "brownout 1", true, true},
                    FaultCase{"BrownOutWhileMeasuring", "brownout 1", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct GlitchCase {
    const char* name;
    const char* fault;
    bool reported;  // whether the run of failed readings reaches a third in a row
};

class ReadTempGlitchTest : public ReadTempTest, public testing::WithParamInterface<GlitchCase> {};

// Each run of failed readings gets its own two silent retries, however many runs there are.
// (A glitch after every good reading would turn any reading lost to a busy machine into a
// third failure in a row; the cycle's own tests cover that pattern.)
TEST_P(ReadTempGlitchTest, OnlyAThirdFailureInARowIsReported) {
    const GlitchCase& c = GetParam();
    StartSim("ds18b20", "22.0", SensorDS18B20);
    const long readsBefore = std::stol(m_sim->Stats().at("reads"));
    m_sim->Command(std::string("fault ") + c.fault);  // counts scratchpad reads from here
    Start();
    ASSERT_TRUE(WaitForRedraws(16));
    Stop();
    const long reads = std::stol(m_sim->Stats().at("reads")) - readsBefore;
    int errors = 0;
    for (std::size_t i = 1; i < m_redraws.size(); ++i) {
        if (m_redraws[i].Error)
            ++errors;
        else
            EXPECT_EQ(m_redraws[i].Newest, 22.0L);
    }
    const int completed = static_cast<int>(m_redraws.size()) - 1;
    EXPECT_EQ(m_measurement.Latest().Samples.SampleCount, completed - errors);
    if (c.reported) {
        EXPECT_EQ(errors, completed);
        EXPECT_LE(reads, completed + SilentRetries);  // a reading lost to a busy machine reads none
    } else {
        EXPECT_EQ(errors, 0);
        EXPECT_GE(reads - completed, 4);  // the glitches, each retried
    }
}

INSTANTIATE_TEST_SUITE_P(Glitches, ReadTempGlitchTest,
                         testing::Values(GlitchCase{"EveryThirdReading", "crc 3", false},
                                         GlitchCase{"EveryFourthReading", "crc 4", false},
                                         GlitchCase{"BrownOutEveryThirdConversion", "brownout 3",
                                                    false},
                                         GlitchCase{"EveryReading", "crc 1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A DS18S20 put in place of the DS18B20 while measuring is identified before its first value
// is decoded: every value shown is the temperature, and the program state names the new one.
TEST_F(ReadTempTest, ASensorOfAnotherTypeIsIdentifiedWhileMeasuring) {
    StartSim("ds18b20", "21.5", SensorDS18B20);
    Start();
    ASSERT_TRUE(WaitForRedraw([](const Redraw& r) { return !r.Error && r.Count >= 2; }));
    m_sim->Command("type ds18s20");
    m_sim->Command("temp 21.5");
    ASSERT_TRUE(WaitUntil([this] { return m_sensorPort.Sensor.SensorType == SensorDS18S20; }));
    ASSERT_TRUE(WaitForRedraws(5));
    Stop();
    EXPECT_EQ(m_sensorPort.Sensor.SerialHigh >> 24, 0x10u);  // the new family
    for (const Redraw& r : m_redraws) {
        if (!r.Error && r.Count > 0) {
            EXPECT_EQ(r.Newest, 21.5L);
        }
    }
    EXPECT_EQ(m_measurement.Latest().Samples.MinTemp, 21.5L);
}

// Echo noise gets one corrupted scratchpad in 256 through the CRC; none of them may become a
// value. Each level runs more cycles than a minute of the product's period has readings
// (three a cycle at most), every cycle exporting, and every value shown or exported must be
// the one the sensor holds. At 5 per 1000 most readings get through, so the run also shows
// that the checks do not throw good readings away.
struct NoiseCase {
    int perMille;
    bool someValid;
};

class ReadTempNoiseTest : public ReadTempTest, public testing::WithParamInterface<NoiseCase> {};

TEST_P(ReadTempNoiseTest, NoValueTheSensorDidNotHold) {
    constexpr int CyclesToRun = 200;
    test::TempDir dir;
    ExportFileChoice automatic;
    m_measurement.Save = true;
    m_measurement.PeriodSave = 0;
    ASSERT_TRUE(OpenDataFiles(dir.Path() + "/", automatic));
    StartSim("ds18b20", "22.0", SensorDS18B20);
    m_sim->Command("fault noise " + std::to_string(GetParam().perMille));
    std::set<std::string> exported;
    Start(SamplingTiming{.PeriodUnitMs = 0, .ConversionMs = 0});
    ASSERT_TRUE(WaitUntil([&] {
        // From the first cycle's redraw on, after its export.
        if (m_redraws.size() > 1) exported.insert(ReadAll(dir.File("DATA/tempC.txt")));
        return m_redraws.size() > CyclesToRun;
    }));
    Stop();
    exported.insert(ReadAll(dir.File("DATA/tempC.txt")));
    int valid = 0;
    for (std::size_t i = 1; i < m_redraws.size(); ++i) {
        if (m_redraws[i].Error) continue;
        ++valid;
        EXPECT_EQ(m_redraws[i].Newest, 22.0L);
    }
    // The failure is exported as its described marker, never as a temperature.
    const std::set<std::string> allowed{ExportLine(22.0L, 'C'), ExportLine(InvalidTemp, 'C')};
    for (const std::string& text : exported) EXPECT_TRUE(allowed.contains(text)) << text;
    if (GetParam().someValid) {
        EXPECT_GT(valid, CyclesToRun / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ReadTempNoiseTest,
                         testing::Values(NoiseCase{5, true}, NoiseCase{50, false},
                                         NoiseCase{200, false}),
                         [](const auto& info) {
                             return "PerMille" + std::to_string(info.param.perMille);
                         });

TEST_F(ReadTempTest, UnpluggedAdapterIsFoundAgainUnderItsPortTwice) {
    const std::uint32_t reconnectsBefore = m_measurement.Latest().Counters.Reconnects;
    StartOnCom1();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("unplugged " + std::to_string(round) + " times");
        Unplug();
        ASSERT_TRUE(WaitForRedraw([](const Redraw& r) { return r.Error; }));
        EXPECT_TRUE(WaitUntil([this] { return Title() == "Sensor rerror!"; })) << Title();
        const std::uint8_t countWhileGone = m_measurement.Latest().Samples.SampleCount;
        ASSERT_TRUE(WaitForRedraws(3));  // it stays away for a few cycles
        EXPECT_TRUE(m_redraws.back().Error);

        const std::size_t replugged = m_redraws.size();
        PlugIn();
        ASSERT_TRUE(WaitForRedraw([&](const Redraw& r) { return !r.Error; }));
        const auto firstValid = std::find_if(m_redraws.begin() + replugged, m_redraws.end(),
                                             [](const Redraw& r) { return !r.Error; });
        EXPECT_EQ(firstValid->Count, countWhileGone + 1);  // the history goes on
        EXPECT_TRUE(WaitUntil([this] { return Title() == "t = 30.0 °C"; })) << Title();
        EXPECT_EQ(m_measurement.Latest().Counters.Reconnects - reconnectsBefore,
                  static_cast<std::uint32_t>(round));
    }
    EXPECT_EQ(m_sensorPort.OpenPort, 1);  // the menu's check mark stays on COM1
    for (const Redraw& r : m_redraws) {
        if (!r.Error && r.Count > 0) {
            EXPECT_EQ(r.Newest, 30.0L);  // never a power-on 85.0
        }
    }
    Stop();
}

TEST_F(ReadTempTest, StopWhileTheAdapterIsGoneEndsWithinTheCycle) {
    constexpr SamplingTiming productPeriod{.PeriodUnitMs = CycleUnitMs, .ConversionMs = 5};
    StartOnCom1(productPeriod);
    Unplug();
    ASSERT_TRUE(WaitForRedraw([](const Redraw& r) { return r.Error; }));
    ASSERT_TRUE(WaitForRedraws(1));  // a cycle that began with the adapter gone
    const auto asked = Clock::now();
    Stop();
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(2 * CycleUnitMs));
}

TEST_F(ReadTempTest, StopBeforeTheThreadRanStillEndsIt) {
    StartSim("ds18b20", "20.0", SensorDS18B20);
    const std::string convertsBefore = m_sim->Stats().at("convert");
    Start();
    m_measurement.ProcessState =
        ProcessStopped;  // before any event ran: the first redraw is still queued
    ASSERT_TRUE(WaitUntil([this] { return m_measurement.ProcessState == ProcessFinished; }));
    m_measurement.ProcessState = ProcessStopped;
    ASSERT_TRUE(WaitUntil([this] { return m_thread.isNull(); }));
    ASSERT_EQ(m_redraws.size(), 1u);
    EXPECT_EQ(m_measurement.Latest().Samples.SampleCount, 0);
    EXPECT_EQ(m_sim->Stats().at("convert"), convertsBefore);  // the bus was never used
}

TEST_F(ReadTempTest, DemonstrationRunsWithoutASensor) {
    Start();
    ASSERT_TRUE(WaitForRedraws(3));
    Stop();
    EXPECT_EQ(m_redraws[1].Newest, 0.0L);
    EXPECT_EQ(m_redraws[2].Newest, DemonstrationTemp(1));
}

// A reader in a tight loop only ever finds one whole line, while the thread rewrites both
// files as fast as it can; a pause hand-over in the middle keeps the thread off the files.
TEST_F(ReadTempTest, ExportFilesAreNeverSeenEmptyOrPartial) {
    test::TempDir dir;
    ExportFileChoice automatic;
    m_measurement.Save = true;
    m_measurement.PeriodSave = 0;  // every cycle exports
    SetExportFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    ASSERT_TRUE(OpenDataFiles(dir.Path() + "/", automatic));
    ASSERT_TRUE(WriteDataFiles(0.0L));

    std::atomic<bool> reading{true};
    std::atomic<long> reads{0};
    std::atomic<long> bad{0};
    std::string badText;
    std::thread reader([&] {
        while (reading) {
            const std::string c = ReadAll(dir.File("DATA/tempC.txt"));
            const std::string f = ReadAll(dir.File("DATA/tempF.txt"));
            if (!IsExportLine(c, 'C') || !IsExportLine(f, 'F')) {
                if (bad++ == 0) badText = c + "|" + f;
            }
            ++reads;
        }
    });

    Start(SamplingTiming{.PeriodUnitMs = 0, .ConversionMs = 0});
    ASSERT_TRUE(WaitForRedraws(150));

    // The saving dialog's hand-over: after the acknowledgement nothing touches the files.
    m_measurement.SavePause = PauseRequested;
    ASSERT_TRUE(WaitUntil([this] { return m_measurement.SavePause == PauseAcknowledged; }));
    CloseCelsiusFile();
    const std::string held = ReadAll(dir.File("DATA/tempC.txt"));
    ASSERT_TRUE(WaitForRedraws(20));
    EXPECT_EQ(ReadAll(dir.File("DATA/tempC.txt")), held);
    ASSERT_TRUE(OpenDataFiles(dir.Path() + "/", automatic));
    m_measurement.SavePause = PauseNone;
    ASSERT_TRUE(WaitForRedraws(150));

    Stop();
    reading = false;
    reader.join();
    SetExportFailureHandler(nullptr);
    EXPECT_GT(reads.load(), 100);
    EXPECT_EQ(bad.load(), 0) << badText;
}

TEST_F(ReadTempTest, ProductPeriodPacesCyclesOneSecondApart) {
    StartSim("ds18b20", "19.0", SensorDS18B20);
    Start(SamplingTiming{});  // 1000 ms period, 750 ms conversion
    ASSERT_TRUE(WaitForRedraws(6));
    Stop();
    // Redraws are timed on the GUI thread, which a loaded machine may hold up, so only the
    // span of four cycles is judged: paced, it is 4 s; unpaced, about 4 x 0.8 s.
    constexpr auto slack = 300ms;
    const auto span = m_redraws[5].When - m_redraws[1].When;
    EXPECT_GE(span, 4 * 1000ms - slack);
    EXPECT_LT(span, 20s);
    for (std::size_t i = 1; i < m_redraws.size(); ++i) EXPECT_EQ(m_redraws[i].Newest, 19.0L);
}

}  // namespace
}  // namespace qm52::measure
