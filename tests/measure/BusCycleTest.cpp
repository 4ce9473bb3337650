// SPDX-License-Identifier: GPL-3.0-or-later
// The sampling cycle with the product's bus hooks on owsim buses of several devices: one
// conversion per pass, every sensor read by its ROM with its own checks, failures and state,
// the shown sensor driving the history and the title with its calibration, sensors that
// fail, leave, arrive, or are swapped for another.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/SensorSearch.h"
#include "measure/DataFiles.h"
#include "measure/ExportFileChoice.h"
#include "measure/SamplingCycle.h"
#include "tests/bus/BusFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/TestPaths.h"

namespace qm52::measure {
namespace {

using bus::ReadFailure;

class CycleOnBus : public test::BusOnOwSim {
  protected:
    // owsim with args; the sensor the search dialog would have left (the first temperature
    // sensor found) and a cycle with the product's hooks on it, without waits.
    void StartCycle(std::vector<std::string> args) {
        StartSim(std::move(args));
        std::vector<bus::RomCode> roms;
        ASSERT_EQ(bus::SearchRoms(roms), ReadFailure::None);
        const auto sensor = std::ranges::find_if(roms, [](const bus::RomCode& rom) {
            return bus::IdentifySensor(rom).SensorType != SensorNone;
        });
        if (sensor != roms.end()) m_port.Sensor = bus::IdentifySensor(*sensor);
        m_measurement.ProcessState = ProcessRunning;
        m_measurement.SensorFound = true;
        m_measurement.OneSecondCycle = true;
        SamplingHooks hooks = ProductHooks(
            {.PeriodUnitMs = 0, .ConversionMs = 0}, 0, m_port.Sensor,
            [this](const bus::SensorIdentity& shown) { m_newSensors.push_back(shown); });
        hooks.UpdateDisplay = [] {};
        hooks.SetTitle = [this](const std::string& title) { m_titles.push_back(title); };
        hooks.Sleep = [](std::uint32_t) {};
        m_cycle.emplace(m_measurement, std::move(hooks), 0);
    }

    // Passes until one completes: a failing shown sensor is retried silently first.
    void RunCompleted() {
        for (int pass = 0; pass <= SilentRetries; ++pass)
            if (m_cycle->RunCycle() == SamplingCycle::Outcome::Completed) return;
        ADD_FAILURE() << "no cycle completed after the silent retries";
    }

    std::vector<BusSensorStatus> Sensors() const { return m_measurement.Latest().Sensors; }

    const BusSensorStatus* Find(const std::vector<BusSensorStatus>& sensors,
                                const std::string& id) const {
        const auto it = std::ranges::find(sensors, id, &BusSensorStatus::Id);
        return it == sensors.end() ? nullptr : &*it;
    }

    Temp Shown() const { return m_measurement.Latest().Samples.History[0].Reading; }

    // The devices on owsim's bus in bus order, by their written identity.
    std::vector<std::string> SimDevices() {
        std::vector<std::string> names;
        std::string list = Sim().Command("list");
        std::size_t at = list.find(' ');
        while (at != std::string::npos) {
            const std::size_t end = list.find(' ', at + 1);
            const std::string word = list.substr(at + 1, end - at - 1);
            names.push_back(word.substr(0, word.find(':')));
            at = end;
        }
        return names;
    }

    // A counter of one device's "stats".
    long DeviceCounter(const std::string& device, const std::string& name) {
        const std::string stats = Sim().Command("on " + device + " stats");
        const std::size_t at = stats.find(" " + name + "=");
        if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + stats);
        return std::stol(stats.substr(at + name.size() + 2));
    }

    Measurement m_measurement;
    std::optional<SamplingCycle> m_cycle;
    std::vector<bus::SensorIdentity> m_newSensors;
    std::vector<std::string> m_titles;
};

struct BusCase {
    const char* name;
    std::vector<std::string> devices;  // --sensor specs, in bus order
};

void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Many(int count, const std::string& spec) {
    return std::vector<std::string>(static_cast<std::size_t>(count), spec);
}

// The temperature a --sensor spec sets; InvalidTemp for a device that is no sensor.
Temp SpecTemp(const std::string& spec) {
    if (spec.starts_with("other")) return InvalidTemp;
    const std::size_t at = spec.find("temp=");
    return at == std::string::npos ? 25.0625L : std::stold(spec.substr(at + 5));
}

class Buses : public CycleOnBus, public testing::WithParamInterface<BusCase> {};

// Each device listed once in bus order with its identity and type; each sensor read with one
// broadcast conversion per cycle; the first sensor shown.
TEST_P(Buses, EverySensorReadEachCycleWithOneConversion) {
    std::vector<std::string> args;
    for (const std::string& spec : GetParam().devices) args.insert(args.end(), {"--sensor", spec});
    StartCycle(args);
    const std::vector<std::string> names = SimDevices();
    ASSERT_EQ(names.size(), GetParam().devices.size());

    for (int cycle = 0; cycle < 2; ++cycle) RunCompleted();
    const std::vector<BusSensorStatus> sensors = Sensors();
    ASSERT_EQ(sensors.size(), names.size());
    std::vector<std::string> ids;
    for (const BusSensorStatus& s : sensors) ids.push_back(s.Id);
    std::vector<std::string> sortedNames = names;
    std::ranges::sort(sortedNames);
    std::ranges::sort(ids);
    EXPECT_EQ(ids, sortedNames);  // every device once, whatever the search's order

    std::optional<Temp> first;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const BusSensorStatus* s = Find(sensors, names[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Id, bus::SensorIdText(s->Rom));
        EXPECT_EQ(s->SensorType, bus::IdentifySensor(s->Rom).SensorType);
        const Temp expected = SpecTemp(GetParam().devices[i]);
        if (expected == InvalidTemp) {
            EXPECT_EQ(s->SensorType, SensorNone);
            EXPECT_EQ(s->Value, InvalidTemp);
            continue;
        }
        // A DS18S20/DS1820 reads to half a degree with the count bytes: close, not exact.
        EXPECT_NEAR(static_cast<double>(s->Value), static_cast<double>(expected), 0.1);
        EXPECT_EQ(s->State, SensorState::Reading);
        EXPECT_EQ(s->FailuresInRow, 0u);
        EXPECT_GT(s->LastValidUnixMs, 0);
    }
    for (const BusSensorStatus& s : sensors)
        if (!first && s.SensorType != SensorNone) first = s.Value;
    ASSERT_TRUE(first);
    EXPECT_EQ(Shown(), *first);
    EXPECT_FALSE(m_measurement.Latest().SensorError);
    // Two cycles, one conversion each, whatever the number of sensors.
    EXPECT_EQ(Counter("convert"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Buses,
    testing::Values(
        BusCase{"One", {"ds18b20,temp=21.5"}},
        BusCase{"Two", {"ds18b20,temp=21.5", "ds18b20,temp=-7.25"}},
        BusCase{"Eight", Many(8, "ds18b20,temp=4.5")},
        BusCase{"Twenty", Many(20, "ds18b20,temp=30.125")},
        BusCase{"MixedTypesAndANonSensor",
                {"ds18s20,temp=24", "other", "ds18b20,temp=-10.125", "ds1820,temp=-25"}},
        // The last serial bit before the CRC is all that tells these apart.
        BusCase{"RomsDifferingInTheLastSerialBitOnly",
                {"ds18b20,rom=28112233445566,temp=1", "ds18b20,rom=281122334455E6,temp=2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One sensor's CRC failures: its own count and silent retries, then its Error with no value,
// while the others and the shown one read on; it recovers on its own.
TEST_F(CycleOnBus, OneFailingSensorNeverStopsTheOthers) {
    StartCycle({"--sensor", "ds18b20,temp=10", "--sensor", "ds18b20,temp=20", "--sensor",
                "ds18b20,temp=30"});
    RunCompleted();
    const BusSensorStatus before = Sensors().at(1);  // not the shown one: that is the first
    const Temp shown = Shown();
    ASSERT_EQ(shown, Sensors().at(0).Value);
    Sim().Command("on " + before.Id + " fault crc 1");
    for (std::uint32_t cycle = 1; cycle <= SilentRetries + 1; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        RunCompleted();
        const std::vector<BusSensorStatus> sensors = Sensors();
        const BusSensorStatus* s = Find(sensors, before.Id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Failure, ReadFailure::Crc);
        EXPECT_EQ(s->FailuresInRow, cycle);
        const bool retriesOver = cycle > SilentRetries;
        EXPECT_EQ(s->State, retriesOver ? SensorState::Error : SensorState::Reading);
        EXPECT_EQ(s->Value, retriesOver ? InvalidTemp : before.Value);
        EXPECT_EQ(s->LastValidUnixMs, before.LastValidUnixMs);
        for (const BusSensorStatus& other : sensors) {
            if (other.Id == before.Id) continue;
            EXPECT_EQ(other.State, SensorState::Reading);
            EXPECT_EQ(other.FailuresInRow, 0u);
        }
        EXPECT_EQ(Shown(), shown);
        EXPECT_FALSE(m_measurement.Latest().SensorError);
    }
    Sim().Command("on " + before.Id + " fault none");
    RunCompleted();
    const std::vector<BusSensorStatus> sensors = Sensors();
    const BusSensorStatus* s = Find(sensors, before.Id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->State, SensorState::Reading);
    EXPECT_EQ(s->Value, before.Value);
    EXPECT_EQ(s->Min, before.Value);
}

// A sensor taken off the bus is Gone after its retries, its value no longer shown as
// current; the others read on. Back on the bus, it reads again.
TEST_F(CycleOnBus, ASensorThatLeavesIsGoneAndComesBack) {
    // In search order the ROM ending 66 comes first: it is the shown one.
    StartCycle({"--sensor", "ds18b20,rom=28112233445566,temp=10", "--sensor",
                "ds18b20,rom=28112233445577,temp=20"});
    RunCompleted();
    const std::string leaving = Sensors().at(1).Id;
    Sim().Command("remove " + leaving);
    const long searches = Counter("searches");
    for (int cycle = 0; cycle <= SilentRetries; ++cycle) RunCompleted();
    std::vector<BusSensorStatus> sensors = Sensors();
    ASSERT_EQ(sensors.size(), 2u);
    const BusSensorStatus* gone = Find(sensors, leaving);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->State, SensorState::Gone);
    EXPECT_EQ(gone->Failure, ReadFailure::NoPresence);
    EXPECT_EQ(gone->Value, InvalidTemp);
    EXPECT_EQ(gone->Max, 20.0L);  // what it read while it was there
    EXPECT_EQ(Shown(), 10.0L);
    // A sensor going makes the next cycle search the bus (it may have been swapped).
    RunCompleted();
    EXPECT_EQ(Counter("searches"), searches + 1);

    Sim().Command("add ds18b20,rom=28112233445577,temp=21");
    RunCompleted();
    sensors = Sensors();
    ASSERT_NE(Find(sensors, leaving), nullptr);
    EXPECT_EQ(Find(sensors, leaving)->State, SensorState::Reading);
    EXPECT_EQ(Find(sensors, leaving)->Value, 21.0L);
}

// A sensor put on the bus while measuring joins at the next rescan, the others uninterrupted.
TEST_F(CycleOnBus, ASensorAddedJoinsAtTheRescan) {
    StartCycle({"--sensor", "ds18b20,temp=10"});
    RunCompleted();
    const std::string added = Sim().Command("add ds18s20,rom=10112233445566,temp=-5").substr(3);
    RunCompleted();
    EXPECT_EQ(Sensors().size(), 1u);  // nobody searched
    m_measurement.RescanRequested = true;
    RunCompleted();
    EXPECT_FALSE(m_measurement.RescanRequested);
    const std::vector<BusSensorStatus> sensors = Sensors();
    ASSERT_EQ(sensors.size(), 2u);
    const BusSensorStatus* s = Find(sensors, added);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SensorType, SensorDS18S20);
    EXPECT_EQ(s->Value, -5.0L);
    EXPECT_EQ(Shown(), 10.0L);
    EXPECT_TRUE(m_newSensors.empty());
}

// The only sensor swapped for another while the bus is idle: the old one no longer answers
// to its ROM, so nothing of the new one is decoded by the old type. After the retries the
// failure is reported, the search finds the new sensor and the window follows it.
TEST_F(CycleOnBus, TheOnlySensorSwappedIsIdentifiedNeverShownAsTheOld) {
    StartCycle({"--type", "ds18s20", "--temp", "24"});
    RunCompleted();
    ASSERT_EQ(Shown(), 24.0L);
    Sim().Command("type ds18b20");
    Sim().Command("temp 3");
    for (int cycle = 0; cycle < 3; ++cycle) RunCompleted();
    const SampleHistory samples = m_measurement.Latest().Samples;
    for (int k = 0; k < samples.SampleCount; ++k)
        EXPECT_TRUE(samples.History[k].Reading == 24.0L || samples.History[k].Reading == 3.0L)
            << samples.History[k].Reading;
    EXPECT_EQ(Shown(), 3.0L);
    EXPECT_FALSE(m_measurement.Latest().SensorError);
    ASSERT_EQ(m_newSensors.size(), 1u);
    EXPECT_EQ(m_newSensors[0].SensorType, SensorDS18B20);
    EXPECT_NE(std::ranges::find(m_titles, "Sensor rerror!"), m_titles.end());
    EXPECT_EQ(m_titles.back(), "t = 3.0 °C");
    const std::vector<BusSensorStatus> sensors = Sensors();
    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_EQ(sensors[0].State, SensorState::Gone);
    EXPECT_EQ(sensors[0].SensorType, SensorDS18S20);
}

// The chosen sensor drives the history and the title with its offset; each sensor's value
// carries its own offset, its measured value none.
TEST_F(CycleOnBus, TheShownSensorAndEveryOffsetApplied) {
    StartCycle({"--sensor", "ds18b20,rom=28112233445566,temp=10", "--sensor",
                "ds18b20,rom=28112233445577,temp=20"});
    RunCompleted();
    ASSERT_EQ(Shown(), 10.0L);  // the first found
    const std::string room = Sensors().at(0).Id;
    const std::string freezer = Sensors().at(1).Id;
    m_measurement.Calibrations = std::map<std::string, SensorCalibration>{
        {room, {"Room", 0.5L}}, {freezer, {"Freezer", -1.25L}}};
    m_measurement.ShownSensorId = freezer;
    RunCompleted();
    const std::vector<BusSensorStatus> sensors = Sensors();
    const BusSensorStatus* s = Find(sensors, freezer);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Calibration.Name, "Freezer");
    EXPECT_EQ(s->Measured, 20.0L);
    EXPECT_EQ(s->Value, 18.75L);
    EXPECT_EQ(Find(sensors, room)->Value, 10.5L);
    EXPECT_EQ(Find(sensors, room)->Measured, 10.0L);
    EXPECT_EQ(Shown(), 18.75L);
    EXPECT_EQ(m_titles.back(), "t = 18.8 °C");
    ASSERT_EQ(m_newSensors.size(), 1u);  // the window's sensor is the shown one
    EXPECT_EQ(bus::RomCodeText(m_newSensors[0].SerialHigh, m_newSensors[0].SerialLow), freezer);

    // The chosen sensor gone: its failure is shown, never another sensor's value.
    Sim().Command("remove " + freezer);
    for (int pass = 0; pass <= SilentRetries; ++pass) m_cycle->RunCycle();
    EXPECT_TRUE(m_measurement.Latest().SensorError);
    EXPECT_EQ(m_titles.back(), "Sensor rerror!");
    EXPECT_EQ(Shown(), 18.75L);
}

// Sensors powered from the data line are flagged and read, each converting alone.
TEST_F(CycleOnBus, ParasiteSensorsAreFlaggedAndRead) {
    StartCycle({"--sensor", "ds18b20,temp=10", "--sensor", "ds18b20,temp=20,parasite", "--sensor",
                "ds18s20,temp=30,parasite"});
    RunCompleted();
    const std::vector<std::string> names = SimDevices();
    const std::vector<BusSensorStatus> sensors = Sensors();
    ASSERT_EQ(sensors.size(), 3u);
    EXPECT_FALSE(Find(sensors, names[0])->Parasite);
    EXPECT_TRUE(Find(sensors, names[1])->Parasite);
    EXPECT_TRUE(Find(sensors, names[2])->Parasite);
    EXPECT_EQ(Find(sensors, names[1])->Value, 20.0L);
    EXPECT_EQ(Find(sensors, names[2])->Value, 30.0L);
    // The powered sensor and the first parasite one in one conversion, the second alone.
    EXPECT_EQ(DeviceCounter(names[0], "convert"), 1);
    EXPECT_EQ(DeviceCounter(names[1], "convert"), 1);
    EXPECT_EQ(DeviceCounter(names[2], "convert"), 1);
}

// An export writes tempC.txt for the shown sensor with its offset and each sensor's own file
// with its own value; a sensor in error writes the failure mark in its file only.
TEST_F(CycleOnBus, TheExportWritesTheShownAndEachSensorsFile) {
    test::TempDir folder;
    ExportFileChoice automatic;
    ASSERT_TRUE(OpenDataFiles(folder.Path() + "/", automatic));
    StartCycle({"--sensor", "ds18b20,rom=28112233445566,temp=10", "--sensor",
                "ds18b20,rom=28112233445577,temp=-20.5"});
    m_measurement.Save = true;
    m_measurement.PeriodSave = 0;
    RunCompleted();
    const std::vector<BusSensorStatus> sensors = Sensors();
    ASSERT_EQ(sensors.size(), 2u);
    m_measurement.Calibrations =
        std::map<std::string, SensorCalibration>{{sensors[0].Id, {"", 1.0L}}};
    Sim().Command("on " + sensors[1].Id + " fault crc 1");
    for (int cycle = 0; cycle <= SilentRetries; ++cycle) RunCompleted();
    EXPECT_EQ(test::ReadAll(CelsiusFilePath()), "+11.0'C\r\n");
    EXPECT_EQ(test::ReadAll(SensorFilePath(sensors[0].Id)), "+11.0'C\r\n");
    EXPECT_EQ(test::ReadAll(SensorFilePath(sensors[1].Id)), "+1000.0'C\r\n");
    CloseCelsiusFile();
}

}  // namespace
}  // namespace qm52::measure
