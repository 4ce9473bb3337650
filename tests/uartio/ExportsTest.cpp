// SPDX-License-Identifier: GPL-3.0-or-later
// The shared library as the program loads it: the fifteen functions by their C names, and
// nothing else in its dynamic symbol table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/TestPaths.h"
#include "uartio/uartio.h"

namespace {

// Checks the built library from outside: one test loads it and looks up each name in this set, the
// other has nm list its dynamic symbols and compares the two sets. A new export must be added here
// too, or the second test fails.
const std::set<std::string> kExports = {"AccessCOM", "OpenCOM",   "CloseCOM",   "SetCOM",
                                        "SetModCOM", "SetCOMTo",  "SetCOMBuff", "EscFuncCOM",
                                        "GetModem",  "PurgeCOM",  "FlushCOM",   "TxByteCOM",
                                        "TxDataCOM", "RxDataCOM", "ClrErrCOM"};

std::string LibraryPath() { return qm52::test::BuildFile("libuartio.so"); }

TEST(UartioExports, LoadsAndBindsTheFifteenFunctionsByName) {
    // RTLD_NOW resolves functions at load, so a missing one fails here and not at its first call.
    void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : kExports) {
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
    }
    // Only the type comes from the header; the address is the loaded library's.
    const auto close = reinterpret_cast<decltype(&CloseCOM)>(dlsym(library, "CloseCOM"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close(), 0) << "no port is open in a freshly loaded library";
    dlclose(library);
}

TEST(UartioExports, DefinesNoOtherDynamicSymbol) {
    const std::string command = "nm -D --defined-only --format=posix '" + LibraryPath() + "'";
    // Runs pclose even when an assertion leaves the test early.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> defined;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string name;
        // The posix format puts the symbol's name first on its line.
        fields >> name;
        defined.insert(name);
    }
    EXPECT_EQ(defined, kExports);
}

}  // namespace
