// SPDX-License-Identifier: GPL-3.0-or-later
// What the history keeps of a published reading: one record per sensor read in the cycle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/ReadFailure.h"
#include "history/HistoryRecord.h"
#include "history/HistoryWriter.h"
#include "measure/Measurement.h"

namespace qm52::history {

// The failure's name as the history keeps it: "BusShort", "NoPresence", ...
const char* FailureName(bus::ReadFailure failure);

// The readings of `published` at nowMs: one per temperature sensor of its list (valid, failed
// with the failure's name, or gone); without a list, the latest reading of the sensor
// sensorId, or its failure when the cycle reported a sensor error.
std::vector<Record> RecordsOf(const measure::PublishedReading& published, std::int64_t nowMs,
                              const std::string& sensorId);

// The sampling cycle's Record hook: the records of each published reading, stamped with the
// system clock, queued on writer (which never blocks the cycle).
std::function<void(const measure::PublishedReading&)> RecordHook(
    std::shared_ptr<HistoryWriter> writer, std::string sensorId);

}  // namespace qm52::history
