// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the scale and alarm-level edits without a window: which typed characters
// pass, how a text is committed into its value, and how a value steps by one degree.
#pragma once

#include <string>

#include "measure/MeasureTypes.h"

namespace qm52::shell {

inline constexpr measure::Temp LimitBottom = -55.0L;  // lowest value a commit accepts
inline constexpr measure::Temp LimitTop = 125.0L;     // highest value a commit accepts
inline constexpr measure::Temp LimitMinGap = 1.0L;    // high minus low, at least
inline constexpr measure::Temp LimitStep = 1.0L;      // one arrow key or up-down click
inline constexpr int LimitMaxLength = 5;              // characters an edit takes

// The edit's place in its pair: low (LoT, LoL) or high (HiT, HiL).
enum class LimitRole { Low, High };
enum class StepDirection { Up, Down };

// A typed character that the edits take: control characters (Backspace, Enter ...), '-',
// '.' and the digits. Everything else, the comma included, is dropped. The position of the
// character is not judged; the text is judged when it is committed.
bool LimitCharPasses(char32_t c);

// The number a committed text stands for: "5." reads as 5.0, ".5" as 0.5 and "." as 0.0;
// '.' is the decimal separator whatever the locale. A text that is not a number (empty,
// "-", two points) gives InvalidTemp, which no bound accepts.
measure::Temp ParseLimitText(const std::string& text);

// Stores the number of text into value when it lies from -55 to 125 (inclusive) and keeps
// the pair at least 1 apart (exactly 1 is accepted), rounded to one decimal with halves to
// even; otherwise value is unchanged. Returns the text the edit then shows: the stored value.
std::string CommitLimit(const std::string& text, measure::Temp& value, measure::Temp partner,
                        LimitRole role);

struct StepOutcome {
    // False when the step would have brought the pair closer than 1 and was undone: the
    // edit keeps the text the commit gave it and nothing is redrawn.
    bool shown = false;
    std::string text;  // the text of the edit afterwards
};

// Commits text first, then moves value by one degree in the direction, never past -55 or
// 125; a step that would close the gap is undone.
StepOutcome StepLimit(const std::string& text, measure::Temp& value, measure::Temp partner,
                      LimitRole role, StepDirection direction);

}  // namespace qm52::shell
