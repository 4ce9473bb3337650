// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/LimitEdit.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "measure/TempFormat.h"

namespace qm52::shell {

namespace {

constexpr char32_t FirstControlChar = 1;
constexpr char32_t LastControlChar = 31;

// Optional sign, digits with at most one point, at least one digit: what the edits mean by
// a number. Infinity, NaN, exponents and blanks are not numbers here.
bool IsPlainNumber(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool GapHolds(measure::Temp candidate, measure::Temp partner, LimitRole role) {
    const measure::Temp gap = role == LimitRole::Low ? partner - candidate : candidate - partner;
    return gap >= LimitMinGap;
}

}  // namespace

bool LimitCharPasses(char32_t c) {
    return (c >= FirstControlChar && c <= LastControlChar) || c == U'-' || c == U'.' ||
           (c >= U'0' && c <= U'9');
}

measure::Temp ParseLimitText(const std::string& text) {
    std::string t = text;
    if (!t.empty()) {
        if (t.back() == '.') t += '0';
        if (t.front() == '.') t.insert(t.begin(), '0');
    }
    if (!IsPlainNumber(t)) return measure::InvalidTemp;
    const char* first = t.data() + (t.front() == '+' ? 1 : 0);
    measure::Temp number = measure::InvalidTemp;
    const auto result = std::from_chars(first, t.data() + t.size(), number);
    return result.ec == std::errc() ? number : measure::InvalidTemp;
}

std::string CommitLimit(const std::string& text, measure::Temp& value, measure::Temp partner,
                        LimitRole role) {
    const measure::Temp number = ParseLimitText(text);
    // The bounds and the gap are judged on the number as typed, before its rounding.
    if (number >= LimitBottom && number <= LimitTop && GapHolds(number, partner, role))
        value = measure::RoundTenthsHalfEven(number);
    return measure::FormatTemp(value);
}

StepOutcome StepLimit(const std::string& text, measure::Temp& value, measure::Temp partner,
                      LimitRole role, StepDirection direction) {
    StepOutcome outcome;
    outcome.text = CommitLimit(text, value, partner, role);
    const measure::Temp committed = value;
    // A value with a fraction stops at the bound rather than stepping past it, so a step
    // never stores what a typed commit would refuse.
    if (direction == StepDirection::Up && value < LimitTop)
        value = std::min(value + LimitStep, LimitTop);
    if (direction == StepDirection::Down && value > LimitBottom)
        value = std::max(value - LimitStep, LimitBottom);
    if (!GapHolds(value, partner, role)) {
        value = committed;
        return outcome;
    }
    outcome.shown = true;
    outcome.text = measure::FormatTemp(value);
    return outcome;
}

}  // namespace qm52::shell
