// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds' sections of QM.ini, [PROMETHEUS] and [MQTT], read into and written from
// feeds::Feeds beside the other settings.
#pragma once

#include "settings/IniFile.h"

namespace qm52::settings {

// Reads the two sections into feeds::Feeds; a missing value gives its default, an unusable one
// is kept in Rejected (and its feed stays off) instead of falling back to a default.
void LoadFeedSettings(const IniFile& file);

// Writes a section only when the file has it already or its settings differ from the
// defaults, so the file of someone who never turned a feed on stays as it was. A rejected
// value is not written: the file keeps what its user wrote.
void StoreFeedSettings(IniFile& file);

}  // namespace qm52::settings
