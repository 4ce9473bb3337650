// SPDX-License-Identifier: GPL-3.0-or-later
// The program keeps paths and texts in UTF-8; Windows' wide-character calls take UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace qm52::platform {

std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(std::wstring_view text);

}  // namespace qm52::platform
