// SPDX-License-Identifier: GPL-3.0-or-later
// owsim's command line: the start-up settings, given as control commands, and the options
// only the command line has.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm52::owsim {

struct Options {
    std::vector<std::string> setup;  // control commands run before the port opens
    std::string logFile;
    unsigned seed = 1;
    bool readStdin = true;
};

extern const char* const kUsage;

// The options, or nothing with `error` set (empty for --help).
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

}  // namespace qm52::owsim
