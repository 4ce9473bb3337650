// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>

#include "measure/Measurement.h"
#include "measure/SensorPort.h"
#include "measure/TempFormat.h"

namespace qm52::measure {
namespace {

// Checks how a temperature becomes text, how two numeric helpers round, and how Measurement starts
// and is cleared. The pairs of value and text run through one parameterised test; the rest are
// plain tests that share no objects. Two rounding rules meet here: text takes halves away from
// zero, the helpers take them to the even neighbour.
struct FormatCase {
    Temp value;
    const char* text;
};

class FormatTempTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTempTest, OneDecimalHalfAwayFromZero) {
    EXPECT_EQ(FormatTemp(GetParam().value), GetParam().text);
}

// A tie goes outward, so 0.25 gives 0.3, and 22.35 counts as a tie though binary cannot hold it
// exactly. A result of zero has no sign: -0.04 gives 0.0, while -0.05 is already -0.1.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatTempTest,
    testing::Values(FormatCase{0.25L, "0.3"}, FormatCase{-0.25L, "-0.3"},
                    FormatCase{23.46L, "23.5"}, FormatCase{22.35L, "22.4"},
                    FormatCase{22.35, "22.4"},  // the same value arriving as a double
                    FormatCase{-0.04L, "0.0"}, FormatCase{-0.05L, "-0.1"}, FormatCase{0.0L, "0.0"},
                    FormatCase{-0.0L, "0.0"}, FormatCase{0.05L, "0.1"}, FormatCase{0.04L, "0.0"},
                    FormatCase{125.0L, "125.0"}, FormatCase{-55.0L, "-55.0"},
                    FormatCase{999.96L, "1000.0"}, FormatCase{9.95L, "10.0"},
                    FormatCase{1000.0L, "1000.0"}, FormatCase{1832.0L, "1832.0"},
                    FormatCase{25.0625L, "25.1"}, FormatCase{-10.125L, "-10.1"},
                    FormatCase{0.896L, "0.9"}, FormatCase{1234567.0L, "1234567.0"},
                    FormatCase{0.0000001L, "0.0"}));

TEST(FormatTemp, IgnoresTheLocaleDecimalSeparator) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string the pointer refers to.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so a skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(FormatTemp(-12.34L), "-12.3");
    // The locale belongs to the whole process, so later tests would otherwise inherit it.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(108.5L), 108);
    EXPECT_EQ(RoundHalfEven(109.5L), 110);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_EQ(RoundHalfEven(2.4999L), 2);
    // 0.25 is 2.5 tenths and goes to 2, where FormatTemp gives 0.3; 0.35 is 3.5 tenths and goes to
    // 4.
    EXPECT_EQ(RoundTenthsHalfEven(0.25L), 0.2L);
    EXPECT_EQ(RoundTenthsHalfEven(0.35L), 0.4L);
}

TEST(Measurement, ClearHistoryKeepsTheLevelFields) {
    Measurement measurement;
    measurement.Published.Modify([](PublishedReading& published) {
        SampleHistory& s = published.Samples;
        s.History[3] = {21.0L, 5.0L, 30.0L};
        s.SampleCount = 4;
        s.SampleIndex = 4;
        s.MaxTemp = 21.0L;
        s.MinTemp = 21.0L;
    });
    measurement.ClearHistory();
    const SampleHistory s = measurement.Latest().Samples;
    EXPECT_EQ(s.History[3].Reading, InvalidTemp);
    EXPECT_EQ(s.History[3].LoL, 5.0L);
    EXPECT_EQ(s.History[3].HiL, 30.0L);
    EXPECT_EQ(s.SampleCount, 0);
    EXPECT_EQ(s.SampleIndex, 0);
    // With the samples gone, the extremes are fixed values again, not the 21.0 stored above.
    EXPECT_EQ(s.MaxTemp, 125.0L);
    EXPECT_EQ(s.MinTemp, -55.0L);
}

TEST(Measurement, StartValues) {
    const Measurement fresh;
    for (const HistoryEntry& e : fresh.Latest().Samples.History) {
        EXPECT_EQ(e.Reading, InvalidTemp);
        EXPECT_EQ(e.LoL, 0.0L);
    }
    EXPECT_FALSE(fresh.SensorFound.load());
    EXPECT_EQ(fresh.ProcessState.load(), ProcessStopped);
    const SensorPort none;  // no port open, no sensor found
    EXPECT_EQ(none.OpenPort, 0);
    EXPECT_EQ(none.Sensor.SensorType, SensorNone);
}

}  // namespace
}  // namespace qm52::measure
