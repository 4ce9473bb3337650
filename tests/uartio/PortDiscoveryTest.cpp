// SPDX-License-Identifier: GPL-3.0-or-later
// COM1 to COM4 without port links: converters, then on-board lines with a UART, never the
// console. Every test runs on a fake device tree whose lines lead to pseudo-terminals.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TestPaths.h"
#include "tests/uartio/FakeDeviceTree.h"
#include "tests/uartio/PseudoTerminal.h"
#include "uartio/PosixBackend.h"
#include "uartio/PortDiscovery.h"
#include "uartio/PortNames.h"
#include "uartio/uartio.h"

namespace qm52::uartio {
namespace {

namespace fs = std::filesystem;
using Devices = std::array<std::optional<std::string>, kComPortCount>;

// Two converters (listed out of order, one by-id link whose device is gone), four on-board
// lines of which ttyS0 carries the console and ttyS2 has no UART.
class PortDiscovery : public ::testing::Test {
  protected:
    PortDiscovery() {
        m_tree.AddConverter("usb-Zeta_Adapter_Z1-if00-port0", m_zeta.SlavePath());
        m_tree.AddConverter("usb-Alpha_Adapter_A1-if00-port0", m_alpha.SlavePath());
        m_tree.AddConverter("usb-Gone_Adapter_G1-if00-port0", m_tree.Path("dev/ttyUSB9"));
        for (int n = 0; n < 4; ++n) {
            m_tree.AddOnBoardLine(n, n == 2 ? 0 : 4, m_onBoard[n].SlavePath());
        }
    }

    PortEnvironment Environment(const std::string& consoleList = "ttyS0\n") const {
        return {m_settings.Path(), consoleList, m_tree.Root()};
    }
    std::string ById(const std::string& name) const {
        return m_tree.Path("dev/serial/by-id/" + name);
    }
    std::string OnBoard(int n) const { return m_tree.Path("dev/ttyS" + std::to_string(n)); }
    void LinkPort(int n, const std::string& target) const {
        fs::create_directories(m_settings.File("ports"));
        fs::create_symlink(target, m_settings.File("ports/com" + std::to_string(n)));
    }

    test::PseudoTerminal m_alpha, m_zeta;
    std::array<test::PseudoTerminal, 4> m_onBoard;
    test::FakeDeviceTree m_tree;
    test::TempDir m_settings;
};

TEST_F(PortDiscovery, ConvertersByNameThenOnBoardLinesWithAUart) {
    const std::string alpha = ById("usb-Alpha_Adapter_A1-if00-port0");
    const std::string zeta = ById("usb-Zeta_Adapter_Z1-if00-port0");
    EXPECT_EQ(DiscoverSerialLines(m_tree.Root(), "ttyS0\n"),
              (std::vector<std::string>{alpha, zeta, OnBoard(1), OnBoard(3)}));
    const Devices expected{alpha, zeta, OnBoard(1), OnBoard(3)};
    EXPECT_EQ(ComPortDevices(Environment()), expected);
    // The same converters give the same numbers on every start, whatever the listing order.
    EXPECT_EQ(ComPortDevices(Environment()), expected);
}

TEST_F(PortDiscovery, LinksComeFirstAndTheirLinesAreNotCountedTwice) {
    LinkPort(2, m_zeta.SlavePath());
    LinkPort(4, m_settings.File("nowhere"));
    const Devices expected{ById("usb-Alpha_Adapter_A1-if00-port0"), m_zeta.SlavePath(), OnBoard(1),
                           m_settings.File("nowhere")};
    EXPECT_EQ(ComPortDevices(Environment()), expected);
    EXPECT_EQ(ResolvePortName("COM3", Environment()), OnBoard(1));
    EXPECT_FALSE(AccessPort("COM4", Environment())) << "a link to nowhere stays nowhere";
}

TEST_F(PortDiscovery, ConsoleLinesAreNeitherNumberedNorOpened) {
    // ttyS1 and the alpha converter's line carry consoles as well.
    const PortEnvironment consoles = Environment("ttyS0 ttyS1 " + m_alpha.DeviceName() + "\n");
    const Devices expected{ById("usb-Zeta_Adapter_Z1-if00-port0"), OnBoard(3), std::nullopt,
                           std::nullopt};
    EXPECT_EQ(ComPortDevices(consoles), expected);
    // A port link that names a console line keeps its number but is refused.
    LinkPort(3, OnBoard(0));
    const PortEnvironment onBoardConsole = Environment(m_onBoard[0].DeviceName());
    EXPECT_EQ(ResolvePortName("COM3", onBoardConsole), OnBoard(0));
    EXPECT_FALSE(AccessPort("COM3", onBoardConsole));
}

TEST_F(PortDiscovery, DiscoveredLinesOpenAsTheirComNumber) {
    ASSERT_TRUE(AccessPort("COM1", Environment()));
    ASSERT_TRUE(OpenPort("COM4", Environment()));
    ASSERT_TRUE(SetModCOM(115200, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 0, 0));
    ASSERT_TRUE(TxByteCOM(0x5A));
    EXPECT_EQ(m_onBoard[3].Receive(1, std::chrono::milliseconds(2000)),
              (std::vector<std::uint8_t>{0x5A}));
    EXPECT_TRUE(CloseCOM());
}

TEST(PortDescription, NamesTheDeviceAndTheUsbProduct) {
    const test::FakeDeviceTree tree;
    tree.AddUsbLine("ttyUSB0", "FTDI", "FT232R USB UART");
    tree.AddUsbLine("ttyACM0", "Acme", "Acme Serial");  // product already names its maker
    tree.AddOnBoardLine(1, 4, tree.Path("dev/ttyUSB0"));
    const test::PseudoTerminal pty;
    struct Case {
        std::string path, root, text;
    };
    const Case cases[] = {
        {tree.Path("dev/ttyUSB0"), tree.Root(), "ttyUSB0, FTDI FT232R USB UART"},
        {tree.Path("dev/ttyACM0"), tree.Root(), "ttyACM0, Acme Serial"},
        {tree.Path("dev/ttyS1"), tree.Root(), "ttyUSB0, FTDI FT232R USB UART"},  // link followed
        {pty.SlavePath(), "", pty.DeviceName()},
        {pty.SlavePath(), tree.Root(), pty.SlavePath()},  // outside the tree's /dev
        {tree.Path("missing"), tree.Root(), tree.Path("missing")},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeDevice(c.path, c.root), c.text) << c.path;
}

}  // namespace
}  // namespace qm52::uartio
