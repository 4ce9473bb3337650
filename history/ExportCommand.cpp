// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ExportCommand.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "history/CsvExport.h"
#include "history/HistoryStore.h"
#include "history/IsoTime.h"

namespace qm52::history {

namespace {

// An empty result means that the text could not be parsed; the clock is passed in by the caller.
std::optional<std::int64_t> TimeArgument(const std::string& text,
                                         const std::function<std::int64_t()>& nowMs) {
    if (text == "now") return nowMs();
    return ParseIsoTime(text);
}

}  // namespace

// The arguments are checked before any file is touched, and notices go to messages, so that they
// never mix with CSV on standardOut.
int RunExportCommand(const std::string& dataFolder, const std::string& fromText,
                     const std::string& toText, const std::string& file, std::ostream& standardOut,
                     std::ostream& messages, const std::function<std::int64_t()>& nowMs) {
    const auto from = TimeArgument(fromText, nowMs);
    const auto to = TimeArgument(toText, nowMs);
    for (const auto& [value, text] : {std::pair{from, fromText}, std::pair{to, toText}}) {
        if (!value) {
            messages << "QM52: --export-history: '" << text
                     << "' is not a date or time (2026-12-18, 2026-12-18T08:30, "
                        "2026-12-18T08:30Z or now)\n";
            return ExportUsage;
        }
    }
    // The range excludes its end, so equal times would select nothing and are refused too.
    if (*from >= *to) {
        messages << "QM52: --export-history: FROM must come before TO\n";
        return ExportUsage;
    }
    const std::string path = HistoryPath(dataFolder);
    if (!std::filesystem::exists(path)) {
        messages << "QM52: no history at " << path << "\n";
        return ExportNoHistory;
    }
    try {
        // The store is opened before the output, so a history that fails to open leaves an
        // existing output file as it was.
        HistoryStore store(path, Connection::Mode::ReadOnly);
        std::ofstream output;
        if (file != "-") {
            output.open(file, std::ios::binary | std::ios::trunc);
            if (!output) {
                messages << "QM52: cannot write " << file << "\n";
                return ExportCannotWrite;
            }
        }
        std::ostream& out = file == "-" ? standardOut : output;
        const std::size_t rows = WriteCsv(store, *from, *to, out);
        // Buffered data may fail only when written out, on a full disk for example, so the flush
        // must precede the check and the success message.
        out.flush();
        if (!out) {
            messages << "QM52: cannot write " << file << "\n";
            return ExportCannotWrite;
        }
        if (file != "-") messages << "QM52: " << rows << " rows written to " << file << "\n";
        return ExportDone;
    } catch (const SqliteError& error) {
        // Failures while reading land here as well. WriteCsv fetches all its rows before it
        // writes, so no partial table has gone out by then.
        messages << "QM52: cannot read the history: " << error.what() << "\n";
        return ExportNoHistory;
    }
}

}  // namespace qm52::history
