// SPDX-License-Identifier: GPL-3.0-or-later
// The colors dialog's rules: the sensor group's caption and the characters the serial number
// edit takes.
#include <gtest/gtest.h>

#include "dialogs/ColoursRules.h"

namespace qm52::dialogs {
namespace {

TEST(ColoursRules, CaptionNamesTheSensorType) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {1, "DS1820"},     {2, "DS18S20"},    {3, "DS18B20"},      {255, "Unknown sensor"},
        {0, "Sensor XXX"}, {4, "Sensor XXX"}, {254, "Sensor XXX"},
    };
    for (const auto& [type, caption] : cases) EXPECT_EQ(SensorCaption(type), caption) << int(type);
}

TEST(ColoursRules, SerialEditTakesHexDigitsInUpperCase) {
    const std::pair<char32_t, char32_t> cases[] = {
        {U'b', U'B'},
        {U'f', U'F'},
        {U'A', U'A'},
        {U'0', U'0'},
        {U'9', U'9'},
        {U'\b', U'\b'},
        {char32_t(3) /* Ctrl+C */, char32_t(3)},
        {U'g', 0},
        {U'G', 0},
        {U'z', 0},
        {U' ', 0},
        {U'.', 0},
        {U'-', 0},
        {U'ä', 0},
    };
    for (const auto& [typed, received] : cases)
        EXPECT_EQ(SerialNumberChar(typed), received) << int(typed);
}

}  // namespace
}  // namespace qm52::dialogs
