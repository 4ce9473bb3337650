// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWriter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

namespace qm52::history {

// Carries records from the calling threads into the database on a thread of its own. Add appends
// to m_queue under m_mutex; Run swaps the queue out, commits it through WriteBatch and thins the
// store, all without holding the lock during database work. Records that could not be committed
// wait in m_pending for the next round, and a failed store is closed and reopened by EnsureOpen.
// Flush compares m_added with m_handled to learn when its batches have been dealt with.
std::int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The parameter settings is moved from first, so later initializers must read m_settings.
HistoryWriter::HistoryWriter(WriterSettings settings, Report report, Clock now)
    : m_settings(std::move(settings)),
      m_report(report ? std::move(report) : Report([](const std::string& text) {
          std::fprintf(stderr, "QM52: history: %s\n", text.c_str());
      })),
      m_now(std::move(now)),
      m_keep(m_settings.Keep),
      m_thread([this] { Run(); }) {}

HistoryWriter::~HistoryWriter() {
    {
        // Set under the lock so that Run cannot miss it between testing its condition and going to
        // sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool HistoryWriter::Add(const std::vector<Record>& records) {
    bool kept = true;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), records.begin(), records.end());
        // The limit is applied after appending: 49900 queued and 256 new records with a limit of
        // 50000 drop the oldest 156.
        if (m_queue.size() > m_settings.QueueLimit) {
            const std::size_t excess = m_queue.size() - m_settings.QueueLimit;
            m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(excess));
            m_dropped += excess;
            kept = false;
        }
        // Counts calls, not records, and is what Flush waits on.
        ++m_added;
        wake = m_queue.size() >= m_settings.BatchSize;
    }
    if (wake) m_wake.notify_one();
    return kept;
}

void HistoryWriter::Flush() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_added;
    m_flushWanted = true;
    m_wake.notify_one();
    // If Run is still writing batch 3 when batch 4 is added, the target is 4. m_flushWanted then
    // starts the next round at once, and the wait ends when m_handled reaches 4. A failed commit
    // counts as handled too, so returning does not prove that the records are on disk.
    m_written.wait(lock, [&] { return m_handled >= target || m_stop; });
}

void HistoryWriter::SetRetention(const Retention& keep) {
    std::lock_guard lock(m_mutex);
    m_keep = keep;
}

std::string HistoryWriter::Trouble() const {
    std::lock_guard lock(m_mutex);
    return m_trouble;
}

void HistoryWriter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A timeout with nothing queued still runs a round, so pending records are retried and
        // thinning goes on while no readings arrive.
        m_wake.wait_for(lock, m_settings.CommitInterval, [&] {
            return m_stop || m_flushWanted || m_queue.size() >= m_settings.BatchSize;
        });
        std::vector<Record> batch;
        batch.swap(m_queue);
        // Read under the same lock as the swap, so it covers exactly the batches taken and none
        // added during the write.
        const std::uint64_t taken = m_added;
        const bool stop = m_stop;
        m_flushWanted = false;
        lock.unlock();

        WriteBatch(std::move(batch));
        // The last round only writes; thinning left over is taken up when the file is next opened.
        if (!stop) Thin();

        lock.lock();
        m_handled = taken;
        m_written.notify_all();
        if (stop) return;
    }
}

bool HistoryWriter::EnsureOpen() {
    if (m_store) return true;
    const std::int64_t now = m_now();
    if (now < m_nextOpenMs) return false;
    try {
        m_store = std::make_unique<HistoryStore>(m_settings.Path, Connection::Mode::ReadWrite, now);
        if (m_store->MovedAside()) {
            // Not an episode that lasts: told and counted, the new file is written at once.
            m_errorCount.fetch_add(1);
            m_report(m_settings.Path + " was damaged; moved aside as " + *m_store->MovedAside() +
                     ", a new history started");
        }
        return true;
    } catch (const std::exception& error) {
        // Any exception is caught here because moving a damaged file aside can throw a filesystem
        // error as well.
        m_nextOpenMs = now + m_settings.RetryInterval.count();
        TroubleStarts(error.what());
        return false;
    }
}

void HistoryWriter::WriteBatch(std::vector<Record> batch) {
    // Older records stay in front, so they are written first and are the first to go if
    // KeepPending must cut.
    m_pending.insert(m_pending.end(), std::make_move_iterator(batch.begin()),
                     std::make_move_iterator(batch.end()));
    if (m_pending.empty() || !EnsureOpen()) {
        KeepPending(m_pending);
        return;
    }
    try {
        // m_pending is cleared only after this succeeds. Trying the same records again is
        // harmless, as the store ignores a time and sensor it already has.
        m_store->Append(m_pending);
        m_pending.clear();
        TroubleEnds();
    } catch (const SqliteError& error) {
        const bool damaged = error.Corrupt();
        m_store.reset();  // opened again after the pause, a damaged file moved aside then
        // A damaged file needs no pause: the next round opens it again, and the store's
        // constructor can replace it.
        m_nextOpenMs = m_now() + (damaged ? 0 : m_settings.RetryInterval.count());
        TroubleStarts(m_settings.Path + ": " + error.what());
        KeepPending(m_pending);
    }
}

// The limit holds for m_pending on its own, apart from the same limit on m_queue. The lock is
// needed only for m_dropped, which Add changes too.
void HistoryWriter::KeepPending(std::vector<Record>& pending) {
    if (pending.size() <= m_settings.QueueLimit) return;
    const std::size_t excess = pending.size() - m_settings.QueueLimit;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(excess));
    std::lock_guard lock(m_mutex);
    m_dropped += excess;
}

void HistoryWriter::Thin() {
    if (!m_store) return;
    Retention keep;
    {
        std::lock_guard lock(m_mutex);
        keep = m_keep;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        // The budget is checked after a step, so every call does at least one and may overrun by
        // the length of the last.
        while (m_store->ThinStep(m_now(), keep) &&
               std::chrono::steady_clock::now() - start < m_settings.ThinBudget) {
        }
    } catch (const SqliteError& error) {
        m_store.reset();
        m_nextOpenMs = m_now() + (error.Corrupt() ? 0 : m_settings.RetryInterval.count());
        TroubleStarts(m_settings.Path + ": " + error.what());
    }
}

void HistoryWriter::TroubleStarts(const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        m_trouble = text;
    }
    // m_trouble follows the latest failure, but the report and the count happen once until
    // TroubleEnds. m_report is called without the lock, so it may itself call Trouble or Add.
    if (m_troubled) return;
    m_troubled = true;
    m_errorCount.fetch_add(1);
    m_report(text + "; readings are kept in memory and measuring goes on");
}

void HistoryWriter::TroubleEnds() {
    std::uint64_t dropped = 0;
    {
        std::lock_guard lock(m_mutex);
        m_trouble.clear();
        dropped = std::exchange(m_dropped, 0);
    }
    if (!m_troubled) return;
    m_troubled = false;
    std::string text = "written again";
    if (dropped > 0) text += "; " + std::to_string(dropped) + " readings were lost meanwhile";
    m_report(text);
}

}  // namespace qm52::history
