// SPDX-License-Identifier: GPL-3.0-or-later
// owsim: a pseudo-terminal that behaves as an echoing UART 1-Wire adapter with DS18B20,
// DS18S20, DS1820 and other devices on its bus, for the tests of the bus code and of the
// whole program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/owsim/Adapter.h"
#include "tools/owsim/Bus.h"
#include "tools/owsim/Controller.h"
#include "tools/owsim/Converter.h"
#include "tools/owsim/Options.h"
#include "tools/owsim/PtyServer.h"

namespace {
// Parses the options, applies the set-up commands to the simulated bus, then opens the
// pseudo-terminal and hands over to the server loop, whose result becomes the exit code. The
// set-up commands go through the same controller the server gets, and a refused one ends the
// program before a terminal is opened.
constexpr int kUsageError = 2;
}

int main(int argc, char** argv) {
    using namespace qm52::owsim;
    std::string error;
    const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    // No options and an empty error means the usage text itself was asked for: it goes to stdout
    // with success. With an error it goes to stderr with code 2.
    if (!options) {
        std::fputs(error.empty() ? kUsage : ("owsim: " + error + "\n" + kUsage).c_str(),
                   error.empty() ? stdout : stderr);
        return error.empty() ? EXIT_SUCCESS : kUsageError;
    }

    Bus bus;
    Adapter adapter(bus, options->seed);
    Converter converter;
    Controller controller(bus, adapter, converter);
    for (const std::string& command : options->setup) {
        const std::string answer = controller.Execute(command);
        // rfind from position 0 matches only at the start, so an answer with more text after "ok"
        // passes too.
        if (answer.rfind("ok", 0) != 0) {
            std::cerr << "owsim: --" << command << ": " << answer << '\n';
            return kUsageError;
        }
    }

    std::ofstream log;
    if (!options->logFile.empty()) {
        log.open(options->logFile, std::ios::app);
        if (!log) {
            std::cerr << "owsim: cannot write " << options->logFile << '\n';
            return EXIT_FAILURE;
        }
        adapter.SetLog(&log);
    }

    PtyServer server;
    if (!server.Open(error)) {
        std::cerr << "owsim: " << error << '\n';
        return EXIT_FAILURE;
    }
    std::printf("%s\n", server.SlavePath().c_str());
    // Into a pipe stdout is fully buffered, so without the flush a caller could wait for the path
    // while Run is already serving.
    std::fflush(stdout);
    return server.Run(adapter, converter, controller, options->readStdin);
}
