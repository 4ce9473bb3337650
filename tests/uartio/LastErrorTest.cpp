// SPDX-License-Identifier: GPL-3.0-or-later
// The reason a failed call leaves behind, read as a caller reads it right after the call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"
#include "tests/uartio/PseudoTerminal.h"
#include "uartio/LastError.h"
#include "uartio/PosixBackend.h"
#include "uartio/uartio.h"

namespace qm52::uartio {
namespace {

// Makes port calls fail on purpose and compares the reason left behind with the expected one.
// ReasonOf does this in a fixed order: clear the stored reason, run the call, read the reason
// back. The fixture lends a pseudo-terminal as the line to open and a folder for other paths. The
// open port belongs to the library and not to the fixture, so TearDown closes it before the next
// test. The last test needs no port and checks the mapping between reasons and system codes.
class LastErrorOfCalls : public testing::Test {
  protected:
    void TearDown() override { CloseCOM(); }

    // Runs a call that must fail and returns the reason it left.
    static Failure ReasonOf(const std::function<bool()>& call) {
        // Without this, a call that fails but records nothing could pass on the reason of an
        // earlier one.
        SetLastFailure(Failure::None);
        EXPECT_FALSE(call());
        return LastError().kind;
    }

    test::PseudoTerminal m_pty;
    test::TempDir m_folder;
};

TEST_F(LastErrorOfCalls, FailedOpensTellWhy) {
    std::ofstream(m_folder.File("plain")) << "not a terminal";
    std::filesystem::create_directory(m_folder.File("folder"));
    // These strings must outlive the table below, which keeps only pointers into them.
    const std::string missing = m_folder.File("missing");
    const std::string plain = m_folder.File("plain");
    const std::string folder = m_folder.File("folder");
    struct OpenCase {
        const char* name;
        Failure reason;
    };
    // Names that lead to nothing give NotFound; a file, a folder and /dev/null exist but are no
    // terminals.
    const OpenCase cases[] = {
        {nullptr, Failure::NotFound},
        {"", Failure::NotFound},
        {"COM7", Failure::NotFound},
        {missing.c_str(), Failure::NotFound},
        {plain.c_str(), Failure::NotATerminal},
        {folder.c_str(), Failure::NotATerminal},
        {"/dev/null", Failure::NotATerminal},
    };
    for (const OpenCase& c : cases) {
        // A std::string cannot be built from a null pointer, so the null case gets a label of its
        // own.
        const std::string name = c.name ? c.name : "(null)";
        EXPECT_EQ(ReasonOf([&] { return OpenCOM(c.name); }), c.reason) << name;
        EXPECT_EQ(ReasonOf([&] { return AccessCOM(c.name); }), c.reason) << name;
    }
}

TEST_F(LastErrorOfCalls, HeldAndConsoleLinesTellWhy) {
    const char* port = m_pty.SlavePath().c_str();
    // The middle value is the list of console lines; naming the pseudo-terminal there turns it
    // into a console.
    const PortEnvironment console{m_folder.Path(), m_pty.DeviceName() + "\n", m_folder.Path()};
    EXPECT_EQ(ReasonOf([&] { return AccessPort(port, console); }), Failure::Console);
    EXPECT_FALSE(OpenPort(port, console));
    const PortError error = LastError();
    EXPECT_EQ(error.kind, Failure::Console);
    EXPECT_NE(error.text.find("console"), std::string::npos) << error.text;

    // OpenCOM takes no such environment, so the same line now opens and can then be met as held.
    ASSERT_TRUE(OpenCOM(port));
    EXPECT_EQ(ReasonOf([&] { return AccessCOM(port); }), Failure::InUse);
    EXPECT_EQ(ReasonOf([&] { return OpenCOM(port); }), Failure::InUse) << "already open here";
}

// What an ordinary user outside the dialout group meets; root would pass the check, so the
// open runs as "nobody" there.
TEST_F(LastErrorOfCalls, LineTheUserMayNotOpenIsNoPermission) {
    const std::string port = m_pty.SlavePath();
    // Takes away all permission bits, the owner's included.
    ASSERT_EQ(chmod(port.c_str(), 0), 0);
    EXPECT_EQ(test::RunUnprivileged(m_folder.Path(),
                                    [&] {
                                        EXPECT_EQ(ReasonOf([&] { return OpenCOM(port.c_str()); }),
                                                  Failure::NoPermission);
                                        EXPECT_EQ(ReasonOf([&] { return AccessCOM(port.c_str()); }),
                                                  Failure::NoPermission);
                                        // Passes the result of both checks out as a number, which
                                        // the outer check compares with 0.
                                        return test::FailuresAsExitCode();
                                    }),
              0);
}

TEST_F(LastErrorOfCalls, CallsOnNoPortAndBadArgumentsTellWhy) {
    std::uint32_t count = 0;
    std::uint8_t byte = 0;
    // These two calls must come before the open below. Their arguments are valid, so only the lack
    // of a port can make them fail.
    EXPECT_EQ(ReasonOf([] { return PurgeCOM(); }), Failure::NotOpen);
    EXPECT_EQ(ReasonOf([&] { return RxDataCOM(&byte, 1, &count); }), Failure::NotOpen);

    ASSERT_TRUE(OpenCOM(m_pty.SlavePath().c_str()));
    EXPECT_EQ(ReasonOf([&] { return RxDataCOM(&byte, 1, nullptr); }), Failure::BadArgument);
    EXPECT_EQ(ReasonOf([] { return GetModem(nullptr); }), Failure::BadArgument);
    // The other arguments are ordinary ones, which leaves the odd rate 12345 as the cause.
    EXPECT_EQ(ReasonOf([] { return SetCOM(12345, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT); }),
              Failure::BadArgument);
    EXPECT_EQ(ReasonOf([] { return EscFuncCOM(0); }), Failure::BadArgument);
}

// Every reason survives the trip through the system's last error, with the system's text.
TEST(LastError, EveryFailureRoundTripsThroughTheSystemCode) {
    // The loop sees only what is listed, so a new reason has to be added here by hand.
    const Failure failures[] = {Failure::None,         Failure::NotFound,    Failure::InUse,
                                Failure::NoPermission, Failure::Console,     Failure::NotATerminal,
                                Failure::NotOpen,      Failure::BadArgument, Failure::Other};
    for (const Failure failure : failures) {
        SetLastFailure(failure);
        const PortError error = LastError();
        EXPECT_EQ(error.kind, failure) << static_cast<int>(failure);
        // Compares two truths: the code must be 0 for None and nonzero for the other reasons.
        EXPECT_EQ(error.systemCode == 0, failure == Failure::None);
        EXPECT_FALSE(error.text.empty()) << static_cast<int>(failure);
    }
    EXPECT_EQ(FailureOf(EACCES), Failure::NoPermission) << "open() of a line the user may not use";
    EXPECT_EQ(FailureOf(ENXIO), Failure::NotFound) << "a serial port without a UART behind it";
    // A system code that matches none of the specific reasons ends up as Other.
    EXPECT_EQ(FailureOf(EXDEV), Failure::Other);
}

}  // namespace
}  // namespace qm52::uartio
