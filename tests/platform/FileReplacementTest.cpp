// SPDX-License-Identifier: GPL-3.0-or-later
// The one replacement of a file that the export and the settings file share: whole content
// or the old one, never through a planted link, never blocking on a FIFO, nothing left over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/FileReplacement.h"
#include "tests/support/FileText.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"

namespace qm52::platform {
namespace {

namespace fs = std::filesystem;

constexpr unsigned ChildSeconds = 10;  // a call that blocks is killed after this long

using test::Entries;
using test::ReadAll;
using test::WriteText;

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Runs f in a child process that an alarm ends when f blocks; the child's exit code, or -1
// when it did not exit (killed by the alarm).
int InChildWithAlarm(const std::function<int()>& f) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(ChildSeconds);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileReplacementTest : public testing::Test {
  protected:
    std::string File(const std::string& name) const { return m_dir.File(name); }
    test::TempDir m_dir;
};

TEST_F(FileReplacementTest, ReplacesWholeAndLeavesNothingElse) {
    const mode_t previous = ::umask(022);
    EXPECT_FALSE(ReplaceFileContent(File("new.txt"), "first\r\n", Durability::Visible));
    ::umask(previous);
    EXPECT_EQ(ReadAll(File("new.txt")), "first\r\n");
    EXPECT_EQ(ModeOf(File("new.txt")), 0644u);  // read and write for all, less the umask

    WriteText(File("old.txt"), "a much longer old content\n");
    ::chmod(File("old.txt").c_str(), 0640);
    for (const Durability durability : {Durability::Visible, Durability::OnDisk}) {
        EXPECT_FALSE(ReplaceFileContent(File("old.txt"), "new", durability));
        EXPECT_EQ(ReadAll(File("old.txt")), "new");
        EXPECT_EQ(ModeOf(File("old.txt")), 0640u);
    }
    EXPECT_FALSE(ReplaceFileContent(File("old.txt"), "", Durability::Visible));
    EXPECT_EQ(ReadAll(File("old.txt")), "");
    EXPECT_EQ(Entries(m_dir.Path()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(FileReplacementTest, SetIdBitsDoNotTravelToTheNewFile) {
    WriteText(File("old.txt"), "old");
    ::chmod(File("old.txt").c_str(), 06755);
    EXPECT_FALSE(ReplaceFileContent(File("old.txt"), "new", Durability::Visible));
    EXPECT_EQ(ModeOf(File("old.txt")), 0755u);
}

// Never opened, so never blocking: a FIFO without a reader would hold an open for writing
// for ever (the child is killed by its alarm then).
TEST_F(FileReplacementTest, FifoDeviceAndFolderAreRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0644), 0);
    fs::create_directory(File("folder"));
    for (const std::string& path : {File("fifo"), File("folder"), std::string("/dev/null")}) {
        EXPECT_EQ(InChildWithAlarm([&] {
                      const auto replaced = ReplaceFileContent(path, "x", Durability::Visible);
                      HeldFile held;
                      const auto opened = OpenForReplacement(path, held);
                      std::string content;
                      const auto read = ReadFileContent(path, content);
                      const std::error_code refused = FileRefusal::NotARegularFile;
                      return replaced == refused && opened == refused && read == refused ? 0 : 1;
                  }),
                  0)
            << path;
    }
    EXPECT_TRUE(fs::is_fifo(File("fifo")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Entries(m_dir.Path()), (std::vector<std::string>{"fifo", "folder"}));
}

// Root may write anything, so an ordinary user shows what a read-only file refuses.
TEST_F(FileReplacementTest, AReadOnlyFileIsRefusedAndKept) {
    WriteText(File("locked.txt"), "keep");
    ::chmod(File("locked.txt").c_str(), 0444);
    EXPECT_EQ(
        test::RunUnprivileged(
            m_dir.Path(),
            [&] {
                const auto error = ReplaceFileContent(File("locked.txt"), "x", Durability::OnDisk);
                HeldFile held;
                const auto opened = OpenForReplacement(File("locked.txt"), held);
                return error == FileRefusal::ReadOnlyFile && opened == FileRefusal::ReadOnlyFile
                           ? 0
                           : 1;
            }),
        0);
    EXPECT_EQ(ReadAll(File("locked.txt")), "keep");
    EXPECT_EQ(Entries(m_dir.Path()), std::vector<std::string>{"locked.txt"});
}

// Where the folder takes no new file the old one is kept as it was: no rewrite in place.
TEST_F(FileReplacementTest, AFolderClosedForNewFilesKeepsTheOldContent) {
    fs::create_directory(File("closed"));
    WriteText(File("closed/file.txt"), "old");
    EXPECT_EQ(test::RunUnprivileged(m_dir.Path(),
                                    [&] {
                                        ::chmod(File("closed").c_str(), 0555);
                                        const auto error = ReplaceFileContent(
                                            File("closed/file.txt"), "new", Durability::Visible);
                                        ::chmod(File("closed").c_str(), 0755);
                                        return error == std::errc::permission_denied ? 0 : 1;
                                    }),
              0);
    EXPECT_EQ(ReadAll(File("closed/file.txt")), "old");
    EXPECT_EQ(Entries(File("closed")), std::vector<std::string>{"file.txt"});
}

struct LinkCase {
    const char* name;
    mode_t folderMode;         // of the folder holding the link
    bool linkOfAnotherUser;    // the link belongs to "nobody"
    bool folderOfAnotherUser;  // the folder belongs to "nobody"
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkRuleTest : public FileReplacementTest, public testing::WithParamInterface<LinkCase> {};

// Only where nobody else can have made the link is it followed; otherwise the link itself
// is replaced and the file it points to stays as it was.
TEST_P(LinkRuleTest, FollowsOnlyALinkNobodyElseCanHavePlanted) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const LinkCase& c = GetParam();
    fs::create_directory(File("victim"));
    WriteText(File("victim/secret"), "precious");
    ::chmod(File("victim/secret").c_str(), 0600);
    fs::create_directory(File("shared"));
    ASSERT_EQ(::symlink(File("victim/secret").c_str(), File("shared/tempC.txt").c_str()), 0);
    if (c.linkOfAnotherUser) {
        ASSERT_EQ(::lchown(File("shared/tempC.txt").c_str(), test::NobodyId, test::NobodyId), 0);
    }
    if (c.folderOfAnotherUser) {
        ASSERT_EQ(::chown(File("shared").c_str(), test::NobodyId, test::NobodyId), 0);
    }
    ASSERT_EQ(::chmod(File("shared").c_str(), c.folderMode), 0);

    EXPECT_FALSE(ReplaceFileContent(File("shared/tempC.txt"), "+1.0'C\r\n", Durability::Visible));
    std::string read;
    EXPECT_FALSE(ReadFileContent(File("shared/tempC.txt"), read));
    EXPECT_EQ(read, "+1.0'C\r\n");
    if (c.followed) {
        EXPECT_TRUE(fs::is_symlink(File("shared/tempC.txt")));
        EXPECT_EQ(ReadAll(File("victim/secret")), "+1.0'C\r\n");
        EXPECT_EQ(ModeOf(File("victim/secret")), 0600u);
    } else {
        EXPECT_FALSE(fs::is_symlink(File("shared/tempC.txt")));
        EXPECT_EQ(ReadAll(File("victim/secret")), "precious");
    }
    EXPECT_EQ(Entries(File("shared")), std::vector<std::string>{"tempC.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LinkRuleTest,
    testing::Values(LinkCase{"PrivateFolder", 0755, false, false, true},
                    LinkCase{"WorldWritableSticky", 01777, false, false, false},
                    LinkCase{"GroupWritable", 0775, false, false, false},
                    LinkCase{"LinkOfAnotherUser", 0755, true, false, false},
                    LinkCase{"FolderOfAnotherUser", 0755, false, true, false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

struct Touch {
    const char* name;
    std::function<void(const std::string& path)> apply;
};

void PrintTo(const Touch& t, std::ostream* out) { *out << t.name; }

class RenewTest : public FileReplacementTest, public testing::WithParamInterface<Touch> {
  protected:
    static constexpr const char* Line = "+21.5'C\r\n";
    // A change made after this lands in another tick of the file system's clock.
    static void NextTick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

// A file that nobody has touched since the replacement keeps its content and inode and only
// gets a new modification time.
TEST_F(RenewTest, AnUntouchedFileOnlyGetsANewModificationTime) {
    FileStamp stamp;
    ASSERT_FALSE(ReplaceFileContent(File("tempC.txt"), Line, Durability::Visible, stamp));
    ASSERT_FALSE(stamp.Empty());
    const FileStamp made = stamp;
    NextTick();
    EXPECT_TRUE(RenewUntouched(File("tempC.txt"), stamp));
    EXPECT_EQ(ReadAll(File("tempC.txt")), Line);
    EXPECT_EQ(stamp.Inode, made.Inode);
    EXPECT_GT(stamp.ModifiedNs, made.ModifiedNs);
    EXPECT_TRUE(RenewUntouched(File("tempC.txt"), stamp));  // the new stamp holds too
    FileStamp none;
    EXPECT_FALSE(RenewUntouched(File("tempC.txt"), none));
}

// Any change by someone else since the replacement, even one that leaves the same text or
// size, is seen: nothing is done and the caller replaces the file.
TEST_P(RenewTest, AFileTouchedSinceIsLeftToTheReplacement) {
    FileStamp stamp;
    ASSERT_FALSE(ReplaceFileContent(File("tempC.txt"), Line, Durability::Visible, stamp));
    NextTick();
    GetParam().apply(File("tempC.txt"));
    struct stat before {};
    const bool exists = ::lstat(File("tempC.txt").c_str(), &before) == 0;
    NextTick();
    EXPECT_FALSE(RenewUntouched(File("tempC.txt"), stamp));
    struct stat after {};
    EXPECT_EQ(::lstat(File("tempC.txt").c_str(), &after) == 0, exists);
    if (exists) {
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Touches, RenewTest,
    testing::Values(Touch{"RewrittenInPlaceWithTheSameSize",
                          [](const std::string& path) { WriteText(path, "-99.9'C\r\n"); }},
                    Touch{"RewrittenInPlaceWithTheSameText",
                          [](const std::string& path) { WriteText(path, "+21.5'C\r\n"); }},
                    Touch{"ReplacedByAnotherFile",
                          [](const std::string& path) {
                              WriteText(path + ".other", "+21.5'C\r\n");
                              fs::rename(path + ".other", path);
                          }},
                    Touch{"ModeChanged",
                          [](const std::string& path) { ::chmod(path.c_str(), 0444); }},
                    Touch{"ReplacedByALink",
                          [](const std::string& path) {
                              fs::rename(path, path + ".moved");
                              fs::create_symlink(path + ".moved", path);
                          }},
                    Touch{"Removed", [](const std::string& path) { fs::remove(path); }}),
    [](const testing::TestParamInfo<Touch>& info) { return std::string(info.param.name); });

// A link that is followed leads on through further links, relative ones too, and a link to
// a file that is not there yet makes that file.
TEST_F(FileReplacementTest, FollowedLinksChainAndMayLeadToANewFile) {
    fs::create_directory(File("real"));
    fs::create_symlink("real/middle", File("first"));
    fs::create_symlink("target.txt", File("real/middle"));
    EXPECT_FALSE(ReplaceFileContent(File("first"), "made", Durability::Visible));
    EXPECT_EQ(ReadAll(File("real/target.txt")), "made");
    EXPECT_TRUE(fs::is_symlink(File("first")));
    EXPECT_TRUE(fs::is_symlink(File("real/middle")));

    fs::create_symlink("loop", File("loop"));
    EXPECT_EQ(ReplaceFileContent(File("loop"), "x", Durability::Visible),
              std::errc::too_many_symbolic_link_levels);
}

TEST_F(FileReplacementTest, OpenForReplacementHoldsAnExistingFileAndMakesNoEmptyOne) {
    HeldFile held;
    EXPECT_FALSE(OpenForReplacement(File("missing.txt"), held));
    EXPECT_FALSE(held.IsOpen());
    EXPECT_EQ(Entries(m_dir.Path()), std::vector<std::string>{});  // the trial file is gone

    WriteText(File("kept.txt"), "kept");
    EXPECT_FALSE(OpenForReplacement(File("kept.txt"), held));
    EXPECT_TRUE(held.IsOpen());
    EXPECT_EQ(ReadAll(File("kept.txt")), "kept");
    held.Close();
    EXPECT_FALSE(held.IsOpen());

    EXPECT_EQ(OpenForReplacement(File("missing/file.txt"), held),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(held.IsOpen());
}

TEST_F(FileReplacementTest, ReadFileContentTellsAMissingFile) {
    std::string content = "stale";
    EXPECT_EQ(ReadFileContent(File("missing.ini"), content), std::errc::no_such_file_or_directory);
    EXPECT_EQ(content, "");
    WriteText(File("QM.ini"), "[GENERAL]\r\nPORT=2\r\n");
    EXPECT_FALSE(ReadFileContent(File("QM.ini"), content));
    EXPECT_EQ(content, "[GENERAL]\r\nPORT=2\r\n");
}

// A full disk or a disk without free inodes: the replacement fails, the old content stays
// whole and no new file is left behind; with space again it works.
TEST(FileReplacementFullDisk, FailsCleanlyAndWorksAgainWithSpace) {
    for (const bool inodes : {false, true}) {
        test::SmallDisk disk(64 * 1024, 64);
        if (!disk.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
        WriteText(disk.File("tempC.txt"), "+20.0'C\r\n");
        inodes ? disk.UseAllInodes() : disk.UseAllSpace();
        for (const Durability durability : {Durability::Visible, Durability::OnDisk}) {
            const auto error =
                ReplaceFileContent(disk.File("tempC.txt"), "+21.0'C\r\n", durability);
            EXPECT_EQ(error, std::errc::no_space_on_device) << inodes << " " << error.message();
            EXPECT_EQ(ReadAll(disk.File("tempC.txt")), "+20.0'C\r\n");
            EXPECT_EQ(Entries(disk.Path()), (std::vector<std::string>{"filler", "tempC.txt"}));
        }
        disk.FreeAll();
        EXPECT_FALSE(ReplaceFileContent(disk.File("tempC.txt"), "+22.0'C\r\n", Durability::OnDisk));
        EXPECT_EQ(ReadAll(disk.File("tempC.txt")), "+22.0'C\r\n");
    }
}

}  // namespace
}  // namespace qm52::platform
