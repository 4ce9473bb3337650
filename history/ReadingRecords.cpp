// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ReadingRecords.h"

namespace qm52::history {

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
    return "Failed";
}

std::vector<Record> RecordsOf(const measure::PublishedReading& published, std::int64_t nowMs,
                              const std::string& sensorId) {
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
    return {record};
}

}  // namespace qm52::history
