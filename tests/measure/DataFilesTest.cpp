// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "measure/DataFiles.h"
#include "measure/MeasureTypes.h"
#include "tests/support/FileText.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"

namespace qm52::measure {
namespace {

namespace fs = std::filesystem;

using test::Entries;
using test::ReadAll;
using test::WriteText;

// The program folder is a fresh temporary folder; failures are recorded, not fatal.
class DataFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        SetExportFailureHandler([this](const std::string& m) { m_failures.push_back(m); });
    }
    void TearDown() override {
        CloseCelsiusFile();
        SetExportFailureHandler(nullptr);
    }
    std::string Data(const std::string& name) const { return m_dir.File("DATA/" + name); }
    // Read-only folders stop only ordinary users; root would create entries in them anyway.
    void AsOrdinaryUser(const std::function<void()>& body) {
        EXPECT_EQ(test::RunUnprivileged(m_dir.Path(),
                                        [&] {
                                            body();
                                            return test::FailuresAsExitCode();
                                        }),
                  0);
    }

    test::TempDir m_dir;
    const std::string m_dataHome = m_dir.Path() + "/";  // holds DATA/
    ExportFileChoice m_exportFile;
    std::vector<std::string> m_failures;
};

struct LineCase {
    Temp celsius;
    const char* celsiusFile;
    const char* fahrenheitFile;
};

class ExportBytesTest : public DataFilesTest, public testing::WithParamInterface<LineCase> {};

TEST_P(ExportBytesTest, BothFilesHoldExactlyOneLine) {
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_TRUE(WriteDataFiles(GetParam().celsius));
    EXPECT_EQ(ReadAll(Data("tempC.txt")), GetParam().celsiusFile);
    EXPECT_EQ(ReadAll(Data("tempF.txt")), GetParam().fahrenheitFile);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExportBytesTest,
    testing::Values(LineCase{23.46L, "+23.5'C\r\n", "+74.2'F\r\n"},
                    LineCase{-4.0L, "-4.0'C\r\n", "+24.8'F\r\n"},
                    LineCase{-0.04L, "0.0'C\r\n", "+31.9'F\r\n"},
                    LineCase{0.04L, "+0.0'C\r\n", "+32.1'F\r\n"},
                    LineCase{-17.8L, "-17.8'C\r\n", "0.0'F\r\n"},  // Fahrenheit exactly 0
                    LineCase{-40.0L, "-40.0'C\r\n", "-40.0'F\r\n"},
                    LineCase{0.0L, "0.0'C\r\n", "+32.0'F\r\n"},  // exact zero: no sign
                    LineCase{InvalidTemp, "+1000.0'C\r\n", "+1832.0'F\r\n"},
                    // 32.45 F is a tie: tenths half to even come before the formatting
                    LineCase{0.25L, "+0.3'C\r\n", "+32.4'F\r\n"},
                    LineCase{-53.25L, "-53.3'C\r\n", "-63.8'F\r\n"}));

TEST_F(DataFilesTest, AutomaticNameCreatesTheFolderAndTheFirstExportTheFiles) {
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    EXPECT_EQ(m_exportFile.FileSave, Data("tempC.txt"));
    EXPECT_EQ(CelsiusFilePath(), Data("tempC.txt"));
    EXPECT_EQ(FahrenheitFilePath(), Data("tempF.txt"));
    // Only an export writes them: an empty file is what a reader must never find.
    EXPECT_EQ(Entries(m_dir.File("DATA")), std::vector<std::string>{});
    EXPECT_TRUE(m_failures.empty());

    ASSERT_TRUE(WriteDataFiles(21.0L));
    ASSERT_TRUE(WriteDataFiles(22.0L));
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+22.0'C\r\n");
    EXPECT_EQ(ReadAll(Data("tempF.txt")), "+71.6'F\r\n");
    // The replacement leaves nothing else behind.
    EXPECT_EQ(Entries(m_dir.File("DATA")), (std::vector<std::string>{"tempC.txt", "tempF.txt"}));
}

TEST_F(DataFilesTest, ExistingCelsiusFileKeepsItsLineUntilTheFirstExport) {
    fs::create_directory(m_dir.File("DATA"));
    WriteText(Data("tempC.txt"), "+19.0'C\r\n");
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+19.0'C\r\n");
    ASSERT_TRUE(WriteDataFiles(-1.0L));
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "-1.0'C\r\n");
}

TEST_F(DataFilesTest, CustomCelsiusPathKeepsFahrenheitInTheDataFolder) {
    fs::create_directory(m_dir.File("elsewhere"));
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("elsewhere/room.txt");
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    EXPECT_EQ(m_exportFile.FileSave, m_dir.File("elsewhere/room.txt"));
    ASSERT_TRUE(WriteDataFiles(23.46L));
    EXPECT_EQ(ReadAll(m_dir.File("elsewhere/room.txt")), "+23.5'C\r\n");
    EXPECT_EQ(ReadAll(Data("tempF.txt")), "+74.2'F\r\n");
    EXPECT_FALSE(fs::exists(Data("tempC.txt")));
}

TEST_F(DataFilesTest, EmptyCustomPathFallsBackToTheAutomaticName) {
    m_exportFile.FileType = 1;
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    EXPECT_EQ(m_exportFile.FileType, 0);
    EXPECT_EQ(m_exportFile.FileSave, Data("tempC.txt"));
    EXPECT_TRUE(m_failures.empty());
}

TEST_F(DataFilesTest, ReplacementKeepsPermissionsAndFollowsALink) {
    fs::create_directory(m_dir.File("real"));
    WriteText(m_dir.File("real/target.txt"), "old\r\n");
    fs::permissions(m_dir.File("real/target.txt"), fs::perms(0640));
    fs::create_symlink(m_dir.File("real/target.txt"), m_dir.File("link.txt"));
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("link.txt");
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_TRUE(WriteDataFiles(5.0L));
    EXPECT_TRUE(fs::is_symlink(m_dir.File("link.txt")));
    EXPECT_EQ(ReadAll(m_dir.File("real/target.txt")), "+5.0'C\r\n");
    EXPECT_EQ(fs::status(m_dir.File("real/target.txt")).permissions(), fs::perms(0640));
}

// Where no new file can be made beside the target (a folder closed for new entries, which
// stops an ordinary user, so under root this runs as "nobody"), the export fails and the old
// line stays whole: there is no rewrite in place, which a reader could find empty.
TEST_F(DataFilesTest, AFolderClosedForNewEntriesFailsAndKeepsTheOldLine) {
    AsOrdinaryUser([&] {
        fs::create_directory(m_dir.File("closed"));
        WriteText(m_dir.File("closed/custom.txt"), "+0.5'C\r\n");
        fs::permissions(m_dir.File("closed"), fs::perms(0555));
        m_exportFile.FileType = 1;
        m_exportFile.FileSave = m_dir.File("closed/custom.txt");
        ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
        const ExportResult result = WriteDataFiles(1.0L);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.FailedPath, m_dir.File("closed/custom.txt"));
        EXPECT_EQ(result.Reason, "Permission denied");
        EXPECT_EQ(ReadAll(m_dir.File("closed/custom.txt")), "+0.5'C\r\n");
        EXPECT_EQ(ReadAll(Data("tempF.txt")), "+33.8'F\r\n");  // the other file is written
        EXPECT_EQ(Entries(m_dir.File("closed")), std::vector<std::string>{"custom.txt"});
        fs::permissions(m_dir.File("closed"), fs::perms(0755));
    });
}

// The new content waits under a name of the program's own making: files of the user beside
// the export, also one named as a temporary file once was, are never touched or removed.
TEST_F(DataFilesTest, FilesBesideTheExportSurviveAndNoTemporaryFileStays) {
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("custom.txt");
    for (const char* name : {".custom.txt.tmp", ".custom.txt.new", ".custom.txt.AAAAAA"})
        WriteText(m_dir.File(name), "mine");
    fs::create_directory(m_dir.File("DATA"));
    WriteText(Data(".tempF.txt.tmp"), "mine");
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    for (const Temp t : {1.0L, 2.0L, 3.0L}) ASSERT_TRUE(WriteDataFiles(t));
    EXPECT_EQ(ReadAll(m_dir.File("custom.txt")), "+3.0'C\r\n");
    for (const char* name : {".custom.txt.tmp", ".custom.txt.new", ".custom.txt.AAAAAA"})
        EXPECT_EQ(ReadAll(m_dir.File(name)), "mine") << name;
    EXPECT_EQ(ReadAll(Data(".tempF.txt.tmp")), "mine");
    EXPECT_EQ(Entries(m_dir.Path()),
              (std::vector<std::string>{".custom.txt.AAAAAA", ".custom.txt.new", ".custom.txt.tmp",
                                        "DATA", "custom.txt"}));
    EXPECT_EQ(Entries(m_dir.File("DATA")),
              (std::vector<std::string>{".tempF.txt.tmp", "tempF.txt"}));
}

TEST_F(DataFilesTest, AFileThatCannotBeWrittenFailsAndKeepsTheOldLine) {
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_TRUE(WriteDataFiles(3.0L));
    fs::remove(Data("tempF.txt"));
    fs::create_directories(Data("tempF.txt/x"));
    const ExportResult result = WriteDataFiles(4.0L);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.FailedPath, Data("tempF.txt"));
    EXPECT_EQ(result.Reason, "not a regular file");
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+4.0'C\r\n");
}

// A steady temperature leaves the files as they are and only renews their modification
// time; a file that someone else has changed meanwhile gets the line again.
TEST_F(DataFilesTest, TheSameValueAgainRenewsTheFilesAndRepairsAChangedOne) {
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_TRUE(WriteDataFiles(21.5L));
    struct stat first {};
    ASSERT_EQ(::stat(Data("tempC.txt").c_str(), &first), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // another clock tick
    ASSERT_TRUE(WriteDataFiles(21.5L));
    struct stat second {};
    ASSERT_EQ(::stat(Data("tempC.txt").c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_GT(std::chrono::seconds(second.st_mtim.tv_sec) +
                  std::chrono::nanoseconds(second.st_mtim.tv_nsec),
              std::chrono::seconds(first.st_mtim.tv_sec) +
                  std::chrono::nanoseconds(first.st_mtim.tv_nsec));
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+21.5'C\r\n");

    WriteText(Data("tempF.txt"), "+99.9'F\r\n");
    ASSERT_TRUE(WriteDataFiles(21.5L));
    EXPECT_EQ(ReadAll(Data("tempF.txt")), "+70.7'F\r\n");
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+21.5'C\r\n");
    ASSERT_TRUE(WriteDataFiles(21.6L));
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+21.6'C\r\n");
    EXPECT_EQ(ReadAll(Data("tempF.txt")), "+70.9'F\r\n");
}

BusSensorStatus SensorStatus(const std::string& id, std::uint8_t type, Temp value,
                             const std::string& name = {}) {
    BusSensorStatus status;
    status.Id = id;
    status.SensorType = type;
    status.Value = value;
    status.State = value < InvalidTemp ? SensorState::Reading : SensorState::Error;
    status.Calibration.Name = name;
    return status;
}

// Each temperature sensor's value goes to DATA/<identity>.txt, in the DATA folder also when
// the Celsius file is the user's own elsewhere; a failure writes the failure mark; a device
// that is no temperature sensor, and an identity that is no sixteen hex digits, get no file;
// the user's name never makes one.
TEST_F(DataFilesTest, EachSensorHasAFileNamedByItsIdentityOnly) {
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("room.txt");
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    const std::string freezer = "280008014C3BA2F7";
    const std::string fridge = "10A23B4C01080045";
    std::vector<BusSensorStatus> bus = {
        SensorStatus(freezer, SensorDS18B20, -18.25L, "../../room.txt"),
        SensorStatus(fridge, SensorDS18S20, InvalidTemp, "Fridge"),
        SensorStatus("01000000B1C2D3AA", SensorNone, InvalidTemp),
        SensorStatus("../../escape", SensorDS18B20, 5.0L),
        SensorStatus("280008014c3ba2f8", SensorDS18B20, 5.0L),
    };
    ASSERT_TRUE(WriteSensorFiles(bus));
    EXPECT_EQ(ReadAll(Data(freezer + ".txt")), "-18.3'C\r\n");
    EXPECT_EQ(ReadAll(Data(fridge + ".txt")), "+1000.0'C\r\n") << "tempC.txt's failure mark";
    EXPECT_EQ(Entries(m_dir.File("DATA")),
              (std::vector<std::string>{fridge + ".txt", freezer + ".txt"}));
    // The Celsius file stays the shown sensor's: not made before its own first export.
    EXPECT_EQ(Entries(m_dir.Path()), (std::vector<std::string>{"DATA"}));
    EXPECT_EQ(SensorFilePath(freezer), Data(freezer + ".txt"));
    EXPECT_EQ(SensorFilePath("../../escape"), "");

    // The next export: the fridge reads again, the freezer's file was changed by someone.
    bus[1] = SensorStatus(fridge, SensorDS18S20, 4.0L);
    WriteText(Data(freezer + ".txt"), "+99.0'C\r\n");
    ASSERT_TRUE(WriteSensorFiles(bus));
    EXPECT_EQ(ReadAll(Data(fridge + ".txt")), "+4.0'C\r\n");
    EXPECT_EQ(ReadAll(Data(freezer + ".txt")), "-18.3'C\r\n");

    // The DATA folder deleted meanwhile is made again.
    fs::remove_all(m_dir.File("DATA"));
    ASSERT_TRUE(WriteSensorFiles(bus));
    EXPECT_EQ(ReadAll(Data(freezer + ".txt")), "-18.3'C\r\n");
}

// One file that cannot be replaced fails the export with its path and keeps its old content;
// the other sensors' files are written all the same.
TEST_F(DataFilesTest, OneSensorFileThatFailsLeavesTheOthersWritten) {
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    const std::string first = "28000000000001A1";
    const std::string second = "28000000000002B2";
    fs::create_directory(Data(first + ".txt"));  // a folder in the file's place
    const ExportResult result = WriteSensorFiles(
        {SensorStatus(first, SensorDS18B20, 1.0L), SensorStatus(second, SensorDS18B20, 2.0L)});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.FailedPath, Data(first + ".txt"));
    EXPECT_TRUE(fs::is_directory(Data(first + ".txt")));
    EXPECT_EQ(ReadAll(Data(second + ".txt")), "+2.0'C\r\n");
}

// A FIFO (or a device) in the place of an export file is never opened for writing: at the
// start it is the file that cannot be used, during the measurement a failed export, and the
// call returns at once instead of waiting for a reader that never comes.
TEST_F(DataFilesTest, AFifoIsNeverOpenedForWriting) {
    fs::create_directory(m_dir.File("DATA"));
    ASSERT_EQ(mkfifo(Data("tempC.txt").c_str(), 0644), 0);
    EXPECT_FALSE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0],
              "File not found\r\n" + Data("tempC.txt") + "\r\r\nProgram stoped process!");

    fs::remove(Data("tempC.txt"));
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_EQ(mkfifo(Data("tempF.txt").c_str(), 0644), 0);
    const ExportResult result = WriteDataFiles(2.0L);
    EXPECT_EQ(result.FailedPath, Data("tempF.txt"));
    EXPECT_EQ(result.Reason, "not a regular file");
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+2.0'C\r\n");
    EXPECT_TRUE(fs::is_fifo(Data("tempF.txt")));
}

// The DATA folder deleted while measuring is made again at the next export; a custom
// Celsius file's own folder is the user's and is not.
TEST_F(DataFilesTest, ADeletedDataFolderIsMadeAgain) {
    fs::create_directory(m_dir.File("mine"));
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("mine/room.txt");
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_TRUE(WriteDataFiles(1.0L));
    fs::remove_all(m_dir.File("DATA"));
    EXPECT_TRUE(WriteDataFiles(2.0L));
    EXPECT_EQ(ReadAll(Data("tempF.txt")), "+35.6'F\r\n");

    fs::remove_all(m_dir.File("mine"));
    const ExportResult result = WriteDataFiles(3.0L);
    EXPECT_EQ(result.FailedPath, m_dir.File("mine/room.txt"));
    EXPECT_EQ(result.Reason, "No such file or directory");
    EXPECT_FALSE(fs::exists(m_dir.File("mine")));
    EXPECT_EQ(ReadAll(Data("tempF.txt")), "+37.4'F\r\n");
}

// Root exports into a DATA folder that everybody may write (1777); another user plants links
// named as the export files to a file of root's. Neither is followed: root's file keeps its
// content and the export files become plain files of the program's.
TEST_F(DataFilesTest, LinksPlantedByAnotherUserInASharedFolderAreNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "the other user and root's file need root";
    WriteText(m_dir.File("secret"), "root's own\n");
    fs::permissions(m_dir.File("secret"), fs::perms(0600));
    fs::create_directory(m_dir.File("DATA"));
    fs::permissions(m_dir.File("DATA"), fs::perms(01777));
    fs::create_directory(m_dir.File("intruder"));
    fs::permissions(m_dir.Path(), fs::perms(0755));  // the other user reaches DATA
    EXPECT_EQ(test::RunUnprivileged(m_dir.File("intruder"),
                                    [&] {
                                        return symlink(m_dir.File("secret").c_str(),
                                                       Data("tempC.txt").c_str()) == 0 &&
                                                       symlink(m_dir.File("secret").c_str(),
                                                               Data("tempF.txt").c_str()) == 0
                                                   ? 0
                                                   : 1;
                                    }),
              0);
    ASSERT_TRUE(fs::is_symlink(Data("tempC.txt")));

    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_TRUE(WriteDataFiles(20.0L));
    EXPECT_EQ(ReadAll(m_dir.File("secret")), "root's own\n");
    for (const char* name : {"tempC.txt", "tempF.txt"}) {
        EXPECT_FALSE(fs::is_symlink(Data(name))) << name;
        EXPECT_TRUE(fs::is_regular_file(Data(name))) << name;
    }
    EXPECT_EQ(ReadAll(Data("tempC.txt")), "+20.0'C\r\n");
}

// A reader that polls the Celsius file from before the start finds it missing or whole,
// never empty: the files come into being with their first line.
TEST_F(DataFilesTest, AReaderFromTheFirstStartNeverSeesAnEmptyFile) {
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (reading) {
            std::ifstream file(Data("tempC.txt"), std::ios::binary);
            if (!file) continue;
            ++reads;
            std::ostringstream text;
            text << file.rdbuf();
            if (text.str() != "+20.0'C\r\n") ++bad;
        }
    });
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    // The time a first reading takes, shortened: the reader polls the empty DATA folder.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(reads, 0);
    ASSERT_TRUE(WriteDataFiles(20.0L));
    for (int n = 0; n < 100 && reads < 1000; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reading = false;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(bad, 0);
}

// A folder that takes no new file fails at the open, as a file that cannot be made did,
// and leaves nothing behind (root makes files anywhere, so this runs as an ordinary user).
TEST_F(DataFilesTest, AMissingCelsiusFileInAClosedFolderFailsAtTheOpen) {
    AsOrdinaryUser([&] {
        fs::create_directory(m_dir.File("closed"));
        fs::permissions(m_dir.File("closed"), fs::perms(0555));
        m_exportFile.FileType = 1;
        m_exportFile.FileSave = m_dir.File("closed/custom.txt");
        EXPECT_FALSE(OpenDataFiles(m_dataHome, m_exportFile));
        ASSERT_EQ(m_failures.size(), 1u);
        EXPECT_EQ(m_failures[0], "File not found\r\n" + m_dir.File("closed/custom.txt") +
                                     "\r\r\nProgram stoped process!");
        EXPECT_EQ(Entries(m_dir.File("closed")), std::vector<std::string>{});
        fs::permissions(m_dir.File("closed"), fs::perms(0755));
    });
}

// A full disk, or one without free inodes: the export fails with the disk's reason and the
// files keep their last line whole, read by a reader the whole time; with space again the
// next export writes.
TEST(DataFilesFullDisk, AReaderNeverSeesAnEmptyOrPartialFile) {
    for (const bool inodes : {false, true}) {
        test::SmallDisk disk(64 * 1024, 64);
        if (!disk.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
        ExportFileChoice automatic;
        ASSERT_TRUE(OpenDataFiles(disk.Path() + "/", automatic));
        ASSERT_TRUE(WriteDataFiles(20.0L));

        std::atomic<bool> reading{true};
        std::atomic<int> bad{0};
        std::thread reader([&] {
            while (reading) {
                const std::string line = ReadAll(disk.File("DATA/tempC.txt"));
                if (line != "+20.0'C\r\n" && line != "+21.0'C\r\n") ++bad;
            }
        });
        inodes ? disk.UseAllInodes() : disk.UseAllSpace();
        for (int n = 0; n < 200; ++n) {
            const ExportResult result = WriteDataFiles(21.0L);
            EXPECT_EQ(result.Reason, "No space left on device");
        }
        disk.FreeAll();
        EXPECT_TRUE(WriteDataFiles(21.0L));
        reading = false;
        reader.join();
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(ReadAll(disk.File("DATA/tempC.txt")), "+21.0'C\r\n");
        EXPECT_EQ(Entries(disk.File("DATA")), (std::vector<std::string>{"tempC.txt", "tempF.txt"}));
        CloseCelsiusFile();
    }
}

struct FolderFailure {
    const char* name;
    const char* blocker;  // a regular file at this place makes the DATA folder impossible
    const char* exeFolder;
};

class FolderFailureTest : public DataFilesTest,
                          public testing::WithParamInterface<FolderFailure> {};

TEST_P(FolderFailureTest, ReportsTheFolderAndStops) {
    WriteText(m_dir.File(GetParam().blocker), "");
    const std::string dataHome = m_dir.File(GetParam().exeFolder);
    EXPECT_FALSE(OpenDataFiles(dataHome, m_exportFile));
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0], "Can not create folder\r\r" + dataHome + "DATA/");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FolderFailureTest,
    testing::Values(FolderFailure{"DataIsAFile", "DATA", ""},
                    FolderFailure{"ProgramFolderIsAFile", "program", "program/"},
                    // only one level is made: a missing parent is never created
                    FolderFailure{"MissingParent", "unused", "missing/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFilesTest, ReadOnlyProgramFolderReportsTheFolder) {
    AsOrdinaryUser([&] {
        fs::permissions(m_dir.Path(), fs::perms(0555));
        EXPECT_FALSE(OpenDataFiles(m_dataHome, m_exportFile));
        fs::permissions(m_dir.Path(), fs::perms(0755));
        ASSERT_EQ(m_failures.size(), 1u);
        EXPECT_EQ(m_failures[0], "Can not create folder\r\r" + m_dataHome + "DATA/");
    });
}

TEST_F(DataFilesTest, CelsiusFileThatCannotBeCreatedReportsItsPath) {
    WriteText(m_dir.File("plain"), "");
    m_exportFile.FileType = 1;
    m_exportFile.FileSave = m_dir.File("plain/tempC.txt");  // a path through a regular file
    EXPECT_FALSE(OpenDataFiles(m_dataHome, m_exportFile));
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0],
              "File not found\r\n" + m_exportFile.FileSave + "\r\r\nProgram stoped process!");
}

TEST_F(DataFilesTest, ReadOnlyCelsiusFolderReportsTheFile) {
    AsOrdinaryUser([&] {
        fs::create_directory(m_dir.File("closed"));
        fs::permissions(m_dir.File("closed"), fs::perms(0555));
        m_exportFile.FileType = 1;
        m_exportFile.FileSave = m_dir.File("closed/tempC.txt");
        EXPECT_FALSE(OpenDataFiles(m_dataHome, m_exportFile));
        fs::permissions(m_dir.File("closed"), fs::perms(0755));
        ASSERT_EQ(m_failures.size(), 1u);
        EXPECT_EQ(m_failures[0],
                  "File not found\r\n" + m_exportFile.FileSave + "\r\r\nProgram stoped process!");
    });
}

TEST(DataFilesExit, WithoutAHandlerAFailureEndsTheProcessWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    WriteText(dir.File("DATA"), "");
    EXPECT_EXIT(
        {
            SetExportFailureHandler(nullptr);
            ExportFileChoice automatic;
            OpenDataFiles(dir.Path() + "/", automatic);
            std::abort();  // not reached: the failure ends the process first
        },
        testing::ExitedWithCode(0), "Can not create folder");
}

}  // namespace
}  // namespace qm52::measure
