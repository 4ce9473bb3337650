// SPDX-License-Identifier: GPL-3.0-or-later
// Text forms of the numbers in the settings file: integers with "$"/"0x" hexadecimal, and
// reals with the user's decimal separator and up to 15 significant digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm52::settings {

// A signed 32-bit integer: optional sign, then decimal digits, or "$", "0x" or "0X" and
// hexadecimal digits (up to 32 bits, taken as two's complement, so "$FFFFFFFF" is -1).
// Nothing else may surround it; a value out of range does not convert.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

// A finite decimal number written with decimalSeparator: optional sign, digits with an
// optional fraction, optional exponent. Any other separator or character does not convert.
std::optional<double> ParseIniReal(std::string_view text, char decimalSeparator);

// The general form with up to 15 significant digits ("-55", "22.5", "1e-20"), with
// decimalSeparator in place of the point.
std::string FormatIniReal(double value, char decimalSeparator);

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG), whatever locale
// the process itself has set; '.' when the environment names no usable locale.
char UserDecimalSeparator();

}  // namespace qm52::settings
