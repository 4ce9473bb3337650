// SPDX-License-Identifier: GPL-3.0-or-later
// The history database: one SQLite file in WAL mode beside DATA/. Raw readings for a recent
// window, one row a minute per sensor after that; the thinning moves the one into the other
// in small steps. A file that is no database or fails its check is moved aside, never
// deleted, and a new one started.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryRecord.h"
#include "history/Sqlite.h"

namespace qm52::history {

inline constexpr char HistoryFileName[] = "history.sqlite";

// How long raw readings and minute rows are kept.
struct Retention {
    std::int64_t RawMs = 48LL * 3600 * 1000;
    std::int64_t MinuteMs = 10LL * 366 * 24 * 3600 * 1000;
    bool operator==(const Retention&) const = default;
};

// The retention the settings give in hours of raw readings and days of minute rows.
Retention RetentionOf(std::int64_t rawHours, std::int64_t minuteDays);

// The history file in the program's data folder (with its trailing separator).
std::string HistoryPath(const std::string& dataFolder);

// Renames path (and its -wal and -shm files) to path.damaged-<UTC time of nowMs>; returns the
// new name of the database file.
std::string MoveAside(const std::string& path, std::int64_t nowMs);

class HistoryStore {
  public:
    // ReadWrite opens or creates the file (a damaged one moved aside first; nowMs names it);
    // ReadOnly opens an existing one for the window and the export. Throws SqliteError.
    HistoryStore(const std::string& path, Connection::Mode mode, std::int64_t nowMs = 0);

    // The name a damaged file was given on opening, if one was moved aside.
    const std::optional<std::string>& MovedAside() const { return m_movedAside; }

    // All records in one transaction.
    void Append(const std::vector<Record>& records);

    // One bounded step of the thinning at time nowMs: raw readings older than the raw window
    // become minute rows (at most StepMinutes of them a sensor), or minute rows older than
    // theirs go. False when nothing was left to do.
    bool ThinStep(std::int64_t nowMs, const Retention& retention);
    static constexpr std::int64_t StepMinutes = 10;

    // Every sensor ever stored, by id.
    std::vector<std::string> Sensors();
    // Raw readings with fromMs <= time < toMs.
    BySensor<StoredReading> Readings(std::int64_t fromMs, std::int64_t toMs);
    // Minute rows of the range, the thinned ones and the raw valid readings taken a minute at
    // a time, each sensor's in time order.
    BySensor<MinuteRow> Minutes(std::int64_t fromMs, std::int64_t toMs);
    // The first and last time stored; none when empty.
    std::optional<std::pair<std::int64_t, std::int64_t>> Span();

  private:
    void Open(Connection::Mode mode);
    void CreateSchema();
    std::int64_t SensorKey(const std::string& id);
    const std::string& SensorName(std::int64_t key);
    bool ThinReadings(std::int64_t nowMs, const Retention& retention);
    bool DropOldMinutes(std::int64_t nowMs, const Retention& retention);

    std::string m_path;
    std::optional<Connection> m_db;
    std::optional<std::string> m_movedAside;
    std::map<std::string, std::int64_t> m_sensorKeys;
    std::map<std::int64_t, std::string> m_sensorNames;
};

}  // namespace qm52::history
