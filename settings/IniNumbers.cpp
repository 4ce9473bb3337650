// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "settings/NumberLocale.h"

namespace qm52::settings {

namespace {

// Converts numbers to and from the text of a settings value. Integers are summed digit by digit in
// 64 bits and then held to the 32-bit range; reals are checked against a grammar before
// StrtodWithPoint converts them. Both parsers take the whole text or give nothing, and IniFile's
// typed reads then use their default.
constexpr int RealDigits = 15;  // significant digits a double keeps through its decimal text
// One more than the largest 32-bit pattern. Testing against it after each digit keeps the 64-bit
// sum far from overflow, however long the text is.
constexpr std::uint64_t Int32Span = 0x1'0000'0000ULL;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Skips a run of decimal digits; returns how many there were.
std::size_t SkipDigits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos - start;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    // The sign comes before any prefix, so "-$10" is -16.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::uint64_t magnitude = 0;
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with('$') || rest.starts_with("0x") || rest.starts_with("0X")) {
        pos += rest.starts_with('$') ? 1 : 2;
        if (pos == text.size()) return std::nullopt;
        for (; pos < text.size(); ++pos) {
            const int digit = HexValue(text[pos]);
            if (digit < 0) return std::nullopt;
            magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
            if (magnitude >= Int32Span) return std::nullopt;
        }
        // Hexadecimal spells the 32-bit pattern; the sign then applies to that value.
        const auto pattern = static_cast<std::int64_t>(static_cast<std::int32_t>(magnitude));
        // "$FFFFFFFF" is the pattern of -1, so "-$FFFFFFFF" gives 1. "-$80000000" would be
        // 2147483648, which the next check turns down.
        const std::int64_t value = negative ? -pattern : pattern;
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    if (pos == text.size()) return std::nullopt;
    for (; pos < text.size(); ++pos) {
        if (!IsDigit(text[pos])) return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        // Only a guard for the sum; the exact range depends on the sign and is checked below,
        // where -2147483648 passes and 2147483648 does not.
        if (magnitude > Int32Span) return std::nullopt;
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<double> ParseIniReal(std::string_view text, char decimalSeparator) {
    // Check the grammar first, then let strtod read it with a point.
    std::string plain(text);
    std::size_t pos = 0;
    if (pos < plain.size() && (plain[pos] == '+' || plain[pos] == '-')) ++pos;
    std::size_t mantissaDigits = SkipDigits(plain, pos);
    if (pos < plain.size() && plain[pos] == decimalSeparator) {
        // With ',' as the separator "1,5" becomes "1.5" for the conversion, while a text that
        // already has a point fails the length check below.
        plain[pos++] = '.';
        mantissaDigits += SkipDigits(plain, pos);
    }
    // Digits on either side are enough: ".5" and "5." pass, a lone "." does not.
    if (mantissaDigits == 0) return std::nullopt;
    if (pos < plain.size() && (plain[pos] == 'e' || plain[pos] == 'E')) {
        ++pos;
        if (pos < plain.size() && (plain[pos] == '+' || plain[pos] == '-')) ++pos;
        if (SkipDigits(plain, pos) == 0) return std::nullopt;
    }
    // Keeps out what strtod itself would accept, such as "inf", "nan" and hexadecimal reals.
    if (pos != plain.size()) return std::nullopt;

    char* end = nullptr;
    const double value = StrtodWithPoint(plain.c_str(), &end);
    // A huge magnitude does not fit a double; a tiny one is simply zero or subnormal.
    if (end != plain.c_str() + plain.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string FormatIniReal(double value, char decimalSeparator) {
    char buffer[64];
    // The general format may give an exponent, as in "1e+20", which ParseIniReal reads back.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::general, RealDigits);
    std::string text(buffer, error == std::errc{} ? end : buffer);
    for (char& c : text) {
        if (c == '.') c = decimalSeparator;
    }
    return text;
}

}  // namespace qm52::settings
