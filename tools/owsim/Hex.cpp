// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Hex.h"

#include <cctype>
#include <cstdio>

namespace qm52::owsim {

namespace {
// Converts between bytes and hex text, two digits a byte. ParseHexBytes relies on the -1 returned
// here for a non-digit and gives nothing at the first bad pair; blank text gives an empty list
// instead, so callers must check the count.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // Refuses a lone last digit and keeps the read of text[i + 1] in range.
        if (i + 1 >= text.size()) return std::nullopt;
        const int high = DigitValue(text[i]);
        const int low = DigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "A2" is 10 << 4 | 2, or 0xA2.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        i += 2;
    }
    return bytes;
}

std::string HexBytes(const std::uint8_t* data, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", data[i]);
        text += pair;
    }
    return text;
}

}  // namespace qm52::owsim
