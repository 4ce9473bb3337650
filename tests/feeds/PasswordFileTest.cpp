// SPDX-License-Identifier: GPL-3.0-or-later
// The broker password is taken only from a regular file of the user's own that nobody else
// may read, and the refusal never shows the password.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "feeds/PasswordFile.h"
#include "tests/support/TestPaths.h"

namespace qm52::feeds {
namespace {

// Each test writes a file into its own temporary folder, hands the path to ReadPasswordFile and
// checks the Ok, Password and Error it returns. The permission, size and owner cases each spoil
// one property of an otherwise acceptable file, so the refusal can be traced to that property.
constexpr uid_t NobodyId = 65534;

// The stream is a temporary, so the content is flushed and closed before chmod may take write
// permission away. chmod also sets the exact bits, whatever the umask.
std::string WriteFile(const test::TempDir& dir, const std::string& name, const std::string& content,
                      mode_t mode) {
    const std::string path = dir.File(name);
    std::ofstream(path) << content;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

TEST(PasswordFileTest, TheFirstLineOfAPrivateFileIsThePassword) {
    test::TempDir dir;
    // Both the CR and the LF are cut, and the second line is ignored.
    const PasswordRead read = ReadPasswordFile(WriteFile(dir, "pw", "s3cret\r\nmore\n", 0600));
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Password, "s3cret");
    // Neither a final newline nor write permission is needed.
    EXPECT_TRUE(ReadPasswordFile(WriteFile(dir, "ro", "x", 0400)).Ok);
}

TEST(PasswordFileTest, FilesOthersMayReadOrThatAreNoFilesAreRefused) {
    test::TempDir dir;
    struct Case {
        const char* name;
        mode_t mode;
        const char* reason;
    };
    // 0620 lets the group write but not read, and is still refused.
    const Case cases[] = {
        {"group-readable", 0640, "other users"},
        {"world-readable", 0604, "other users"},
        {"group-writable", 0620, "other users"},
    };
    for (const Case& c : cases) {
        const PasswordRead read = ReadPasswordFile(WriteFile(dir, c.name, "s3cret\n", c.mode));
        EXPECT_FALSE(read.Ok) << c.name;
        EXPECT_TRUE(read.Password.empty());
        EXPECT_NE(read.Error.find(c.reason), std::string::npos) << read.Error;
        EXPECT_EQ(read.Error.find("s3cret"), std::string::npos) << "never shown";
    }
    EXPECT_FALSE(ReadPasswordFile(dir.Path()).Ok) << "a folder";
    EXPECT_FALSE(ReadPasswordFile(dir.File("missing")).Ok);
    EXPECT_FALSE(
        ReadPasswordFile(WriteFile(dir, "big", std::string(MaxPasswordFileSize + 1, 'x'), 0600))
            .Ok);
}

TEST(PasswordFileTest, AFileOfAnotherUserIsRefused) {
    test::TempDir dir;
    // The mode stays 0600 and the gid of -1 leaves the group alone, so only the owner is wrong.
    const std::string path = WriteFile(dir, "pw", "s3cret\n", 0600);
    if (::geteuid() == 0) {
        // As root the file can be given away and still be opened by this process.
        ASSERT_EQ(::chown(path.c_str(), NobodyId, static_cast<gid_t>(-1)), 0);
    } else {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const PasswordRead read = ReadPasswordFile(path);
    EXPECT_FALSE(read.Ok);
    EXPECT_NE(read.Error.find("another user"), std::string::npos) << read.Error;
}

}  // namespace
}  // namespace qm52::feeds
