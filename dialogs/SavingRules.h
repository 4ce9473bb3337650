// SPDX-License-Identifier: GPL-3.0-or-later
// The saving dialog's rules without a window: the characters the period edit takes, the
// period's bounds and step, how the edit's text is settled, and when the file choice changed.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace qm52::dialogs {

inline constexpr int PeriodMax = 60;       // sampling cycles between two exports, at most
inline constexpr int PeriodMaxLength = 2;  // characters the period edit takes

// The up-down's increment and the period's minimum: one cycle where a cycle lasts one second,
// two where it lasts two seconds (there only even periods are offered).
int PeriodStep(bool oneSecondCycle);

// Control characters (Backspace, Ctrl combinations) and the digits pass.
bool PeriodCharPasses(char32_t c);

// The text as a decimal whole number; 0 when it is not one.
int PeriodTextValue(const QString& text);

// The text the period edit shows once the focus leaves it: below the minimum it becomes the
// minimum, above 60 it becomes 60, otherwise the number written anew ("05" gives "5"); with a
// two-second cycle an odd number first goes down to the even one below.
QString SettledPeriodText(const QString& text, bool oneSecondCycle);

// The period OK stores: the text's number, unchecked, in one byte.
std::uint8_t PeriodSaveFromText(const QString& text);

// True when OK must take the file choice: the choice or the path (compared exactly) differs
// from the settings.
bool FileChoiceChanged(int choice, std::uint8_t fileType, const QString& path,
                       const std::string& fileSave);

}  // namespace qm52::dialogs
