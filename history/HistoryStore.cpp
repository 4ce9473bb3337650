// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryStore.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace qm52::history {

namespace {

// Readings and minute rows keyed by time first: a range of the window or the export is one
// stretch of each table, and the thinning takes the oldest rows from its front.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS sensor(
    key INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS reading(
    time_ms INTEGER NOT NULL,
    sensor INTEGER NOT NULL,
    measured INTEGER,
    value INTEGER,
    quality TEXT NOT NULL,
    PRIMARY KEY(time_ms, sensor)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS minute(
    minute INTEGER NOT NULL,
    sensor INTEGER NOT NULL,
    low INTEGER NOT NULL,
    mean INTEGER NOT NULL,
    high INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY(minute, sensor)) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

// No colons or dashes in the form, since the result becomes part of a file name and Windows allows
// no colon there.
std::string UtcStamp(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Integer division rounds toward zero, so negative times are shifted first to round down: 59999
// gives 0, -1 gives (-1 - 59999) / 60000 = -1, and -60000 gives -1 as well.
std::int64_t FloorMinute(std::int64_t ms) {
    return (ms >= 0 ? ms : ms - (MsPerMinute - 1)) / MsPerMinute;
}

}  // namespace

// Both results are in milliseconds, MinuteMs too, although it is the age limit of the minute rows:
// 48 hours give 172800000 and one day gives 86400000.
Retention RetentionOf(std::int64_t rawHours, std::int64_t minuteDays) {
    constexpr std::int64_t HourMs = 3600LL * 1000;
    return {rawHours * HourMs, minuteDays * 24 * HourMs};
}

std::string HistoryPath(const std::string& dataFolder) { return dataFolder + HistoryFileName; }

std::string MoveAside(const std::string& path, std::int64_t nowMs) {
    std::string target = path + ".damaged-" + UtcStamp(nowMs);
    // Two files set aside within the same second would share a name, so the later one gets "-2",
    // then "-3" and so on, and no earlier copy is overwritten.
    for (int n = 2; std::filesystem::exists(target); ++n)
        target = path + ".damaged-" + UtcStamp(nowMs) + "-" + std::to_string(n);
    // This rename throws filesystem_error when it fails, which is no SqliteError; callers that
    // open a store for writing must be ready for both.
    std::filesystem::rename(path, target);
    // SQLite finds these two by the database's name. A -wal file left behind would be taken for
    // the new database's own log. Their errors are ignored because the main file has already moved
    // by now.
    for (const char* side : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path + side, ignored))
            std::filesystem::rename(path + side, target + side, ignored);
    }
    return target;
}

// Opens the file and, if a ReadWrite open finds it corrupt, moves it aside and opens once more. A
// second failure goes to the caller, as does any error that is not corruption, such as a lock or a
// missing folder.
HistoryStore::HistoryStore(const std::string& path, Connection::Mode mode, std::int64_t nowMs)
    : m_path(path) {
    try {
        Open(mode);
    } catch (const SqliteError& error) {
        // A reader must not rename the file, since another process may be writing it; it only
        // passes the error on.
        if (!error.Corrupt() || mode == Connection::Mode::ReadOnly) throw;
        // The connection has to be closed before the rename: Windows refuses to rename a file
        // SQLite still holds open.
        m_db.reset();
        m_movedAside = MoveAside(path, nowMs);
        Open(mode);
    }
}

void HistoryStore::Open(Connection::Mode mode) {
    m_db.emplace(m_path, mode);
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    m_db->Execute("PRAGMA busy_timeout = 2000");
    if (mode == Connection::Mode::ReadOnly) {
        // SQLite reads the file only when a statement needs it. This query makes it do so now, so
        // a file that is no database fails here and not at the first real read.
        m_db->Execute("SELECT count(*) FROM sqlite_schema");
        return;
    }
    // WAL: the window reads while the writer commits. NORMAL syncs at checkpoints only: a
    // power cut may lose the last commits but never leaves a damaged file.
    m_db->Execute("PRAGMA journal_mode = WAL");
    m_db->Execute("PRAGMA synchronous = NORMAL");
    // An intact database answers with the single row "ok"; otherwise the first row describes
    // damage. That text goes into an error with the code for corruption, which the constructor
    // then handles like one raised by SQLite itself.
    Statement check = m_db->Prepare("PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != "ok")
        throw SqliteError(11 /* SQLITE_CORRUPT */, m_path + ": " + check.Text(0));
    // Comes after the check, so that no tables are written into a file about to be moved aside.
    // Existing tables stay as they are, because the schema creates only what is not there yet.
    CreateSchema();
}

void HistoryStore::CreateSchema() { m_db->Execute(Schema); }

// Gives the small integer that stands for a sensor id in the other tables, adding the sensor at
// first sight. The database is asked once per id and store; later calls are answered from
// m_sensorKeys.
std::int64_t HistoryStore::SensorKey(const std::string& id) {
    if (const auto found = m_sensorKeys.find(id); found != m_sensorKeys.end()) return found->second;
    // Does nothing when the id is already there, thanks to its UNIQUE column, so the SELECT below
    // finds the key of an old sensor and of a new one alike.
    Statement insert = m_db->Prepare("INSERT OR IGNORE INTO sensor(id) VALUES(?1)");
    insert.Bind(1, id).Run();
    Statement select = m_db->Prepare("SELECT key FROM sensor WHERE id = ?1");
    select.Bind(1, id);
    if (!select.Step()) throw SqliteError(1, "sensor " + id + " not stored");
    const std::int64_t key = select.Int(0);
    m_sensorKeys[id] = key;
    m_sensorNames[key] = id;
    return key;
}

// The reverse of SensorKey, but it adds nothing to the database, so read-only stores can use it.
// The returned reference points into m_sensorNames, whose entries stay in place as others are
// added.
const std::string& HistoryStore::SensorName(std::int64_t key) {
    if (const auto found = m_sensorNames.find(key); found != m_sensorNames.end())
        return found->second;
    Statement select = m_db->Prepare("SELECT id FROM sensor WHERE key = ?1");
    select.Bind(1, key);
    // A key without a sensor row is named by its number, so its readings still appear in the
    // result.
    std::string id = select.Step() ? select.Text(0) : std::to_string(key);
    m_sensorKeys[id] = key;
    return m_sensorNames[key] = id;
}

void HistoryStore::Append(const std::vector<Record>& records) {
    if (records.empty()) return;
    Transaction transaction(*m_db);
    // A second reading at the same millisecond (the clock set back) keeps the first.
    Statement insert = m_db->Prepare(
        "INSERT OR IGNORE INTO reading(time_ms, sensor, measured, value, quality) "
        "VALUES(?1, ?2, ?3, ?4, ?5)");
    for (const Record& record : records) {
        // SensorKey may insert a new sensor here, inside the same transaction as the reading that
        // refers to it.
        insert.Bind(1, record.TimeMs).Bind(2, SensorKey(record.SensorId));
        if (record.State == Quality::Valid) {
            insert.Bind(3, ToStoredUnits(record.Measured)).Bind(4, ToStoredUnits(record.Value));
        } else {
            // Bindings last from one row to the next in SQLite, so without these NULLs a failed
            // reading would be stored with the values of the valid one before it.
            insert.BindNull(3).BindNull(4);
        }
        insert.Bind(5, QualityText(record.State, record.Failure)).Run();
    }
    transaction.Commit();
}

// Does one kind of work per call: minute rows are dropped only when no raw readings are left to
// thin. Callers repeat it until it returns false.
bool HistoryStore::ThinStep(std::int64_t nowMs, const Retention& retention) {
    return ThinReadings(nowMs, retention) || DropOldMinutes(nowMs, retention);
}

// Takes the oldest stretch of raw readings, adds its valid ones to the minute table and deletes
// the stretch, all in one transaction, so that a reading is neither lost nor counted twice if the
// step breaks off.
bool HistoryStore::ThinReadings(std::int64_t nowMs, const Retention& retention) {
    Statement oldest = m_db->Prepare("SELECT min(time_ms) FROM reading");
    // min() over an empty table still gives one row, holding NULL, so both conditions are needed.
    if (!oldest.Step() || oldest.IsNull(0)) return false;
    const std::int64_t firstMinute = FloorMinute(oldest.Int(0));
    // Whole minutes only, all older than the raw window.
    const std::int64_t endMinute =
        std::min(firstMinute + StepMinutes, FloorMinute(nowMs - retention.RawMs));
    if (endMinute <= firstMinute) return false;
    const std::int64_t endMs = endMinute * MsPerMinute;

    Transaction transaction(*m_db);
    // A minute already thinned (the clock set back over it) takes the new readings in.
    Statement merge = m_db->Prepare(R"sql(
        INSERT INTO minute(minute, sensor, low, mean, high, count)
        SELECT time_ms / 60000, sensor, min(value), CAST(round(avg(value)) AS INTEGER),
               max(value), count(*)
        FROM reading WHERE time_ms < ?1 AND quality = 'Valid' GROUP BY 1, 2
        ON CONFLICT(minute, sensor) DO UPDATE SET
            low = min(low, excluded.low),
            high = max(high, excluded.high),
            mean = CAST(round((mean * count + excluded.mean * excluded.count) * 1.0
                              / (count + excluded.count)) AS INTEGER),
            count = count + excluded.count)sql");
    // When a minute row exists already, its mean is weighted by the counts: 200000 from two
    // readings and 210000 from one give 610000 / 3, stored as 203333. The update's expressions all
    // see the old row, so the new count does not disturb the mean.
    merge.Bind(1, endMs).Run();
    // Failed and gone readings go too. They were left out of the merge, so nothing of them remains
    // after the raw window.
    Statement drop = m_db->Prepare("DELETE FROM reading WHERE time_ms < ?1");
    drop.Bind(1, endMs).Run();
    transaction.Commit();
    return true;
}

// Works from the oldest minute row onward, like ThinReadings, but with a single DELETE, which
// SQLite commits by itself.
bool HistoryStore::DropOldMinutes(std::int64_t nowMs, const Retention& retention) {
    Statement oldest = m_db->Prepare("SELECT min(minute) FROM minute");
    if (!oldest.Step() || oldest.IsNull(0)) return false;
    const std::int64_t firstMinute = oldest.Int(0);
    // A day of minutes a step at most.
    const std::int64_t endMinute =
        std::min(firstMinute + 1440, FloorMinute(nowMs - retention.MinuteMs));
    if (endMinute <= firstMinute) return false;
    Statement drop = m_db->Prepare("DELETE FROM minute WHERE minute < ?1");
    drop.Bind(1, endMinute).Run();
    return true;
}

std::vector<std::string> HistoryStore::Sensors() {
    std::vector<std::string> ids;
    Statement select = m_db->Prepare("SELECT id FROM sensor ORDER BY key");
    while (select.Step()) ids.push_back(select.Text(0));
    return ids;
}

BySensor<StoredReading> HistoryStore::Readings(std::int64_t fromMs, std::int64_t toMs) {
    BySensor<StoredReading> rows;
    Statement select = m_db->Prepare(
        "SELECT time_ms, sensor, measured, value, quality FROM reading "
        "WHERE time_ms >= ?1 AND time_ms < ?2 ORDER BY time_ms");
    select.Bind(1, fromMs).Bind(2, toMs);
    while (select.Step()) {
        StoredReading row;
        row.TimeMs = select.Int(0);
        // The quality column holds either a state or a failure's name, so for a failed reading the
        // same text serves as both. One stored without a name comes back with the name "Failed".
        const std::string quality = select.Text(4);
        row.State = QualityOf(quality);
        if (row.State == Quality::Failed) row.Failure = quality;
        // The other states have NULL in both columns and keep the row's default 0.0, so callers
        // must look at State before using the values.
        if (row.State == Quality::Valid) {
            row.Measured = FromStoredUnits(select.Int(2));
            row.Value = FromStoredUnits(select.Int(3));
        }
        rows[SensorName(select.Int(1))].push_back(std::move(row));
    }
    return rows;
}

// Joins minute rows already thinned with rows computed from raw readings in the same way as
// ThinReadings does. The range is widened to whole minutes, so the first and last rows cover their
// full minute even when fromMs or toMs falls inside it.
BySensor<MinuteRow> HistoryStore::Minutes(std::int64_t fromMs, std::int64_t toMs) {
    const std::int64_t fromMinute = FloorMinute(fromMs);
    // Rounds the exclusive end up: 120000 gives 2, so minute 1 is the last, while 120001 gives 3
    // and takes in minute 2.
    const std::int64_t toMinute = FloorMinute(toMs - 1) + 1;
    // Two reads, each in its table's order (no sort of a year's rows); by sensor key, named
    // once at the end.
    Statement thinned = m_db->Prepare(
        "SELECT minute, sensor, low, mean, high, count FROM minute "
        "WHERE minute >= ?1 AND minute < ?2");
    thinned.Bind(1, fromMinute).Bind(2, toMinute);
    Statement recent = m_db->Prepare(R"sql(
        SELECT time_ms / 60000, sensor, min(value), CAST(round(avg(value)) AS INTEGER),
               max(value), count(*)
        FROM reading WHERE time_ms >= ?1 AND time_ms < ?2 AND quality = 'Valid' GROUP BY 1, 2)sql");
    recent.Bind(1, fromMinute * MsPerMinute).Bind(2, toMinute * MsPerMinute);
    std::map<std::int64_t, std::vector<MinuteRow>> byKey;
    // The thinned rows come first because they are normally the older ones, which leaves each
    // series in time order without sorting.
    for (Statement* select : {&thinned, &recent}) {
        while (select->Step()) {
            byKey[select->Int(1)].push_back({select->Int(0), FromStoredUnits(select->Int(2)),
                                             FromStoredUnits(select->Int(3)),
                                             FromStoredUnits(select->Int(4)), select->Int(5)});
        }
    }
    BySensor<MinuteRow> rows;
    const auto earlier = [](const MinuteRow& a, const MinuteRow& b) { return a.Minute < b.Minute; };
    for (auto& [key, series] : byKey) {
        // Raw readings older than thinned minutes: the clock was set back.
        if (!std::is_sorted(series.begin(), series.end(), earlier))
            std::stable_sort(series.begin(), series.end(), earlier);
        rows[SensorName(key)] = std::move(series);
    }
    return rows;
}

// Looks at both tables, since older times may exist only as minute rows. A minute row counts up to
// its last millisecond: minute 100 alone gives 6000000 to 6059999. min() and max() skip the NULL
// of an empty table, and the result is NULL only when both are empty.
std::optional<std::pair<std::int64_t, std::int64_t>> HistoryStore::Span() {
    Statement select = m_db->Prepare(R"sql(
        SELECT min(t), max(t) FROM (
            SELECT min(time_ms) AS t FROM reading UNION ALL SELECT max(time_ms) FROM reading
            UNION ALL SELECT min(minute) * 60000 FROM minute
            UNION ALL SELECT max(minute) * 60000 + 59999 FROM minute))sql");
    if (!select.Step() || select.IsNull(0)) return std::nullopt;
    return std::pair{select.Int(0), select.Int(1)};
}

}  // namespace qm52::history
