// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the sensor with Read ROM against owsim: attempts, pauses, what is identified.
#include <gtest/gtest.h>

#include <vector>

#include "bus/SensorSearch.h"
#include "measure/MeasureTypes.h"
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
    ASSERT_EQ(SearchSensor(rom, Recorder()), ReadFailure::None);
    EXPECT_EQ(rom, (RomCode{0x10, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0x12}));
    EXPECT_TRUE(m_pauses.empty());
    const SensorIdentity id = IdentifySensor(rom);
    EXPECT_EQ(id.SensorType, measure::SensorDS18S20);
    EXPECT_EQ(id.SerialNumber, "0008014C3BA2");
    EXPECT_EQ(id.SerialHigh, 0x10000801u);
    EXPECT_EQ(id.SerialLow, 0x4C3BA212u);
}

TEST_F(SensorSearchOnSim, EmptyBusFailsThreeTimesWithAPauseAfterEach) {
    StartSim({"--fault", "empty"});
    RomCode rom{};
    EXPECT_EQ(SearchSensor(rom, Recorder()), ReadFailure::NoPresence);
    EXPECT_EQ(m_pauses, (std::vector<std::uint32_t>{500, 500, 500}));
    EXPECT_EQ(Counter("resets"), 3);
}

TEST_F(SensorSearchOnSim, FailedAttemptIsRetriedAfterOnePause) {
    StartSim({"--fault", "empty"});
    RomCode rom{};
    ASSERT_EQ(SearchSensor(rom, Recorder([this] { Sim().Command("fault none"); })),
              ReadFailure::None);
    EXPECT_EQ(m_pauses, std::vector<std::uint32_t>{500});
    EXPECT_EQ(rom[0], 0x28);
}

TEST_F(SensorSearchOnSim, LostEchoAndWrongCrcFailTheRom) {
    StartSim();
    // Every byte loses its fourth echo: the command is cut short and every byte reads 0xFF.
    Sim().Command("fault lostecho 4");
    RomCode rom{};
    EXPECT_EQ(ReadRom(rom), ReadFailure::LostEcho);
    Sim().Command("fault none");
    EXPECT_EQ(ReadRom(rom), ReadFailure::None);
    Sim().Command("rom 28A23B4C01080000");  // the CRC byte given wrong
    EXPECT_EQ(ReadRom(rom), ReadFailure::Crc);
}

// A line held low echoes 0x00 to the reset and reads a ROM of eight zero bytes whose CRC
// passes: a short, never a sensor. So is a ROM of family 0x00 that comes after a presence.
TEST_F(SensorSearchOnSim, HeldLowBusFindsNothing) {
    StartSim({"--fault", "heldlow"});
    const SearchResult result = FindSensor(Recorder());
    EXPECT_FALSE(result.Found);
    EXPECT_EQ(result.Failure, ReadFailure::BusShort);
    EXPECT_STREQ(ReadFailureText(result.Failure), "bus short");
    EXPECT_EQ(m_pauses, (std::vector<std::uint32_t>{500, 500, 500}));
    EXPECT_EQ(Counter("slots"), 0) << "nothing is sent into a short";
}

TEST_F(SensorSearchOnSim, FamilyZeroIsNoSensor) {
    StartSim({"--rom", "00000000000000"});
    RomCode rom{};
    EXPECT_EQ(ReadRom(rom), ReadFailure::NotASensor);
    EXPECT_EQ(rom, RomCode{});
    EXPECT_FALSE(FindSensor(Recorder()).Found);
}

TEST_F(SensorSearchOnSim, DeviceOfAnotherFamilyIsFoundAsUnknown) {
    StartSim({"--fault", "badfamily"});
    RomCode rom{};
    ASSERT_EQ(SearchSensor(rom, Recorder()), ReadFailure::None);
    EXPECT_EQ(IdentifySensor(rom).SensorType, measure::SensorNone);
    EXPECT_NE(rom[0], 0x28);
}

}  // namespace
}  // namespace qm52::bus
