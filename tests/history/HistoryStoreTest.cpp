// SPDX-License-Identifier: GPL-3.0-or-later
// The history file: what goes in comes back, the thinning of time series into minute rows,
// and a damaged file moved aside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>

#include "history/HistoryStore.h"
#include "history/IsoTime.h"
#include "tests/support/TestPaths.h"

namespace qm52::history {
namespace {

// Records go in through Append, ThinStep is called until it returns false, and what the store then
// holds is read back with Readings for raw rows and Minutes for folded ones. The fixture gives
// each test its own folder and file path, so no test sees another's history. A table of series
// runs through one common check, in which the readings counted in the minute rows must equal the
// valid ones appended. ThinStep takes the present time as an argument, so each test fixes the
// border between raw and thinned rows itself.
constexpr std::int64_t Hour = 3600 * 1000;
// As a multiple of 60'000 it makes a series of 60 seconds from here fill exactly one minute row.
constexpr std::int64_t Start = 1'780'000'020'000;  // 2026-05-28, on a whole minute
const std::string A = "28FF0000000001A1";
const std::string B = "10FF0000000002B2";

Record Valid(std::int64_t t, const std::string& id, double value, double offset = 0.0) {
    return {t, id, value, value + offset, Quality::Valid, ""};
}

// One reading a second of sensor id for `seconds` from t, its value stepping up 0.0625.
std::vector<Record> Seconds(std::int64_t t, const std::string& id, int seconds,
                            double first = 20.0) {
    // The steps start over after 16 readings, so values run from first to first + 0.9375 and a
    // whole minute has a known low, high and mean.
    std::vector<Record> records;
    for (int k = 0; k < seconds; ++k)
        records.push_back(Valid(t + k * 1000LL, id, first + 0.0625 * (k % 16)));
    return records;
}

std::int64_t TotalCount(const std::vector<MinuteRow>& rows) {
    // The type of the start value is the type of the sum; a plain 0 would add up in int.
    return std::accumulate(rows.begin(), rows.end(), std::int64_t{0},
                           [](std::int64_t sum, const MinuteRow& r) { return sum + r.Count; });
}

class HistoryStoreTest : public ::testing::Test {
  protected:
    // Must stay declared before path: members are initialised in this order, and path is built
    // from dir.
    test::TempDir dir;
    std::string path = HistoryPath(dir.Path() + "/");
};

TEST_F(HistoryStoreTest, KeepsEachSensorsReadingsWithTheirQuality) {
    HistoryStore store(path, Connection::Mode::ReadWrite);
    // Two sensors share the same times, and a failure with its text stands beside a Gone row
    // without one, so mixed-up sensors or a lost quality would show.
    const std::vector<Record> in = {
        {Start, A, 21.5, 22.0, Quality::Valid, ""},
        {Start, B, -10.0625, -10.0625, Quality::Valid, ""},
        {Start + 1000, A, 0, 0, Quality::Failed, "BusShort"},
        {Start + 1000, B, 0, 0, Quality::Gone, ""},
        {Start + 2000, A, 125.0, 124.5, Quality::Valid, ""},
    };
    store.Append(in);
    const auto out = store.Readings(Start, Start + 3000);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out.at(A).size(), 3u);
    EXPECT_EQ(out.at(A)[0], (StoredReading{Start, 21.5, 22.0, Quality::Valid, ""}));
    EXPECT_EQ(out.at(A)[1], (StoredReading{Start + 1000, 0, 0, Quality::Failed, "BusShort"}));
    EXPECT_EQ(out.at(A)[2].Value, 124.5);
    EXPECT_EQ(out.at(B)[0].Measured, -10.0625);
    EXPECT_EQ(out.at(B)[1].State, Quality::Gone);
    // A comes first although its id sorts after B's as text.
    EXPECT_EQ(store.Sensors(), (std::vector<std::string>{A, B}));
    // The range is half open.
    EXPECT_EQ(store.Readings(Start + 1, Start + 2000).at(A).size(), 1u);

    // A second connection, as the window opens one, sees the same.
    HistoryStore reader(path, Connection::Mode::ReadOnly);
    // The writing connection is still open here, so both use the file at once.
    EXPECT_EQ(reader.Readings(Start, Start + 3000), out);
}

using Batches = std::vector<std::vector<Record>>;

// A series of readings, thinned at `now`: the minute rows and the raw readings left.
struct ThinCase {
    const char* name;
    // A function, so the records are built when the test runs and not when the table is
    // registered.
    std::function<Batches()> batches;  // appended in turn
    std::int64_t now;
    std::size_t minutesOfA;  // minute rows of sensor A afterwards
    std::size_t minutesOfB;
    std::size_t rawLeft;  // raw readings left, every sensor
    // Gets the thinned rows only, without minutes folded from raw readings; may be null.
    std::function<void(const BySensor<MinuteRow>&)> check;
};

class ThinningTest : public HistoryStoreTest, public ::testing::WithParamInterface<ThinCase> {};

TEST_P(ThinningTest, MakesMinuteRowsOfOldReadingsAndLosesNone) {
    const ThinCase& c = GetParam();
    HistoryStore store(path, Connection::Mode::ReadWrite);
    const Retention keep;  // 48 hours raw
    std::int64_t validIn = 0;
    // A later batch may fall in a minute that already has its row, which is why thinning between
    // batches matters. The limit on steps turns a ThinStep that never reports an end into a
    // failure instead of a hang.
    for (const auto& batch : c.batches()) {
        store.Append(batch);
        for (const Record& r : batch) validIn += r.State == Quality::Valid;
        // Thinned after each batch, as the writer does.
        for (int steps = 0; store.ThinStep(c.now, keep); ++steps) ASSERT_LT(steps, 10'000);
    }
    // The end lies far past now so that readings stamped in the future are counted too.
    const auto minutes = store.Minutes(0, c.now + 1000 * Hour);
    const auto raw = store.Readings(0, c.now + 1000 * Hour);
    std::size_t rawLeft = 0;
    for (const auto& [id, rows] : raw) {
        rawLeft += rows.size();
        for (const auto& r : rows) {
            // Only whole minutes are thinned, so the limit is rounded down to the start of its
            // minute; readings of that minute may still be raw.
            EXPECT_GE(r.TimeMs, (c.now - keep.RawMs) / MsPerMinute * MsPerMinute) << id;
        }
    }
    EXPECT_EQ(rawLeft, c.rawLeft);
    // Minutes() folds the raw readings still kept in: every valid reading counted once.
    std::int64_t counted = 0;
    for (const auto& [id, rows] : minutes) counted += TotalCount(rows);
    EXPECT_EQ(counted, validIn);
    // Only thinned rows: the raw readings' minutes are left out of this count.
    const auto thinned = store.Minutes(0, (c.now - keep.RawMs) / MsPerMinute * MsPerMinute);
    // A sensor without thinned rows may have no entry, and at() would throw for it.
    auto count = [&](const std::string& id) {
        const auto found = thinned.find(id);
        return found == thinned.end() ? 0u : found->second.size();
    };
    EXPECT_EQ(count(A), c.minutesOfA);
    EXPECT_EQ(count(B), c.minutesOfB);
    // Strictly rising minutes also rule out two rows for the same minute.
    for (const auto& [id, rows] : minutes)
        for (std::size_t k = 1; k < rows.size(); ++k)
            EXPECT_LT(rows[k - 1].Minute, rows[k].Minute) << id << " minute " << rows[k].Minute;
    if (c.check) c.check(thinned);
}

// With 48 hours kept raw, the limit falls at Start + 2 hours.
const std::int64_t Later = Start + 50 * Hour;  // Start is outside the raw window

INSTANTIATE_TEST_SUITE_P(
    Series, ThinningTest,
    ::testing::Values(
        ThinCase{"three whole minutes", [] { return Batches{Seconds(Start, A, 180)}; }, Later, 3, 0,
                 0,
                 [](const BySensor<MinuteRow>& m) {
                     // 60 readings are three rounds of 16, each summing to 120 sixteenths, and the
                     // steps 0 to 11, summing to 66. That is 426 sixteenths over 60 readings, a
                     // mean of 20.44375.
                     const MinuteRow& first = m.at(A).at(0);
                     EXPECT_EQ(first.Minute, Start / MsPerMinute);
                     EXPECT_EQ(first.Count, 60);
                     EXPECT_EQ(first.Low, 20.0);
                     EXPECT_EQ(first.High, 20.9375);
                     // 0..15 sixteenths, three and three quarter rounds (60 readings).
                     EXPECT_NEAR(first.Mean, 20.0 + 0.0625 * (3 * 120 + 66) / 60.0, 1e-4);
                 }},
        ThinCase{"a gap stays a gap",
                 [] {
                     return Batches{Seconds(Start, A, 60), Seconds(Start + 10 * 60'000, A, 60)};
                 },
                 Later, 2, 0, 0,
                 [](const BySensor<MinuteRow>& m) {
                     EXPECT_EQ(m.at(A)[1].Minute - m.at(A)[0].Minute, 10);
                 }},
        ThinCase{"failed and gone readings are left out of the minutes",
                 [] {
                     auto records = Seconds(Start, A, 60);
                     // Every other reading fails, which leaves 30 of the 60 to count.
                     for (int k = 0; k < 60; k += 2) {
                         records[k].State = Quality::Failed;
                         records[k].Failure = "Crc";
                     }
                     // A minute holding nothing but Gone readings yields no row, hence a single
                     // minute row in this case.
                     std::vector<Record> gone;
                     for (int k = 0; k < 60; ++k)
                         gone.push_back({Start + 60'000 + k * 1000, A, 0, 0, Quality::Gone, ""});
                     return Batches{records, gone};
                 },
                 Later, 1, 0, 0,
                 [](const BySensor<MinuteRow>& m) { EXPECT_EQ(m.at(A)[0].Count, 30); }},
        ThinCase{"a sensor that comes and goes",
                 [] {
                     // A fills minutes 0 and 1, B minutes 1, 2 and later 5, which makes two rows
                     // and three. The first batch is not in time order: all of A comes before all
                     // of B.
                     auto both = Seconds(Start, A, 120);
                     const auto b = Seconds(Start + 60'000, B, 120, -5.0);
                     both.insert(both.end(), b.begin(), b.end());
                     return Batches{both, Seconds(Start + 5 * 60'000, B, 60, -4.0)};
                 },
                 Later, 2, 3, 0,
                 [](const BySensor<MinuteRow>& m) { EXPECT_EQ(m.at(B).back().Low, -4.0); }},
        ThinCase{"the recent window stays raw",
                 [] {
                     // The second series begins one hour before now, well inside the raw window,
                     // so its 90 readings stay as they are.
                     return Batches{Seconds(Start, A, 60), Seconds(Later - 60 * 60'000, A, 90)};
                 },
                 Later, 1, 0, 90, nullptr},
        ThinCase{
            "the clock set back over a thinned minute",
            [] {
                // Minute 0 is already a row when the second batch arrives. The first 30 readings
                // of that batch, at 30.5 to 59.5 seconds, must be merged into the row and not
                // replace it; the other 30 make minute 1. The half second keeps their times apart
                // from those of the first batch.
                return Batches{Seconds(Start, A, 60, 20.0), Seconds(Start + 30'500, A, 60, 30.0)};
            },
            Later, 2, 0, 0,
            [](const BySensor<MinuteRow>& m) {
                const MinuteRow& merged = m.at(A).at(0);
                EXPECT_EQ(merged.Count, 60 + 30);
                EXPECT_EQ(merged.Low, 20.0);
                EXPECT_EQ(merged.High, 30.9375);
            }},
        ThinCase{"the clock set forward: future readings stay raw until their time",
                 [] {
                     return Batches{Seconds(Start, A, 60), Seconds(Later + 24 * Hour, A, 30)};
                 },
                 Later, 1, 0, 30, nullptr}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so spaces
        // and colons are replaced. The names must stay distinct after that.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A local day with a change to summer time has 23 hours: stored in UTC, its minutes follow
// one another without a gap or a doubled hour.
TEST_F(HistoryStoreTest, ADayWithADaylightSavingChangeThinsToItsMinutes) {
    const char* oldZone = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // A text without a zone is read as local time, so the zone must be in force before these two
    // calls.
    const std::int64_t dayStart = *ParseIsoTime("2026-03-29");
    const std::int64_t dayEnd = *ParseIsoTime("2026-03-30");
    if (oldZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The old zone is back before the assertion, which on failure leaves the test at once and
    // would otherwise let later tests run in the changed zone.
    tzset();
    ASSERT_EQ(dayEnd - dayStart, 23 * Hour);

    HistoryStore store(path, Connection::Mode::ReadWrite);
    std::vector<Record> day;
    // One reading every 20 seconds gives each minute a count of 3.
    for (std::int64_t t = dayStart; t < dayEnd; t += 20'000) day.push_back(Valid(t, A, 4.5));
    store.Append(day);
    while (store.ThinStep(dayEnd + 72 * Hour, Retention{})) {
    }
    const auto rows = store.Minutes(dayStart, dayEnd).at(A);
    ASSERT_EQ(rows.size(), 23u * 60u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].Minute, dayStart / MsPerMinute + static_cast<std::int64_t>(k));
        EXPECT_EQ(rows[k].Count, 3);
    }
    EXPECT_TRUE(store.Readings(0, dayEnd + 72 * Hour).empty());
}

TEST_F(HistoryStoreTest, ThinsInBoundedStepsAndDropsMinutesPastTheirRetention) {
    HistoryStore store(path, Connection::Mode::ReadWrite);
    store.Append(Seconds(Start, A, 3600));  // one hour
    // Raw readings are kept for 48 hours, minute rows for 30 days.
    const Retention keep{48 * Hour, 30 * 24 * Hour};
    // At Start + 49 hours the raw limit is Start + 1 hour, just past the last reading, so the
    // whole hour is due for thinning.
    int steps = 0;
    while (store.ThinStep(Start + 49 * Hour, keep)) ++steps;
    // Each step takes at most StepMinutes of readings.
    EXPECT_EQ(steps, 60 / HistoryStore::StepMinutes);
    EXPECT_EQ(store.Minutes(Start, Start + Hour).at(A).size(), 60u);
    // A month later the minute rows go too, a day's worth per step.
    EXPECT_TRUE(store.ThinStep(Start + 32 * 24 * Hour, keep));
    // The step before has removed all 60 rows, so nothing is left to do.
    EXPECT_FALSE(store.ThinStep(Start + 32 * 24 * Hour, keep));
    EXPECT_TRUE(store.Minutes(0, Start + 40 * 24 * Hour).empty());
    // With neither raw readings nor minute rows left, there is no span to tell.
    EXPECT_FALSE(store.Span());
}

// Garbage where the file should be: moved aside under a dated name, never deleted, and a new
// history started in its place.
TEST_F(HistoryStoreTest, ADamagedFileIsMovedAsideAndANewOneStarted) {
    const std::string junk(8192, 'x');
    std::ofstream(path, std::ios::binary) << junk;
    // The time passed in goes into the new name of the damaged file, which makes that name
    // predictable.
    HistoryStore store(path, Connection::Mode::ReadWrite, *ParseIsoTime("2026-12-18T13:05:00Z"));
    ASSERT_TRUE(store.MovedAside());
    EXPECT_EQ(*store.MovedAside(), path + ".damaged-20261218T130500Z");
    std::ifstream kept(*store.MovedAside(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), junk);
    store.Append(Seconds(Start, A, 2));
    EXPECT_EQ(store.Readings(Start, Start + 2000).at(A).size(), 2u);
}

TEST_F(HistoryStoreTest, ADatabaseWithDamagedPagesIsMovedAside) {
    {
        // The block closes this store before its file is overwritten below.
        HistoryStore store(path, Connection::Mode::ReadWrite);
        store.Append(Seconds(Start, A, 5000));
    }
    // Overwrite the pages after the first with noise: the header still says SQLite.
    {
        // Opening with in as well as out keeps the existing content; out alone would truncate the
        // file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Bytes 12288 to 28671 are replaced, far behind the header at the start of the file.
        file.seekp(4096 * 3);
        std::string noise(4096 * 4, '\0');
        // 131 is odd, so the pattern passes through all 256 byte values, and it is the same in
        // every run.
        for (std::size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<char>(k * 131 + 7);
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    HistoryStore store(path, Connection::Mode::ReadWrite, Start);
    ASSERT_TRUE(store.MovedAside());
    EXPECT_TRUE(std::filesystem::exists(*store.MovedAside()));
    EXPECT_TRUE(store.Readings(0, Start + Hour).empty());
}

// Tried on an absent file and then on one that is no database: both throw, the first leaves
// nothing behind and the second leaves the file under its own name.
TEST_F(HistoryStoreTest, ReadOnlyNeverCreatesOrMovesAFile) {
    EXPECT_THROW(HistoryStore(path, Connection::Mode::ReadOnly), SqliteError);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::ofstream(path) << std::string(8192, 'x');
    EXPECT_THROW(HistoryStore(path, Connection::Mode::ReadOnly), SqliteError);
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace qm52::history
