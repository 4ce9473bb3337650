// SPDX-License-Identifier: GPL-3.0-or-later
// The one command-line option, --help: what the program is and which folders it uses.
#pragma once

#include <string>

#include "platform/ProgramFolders.h"

namespace qm52::shell {

// True when the first argument is --help; every other command line is ignored.
bool AsksForHelp(int argc, const char* const* argv);

// The usage text with the folders of QM.ini, ports/ and DATA/.
std::string HelpText(const platform::ProgramFolders& folders);

}  // namespace qm52::shell
