// SPDX-License-Identifier: GPL-3.0-or-later
// QM52 --export-history FROM TO FILE: the history from FROM up to TO as CSV into FILE ("-"
// for standard output), read from the history file beside DATA/ while the program may be
// writing it.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace qm52::history {

// Exit codes as in sysexits.h.
inline constexpr int ExportDone = 0;
inline constexpr int ExportUsage = 64;
inline constexpr int ExportNoHistory = 66;
inline constexpr int ExportCannotWrite = 73;

// FROM and TO: ISO 8601 dates or times (local time unless a zone is given) or "now". Tells
// what went wrong, or the rows written, on messages. Returns the exit code.
int RunExportCommand(const std::string& dataFolder, const std::string& fromText,
                     const std::string& toText, const std::string& file, std::ostream& standardOut,
                     std::ostream& messages, const std::function<std::int64_t()>& nowMs);

}  // namespace qm52::history
