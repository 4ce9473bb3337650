// SPDX-License-Identifier: GPL-3.0-or-later
// What the probe's command line asks for.
#pragma once

#include <string>
#include <vector>

namespace qm52::probe {

enum class Action { Usage, Help, Version, List, Read };

struct ProbeOptions {
    Action action = Action::Usage;
    bool json = false;
    bool all = false;  // for Read: every device of the bus, one conversion for all
    // For Read: "COM1" to "COM4" or a device: a path on Linux; on Windows COM5 to COM256 or
    // a name in the device namespace such as \\.\COM12.
    std::string port;
    std::string problem;  // for Usage: what was wrong
};

// --help (or -h) and --version win over anything else; otherwise exactly one of --list or
// PORT, with --json and --all allowed beside PORT. Anything else is a usage error.
ProbeOptions ParseOptions(const std::vector<std::string>& arguments);

}  // namespace qm52::probe
