// SPDX-License-Identifier: GPL-3.0-or-later
// The [HISTORY] section of QM.ini: how long the history keeps raw readings and minute rows.
#pragma once

#include <cstdint>

#include "settings/IniFile.h"

namespace qm52::settings {

struct HistorySettings {
    static constexpr std::int32_t MinRawHours = 48;  // at least two days at full rate
    static constexpr std::int32_t MaxRawHours = 24 * 366;
    static constexpr std::int32_t MinMinuteDays = 1;
    static constexpr std::int32_t MaxMinuteDays = 100 * 366;
    std::int32_t RawHours = MinRawHours;
    std::int32_t MinuteDays = 10 * 366;  // ten years
    bool operator==(const HistorySettings&) const = default;
};

// Values out of range are brought into it; a missing or unusable one gives its default.
HistorySettings ValidHistorySettings(HistorySettings settings);
HistorySettings LoadHistorySettings(const IniFile& file);

// Written only when the file has the section already or a value differs from its default.
void StoreHistorySettings(IniFile& file, const HistorySettings& settings);

}  // namespace qm52::settings
