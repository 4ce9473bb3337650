// SPDX-License-Identifier: GPL-3.0-or-later
// Hexadecimal byte strings of the command line and the control language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm52::owsim {

// Pairs of hex digits, either case; blanks between pairs are allowed ("28 A2 3B").
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);
// Two upper-case digits per byte, no separator.
std::string HexBytes(const std::uint8_t* data, std::size_t count);

}  // namespace qm52::owsim
