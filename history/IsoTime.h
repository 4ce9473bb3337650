// SPDX-License-Identifier: GPL-3.0-or-later
// ISO 8601 times as the export writes them (UTC, milliseconds, a Z) and as its command line
// takes them (a date, a date and time, with a Z, an offset or none for local time).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm52::history {

// "2026-12-18T12:00:00.000Z"
std::string IsoUtcText(std::int64_t ms);

// "2026-12-18", "2026-12-18T12:30", "2026-12-18T12:30:15", "2026-12-18 12:30:15.250",
// each with "Z", "+01:00", "-0500" or nothing (the local time); none for anything else.
std::optional<std::int64_t> ParseIsoTime(const std::string& text);

}  // namespace qm52::history
