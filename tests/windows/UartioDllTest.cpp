// SPDX-License-Identifier: GPL-3.0-or-later
// uartio.dll as a Windows caller sees it: the fifteen functions bound by name through
// GetProcAddress, the line settings and time-outs that reach the driver, and a round trip to
// the echoing adapter. Usage: test_uartio_win [gtest options] PORT, PORT a COM port on owsim.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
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

// What uartio.dll hands to the system: its imports of SetCommState and SetCommTimeouts are
// redirected through recorders. A second handle cannot show it under Wine, which reports a
// pseudo-terminal's DTR and RTS as enabled and keeps time-outs per handle.
struct SystemCalls {
    DCB lastState{};
    COMMTIMEOUTS lastTimeouts{};
    int stateCalls = 0;
    int timeoutCalls = 0;
};
SystemCalls g_calls;

BOOL WINAPI RecordSetCommState(HANDLE handle, LPDCB dcb) {
    g_calls.lastState = *dcb;
    ++g_calls.stateCalls;
    return SetCommState(handle, dcb);
}

BOOL WINAPI RecordSetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    g_calls.lastTimeouts = *timeouts;
    ++g_calls.timeoutCalls;
    return SetCommTimeouts(handle, timeouts);
}

// Replaces the address the module imports under a kernel32 function name; false when the
// module imports no such function.
bool RedirectImport(HMODULE module, const char* function, ULONG_PTR replacement) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    for (; entry->Name != 0; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), "kernel32.dll") != 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection = 0;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                           &protection);
            addresses->u1.Function = replacement;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection,
                           &protection);
            return true;
        }
    }
    return false;
}

// The whole 32-bit flag word that follows the baud rate in a DCB.
std::uint32_t FlagWord(const DCB& dcb) {
    std::uint32_t flags = 0;
    std::memcpy(&flags,
                reinterpret_cast<const BYTE*>(&dcb) + offsetof(DCB, BaudRate) + sizeof dcb.BaudRate,
                sizeof flags);
    return flags;
}

class UartioDll : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(Library().module, nullptr) << "uartio.dll beside the program";
        g_calls = {};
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

// SetModCOM and SetCOM hand the system the flag words and the values asked for, and the rest of
// the DCB as OpenCOM read it; SetCOMTo hands over its five values.
TEST_F(UartioDll, LineSettingsAndTimeoutsReachTheSystem) {
    struct FlagCase {
        bool modified;  // SetModCOM, else SetCOM
        bool dtr, rts;
        std::uint32_t flags;
    };
    const FlagCase cases[] = {
        {true, false, false, 0x0001}, {true, true, false, 0x0011},   {true, false, true, 0x1001},
        {true, true, true, 0x1011},   {false, false, false, 0x0001},
    };
    ASSERT_TRUE(
        RedirectImport(u.module, "SetCommState", reinterpret_cast<ULONG_PTR>(&RecordSetCommState)));
    ASSERT_TRUE(RedirectImport(u.module, "SetCommTimeouts",
                               reinterpret_cast<ULONG_PTR>(&RecordSetCommTimeouts)));
    ASSERT_TRUE(u.OpenCOM(g_port.c_str()));
    ASSERT_TRUE(u.SetCOM(2400, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT));
    const DCB opened = g_calls.lastState;  // what OpenCOM read, with SetCOM's five members
    for (const FlagCase& c : cases) {
        const int callsBefore = g_calls.stateCalls;
        const bool applied =
            c.modified ? u.SetModCOM(9600, 8, UARTIO_NOPARITY, UARTIO_TWOSTOPBITS, c.dtr, c.rts)
                       : u.SetCOM(9600, 8, UARTIO_NOPARITY, UARTIO_TWOSTOPBITS);
        EXPECT_TRUE(applied);
        const std::string label = "modified " + std::to_string(c.modified) + " dtr " +
                                  std::to_string(c.dtr) + " rts " + std::to_string(c.rts);
        ASSERT_EQ(g_calls.stateCalls, callsBefore + 1) << label;
        const DCB& dcb = g_calls.lastState;
        EXPECT_EQ(FlagWord(dcb), c.flags) << label;
        EXPECT_EQ(dcb.BaudRate, 9600u) << label;
        EXPECT_EQ(dcb.ByteSize, 8) << label;
        EXPECT_EQ(dcb.Parity, NOPARITY) << label;
        EXPECT_EQ(dcb.StopBits, TWOSTOPBITS) << label;
        EXPECT_EQ(dcb.DCBlength, opened.DCBlength) << label;
        EXPECT_EQ(dcb.XonLim, opened.XonLim) << label;
        EXPECT_EQ(dcb.XoffLim, opened.XoffLim) << label;
        EXPECT_EQ(dcb.XonChar, opened.XonChar) << label;
        EXPECT_EQ(dcb.XoffChar, opened.XoffChar) << label;
        EXPECT_EQ(dcb.EofChar, opened.EofChar) << label;
    }
    EXPECT_EQ(opened.DCBlength, sizeof(DCB)) << "the record OpenCOM read from the system";

    ASSERT_TRUE(u.SetCOMTo(MAXDWORD, 3, 5, 7, 11));
    ASSERT_EQ(g_calls.timeoutCalls, 1);
    const COMMTIMEOUTS& t = g_calls.lastTimeouts;
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 3u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 5u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 7u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 11u);
    ASSERT_TRUE(u.CloseCOM());
    EXPECT_FALSE(u.SetCOMTo(0, 0, 0, 0, 0));
    EXPECT_EQ(g_calls.timeoutCalls, 1) << "no system call without an open port";
}

// The read time-outs the bus sleeps in, with ReadFile's rules: a constant-only budget waits for
// the whole count and returns true with what came; the immediate-return set does not wait.
TEST_F(UartioDll, ReadsFollowTheReadFileRules) {
    ASSERT_TRUE(u.OpenCOM(g_port.c_str()));
    ASSERT_TRUE(u.SetModCOM(115200, 8, UARTIO_NOPARITY, UARTIO_ONESTOPBIT, 1, 0));
    ASSERT_TRUE(u.PurgeCOM());
    std::uint8_t buffer[16] = {};
    std::uint32_t count = 99;

    ASSERT_TRUE(u.SetCOMTo(0, 0, 200, 0, 200));
    ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(u.RxDataCOM(buffer, 4, &count)) << "a time-out is no failure";
    EXPECT_EQ(count, 0u);
    EXPECT_GE(GetTickCount64() - start, 150u) << "the constant is waited for";

    const std::uint8_t slots[2] = {0xFF, 0xFF};
    std::uint32_t written = 0;
    ASSERT_TRUE(u.TxDataCOM(slots, sizeof slots, &written));
    start = GetTickCount64();
    EXPECT_TRUE(u.RxDataCOM(buffer, 4, &count));
    EXPECT_EQ(count, 2u) << "the two echoes, then the budget ends the read";
    EXPECT_GE(GetTickCount64() - start, 150u);

    ASSERT_TRUE(u.SetCOMTo(MAXDWORD, 0, 0, 0, 0));
    start = GetTickCount64();
    EXPECT_TRUE(u.RxDataCOM(buffer, 4, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_LT(GetTickCount64() - start, 150u) << "the immediate return does not wait";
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
