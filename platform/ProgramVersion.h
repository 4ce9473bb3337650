// SPDX-License-Identifier: GPL-3.0-or-later
// The program's version as it names itself to other systems (the feeds' build information).
#pragma once

namespace qm52::platform {

inline constexpr char ProgramVersion[] = "2.0F";

}  // namespace qm52::platform
