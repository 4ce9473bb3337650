// SPDX-License-Identifier: GPL-3.0-or-later
// The history's writer thread: the sampling cycle hands it records through a bounded queue
// that never waits for the database; the thread commits them in batches and thins the file
// in small steps between batches. Trouble (no folder, read-only, full disk, a locked or
// damaged file) is reported once per episode and counted; measuring never waits for it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryRecord.h"
#include "history/HistoryStore.h"

namespace qm52::history {

struct WriterSettings {
    std::string Path;  // the database file
    Retention Keep;
    std::chrono::milliseconds CommitInterval{2000};  // the most a reading waits for its commit
    std::size_t BatchSize = 256;                     // or sooner, once this many are queued
    std::size_t QueueLimit = 50'000;                 // held while the file cannot be written
    std::chrono::milliseconds RetryInterval{5000};   // between attempts to open after trouble
    std::chrono::milliseconds ThinBudget{50};        // thinning after a batch, at most
};

// UTC milliseconds since 1970 by the system clock.
std::int64_t SystemNowMs();

class HistoryWriter {
  public:
    // Told on the writer's thread, once when trouble starts (and once when it ends).
    using Report = std::function<void(const std::string&)>;
    using Clock = std::function<std::int64_t()>;

    explicit HistoryWriter(WriterSettings settings, Report report = {}, Clock now = SystemNowMs);
    // Commits what is queued, then ends the thread.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Any thread; holds a lock only to append. False when the queue was full and the oldest
    // records gave way.
    bool Add(const std::vector<Record>& records);

    // Waits until everything added before the call was committed or failed.
    void Flush();

    void SetRetention(const Retention& keep);

    // Trouble episodes reported since the start.
    std::uint64_t ErrorCount() const { return m_errorCount.load(); }
    // The trouble now, empty while the history is written.
    std::string Trouble() const;

  private:
    void Run();
    void WriteBatch(std::vector<Record> batch);
    bool EnsureOpen();
    void Thin();
    void TroubleStarts(const std::string& text);
    void TroubleEnds();
    void KeepPending(std::vector<Record>& batch);

    WriterSettings m_settings;
    Report m_report;
    Clock m_now;

    mutable std::mutex m_mutex;  // guards the members up to m_thread
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::vector<Record> m_queue;
    std::uint64_t m_added = 0;    // batches handed in
    std::uint64_t m_handled = 0;  // of those, committed or failed
    bool m_stop = false;
    bool m_flushWanted = false;
    Retention m_keep;
    std::string m_trouble;
    std::uint64_t m_dropped = 0;

    std::atomic<std::uint64_t> m_errorCount{0};

    // The writer thread's own.
    std::unique_ptr<HistoryStore> m_store;
    std::vector<Record> m_pending;  // failed to commit, tried again with the next batch
    std::int64_t m_nextOpenMs = 0;
    bool m_troubled = false;

    std::thread m_thread;  // last: starts after everything above
};

}  // namespace qm52::history
