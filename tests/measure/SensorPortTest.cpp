// SPDX-License-Identifier: GPL-3.0-or-later
// measure::SensorPort opening a port by number. This program runs from a folder of its own whose
// ports/com1 to com4 lead nowhere; a test points one link at owsim, each test its own port number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bus/OneWire.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorPort.h"
#include "tests/bus/BusFixture.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"
#include "uartio/uartio.h"

namespace qm52::bus {
namespace {

namespace fs = std::filesystem;

// The reasons below the message.
const std::string NotFound = "The device does not exist (is the converter plugged in?).";
const std::string InUse = "The device is in use by another program.";
const std::string NotASerialPort = "The device is no serial port.";
const std::string NoPermission =
    "You lack permission to use the device. Add your user to the dialout group "
    "(sudo adduser $USER dialout), then log out and in again.";

fs::path PortLink(int port) {
    return fs::read_symlink("/proc/self/exe").parent_path() / "ports" /
           ("com" + std::to_string(port));
}

// Replaces the link in one step, so a COMn name never falls through to a real port.
void PointPortAt(int port, const fs::path& target) {
    const fs::path link = PortLink(port);
    const fs::path staged = link.string() + ".new";
    fs::remove(staged);
    fs::create_symlink(target, staged);
    fs::rename(staged, link);
}

class SensorPort : public testing::Test {
  protected:
    void SetUp() override { SetPortUi(&m_ui); }
    void TearDown() override {
        SetPortUi(nullptr);
        PurgeCOM();
        CloseCOM();
        for (int port : m_linked) PointPortAt(port, "/nonexistent/qm52-com" + std::to_string(port));
    }
    void Link(int port, const std::string& target) {
        m_linked.push_back(port);
        PointPortAt(port, target);
    }

    test::RecordingPortUi m_ui;
    measure::SensorPort m_port;
    std::vector<int> m_linked;
};

TEST_F(SensorPort, OpensTheNumberedPortAndRecordsIt) {
    test::OwSimProcess sim;
    Link(1, sim.SlavePath());
    ASSERT_TRUE(m_port.Open(1));
    EXPECT_EQ(m_port.OpenPort, 1);
    EXPECT_TRUE(m_ui.messages.empty());
    const termios line = test::LineSettingsOf(sim.SlavePath());
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_TRUE(OWReset()) << "the port really leads to owsim";
}

TEST_F(SensorPort, PortHeldElsewhereIsReportedAndNothingStaysOpen) {
    test::OwSimProcess sim;
    Link(2, sim.SlavePath());
    // First a port that opens, so the failed open has something to undo.
    ASSERT_TRUE(m_port.OpenNamed(sim.SlavePath()));
    const int holder = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    PurgeCOM();
    CloseCOM();
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_FALSE(m_port.Open(2));
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{"Port COM2 not accessible!\n" + InUse});
    EXPECT_EQ(m_port.OpenPort, 0);
    close(holder);
}

TEST_F(SensorPort, ZeroClosesThePortSilently) {
    test::OwSimProcess sim;
    Link(3, sim.SlavePath());
    ASSERT_TRUE(m_port.Open(3));
    ASSERT_FALSE(AccessCOM(sim.SlavePath().c_str())) << "held while open";

    EXPECT_FALSE(m_port.Open(0));
    EXPECT_TRUE(m_ui.messages.empty());
    EXPECT_EQ(m_port.OpenPort, 0);
    EXPECT_TRUE(AccessCOM(sim.SlavePath().c_str())) << "the old port was closed";
}

TEST_F(SensorPort, PortsThatCannotBeOpenedAreNamedInTheMessage) {
    // ports/com4 leads to a path that does not exist.
    EXPECT_FALSE(m_port.Open(4));
    test::TempDir dir;
    const std::string plainFile = dir.File("not-a-terminal");
    std::ofstream(plainFile) << "x";
    EXPECT_FALSE(m_port.OpenNamed(plainFile));
    EXPECT_FALSE(m_port.OpenNamed(dir.File("missing")));
    EXPECT_EQ(m_ui.messages, (std::vector<std::string>{
                                 "Port COM4 not accessible!\n" + NotFound,
                                 "Port " + plainFile + " not accessible!\n" + NotASerialPort,
                                 "Port " + dir.File("missing") + " not accessible!\n" + NotFound}));
    EXPECT_EQ(m_port.OpenPort, 0);
}

TEST_F(SensorPort, ReopenFindsTheAdapterBackUnderItsLinkQuietly) {
    auto sim = std::make_unique<test::OwSimProcess>();
    Link(2, sim->SlavePath());
    ASSERT_TRUE(m_port.Open(2));

    // Unplugged: the line hangs up and the device name goes away.
    sim.reset();
    PointPortAt(2, "/nonexistent/qm52-com2");
    EXPECT_FALSE(OWReset());
    EXPECT_TRUE(PortLost());
    EXPECT_FALSE(ReopenSensorPort(2));
    EXPECT_TRUE(PortLost());

    // Plugged in again: a new line under the same name.
    sim = std::make_unique<test::OwSimProcess>();
    PointPortAt(2, sim->SlavePath());
    ASSERT_TRUE(ReopenSensorPort(2));
    EXPECT_FALSE(PortLost());
    const termios line = test::LineSettingsOf(sim->SlavePath());
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_TRUE(OWReset());

    // Nothing was shown and the port in use stays recorded.
    EXPECT_EQ(m_port.OpenPort, 2);
    EXPECT_TRUE(m_ui.messages.empty());
}

// A device the user may not open names the fix. Root may open anything, so under root the
// open runs as "nobody" in a child process.
TEST_F(SensorPort, DeviceWithoutPermissionNamesTheDialoutGroup) {
    test::TempDir dir;
    const std::string device = dir.File("locked");
    std::ofstream(device) << "x";
    fs::permissions(device, fs::perms::none);
    fs::permissions(dir.Path(), fs::perms(0755));
    const auto opensWithTheFix = [&] {
        return !m_port.OpenNamed(device) &&
               m_ui.messages ==
                   std::vector<std::string>{"Port " + device + " not accessible!\n" + NoPermission};
    };
    EXPECT_EQ(test::RunUnprivileged(dir.Path(), [&] { return opensWithTheFix() ? 0 : 1; }), 0);
}

}  // namespace
}  // namespace qm52::bus
