// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HistoryCommand.h"

#include <cstdio>
#include <iostream>

#ifdef QM52_HISTORY
#include "history/ExportCommand.h"
#include "history/HistoryWriter.h"
#endif

namespace qm52::shell {

// Runs the export with the program's own output streams and clock and returns its exit code;
// without QM52_HISTORY the arguments go unused, one line goes to standard error and 69 comes back.
int ExportHistory(const platform::ProgramFolders& folders, const CommandLine& commandLine) {
#ifdef QM52_HISTORY
    return history::RunExportCommand(folders.data, commandLine.from, commandLine.to,
                                     commandLine.file, std::cout, std::cerr, history::SystemNowMs);
#else
    (void)folders;
    (void)commandLine;
    std::fputs("QM52: this build keeps no history\n", stderr);
    return 69;
#endif
}

}  // namespace qm52::shell
