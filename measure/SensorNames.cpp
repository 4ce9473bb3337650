// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SensorNames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qm52::measure {

namespace {

// Checks and normalises sensor ids, user-given names and calibration offsets, keeping no state
// between calls. A name is decoded from UTF-8 to code points, cleaned, trimmed and cut in that
// form and only then encoded again, so the cut cannot split a multi-byte sequence. An id is folded
// to upper case and then accepted whole or turned into an empty string.
constexpr char32_t Replacement = 0xFFFD;

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The code point at the start of text and its length in bytes; an ill-formed sequence
// (overlong, a surrogate, beyond U+10FFFF, cut short) gives U+FFFD for its first byte.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text) {
    // The cast keeps bytes from 0x80 up from going negative where char is signed. text must not be
    // empty: byte 0 is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    if (first < 0x80) return {first, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, value = first & 0x1F, lowest = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, value = first & 0x0F, lowest = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, value = first & 0x07, lowest = 0x10000;
    } else {
        return {Replacement, 1};
    }
    if (text.size() < length) return {Replacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {Replacement, 1};
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The lead byte's pattern alone lets overlong forms through: C0 80 decodes to 0, below the
    // 0x80 that two bytes must reach, and is refused here.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {Replacement, 1};
    return {value, length};
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// C0, DEL, C1, and the line and paragraph separators that break a line as a line feed does.
bool BreaksPlainText(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

bool IsSensorId(std::string_view text) {
    return text.size() == SensorIdLength && std::all_of(text.begin(), text.end(), IsUpperHexDigit);
}

std::string NormalSensorId(std::string_view text) {
    std::string id(text);
    std::transform(id.begin(), id.end(), id.begin(), AsciiUpper);
    return IsSensorId(id) ? id : std::string();
}

std::string PlainSensorName(std::string_view text) {
    std::u32string name;
    while (!text.empty()) {
        const auto [c, length] = DecodeUtf8(text);
        // The length is at least 1 even for an ill-formed byte, so each pass shortens text and the
        // loop ends.
        text.remove_prefix(length);
        name += BreaksPlainText(c) ? U' ' : c;
    }
    const auto blank = [](char32_t c) { return c == U' '; };
    const auto first = std::find_if_not(name.begin(), name.end(), blank);
    // For a name of blanks alone, first is the end and last the beginning; the comparison below
    // then gives an empty name instead of a reversed range.
    const auto last = std::find_if_not(name.rbegin(), name.rend(), blank).base();
    std::u32string trimmed = first < last ? std::u32string(first, last) : std::u32string();
    // The limit counts code points, so 64 of them can still take up to 256 bytes once encoded.
    if (trimmed.size() > MaxSensorNameLength) trimmed.resize(MaxSensorNameLength);
    std::string out;
    for (char32_t c : trimmed) AppendUtf8(out, c);
    // A cut may leave a blank at the end.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool IsValidCalibrationOffset(double offset) {
    // The bound is inclusive: 10.0 and -10.0 pass, NaN and the infinities do not.
    return std::isfinite(offset) && std::fabs(offset) <= MaxCalibrationOffset;
}

}  // namespace qm52::measure
