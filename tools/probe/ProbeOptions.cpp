// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/probe/ProbeOptions.h"

#include <algorithm>

namespace qm52::probe {

namespace {

bool Has(const std::vector<std::string>& arguments, const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

}  // namespace

ProbeOptions ParseOptions(const std::vector<std::string>& arguments) {
    ProbeOptions options;
    if (Has(arguments, "--help")) {
        options.action = Action::Help;
        return options;
    }
    if (Has(arguments, "--version")) {
        options.action = Action::Version;
        return options;
    }
    std::vector<std::string> operands;
    for (const std::string& argument : arguments) {
        if (argument == "--json")
            options.json = true;
        else
            operands.push_back(argument);
    }
    if (operands.size() != 1) return options;
    if (operands[0] == "--list") {
        if (!options.json) options.action = Action::List;
        return options;
    }
    if (operands[0].rfind("-", 0) == 0) return options;  // an option we do not know
    options.action = Action::Read;
    options.port = operands[0];
    return options;
}

}  // namespace qm52::probe
