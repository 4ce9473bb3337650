// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ReadingRecords.h"

#include "measure/SamplingCycle.h"

namespace qm52::history {

// Turns a published reading into records for the history and queues them. The callback from
// RecordHook takes the time, has RecordsOf build one record per thermometer, or a single one for a
// cycle without a list, and hands the batch to the writer. FailureName supplies the text kept with
// a failed sensor, so changing a string here makes new records differ from those already kept.
const char* FailureName(bus::ReadFailure failure) {
    using enum bus::ReadFailure;
    switch (failure) {
        case None:
            return "None";
        case NoEcho:
            return "NoEcho";
        case BusShort:
            return "BusShort";
        case NoPresence:
            return "NoPresence";
        case LostEcho:
            return "LostEcho";
        case Crc:
            return "Crc";
        case NotASensor:
            return "NotASensor";
        case PowerOnValue:
            return "PowerOnValue";
        case ZeroCount:
            return "ZeroCount";
        case OutOfRange:
            return "OutOfRange";
        case Unconfirmed:
            return "Unconfirmed";
        case LineLost:
            return "LineLost";
        case SearchEndless:
            return "SearchEndless";
    }
    // Reached only by a value outside the listed cases, so callers never get a null pointer.
    return "Failed";
}

std::vector<Record> RecordsOf(const measure::PublishedReading& published, std::int64_t nowMs,
                              const std::string& sensorId) {
    std::vector<Record> records;
    for (const measure::BusSensorStatus& sensor : published.Sensors) {
        if (sensor.SensorType == measure::SensorNone) continue;  // not a thermometer
        Record record;
        record.TimeMs = nowMs;
        record.SensorId = sensor.Id;
        // Gone is tested first: a sensor that has gone is not recorded as failed even if it
        // carries a failure, and gets neither a failure name nor values.
        if (sensor.State == measure::SensorState::Gone) {
            record.State = Quality::Gone;
        } else if (sensor.Failure != bus::ReadFailure::None ||
                   measure::IsFailedReading(sensor.Value)) {
            record.State = Quality::Failed;
            record.Failure = FailureName(sensor.Failure);
        } else {
            record.Measured = static_cast<double>(sensor.Measured);
            record.Value = static_cast<double>(sensor.Value);
        }
        records.push_back(std::move(record));
    }
    // Tests the published list, not records: a list with nothing but SensorNone entries gives no
    // records instead of falling through to sensorId.
    if (!published.Sensors.empty()) return records;

    // A cycle that published no list of sensors: the one it reads, sensorId.
    Record record;
    record.TimeMs = nowMs;
    record.SensorId = sensorId;
    if (published.SensorError) {
        record.State = Quality::Failed;
    } else {
        const double value = static_cast<double>(published.Samples.History[0].Reading);
        record.Measured = value;
        record.Value = value;
    }
    records.push_back(std::move(record));
    return records;
}

std::function<void(const measure::PublishedReading&)> RecordHook(
    std::shared_ptr<HistoryWriter> writer, std::string sensorId) {
    return [writer = std::move(writer),
            sensorId = std::move(sensorId)](const measure::PublishedReading& published) {
        // The time is taken once per call, so all records of a cycle share one stamp.
        writer->Add(RecordsOf(published, SystemNowMs(), sensorId));
    };
}

}  // namespace qm52::history
