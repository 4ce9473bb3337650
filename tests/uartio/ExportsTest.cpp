// The shared library as the program loads it: the fifteen functions by their C names, and
// none of the library's own code besides.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"
#include "uartio/uartio.h"

namespace {

TEST(UartioExports, ExportsTheFifteenFunctionsByName) {
    void* library = dlopen(qm52::test::BuildFile("libuartio.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const char* const names[] = {"AccessCOM", "OpenCOM",    "CloseCOM",   "SetCOM",    "SetModCOM",
                                 "SetCOMTo",  "SetCOMBuff", "EscFuncCOM", "GetModem",  "PurgeCOM",
                                 "FlushCOM",  "TxByteCOM",  "TxDataCOM",  "RxDataCOM", "ClrErrCOM"};
    for (const char* name : names) EXPECT_NE(dlsym(library, name), nullptr) << name;

    // The internal entry points and C++ names stay inside.
    EXPECT_EQ(dlsym(library, "_ZN4qm526uartio10AccessPortEPKcRKNS0_15PortEnvironmentE"), nullptr);
    EXPECT_EQ(dlsym(library, "_ZN4qm526uartio17SystemEnvironmentEv"), nullptr);

    using CloseFunction = decltype(&CloseCOM);
    const auto close = reinterpret_cast<CloseFunction>(dlsym(library, "CloseCOM"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close(), 0) << "no port is open in a freshly loaded library";
    dlclose(library);
}

}  // namespace
