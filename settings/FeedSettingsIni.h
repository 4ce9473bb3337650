// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds' sections of QM.ini, [PROMETHEUS] and [MQTT], read and written beside the other
// settings.
#pragma once

#include "feeds/FeedSettings.h"
#include "settings/IniFile.h"

namespace qm52::settings {

// Reads the two sections; a missing value gives its default, an unusable one is kept in
// Rejected (and its feed stays off) instead of falling back to a default.
feeds::FeedSettings LoadFeedSettings(const IniFile& file);

// Writes a section only when the file has it already or its settings differ from the
// defaults, so the file of someone who never turned a feed on stays as it was. A rejected
// value is not written: the file keeps what its user wrote.
void StoreFeedSettings(IniFile& file, const feeds::FeedSettings& settings);

}  // namespace qm52::settings
