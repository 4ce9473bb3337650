// SPDX-License-Identifier: GPL-3.0-or-later
// The writer thread: batches committed, trouble reported once and counted while the records
// wait, and what waited written once the trouble is over; a kill in the middle of writing
// never damages the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "history/HistoryWriter.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"

namespace qm52::history {
namespace {

// Drives a HistoryWriter through normal commits, a full disk, a read-only folder, a locked file, a
// damaged file, a full queue and a kill. Each test hands in made-up readings with Add, mostly
// calls Flush so that the outcome is settled, then compares ErrorCount, Trouble and the collected
// report lines with the rows a separate connection finds in the file. The kill test instead leaves
// the writing to a child process and inspects the file after its death.
constexpr std::int64_t Start = 1'780'000'020'000;
const std::string A = "28FF0000000001A1";

// Readings are one second apart, with values repeating after seven: Readings(Start, 3) gives
// Start, Start + 1000 and Start + 2000 measured as 20, 21 and 22. Callers choose from so that
// batches don't overlap in time, because the expected counts are plain sums.
std::vector<Record> Readings(std::int64_t from, int count) {
    std::vector<Record> records;
    for (int k = 0; k < count; ++k)
        records.push_back({from + k * 1000LL, A, 20.0 + k % 7, 20.5 + k % 7, Quality::Valid, ""});
    return records;
}

// Opens its own read-only connection, so it counts what is in the file and not what the writer
// still holds. The upper bound, Start * 2, lies far beyond the latest reading made here.
std::size_t StoredCount(const std::string& path) {
    HistoryStore store(path, Connection::Mode::ReadOnly);
    const auto rows = store.Readings(0, Start * 2);
    return rows.empty() ? 0 : rows.at(A).size();
}

// What the writer told, collected for the test.
struct Told {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The returned function keeps a pointer to this object, so a Told has to be declared before
    // its writer and outlive it. The mutex is there because the writer may report from its own
    // thread while the test reads the lines.
    HistoryWriter::Report Report() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            lines.push_back(text);
        };
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

WriterSettings Quick(const std::string& path) {
    WriterSettings settings;
    settings.Path = path;
    // With no pause between retries, the next Flush can try again straight after a failure, and
    // the tests need no sleeping.
    settings.RetryInterval = std::chrono::milliseconds(0);
    return settings;
}

TEST(HistoryWriterTest, CommitsWhatTheCycleHandsIn) {
    test::TempDir dir;
    const std::string path = HistoryPath(dir.Path() + "/");
    Told told;
    {
        HistoryWriter writer(Quick(path), told.Report(), [] { return Start; });
        for (int k = 0; k < 1000; ++k) EXPECT_TRUE(writer.Add(Readings(Start + k * 1000LL, 1)));
        writer.Flush();
        EXPECT_EQ(StoredCount(path), 1000u);
        // What is queued at the end is committed by the destructor.
        writer.Add(Readings(Start + 1000 * 1000LL, 5));
    }
    EXPECT_EQ(StoredCount(path), 1005u);
    EXPECT_TRUE(told.Lines().empty());
}

// The trouble is told once however many batches fail, the readings are kept meanwhile, and
// they are all written when the disk has room again.
TEST(HistoryWriterTest, AFullDiskIsReportedOnceAndNothingIsLostWhenItHasRoomAgain) {
    test::SmallDisk disk(512 * 1024, 64);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
    const std::string path = HistoryPath(disk.Path() + "/");
    Told told;
    HistoryWriter writer(Quick(path), told.Report(), [] { return Start; });
    // This first commit creates the file while there is still room, so the failures below come
    // from writing to an existing history.
    writer.Add(Readings(Start, 10));
    writer.Flush();
    disk.UseAllSpace();
    for (int batch = 0; batch < 20; ++batch) {
        // Batches follow on from the first ten readings: batch 0 starts at second 10, batch 19 at
        // second 9510 and ends at 10009.
        writer.Add(Readings(Start + (10 + batch * 500) * 1000LL, 500));
        writer.Flush();
    }
    // Twenty failed flushes count as one error: the counter follows spells of trouble, not
    // attempts.
    EXPECT_EQ(writer.ErrorCount(), 1u);
    EXPECT_NE(writer.Trouble(), "");
    ASSERT_EQ(told.Lines().size(), 1u);
    EXPECT_NE(told.Lines()[0].find("measuring goes on"), std::string::npos) << told.Lines()[0];

    disk.FreeAll();
    writer.Add(Readings(Start + 20'000 * 1000LL, 1));
    writer.Flush();
    EXPECT_EQ(writer.Trouble(), "");
    EXPECT_EQ(writer.ErrorCount(), 1u);
    // 10 stored before the disk filled, 10,000 that waited and 1 added afterwards make 10,011.
    EXPECT_EQ(StoredCount(path), 10u + 20 * 500 + 1);
    // The second line comes with the recovery, which is reported but not counted as an error.
    EXPECT_EQ(told.Lines().size(), 2u);
}

TEST(HistoryWriterTest, AReadOnlyFolderIsReportedOnce) {
    test::TempDir dir;
    const std::string folder = dir.Path() + "/data";
    mkdir(folder.c_str(), 0555);
    // Root ignores the folder's permission bits, so the body has to run without privileges to meet
    // the refusal. Its failed expectations come back as the exit code compared with 0.
    EXPECT_EQ(test::RunUnprivileged(dir.Path(),
                                    [&] {
                                        Told told;
                                        HistoryWriter writer(Quick(HistoryPath(folder + "/")),
                                                             told.Report(), [] { return Start; });
                                        for (int k = 0; k < 5; ++k) {
                                            writer.Add(Readings(Start + k * 1000LL, 1));
                                            writer.Flush();
                                        }
                                        EXPECT_EQ(writer.ErrorCount(), 1u);
                                        EXPECT_EQ(told.Lines().size(), 1u);
                                        EXPECT_NE(writer.Trouble(), "");
                                        return test::FailuresAsExitCode();
                                    }),
              0);
}

// Another program holding the file locked: the batch waits, is told once, and goes in when
// the lock is gone.
TEST(HistoryWriterTest, ALockedFileIsReportedAndWrittenWhenFree) {
    test::TempDir dir;
    const std::string path = HistoryPath(dir.Path() + "/");
    Told told;
    HistoryWriter writer(Quick(path), told.Report(), [] { return Start; });
    writer.Add(Readings(Start, 3));
    writer.Flush();
    {
        Connection other(path, Connection::Mode::ReadWrite);
        // EXCLUSIVE takes SQLite's lock at once instead of at the first write, so the writer's
        // next commit is sure to meet it.
        other.Execute("BEGIN EXCLUSIVE");
        other.Execute("INSERT INTO sensor(id) VALUES('0000000000000000')");
        writer.Add(Readings(Start + 3000, 3));
        writer.Flush();
        EXPECT_EQ(writer.ErrorCount(), 1u);
        EXPECT_NE(writer.Trouble().find("locked"), std::string::npos) << writer.Trouble();
        other.Execute("COMMIT");
    }
    writer.Add(Readings(Start + 6000, 3));
    writer.Flush();
    EXPECT_EQ(writer.Trouble(), "");
    EXPECT_EQ(StoredCount(path), 9u);
}

TEST(HistoryWriterTest, ADamagedFileFoundAtTheStartIsMovedAsideToldAndCounted) {
    test::TempDir dir;
    const std::string path = HistoryPath(dir.Path() + "/");
    // The temporary stream closes at the end of this statement, so all 5000 bytes, which are no
    // SQLite header, are in place before the writer opens the path.
    std::ofstream(path) << std::string(5000, 'z');
    Told told;
    HistoryWriter writer(Quick(path), told.Report(), [] { return Start; });
    writer.Add(Readings(Start, 4));
    writer.Flush();
    EXPECT_EQ(writer.ErrorCount(), 1u);
    ASSERT_EQ(told.Lines().size(), 1u);
    EXPECT_NE(told.Lines()[0].find("moved aside"), std::string::npos);
    EXPECT_EQ(StoredCount(path), 4u);
}

// A full queue gives up its oldest records rather than grow or wait.
TEST(HistoryWriterTest, AFullQueueNeverWaits) {
    test::TempDir dir;
    const std::string folder = dir.Path() + "/missing/";  // never opens: the queue only grows
    WriterSettings settings = Quick(HistoryPath(folder));
    settings.QueueLimit = 100;
    // An hour's interval and a batch size far above the queue limit keep commits from being due,
    // so the limit of 100 is what decides: the first 100 records fit, and the 101st makes Add
    // return false.
    settings.CommitInterval = std::chrono::hours(1);
    settings.BatchSize = 1'000'000;
    Told told;
    HistoryWriter writer(settings, told.Report(), [] { return Start; });
    EXPECT_TRUE(writer.Add(Readings(Start, 100)));
    EXPECT_FALSE(writer.Add(Readings(Start + 100'000, 1)));
}

// kill -9 while the writer commits, again and again: the file always passes its integrity
// check, and what was committed stays.
TEST(HistoryWriterTest, KilledWhileWritingTheFileStaysWhole) {
    test::TempDir dir;
    const std::string path = HistoryPath(dir.Path() + "/");
    std::size_t before = 0;
    for (int round = 0; round < 12; ++round) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            WriterSettings settings = Quick(path);
            settings.CommitInterval = std::chrono::milliseconds(100);
            // Created after the fork, since fork copies only the calling thread. The loop below
            // has no exit, so the child can't run on into the parent's checks.
            HistoryWriter writer(
                settings, [](const std::string&) {}, [] { return Start; });
            for (std::int64_t k = 0;; ++k) {
                // Each round starts 1,000,000 seconds after the previous one, far more than a
                // child can fill before it is killed, so rounds don't share timestamps.
                writer.Add(Readings(Start + (round * 1'000'000 + k * 10) * 1000LL, 10));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (k == 20) (void)!write(progress[1], "s", 1);  // well into writing
            }
        }
        // With the parent's write end closed, a child that dies early makes read return 0 and fail
        // the assertion instead of blocking for good.
        close(progress[1]);
        char started;
        ASSERT_EQ(read(progress[0], &started, 1), 1);
        close(progress[0]);
        // From 150 ms in round 0 to 557 ms in round 11, the delay moves the kill to different
        // points of the 100 ms commit interval and still leaves time for a commit.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Opened for writing because SQLite may have to recover from the interrupted transaction
        // first, which a read-only connection might not be able to do.
        Connection check(path, Connection::Mode::ReadWrite);
        Statement integrity = check.Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(integrity.Step());
        EXPECT_EQ(integrity.Text(0), "ok") << "round " << round;
        const std::size_t now = StoredCount(path);
        EXPECT_GT(now, before) << "round " << round;
        before = now;
    }
}

}  // namespace
}  // namespace qm52::history
