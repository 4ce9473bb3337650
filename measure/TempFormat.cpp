// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/TempFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qm52::measure {

namespace {

constexpr int SignificantDigits = 18;  // what an extended value carries in decimal

// Adds one unit at the last position of a string of decimal digits; returns the carry.
bool IncrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

}  // namespace

std::string FormatTemp(Temp t) {
    if (std::isnan(t)) return "NAN";
    if (std::isinf(t)) return t < 0 ? "-INF" : "INF";

    // Decimal mantissa and exponent: d.ddd...e±x with 18 significant digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", SignificantDigits - 1, std::fabs(t));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)  // skip the decimal point, whatever the locale makes it
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = std::atoi(p + 1);

    // Keep the integer digits and one decimal; round the rest half away from zero.
    const int kept = exponent + 2;
    std::string number;  // integer digits followed by the decimal digit
    if (kept <= 0) {
        number = "00";
    } else if (kept >= static_cast<int>(digits.size())) {
        number = digits + std::string(kept - digits.size(), '0');
    } else {
        number = digits.substr(0, kept);
        if (digits[kept] >= '5' && IncrementDigits(number)) number.insert(number.begin(), '1');
    }
    if (kept == 0 && digits[0] >= '5') number = "01";
    if (number.size() < 2) number.insert(0, 2 - number.size(), '0');

    const bool isZero = number.find_first_not_of('0') == std::string::npos;
    std::string text = (t < 0 && !isZero) ? "-" : "";
    text += number.substr(0, number.size() - 1);
    text += '.';
    text += number.back();
    return text;
}

std::int64_t RoundHalfEven(Temp x) {
    return std::llrintl(x);  // the default rounding mode is to nearest, ties to even
}

Temp RoundTenthsHalfEven(Temp x) { return static_cast<Temp>(RoundHalfEven(x * 10.0L)) / 10.0L; }

}  // namespace qm52::measure
