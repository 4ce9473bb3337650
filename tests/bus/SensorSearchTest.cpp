// Finding the sensor with Read ROM against owsim: attempts, pauses, what is identified.
#include <gtest/gtest.h>

#include <vector>

#include "bus/SensorSearch.h"
#include "measure/ProgramState.h"
#include "measure/SensorPort.h"
#include "tests/bus/BusFixture.h"

namespace qm52::bus {
namespace {

class SensorSearchOnSim : public test::BusOnOwSim {
  protected:
    // Counts the pauses instead of sleeping; a test may also act in them.
    Pause Recorder(std::function<void()> inPause = {}) {
        return [this, inPause](std::uint32_t ms) {
            m_pauses.push_back(ms);
            if (inPause) inPause();
        };
    }
    std::vector<std::uint32_t> m_pauses;
};

TEST_F(SensorSearchOnSim, FindsAndIdentifiesADS18S20AtTheFirstAttempt) {
    StartSim({"--type", "ds18s20", "--rom", "10A23B4C010800"});
    RomCode rom{};
    ASSERT_TRUE(SearchSensor(rom, Recorder()));
    EXPECT_EQ(rom, (RomCode{0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0x12}));
    EXPECT_TRUE(m_pauses.empty());
    const SensorIdentity id = IdentifySensor(rom);
    EXPECT_EQ(id.SensorType, measure::SensorDS18S20);
    EXPECT_EQ(id.SerialText, "0008014C3BA2");
    measure::StoreIdentity(id);
    EXPECT_EQ(measure::SensorType, measure::SensorDS18S20);
    EXPECT_EQ(measure::SerialHigh, 0x10000801u);
    EXPECT_EQ(measure::SerialLow, 0x4C3BA212u);
}

TEST_F(SensorSearchOnSim, EmptyBusFailsThreeTimesWithAPauseAfterEach) {
    StartSim({"--fault", "empty"});
    RomCode rom{};
    EXPECT_FALSE(SearchSensor(rom, Recorder()));
    EXPECT_EQ(m_pauses, (std::vector<std::uint32_t>{500, 500, 500}));
    EXPECT_EQ(Counter("resets"), 3);
}

TEST_F(SensorSearchOnSim, FailedAttemptIsRetriedAfterOnePause) {
    StartSim({"--fault", "empty"});
    RomCode rom{};
    ASSERT_TRUE(SearchSensor(rom, Recorder([this] { Sim().Command("fault none"); })));
    EXPECT_EQ(m_pauses, std::vector<std::uint32_t>{500});
    EXPECT_EQ(rom[0], 0x28);
}

TEST_F(SensorSearchOnSim, CorruptedRomFailsItsCrc) {
    StartSim();
    // Every byte loses its fourth echo: the command is cut short and every byte reads 0xFF.
    Sim().Command("fault lostecho 4");
    RomCode rom{};
    EXPECT_FALSE(ReadRom(rom));
    Sim().Command("fault none");
    EXPECT_TRUE(ReadRom(rom));
}

TEST_F(SensorSearchOnSim, HeldLowBusIsAnUnknownDeviceWithAZeroSerial) {
    StartSim({"--fault", "heldlow"});
    RomCode rom;
    rom.fill(0xAA);
    ASSERT_TRUE(SearchSensor(rom, Recorder()));
    EXPECT_EQ(rom, RomCode{});
    const SensorIdentity id = IdentifySensor(rom);
    EXPECT_EQ(id.ResultText, "Found unknown device!");
    EXPECT_EQ(id.SerialText, "000000000000");
}

TEST_F(SensorSearchOnSim, DeviceOfAnotherFamilyIsFoundAsUnknown) {
    StartSim({"--fault", "badfamily"});
    RomCode rom{};
    ASSERT_TRUE(SearchSensor(rom, Recorder()));
    EXPECT_EQ(IdentifySensor(rom).SensorType, measure::SensorNone);
    EXPECT_NE(rom[0], 0x28);
}

}  // namespace
}  // namespace qm52::bus
