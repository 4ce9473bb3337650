// SPDX-License-Identifier: GPL-3.0-or-later
// What qm52d's command line asks for, and the folders it then uses: its settings file, the
// settings folder beside it (ports/) and the folder that holds DATA/.
#pragma once

#include <string>
#include <vector>

#include "platform/ProgramFolders.h"

namespace qm52::service {

enum class Action { Run, Help, Version, Usage };

struct ServiceOptions {
    Action action = Action::Run;
    std::string configFile;  // --config PATH; empty: the default
    std::string dataFolder;  // --data DIR; empty: the default
    std::string problem;     // what was wrong with the command line, for Usage
};

// --help and --version win over anything else; --config and --data take one argument each
// (also as --config=PATH); anything else is a usage error.
ServiceOptions ParseServiceOptions(const std::vector<std::string>& arguments);

// What the defaults depend on: the folders systemd made for the unit (its
// ConfigurationDirectory= and StateDirectory=, empty when not run so) and the folders the
// window would use.
struct ServiceEnvironment {
    std::string configurationDirectory;  // $CONFIGURATION_DIRECTORY, folders parted by ':'
    std::string stateDirectory;          // $STATE_DIRECTORY
    platform::ProgramFolders programFolders;
};

ServiceEnvironment SystemServiceEnvironment();

struct ServiceFolders {
    std::string settingsFile;
    std::string settingsFolder;  // the settings file's folder, with its trailing separator
    std::string dataFolder;      // holds DATA/, with its trailing separator
};

// The settings file: --config, else QM.ini in systemd's configuration folder, else the
// window's QM.ini. The data folder: --data, else systemd's state folder, else the window's.
// A relative path is taken from the working folder as it is.
ServiceFolders ChooseServiceFolders(const ServiceOptions& options,
                                    const ServiceEnvironment& environment);

// The text of --help.
std::string ServiceHelpText();

}  // namespace qm52::service
