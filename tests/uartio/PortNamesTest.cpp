// SPDX-License-Identifier: GPL-3.0-or-later
// Port name resolution and the console check. Nothing here opens a device: the console
// check only looks at file status, and COM names without a link resolve to text only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/TestPaths.h"
#include "tests/uartio/PseudoTerminal.h"
#include "uartio/PortNames.h"

namespace qm52::uartio {
namespace {

namespace fs = std::filesystem;

// Checks how a port name becomes a device path in three steps: name resolution alone, the console
// test alone, and DeviceToOpen, where both must work together. Each environment is built from a
// fresh temporary folder, given as first and third member, with the console list text between
// them. The expected results are optional strings, and nullopt stands for a name that gives no
// device. Tests share no state, so each one creates the links it needs before it resolves
// anything.
struct NameCase {
    const char* name;
    std::optional<std::string> device;
};

// A machine with no serial line at all: an empty device tree and no ports/ folder.
TEST(PortNames, ResolvesNamesWithoutLinksOrLines) {
    const test::TempDir folder;
    const PortEnvironment environment{folder.Path(), "", folder.Path()};
    // Names with a slash are expected back unchanged, even the relative one. The bare names give
    // nullopt in whatever case they are written, as the empty folder holds nothing to match them.
    const NameCase cases[] = {
        {"COM1", std::nullopt}, {"com2", std::nullopt},       {"CoM3", std::nullopt},
        {"COM4", std::nullopt}, {"/dev/pts/7", "/dev/pts/7"}, {"./ports/x", "./ports/x"},
        {"COM0", std::nullopt}, {"COM5", std::nullopt},       {"COM12", std::nullopt},
        {"COM", std::nullopt},  {"LPT1", std::nullopt},       {"ttyS0", std::nullopt},
        {"", std::nullopt},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ResolvePortName(c.name, environment), c.device) << c.name;
    }
}

TEST(PortNames, RefusesNullAndOverlongNames) {
    const test::TempDir folder;
    const PortEnvironment environment{folder.Path(), "", folder.Path()};
    EXPECT_EQ(ResolvePortName(nullptr, environment), std::nullopt);
    // One slash and kMaxPortNameLength - 1 letters make exactly kMaxPortNameLength characters, the
    // longest name accepted; the single letter added below tips it over.
    const std::string longest = "/" + std::string(kMaxPortNameLength - 1, 'a');
    EXPECT_EQ(ResolvePortName(longest.c_str(), environment), longest);
    const std::string tooLong = longest + "a";
    EXPECT_EQ(ResolvePortName(tooLong.c_str(), environment), std::nullopt);
    const std::string hugeCom = "COM1" + std::string(1 << 20, '1');
    EXPECT_EQ(ResolvePortName(hugeCom.c_str(), environment), std::nullopt);
}

TEST(PortNames, FollowsPortLinksBesideTheProgram) {
    const test::TempDir folder;
    const fs::path ports = fs::path(folder.Path()) / "ports";
    fs::create_directory(ports);
    fs::create_symlink("/dev/pts/42", ports / "com1");
    fs::create_symlink("../devices/adapter", ports / "com2");  // relative to ports/
    // A dangling link still resolves to its target, so this step does not require the target to
    // exist.
    fs::create_symlink(folder.File("missing"), ports / "com3");
    // A plain file in place of a link resolves to its own path.
    std::ofstream(ports / "com4") << "not a link";
    const PortEnvironment environment{folder.Path(), "", folder.Path()};

    EXPECT_EQ(ResolvePortName("COM1", environment), "/dev/pts/42");
    EXPECT_EQ(ResolvePortName("com2", environment), folder.File("devices/adapter"));
    EXPECT_EQ(ResolvePortName("COM3", environment), folder.File("missing"));
    EXPECT_EQ(ResolvePortName("COM4", environment), (ports / "com4").string());
}

TEST(ConsoleLine, RecognisesConsoleDevicesAndListedLines) {
    struct ConsoleCase {
        const char* path;
        const char* list;
        bool console;
    };
    // Whole names must match: ttyS10 is not found in a list holding ttyS1. The console, tty and
    // numbered tty devices count whatever the list says, while ttyprintk shows that the tty prefix
    // alone is not enough.
    const ConsoleCase cases[] = {
        {"/dev/ttyS0", "ttyS0\n", true},  {"/dev/ttyS1", "tty0 ttyS1\n", true},
        {"/dev/ttyS1", "ttyS0\n", false}, {"/dev/ttyS10", "ttyS1\n", false},
        {"/dev/ttyS0", "", false},        {"/dev/ttyUSB0", "ttyS0", false},
        {"/dev/console", "", true},       {"/dev/tty", "", true},
        {"/dev/tty0", "", true},          {"/dev/tty7", "ttyS0", true},
        {"/dev/ttyprintk", "", false},
    };
    for (const ConsoleCase& c : cases) {
        EXPECT_EQ(IsConsoleLine(c.path, c.list), c.console) << c.path << " / " << c.list;
    }
}

TEST(ConsoleLine, MatchesAPseudoTerminalNamedInTheList) {
    const test::PseudoTerminal pty;
    EXPECT_TRUE(IsConsoleLine(pty.SlavePath(), pty.DeviceName() + "\n"));
    EXPECT_TRUE(IsConsoleLine(pty.SlavePath(), "tty0 " + pty.DeviceName()));
    EXPECT_FALSE(IsConsoleLine(pty.SlavePath(), "ttyS0\n"));
}

TEST(DeviceToOpen, FollowsLinksBeforeTheConsoleCheck) {
    const test::PseudoTerminal pty;
    const test::TempDir folder;
    const fs::path ports = fs::path(folder.Path()) / "ports";
    fs::create_directory(ports);
    fs::create_symlink(pty.SlavePath(), ports / "com1");
    // Lies outside ports/ and is passed by full path, so links must be followed for more than COM
    // names.
    const std::string alias = folder.File("alias");
    fs::create_symlink(pty.SlavePath(), alias);

    const PortEnvironment plain{folder.Path(), "ttyS0\n", folder.Path()};
    EXPECT_EQ(DeviceToOpen("COM1", plain), pty.SlavePath());
    EXPECT_EQ(DeviceToOpen(alias.c_str(), plain), pty.SlavePath());

    // The links are unchanged and only the list differs. The refusals through COM1 and the alias
    // hold only if the check sees the link's target, not the name passed in.
    const PortEnvironment console{folder.Path(), pty.DeviceName() + "\n", folder.Path()};
    EXPECT_EQ(DeviceToOpen("COM1", console), std::nullopt);
    EXPECT_EQ(DeviceToOpen(alias.c_str(), console), std::nullopt);
    EXPECT_EQ(DeviceToOpen(pty.SlavePath().c_str(), console), std::nullopt);

    EXPECT_EQ(DeviceToOpen(folder.File("missing").c_str(), plain), std::nullopt);
}

}  // namespace
}  // namespace qm52::uartio
