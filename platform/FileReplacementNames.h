// SPDX-License-Identifier: GPL-3.0-or-later
// The name under which a replacement's new content waits beside the old file: ".<name>.XXXXXX"
// with six random letters and digits, a name no user file is expected to have.
#pragma once

#include <string>

namespace qm52::platform {

// Each name taken already is one chance in 62^6 again.
inline constexpr int FreshNameAttempts = 100;

std::string FreshNameBeside(const std::string& name);

}  // namespace qm52::platform
