// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: --help (what the program is and which folders it uses),
// --version and --export-history FROM TO FILE; anything else is a usage error, told before
// any window opens.
#pragma once

#include <string>

#include "platform/ProgramFolders.h"

namespace qm52::shell {

enum class CommandLineAction { Run, Help, Version, ExportHistory, UsageError };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    std::string problem;         // for UsageError: what was wrong, naming the argument
    std::string from, to, file;  // for ExportHistory
};

// No argument runs the program; --help (or -h) wins over anything else, then --version;
// --export-history takes exactly three arguments.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The one line that shows the command line's form.
std::string UsageLine();

// The usage text with the folders of QM.ini, ports/ and DATA/.
std::string HelpText(const platform::ProgramFolders& folders);

// "QM52 <version>".
std::string VersionText();

// The line for standard error when the program's folder was not trusted as a portable copy's
// and the user's folders are used instead; empty otherwise.
std::string FolderRefusalNotice(const platform::ProgramFolders& folders);

}  // namespace qm52::shell
