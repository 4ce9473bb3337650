// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps QM.ini, ports/ and DATA/: beside itself when it may, else in the
// user's XDG folders.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ProgramFolders.h"
#include "tests/support/TestPaths.h"

namespace qm52::platform {
namespace {

namespace fs = std::filesystem;

constexpr uid_t NobodyId = 65534;
constexpr const char* NoSuchFolder = "/nonexistent-qm52/bin";

// Root may write into any folder, so under root the check runs as "nobody" in a child.
bool ChosenPortableAsOrdinaryUser(const std::string& programFolder) {
    const auto portable = [&programFolder] {
        return ChooseFolders({programFolder, "", "", "/home/user"}).portable;
    };
    if (geteuid() != 0) return portable();
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0) _exit(99);
        _exit(portable() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(ProgramFolders, AWritableProgramFolderKeepsEverythingBesideTheProgram) {
    const test::TempDir folder;
    const ProgramFolders chosen = ChooseFolders({folder.Path(), "/cfg", "/data", "/home/user"});
    EXPECT_TRUE(chosen.portable);
    EXPECT_EQ(chosen.settings, folder.Path() + "/");
    EXPECT_EQ(chosen.data, folder.Path() + "/");
}

TEST(ProgramFolders, AReadOnlyProgramFolderIsPortableOnlyWithItsOwnQmIni) {
    const test::TempDir folder;
    fs::permissions(folder.Path(), fs::perms(0555));
    EXPECT_FALSE(ChosenPortableAsOrdinaryUser(folder.Path()));
    fs::permissions(folder.Path(), fs::perms(0755));
    std::ofstream(folder.File("QM.ini")) << "[GENERAL]\n";
    fs::permissions(folder.Path(), fs::perms(0555));
    EXPECT_TRUE(ChosenPortableAsOrdinaryUser(folder.Path()));
    fs::permissions(folder.Path(), fs::perms(0755));
}

// Root may write /usr/bin and /opt, and an ordinary user a folder under /opt they own: the
// system locations are installed copies all the same. The tests run as root on the CI.
TEST(ProgramFolders, ASystemLocationIsNeverPortableWithoutItsOwnQmIni) {
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/usr", "/opt", "/bin"}) {
        if (!fs::is_directory(folder) || fs::exists(fs::path(folder) / "QM.ini")) continue;
        const ProgramFolders chosen = ChooseFolders({folder, "", "", "/home/user"});
        EXPECT_FALSE(chosen.portable) << folder;
        EXPECT_EQ(chosen.settings, "/home/user/.config/QM52/") << folder;
    }
    const test::TempDir folder;  // writable and elsewhere: portable, for root as for anyone
    EXPECT_TRUE(ChooseFolders({folder.Path(), "", "", "/home/user"}).portable);
}

TEST(ProgramFolders, PortsFolderIsMadeWithAReadmeThatSaysWhatALinkDoes) {
    const test::TempDir home;
    const ProgramFolders installed =
        ChooseFolders({NoSuchFolder, home.File("cfg"), home.File("data"), home.Path()});
    ASSERT_TRUE(MakeUserFolders(installed));
    ASSERT_TRUE(MakePortsFolder(installed));
    const fs::path ports = fs::path(installed.settings) / "ports";
    EXPECT_EQ(fs::status(ports).permissions() & fs::perms::all, fs::perms(0700));
    std::ifstream readme(ports / "README.txt");
    std::string line;
    ASSERT_TRUE(std::getline(readme, line));
    EXPECT_NE(line.find("com1"), std::string::npos) << line;
    EXPECT_FALSE(std::getline(readme, line)) << "one line";

    const test::TempDir program;  // portable: ports/ beside the program, kept as the user left it
    const ProgramFolders portable = ChooseFolders({program.Path(), "", "", home.Path()});
    fs::create_directory(program.File("ports"));
    std::ofstream(program.File("ports/README.txt")) << "mine\n";
    EXPECT_TRUE(MakePortsFolder(portable));
    std::ifstream kept(program.File("ports/README.txt"));
    ASSERT_TRUE(std::getline(kept, line));
    EXPECT_EQ(line, "mine");

    std::ofstream(home.File("blocked")) << "a file where the settings folder should be";
    EXPECT_FALSE(MakePortsFolder({false, home.File("blocked") + "/", home.Path() + "/", {}}));
}

TEST(ProgramFolders, AnInstalledProgramUsesTheXdgFoldersOrTheirDefaults) {
    struct Case {
        const char* configHome;
        const char* dataHome;
        const char* settings;
        const char* data;
    };
    const Case cases[] = {
        {"", "", "/home/user/.config/QM52/", "/home/user/.local/share/QM52/"},
        {"/x/cfg", "/x/share/", "/x/cfg/QM52/", "/x/share/QM52/"},
        // a relative value is not a valid XDG folder and counts as unset
        {"cfg", "./share", "/home/user/.config/QM52/", "/home/user/.local/share/QM52/"},
    };
    for (const Case& c : cases) {
        const ProgramFolders chosen =
            ChooseFolders({NoSuchFolder, c.configHome, c.dataHome, "/home/user"});
        EXPECT_FALSE(chosen.portable);
        EXPECT_EQ(chosen.settings, c.settings) << c.configHome;
        EXPECT_EQ(chosen.data, c.data) << c.dataHome;
    }
}

// A folder another user can write into, or a QM.ini or DATA another user left there, could
// point the export at the running user's files: such a copy takes the user's folders and
// says why. Giving entries to another user needs root, as the attacker had it.
TEST(ProgramFolders, AFolderOthersCouldHavePlantedInIsNeverPortable) {
    struct Case {
        const char* name;
        fs::perms mode;
        bool othersFolder;
        const char* othersEntry;  // QM.ini or DATA (a link), of another user; nullptr for none
        bool portable;
    };
    const Case cases[] = {
        {"the user's own", fs::perms(0755), false, nullptr, true},
        {"group-writable", fs::perms(0775), false, nullptr, false},
        {"world-writable", fs::perms(0777), false, nullptr, false},
        {"sticky and world-writable", fs::perms(01777), false, nullptr, false},
        {"writable by others only", fs::perms(0757), false, nullptr, false},
        {"another user's folder", fs::perms(0755), true, nullptr, false},
        {"another user's QM.ini", fs::perms(0755), false, "QM.ini", false},
        {"another user's DATA link", fs::perms(0755), false, "DATA", false},
    };
    for (const Case& c : cases) {
        const test::TempDir folder;
        if ((c.othersFolder || c.othersEntry != nullptr) && geteuid() != 0) continue;
        std::ofstream(folder.File("QM.ini")) << "[GENERAL]\r\n";  // the user's own
        if (c.othersEntry != nullptr) {
            fs::remove(folder.File(c.othersEntry));
            fs::create_symlink("/root", folder.File(c.othersEntry));
            ASSERT_EQ(lchown(folder.File(c.othersEntry).c_str(), NobodyId, NobodyId), 0);
        }
        if (c.othersFolder) {
            ASSERT_EQ(chown(folder.Path().c_str(), NobodyId, NobodyId), 0);
        }
        fs::permissions(folder.Path(), c.mode);
        const ProgramFolders chosen = ChooseFolders({folder.Path(), "", "", "/home/user"});
        fs::permissions(folder.Path(), fs::perms(0700));
        EXPECT_EQ(chosen.portable, c.portable) << c.name;
        EXPECT_EQ(chosen.refusal.empty(), c.portable) << c.name << ": " << chosen.refusal;
        EXPECT_EQ(chosen.settings, c.portable ? folder.Path() + "/" : "/home/user/.config/QM52/")
            << c.name;
        if (!c.portable) {
            EXPECT_NE(chosen.refusal.find(folder.Path()), std::string::npos) << chosen.refusal;
        }
    }
}

TEST(ProgramFolders, UserFoldersAreMadeWithTheirParentsForTheUserAlone) {
    const test::TempDir home;
    const ProgramFolders chosen = ChooseFolders({NoSuchFolder, "", home.File("data"), home.Path()});
    ASSERT_TRUE(MakeUserFolders(chosen));
    for (const std::string& folder :
         {home.File(".config"), chosen.settings, home.File("data"), chosen.data}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms(0700)) << folder;
    }
    EXPECT_TRUE(MakeUserFolders(chosen)) << "folders that exist are fine";

    std::ofstream(home.File("blocked")) << "a file where a folder should be";
    EXPECT_FALSE(
        MakeUserFolders(ChooseFolders({NoSuchFolder, home.File("blocked/cfg"), "", home.Path()})));
    EXPECT_TRUE(MakeUserFolders(ChooseFolders({home.Path(), "", "", "/none"})))
        << "a portable copy needs nothing";
}

}  // namespace
}  // namespace qm52::platform
