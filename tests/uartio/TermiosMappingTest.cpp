// SPDX-License-Identifier: GPL-3.0-or-later
// The line-settings record against termios in both directions, on plain termios records.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "uartio/TermiosMapping.h"
#include "uartio/uartio.h"

namespace qm52::uartio {
namespace {

// Turns settings records into termios bits with ToTermios and back with LineSettingsFrom, and
// compares both ends. Record builds the input, and CookedLine supplies a termios with unwanted
// bits already set, so a mapping that adds bits without clearing old ones fails. The modem lines
// go to LineSettingsFrom separately, because termios holds no DTR or RTS level.
constexpr tcflag_t kFramingBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

struct FramingCase {
    std::uint8_t byteSize, parity, stopBits;
    tcflag_t cflags;
    std::uint8_t readBackStopBits;  // one and a half comes back as two
};
// termios has a single stop-bit flag, so the 7-bit row asks for one and a half and expects CSTOPB.
// Mark and space parity both need PARENB with CMSPAR; PARODD alone tells them apart.
const FramingCase kFramings[] = {
    {5, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, CS5, UARTIO_ONESTOPBIT},
    {6, UARTIO_ODDPARITY, UARTIO_TWOSTOPBITS, CS6 | PARENB | PARODD | CSTOPB, UARTIO_TWOSTOPBITS},
    {7, UARTIO_EVENPARITY, UARTIO_ONE5STOPBITS, CS7 | PARENB | CSTOPB, UARTIO_TWOSTOPBITS},
    {8, UARTIO_MARKPARITY, UARTIO_ONESTOPBIT, CS8 | PARENB | PARODD | CMSPAR, UARTIO_ONESTOPBIT},
    {8, UARTIO_SPACEPARITY, UARTIO_ONESTOPBIT, CS8 | PARENB | CMSPAR, UARTIO_ONESTOPBIT},
};

// StoreLineSettings takes no flow-control characters, so they are added here; the full-record test
// looks for them in VSTART and VSTOP.
Dcb Record(std::uint32_t baud, std::uint8_t byteSize, std::uint8_t parity, std::uint8_t stopBits,
           std::uint32_t flags) {
    Dcb dcb;
    StoreLineSettings(dcb, baud, byteSize, parity, stopBits, flags);
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

// Settings a terminal might have before the port is set up: canonical, echoing, flow control.
termios CookedLine() {
    termios tio{};
    tio.c_iflag = ICRNL | IXON | IXOFF | INPCK | ISTRIP;
    tio.c_oflag = OPOST | ONLCR;
    // CLOCAL and CREAD are left out, so finding them later shows that ToTermios set them.
    tio.c_cflag = CS7 | PARENB | CRTSCTS | HUPCL;
    tio.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    // Both differ from the 0 the raw-line test expects, so a mapping that leaves them alone fails.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 5;
    return tio;
}

TEST(TermiosMapping, FramingBothWays) {
    for (const FramingCase& c : kFramings) {
        termios tio = CookedLine();
        ASSERT_TRUE(
            ToTermios(Record(9600, c.byteSize, c.parity, c.stopBits, LineFlagWord(1, 1)), tio));
        // Equality under the mask also demands that unlisted bits are clear: the 5-bit row starts
        // from CS7 | PARENB and must end as CS5 without parity.
        EXPECT_EQ(tio.c_cflag & kFramingBits, c.cflags) << int(c.byteSize);
        const Dcb back = LineSettingsFrom(tio, std::nullopt);
        EXPECT_EQ(back.ByteSize, c.byteSize);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.readBackStopBits);
        EXPECT_EQ(back.BaudRate, 9600u);
    }
}

TEST(TermiosMapping, TheFlagWordOfTheSettersGivesARawLineWithoutFlowControl) {
    termios tio = CookedLine();
    // 0x1011 is 0x0001 for binary, 0x0010 for DTR enabled and 0x1000 for RTS enabled; it holds no
    // flow-control bit, so CRTSCTS, IXON and IXOFF must go.
    ASSERT_TRUE(ToTermios(Record(115200, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 0x1011), tio));
    EXPECT_EQ(cfgetospeed(&tio), B115200);
    EXPECT_EQ(cfgetispeed(&tio), B115200);
    EXPECT_EQ(tio.c_cflag & (CRTSCTS | CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | INPCK | ISTRIP | ICRNL), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST(TermiosMapping, FlowControlFlagsOfAFullRecord) {
    termios tio = CookedLine();
    const std::uint32_t flags =
        kFlagBinary | kFlagParity | kFlagOutX | kFlagInX | kFlagRtsHandshake;
    ASSERT_TRUE(ToTermios(Record(9600, 8, UARTIO_EVENPARITY, UARTIO_ONESTOPBIT, flags), tio));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | INPCK), IXON | IXOFF | INPCK);
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    const Dcb back = LineSettingsFrom(tio, TIOCM_DTR | TIOCM_RTS);
    // kFlagOutxCtsFlow was not asked for but comes back, since CRTSCTS is one bit for both
    // directions. RTS stays a handshake although TIOCM_RTS is given, while DTR follows its modem
    // line.
    EXPECT_EQ(back.Flags, kFlagBinary | kFlagParity | kFlagOutxCtsFlow | kFlagOutX | kFlagInX |
                              kFlagDtrEnable | kFlagRtsHandshake);
}

TEST(TermiosMapping, ModemLinesGiveTheLineControlFields) {
    termios tio{};
    cfmakeraw(&tio);
    EXPECT_EQ(LineSettingsFrom(tio, std::nullopt).Flags, kFlagBinary);
    // Unknown modem lines and lines read as low give the same word: neither enables DTR or RTS.
    EXPECT_EQ(LineSettingsFrom(tio, 0).Flags, kFlagBinary);
    EXPECT_EQ(LineSettingsFrom(tio, TIOCM_DTR).Flags, LineFlagWord(true, false));
    EXPECT_EQ(LineSettingsFrom(tio, TIOCM_RTS).Flags, LineFlagWord(false, true));
    EXPECT_EQ(LineSettingsFrom(tio, TIOCM_DTR | TIOCM_RTS).Flags, LineFlagWord(true, true));
}

TEST(TermiosMapping, RefusesWhatNoLineCanDo) {
    // Each record spoils one field of a 9600 baud, 8 data bit line, so a refusal points at that
    // field. 14400 is refused because termios has no constant for it.
    const Dcb refused[] = {
        Record(0, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, kFlagBinary),
        Record(14400, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, kFlagBinary),
        Record(9600, 4, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, kFlagBinary),
        Record(9600, 9, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, kFlagBinary),
        Record(9600, 8, 5, UARTIO_ONESTOPBIT, kFlagBinary),
        Record(9600, 8, UARTIO_NOPARITY, 3, kFlagBinary),
    };
    for (const Dcb& dcb : refused) {
        termios tio = CookedLine();
        EXPECT_FALSE(ToTermios(dcb, tio)) << dcb.BaudRate << " " << int(dcb.ByteSize) << " "
                                          << int(dcb.Parity) << " " << int(dcb.StopBits);
    }
}

TEST(TermiosMapping, EveryStandardRateBothWays) {
    // A speed_t is a code that need not equal the rate in baud, so each pair is spelled out.
    const std::pair<std::uint32_t, speed_t> rates[] = {
        {50, B50},         {110, B110},         {300, B300},         {1200, B1200},
        {2400, B2400},     {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},
        {921600, B921600}, {1000000, B1000000}, {2000000, B2000000}, {4000000, B4000000},
    };
    for (const auto& [rate, speed] : rates) {
        termios tio{};
        ASSERT_TRUE(ToTermios(Record(rate, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 1), tio));
        EXPECT_EQ(cfgetospeed(&tio), speed) << rate;
        EXPECT_EQ(LineSettingsFrom(tio, std::nullopt).BaudRate, rate);
    }
}

}  // namespace
}  // namespace qm52::uartio
