// SPDX-License-Identifier: GPL-3.0-or-later
// The history of a range as CSV: a header (time, then one column per sensor, named by its
// id), one row per time, ISO 8601 UTC times, °C after the calibration offset. Raw readings
// where they are still kept, the minute's mean before; a failed reading is an empty cell.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "history/HistoryStore.h"

namespace qm52::history {

// Writes fromMs <= time < toMs of the sensors named (all when empty); returns the rows.
std::size_t WriteCsv(HistoryStore& store, std::int64_t fromMs, std::int64_t toMs, std::ostream& out,
                     const std::vector<std::string>& sensors = {});

// The value as the export writes it: up to four decimals, no trailing zeros ("21.5625",
// "-0.5", "20").
std::string CsvNumber(double degrees);

}  // namespace qm52::history
