// SPDX-License-Identifier: GPL-3.0-or-later
// QM52 --export-history FROM TO FILE, run before anything of the window starts.
#pragma once

#include "platform/ProgramFolders.h"
#include "shell/HelpText.h"

namespace qm52::shell {

// The export from the history beside folders' DATA/; its exit code. A build without the
// history says so and ends with 69 (EX_UNAVAILABLE).
int ExportHistory(const platform::ProgramFolders& folders, const CommandLine& commandLine);

}  // namespace qm52::shell
