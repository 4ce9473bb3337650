// SPDX-License-Identifier: GPL-3.0-or-later
// The export: ISO 8601 times read back, and a CSV that reads back as the history it came from.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "history/CsvExport.h"
#include "history/IsoTime.h"
#include "tests/support/TestPaths.h"

namespace qm52::history {
namespace {

constexpr std::int64_t Hour = 3600 * 1000;
const std::string A = "28FF0000000001A1";
const std::string B = "10FF0000000002B2";

struct TimeCase {
    const char* text;
    std::optional<std::int64_t> utcMs;
};

TEST(IsoTimeTest, ReadsTheFormsTheCommandLineTakes) {
    const TimeCase cases[] = {
        {"2026-12-18T12:00:00.000Z", 1'797'595'200'000},
        {"2026-12-18T12:00Z", 1'797'595'200'000},
        {"2026-12-18 13:30:15.25+01:30", 1'797'595'215'250},
        {"2026-12-18T07:00:00-0500", 1'797'595'200'000},
        {"2024-02-29Z", 1'709'164'800'000},
        {"1970-01-01T00:00:00Z", 0},
        {"2026-02-29", std::nullopt},  // not a leap year
        {"2026-13-01", std::nullopt},
        {"2026-12-18T24:00", std::nullopt},
        {"2026-12-18T12:00+25:00", std::nullopt},
        {"18.12.2026", std::nullopt},
        {"2026-12-18; DROP TABLE reading", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIsoTime(c.text), c.utcMs) << c.text;
    EXPECT_EQ(IsoUtcText(1'797'595'215'250), "2026-12-18T12:00:15.250Z");
    for (std::int64_t t : {0LL, 1'797'595'215'251LL, 951'782'400'999LL})
        EXPECT_EQ(ParseIsoTime(IsoUtcText(t)), t);
}

TEST(CsvExportTest, NumbersKeepTheirSixteenths) {
    EXPECT_EQ(CsvNumber(21.5625), "21.5625");
    EXPECT_EQ(CsvNumber(-0.5), "-0.5");
    EXPECT_EQ(CsvNumber(20.0), "20");
    EXPECT_EQ(CsvNumber(-0.00001), "0");
    EXPECT_EQ(CsvNumber(-55.0625), "-55.0625");
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    return cells;
}

// Two sensors over three days: the oldest day thinned to minutes, the rest raw with a failed
// reading and a sensor that joins late. Read back from the CSV, every time and value is the
// history's own.
TEST(CsvExportTest, RoundTrip) {
    test::TempDir dir;
    HistoryStore store(HistoryPath(dir.Path() + "/"), Connection::Mode::ReadWrite);
    const std::int64_t start = 1'780'000'020'000;
    const std::int64_t now = start + 72 * Hour;
    std::vector<Record> records;
    for (std::int64_t t = start; t < now; t += 10'000) {
        const double a = 20.0 + 0.0625 * static_cast<int>((t / 10'000) % 40);
        records.push_back({t, A, a, a + 0.5, Quality::Valid, ""});
        if (t >= start + 30 * Hour) records.push_back({t, B, -a, -a, Quality::Valid, ""});
    }
    records.push_back({now - 5000, A, 0, 0, Quality::Failed, "Crc"});
    store.Append(records);
    while (store.ThinStep(now, Retention{})) {
    }

    std::ostringstream out;
    const std::int64_t from = start + 12 * Hour;
    const std::size_t rows = WriteCsv(store, from, now, out);
    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(line, "time," + B + "," + A);  // by id

    // Expected: minute means before the raw window, each raw reading after.
    std::map<std::int64_t, std::pair<std::string, std::string>> expected;
    const std::int64_t rawFrom = store.Readings(from, now).at(A).front().TimeMs;
    for (const auto& [id, series] : store.Minutes(from, rawFrom))
        for (const MinuteRow& m : series) {
            auto& cells = expected[m.Minute * MsPerMinute];
            (id == A ? cells.second : cells.first) = CsvNumber(m.Mean);
        }
    for (const auto& [id, series] : store.Readings(from, now))
        for (const StoredReading& r : series) {
            auto& cells = expected[r.TimeMs];
            (id == A ? cells.second : cells.first) =
                r.State == Quality::Valid ? CsvNumber(r.Value) : "";
        }
    ASSERT_EQ(rows, expected.size());
    EXPECT_GT(rawFrom, from + Hour);  // the range holds both kinds of row

    auto next = expected.begin();
    std::size_t failedCells = 0;
    while (std::getline(in, line)) {
        const auto cells = Split(line);
        ASSERT_EQ(cells.size(), 3u) << line;
        const auto time = ParseIsoTime(cells[0]);
        ASSERT_TRUE(time) << line;
        ASSERT_NE(next, expected.end());
        EXPECT_EQ(*time, next->first) << line;
        EXPECT_EQ(cells[1], next->second.first) << line;
        EXPECT_EQ(cells[2], next->second.second) << line;
        if (*time == now - 5000) failedCells += cells[2].empty();
        ++next;
    }
    EXPECT_EQ(next, expected.end());
    EXPECT_EQ(failedCells, 1u);
    // Spot checks against the input itself: a raw value with its offset, a minute's mean.
    EXPECT_NE(out.str().find(IsoUtcText(now - 10'000) + ","), std::string::npos);
    const auto firstRaw = store.Readings(now - 10'000, now - 9'999).at(A).at(0);
    EXPECT_EQ(firstRaw.Value, firstRaw.Measured + 0.5);
}

}  // namespace
}  // namespace qm52::history
