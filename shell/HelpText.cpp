// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HelpText.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/ProgramVersion.h"

namespace qm52::shell {

namespace {

// Turns the arguments into one CommandLine and builds the texts that answer them. The help and
// version switches count at whatever position after the program's name, --export-history only as
// the first argument. Nothing here prints or exits: the functions return their results, and the
// texts bring their own final newline.
bool HasArgument(int argc, const char* const* argv, std::initializer_list<std::string_view> names) {
    return std::any_of(argv + 1, argv + argc, [&names](const char* argument) {
        return std::find(names.begin(), names.end(), argument) != names.end();
    });
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // Leaves the default action Run, and keeps argv[1] from being read when there is no argument.
    if (argc <= 1) return line;
    const std::string first = argv[1];
    // Looked for before the export, so a FILE named -h gives the help as well.
    if (HasArgument(argc, argv, {"--help", "-h"})) {
        line.action = CommandLineAction::Help;
    } else if (HasArgument(argc, argv, {"--version"})) {
        line.action = CommandLineAction::Version;
    } else if (first == "--export-history" && argc == 5) {
        // Five is the program's name, the option and its three values, which are copied as typed.
        line.action = CommandLineAction::ExportHistory;
        line.from = argv[2];
        line.to = argv[3];
        line.file = argv[4];
    } else if (first == "--export-history") {
        line.action = CommandLineAction::UsageError;
        line.problem = "--export-history needs FROM TO FILE";
    } else {
        // A lone "-" or an empty text counts as an argument: "-x" gives unknown option '-x', "-"
        // gives unexpected argument '-'.
        const bool isOption = first.size() > 1 && first[0] == '-';
        line.action = CommandLineAction::UsageError;
        line.problem = (isOption ? "unknown option '" : "unexpected argument '") + first + "'";
    }
    return line;
}

std::string UsageLine() {
    return "Usage: QM52 [--help | --version | --export-history FROM TO FILE]\n";
}

std::string HelpText(const platform::ProgramFolders& folders) {
    const std::string kind =
        folders.portable ? "portable copy: beside the program" : "installed: the user's folders";
    // The folders are joined to the file names without a separator, so they must end in a slash:
    // "/home/a/" gives "/home/a/QM.ini".
    return UsageLine() +
           "Temperature monitor for one DS18B20, DS18S20 or DS1820 sensor on a serial port.\n"
           "\n"
           "  -h, --help  this text\n"
           "  --version   the program's version\n"
           "  --export-history FROM TO FILE\n"
           "              the history from FROM up to TO as CSV into FILE (- for standard\n"
           "              output); FROM and TO as 2026-12-18, 2026-12-18T08:30 (local time),\n"
           "              2026-12-18T08:30Z (UTC) or now\n"
           "\n"
           "Folders in use (" +
           kind +
           "):\n"
           "  settings QM.ini      " +
           folders.settings +
           "QM.ini\n"
           "  port links ports/    " +
           folders.settings +
           "ports/\n"
           "  export files DATA/   " +
           folders.data +
           "DATA/\n"
           "  history              " +
           folders.data + "history.sqlite\n";
}

std::string VersionText() { return std::string("QM52 ") + platform::ProgramVersion + "\n"; }

std::string FolderRefusalNotice(const platform::ProgramFolders& folders) {
    if (folders.refusal.empty()) return {};
    return "QM52: " + folders.refusal + "; QM.ini is in " + folders.settings + " and DATA/ in " +
           folders.data + " instead\n";
}

}  // namespace qm52::shell
