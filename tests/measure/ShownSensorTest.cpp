// SPDX-License-Identifier: GPL-3.0-or-later
// Which sensor the window follows: the one chosen, gone or not; else the first that has not
// left the bus; never a device that is no temperature sensor.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "measure/ShownSensor.h"

namespace qm52::measure {
namespace {

struct ShownCase {
    const char* name;
    std::string devices;  // per device: t reading, g gone, e error, o not a sensor
    std::string chosen;   // the Id chosen: "D<index>", or empty
    std::optional<std::size_t> shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownSensor : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownSensor, FollowsTheChoiceElseTheFirstPresent) {
    const ShownCase& c = GetParam();
    std::vector<BusSensorStatus> sensors;
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
        BusSensorStatus s;
        s.Id = "D" + std::to_string(i);
        s.SensorType = c.devices[i] == 'o' ? SensorNone : SensorDS18B20;
        s.State = c.devices[i] == 'g'   ? SensorState::Gone
                  : c.devices[i] == 'e' ? SensorState::Error
                                        : SensorState::Reading;
        sensors.push_back(s);
    }
    EXPECT_EQ(ShownSensorIndex(sensors, c.chosen), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, ShownSensor,
                         testing::Values(ShownCase{"Empty", "", "", std::nullopt},
                                         ShownCase{"OnlyOtherDevices", "oo", "D0", std::nullopt},
                                         ShownCase{"FirstSensorPastOtherDevices", "ott", "", 1},
                                         ShownCase{"Chosen", "ttt", "D2", 2},
                                         ShownCase{"ChosenGoneStays", "tgt", "D1", 1},
                                         ShownCase{"ChosenUnknownFallsBack", "tt", "D7", 0},
                                         ShownCase{"ChosenNotASensorFallsBack", "ot", "D0", 1},
                                         ShownCase{"FirstGoneSkipped", "gte", "", 1},
                                         ShownCase{"FirstInErrorKept", "et", "", 0},
                                         ShownCase{"AllGoneTheFirst", "ogg", "", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm52::measure
