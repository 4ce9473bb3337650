// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/CsvExport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "history/IsoTime.h"

namespace qm52::history {

// Four decimals always leave a point, so stripping zeros stops there: 20 goes from "20.0000" to
// "20." to "20". A tiny negative such as -0.00001 is cut to "-0" and written as "0".
std::string CsvNumber(double degrees) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", degrees);
    std::string number = text;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    if (number == "-0") number = "0";
    return number;
}

std::size_t WriteCsv(HistoryStore& store, std::int64_t fromMs, std::int64_t toMs, std::ostream& out,
                     const std::vector<std::string>& sensors) {
    const BySensor<StoredReading> raw = store.Readings(fromMs, toMs);
    // Minute rows up to the first raw reading of the range: after it, the raw ones count.
    std::int64_t rawStart = toMs;
    for (const auto& [id, rows] : raw)
        if (!rows.empty()) rawStart = std::min(rawStart, rows.front().TimeMs);
    // One cut serves all sensors, rounded down to a whole minute: a first raw reading at 12:05:30
    // gives 12:05:00. With no raw readings it is derived from toMs.
    const std::int64_t minutesEnd = rawStart / MsPerMinute * MsPerMinute;
    const BySensor<MinuteRow> minutes =
        minutesEnd > fromMs ? store.Minutes(fromMs, minutesEnd) : BySensor<MinuteRow>{};

    // Named sensors keep the caller's order and get a column even without data; otherwise the
    // columns are the sorted ids found in either set.
    std::vector<std::string> columns = sensors;
    if (columns.empty()) {
        for (const auto& [id, rows] : minutes) columns.push_back(id);
        for (const auto& [id, rows] : raw)
            if (std::find(columns.begin(), columns.end(), id) == columns.end())
                columns.push_back(id);
        std::sort(columns.begin(), columns.end());
    }
    std::map<std::int64_t, std::vector<std::string>> table;
    // Makes the row on first use with an empty cell per column, so sensors without a value at that
    // time still line up.
    const auto cell = [&](std::int64_t time, std::size_t column) -> std::string& {
        auto& row = table[time];
        row.resize(columns.size());
        return row[column];
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A minute that began before fromMs is left out: from 12:00:30, the first candidate is
        // 12:01.
        if (const auto found = minutes.find(columns[c]); found != minutes.end())
            for (const MinuteRow& row : found->second)
                if (row.Minute * MsPerMinute >= fromMs)
                    cell(row.Minute * MsPerMinute, c) = CsvNumber(row.Mean);
        // Raw cells come second and replace a mean at the same time; a failed reading still makes
        // its row.
        if (const auto found = raw.find(columns[c]); found != raw.end())
            for (const StoredReading& row : found->second)
                cell(row.TimeMs, c) = row.State == Quality::Valid ? CsvNumber(row.Value) : "";
    }

    out << "time";
    for (const std::string& id : columns) out << ',' << id;
    out << '\n';
    for (const auto& [time, values] : table) {
        out << IsoUtcText(time);
        for (const std::string& value : values) out << ',' << value;
        out << '\n';
    }
    return table.size();
}

}  // namespace qm52::history
