// SPDX-License-Identifier: GPL-3.0-or-later
// What the history keeps of a published reading.
#include <gtest/gtest.h>

#include "history/ReadingRecords.h"

namespace qm52::history {
namespace {

// Checks how RecordsOf turns a published reading into history records: one for each thermometer in
// the sensor list or, with an empty list, a single one made from the first sample and the id
// passed in. The time handed in is stamped on the records.
constexpr std::int64_t Now = 1'780'000'020'000;

// State and Failure keep their defaults, which must count as a valid reading. Invalid readings are
// given a zero offset, so Value stays InvalidTemp too.
measure::BusSensorStatus Sensor(const std::string& id, measure::Temp measured,
                                measure::Temp offset) {
    measure::BusSensorStatus s;
    s.Id = id;
    s.SensorType = measure::SensorDS18B20;
    s.Measured = measured;
    s.Value = measured + offset;
    return s;
}

TEST(ReadingRecordsTest, OneRecordPerThermometerWithItsQuality) {
    measure::PublishedReading published;
    published.Sensors.push_back(Sensor("28A", 21.5L, 0.25L));
    auto failed = Sensor("28B", measure::InvalidTemp, 0.0L);
    failed.Failure = bus::ReadFailure::Crc;
    failed.State = measure::SensorState::Error;
    published.Sensors.push_back(failed);
    auto gone = Sensor("28C", measure::InvalidTemp, 0.0L);
    gone.Failure = bus::ReadFailure::NoPresence;
    gone.State = measure::SensorState::Gone;
    published.Sensors.push_back(gone);
    auto other = Sensor("01D", measure::InvalidTemp, 0.0L);
    other.SensorType = measure::SensorNone;  // a device that is no thermometer
    published.Sensors.push_back(other);

    // InvalidTemp is stored as 0 and the quality tells it from a real zero. The failure's name is
    // kept for Failed, while Gone leaves the text empty despite its NoPresence.
    EXPECT_EQ(RecordsOf(published, Now, "unused"),
              (std::vector<Record>{{Now, "28A", 21.5, 21.75, Quality::Valid, ""},
                                   {Now, "28B", 0, 0, Quality::Failed, "Crc"},
                                   {Now, "28C", 0, 0, Quality::Gone, ""}}));
}

TEST(ReadingRecordsTest, WithoutAListTheSensorReadIsRecorded) {
    measure::PublishedReading published;
    // This value is exact in binary, so narrowing it to double keeps the comparison exact.
    published.Samples.History[0].Reading = -10.0625L;
    EXPECT_EQ(RecordsOf(published, Now, "28FF"),
              (std::vector<Record>{{Now, "28FF", -10.0625, -10.0625, Quality::Valid, ""}}));
    published.SensorError = true;
    EXPECT_EQ(RecordsOf(published, Now, "28FF"),
              (std::vector<Record>{{Now, "28FF", 0, 0, Quality::Failed, ""}}));
}

}  // namespace
}  // namespace qm52::history
