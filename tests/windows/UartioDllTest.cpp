// uartio.dll as a Windows caller sees it: the fifteen functions bound by name through
// GetProcAddress, the line settings and time-outs that reach the driver, and a round trip to
// the echoing adapter. Usage: test_uartio_win [gtest options] PORT, PORT a COM port on owsim.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "uartio/uartio.h"

namespace {

std::string g_port;

// The functions, bound once from the library beside the program.
struct Uartio {
    HMODULE module = LoadLibraryA("uartio.dll");
    template <typename Function>
    Function* Bind(const char* name, Function*) const {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
#define UARTIO_BIND(name) decltype(&::name) name = Bind(#name, &::name)
    UARTIO_BIND(AccessCOM);
    UARTIO_BIND(OpenCOM);
    UARTIO_BIND(CloseCOM);
    UARTIO_BIND(SetCOM);
    UARTIO_BIND(SetModCOM);
    UARTIO_BIND(SetCOMTo);
    UARTIO_BIND(SetCOMBuff);
    UARTIO_BIND(EscFuncCOM);
    UARTIO_BIND(GetModem);
    UARTIO_BIND(PurgeCOM);
    UARTIO_BIND(FlushCOM);
    UARTIO_BIND(TxByteCOM);
    UARTIO_BIND(TxDataCOM);
    UARTIO_BIND(RxDataCOM);
    UARTIO_BIND(ClrErrCOM);
#undef UARTIO_BIND
};

const Uartio& Library() {
    static const Uartio library;
    return library;
}

// The state the driver holds for the port, seen through a handle of the test's own.
struct DriverView {
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
};

bool ReadDriverState(DriverView& view) {
    const HANDLE handle = CreateFileA(g_port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    view.dcb.DCBlength = sizeof view.dcb;
    const bool ok = GetCommState(handle, &view.dcb) && GetCommTimeouts(handle, &view.timeouts);
    CloseHandle(handle);
    return ok;
}

class UartioDll : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(Library().module, nullptr) << "uartio.dll beside the program";
    }
    void TearDown() override { Library().CloseCOM(); }
    const Uartio& u = Library();
};

TEST_F(UartioDll, ExportsTheFifteenFunctionsByTheirPlainNames) {
    const char* const names[] = {"AccessCOM", "OpenCOM",    "CloseCOM",   "SetCOM",    "SetModCOM",
                                 "SetCOMTo",  "SetCOMBuff", "EscFuncCOM", "GetModem",  "PurgeCOM",
                                 "FlushCOM",  "TxByteCOM",  "TxDataCOM",  "RxDataCOM", "ClrErrCOM"};
    for (const char* name : names) {
        EXPECT_NE(GetProcAddress(u.module, name), nullptr) << name;
    }
    EXPECT_EQ(GetProcAddress(u.module, "OpenCOM@4"), nullptr) << "no decorated names";
}

TEST_F(UartioDll, CallsWithoutAPortFail) {
    std::uint8_t byte = 0;
    DWORD count = 99;
    EXPECT_FALSE(u.CloseCOM());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(u.PurgeCOM());
    EXPECT_FALSE(u.SetCOMTo(MAXDWORD, 0, 0, 0, 0));
    EXPECT_FALSE(u.RxDataCOM(&byte, 1, reinterpret_cast<std::uint32_t*>(&count)));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(u.AccessCOM("\\\\.\\QM52-no-such-port"));
    EXPECT_FALSE(u.OpenCOM(nullptr));
    EXPECT_FALSE(u.AccessCOM(nullptr));
}

// SetModCOM's flag words and SetCOMTo's values reach the driver; the rest of the DCB keeps
// what OpenCOM read.
TEST_F(UartioDll, LineSettingsAndTimeoutsReachTheDriver) {
    struct FlagCase {
        bool modified;  // SetModCOM, else SetCOM
        bool dtr, rts;
        DWORD dtrControl, rtsControl;
    };
    const FlagCase cases[] = {
        {true, true, false, DTR_CONTROL_ENABLE, RTS_CONTROL_DISABLE},
        {true, false, true, DTR_CONTROL_DISABLE, RTS_CONTROL_ENABLE},
        {true, true, true, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {false, false, false, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE},
    };
    for (const FlagCase& c : cases) {
        ASSERT_TRUE(u.OpenCOM(g_port.c_str()));
        const bool applied =
            c.modified ? u.SetModCOM(9600, 8, UARTIO_NOPARITY, UARTIO_TWOSTOPBITS, c.dtr, c.rts)
                       : u.SetCOM(9600, 8, UARTIO_NOPARITY, UARTIO_TWOSTOPBITS);
        ASSERT_TRUE(applied);
        ASSERT_TRUE(u.SetCOMTo(MAXDWORD, 0, 0, 7, 11));
        ASSERT_TRUE(u.CloseCOM());
        DriverView view;
        ASSERT_TRUE(ReadDriverState(view));
        const std::string label = "modified " + std::to_string(c.modified) + " dtr " +
                                  std::to_string(c.dtr) + " rts " + std::to_string(c.rts);
        EXPECT_EQ(view.dcb.BaudRate, 9600u) << label;
        EXPECT_EQ(view.dcb.ByteSize, 8) << label;
        EXPECT_EQ(view.dcb.StopBits, TWOSTOPBITS) << label;
        EXPECT_TRUE(view.dcb.fBinary) << label;
        EXPECT_FALSE(view.dcb.fOutxCtsFlow || view.dcb.fOutX || view.dcb.fInX) << label;
        EXPECT_EQ(view.dcb.fDtrControl, c.dtrControl) << label;
        EXPECT_EQ(view.dcb.fRtsControl, c.rtsControl) << label;
        EXPECT_EQ(view.timeouts.ReadIntervalTimeout, MAXDWORD) << label;
        EXPECT_EQ(view.timeouts.WriteTotalTimeoutMultiplier, 7u) << label;
        EXPECT_EQ(view.timeouts.WriteTotalTimeoutConstant, 11u) << label;
    }
}

// A reset pulse to owsim's adapter comes back as a presence; the immediate-return time-outs
// give nothing and true once the line is empty.
TEST_F(UartioDll, EchoRoundTripOnTheAdapter) {
    ASSERT_TRUE(u.OpenCOM(g_port.c_str()));
    EXPECT_FALSE(u.OpenCOM(g_port.c_str())) << "a second open while the port is held";
    ASSERT_TRUE(u.SetModCOM(9600, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 1, 0));
    ASSERT_TRUE(u.SetCOMBuff(4096, 4096));
    ASSERT_TRUE(u.PurgeCOM());
    ASSERT_TRUE(u.SetCOMTo(MAXDWORD, MAXDWORD, 1000, 0, 0));

    ASSERT_TRUE(u.TxByteCOM(0xF0));
    std::uint8_t echo = 0;
    std::uint32_t count = 0;
    ASSERT_TRUE(u.RxDataCOM(&echo, 1, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_NE(echo, 0xF0) << "a sensor answers the reset with its presence";

    const std::uint8_t slots[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::uint32_t written = 0;
    ASSERT_TRUE(u.SetModCOM(115200, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 1, 0));
    ASSERT_TRUE(u.TxDataCOM(slots, sizeof slots, &written));
    EXPECT_EQ(written, sizeof slots);
    ASSERT_TRUE(u.SetCOMTo(0, 10, 1000, 0, 0));
    std::uint8_t echoes[8] = {};
    ASSERT_TRUE(u.RxDataCOM(echoes, sizeof echoes, &count));
    EXPECT_EQ(count, sizeof echoes);
    EXPECT_EQ(std::memcmp(echoes, slots, sizeof slots), 0) << "write-1 slots echo as sent";

    ASSERT_TRUE(u.SetCOMTo(MAXDWORD, 0, 0, 0, 0));
    EXPECT_TRUE(u.RxDataCOM(echoes, sizeof echoes, &count));
    EXPECT_EQ(count, 0u) << "nothing more has arrived";

    std::uint32_t status = 99;
    EXPECT_TRUE(u.ClrErrCOM(&status));
    EXPECT_FALSE(u.GetModem(nullptr));
    EXPECT_FALSE(u.RxDataCOM(echoes, 1, nullptr));
    EXPECT_TRUE(u.FlushCOM());
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: test_uartio_win [gtest options] PORT\n");
        return 2;
    }
    g_port = argv[1];
    return RUN_ALL_TESTS();
}
