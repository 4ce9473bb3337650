// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SavingRules.h"

namespace qm52::dialogs {

namespace {
constexpr char32_t FirstPrintable = 32;
}

int PeriodStep(bool oneSecondCycle) { return oneSecondCycle ? 1 : 2; }

bool PeriodCharPasses(char32_t c) { return c < FirstPrintable || (c >= '0' && c <= '9'); }

int PeriodTextValue(const QString& text) {
    bool isNumber = false;
    // toInt also fails on empty text and on numbers beyond int, so both give 0.
    const int value = text.trimmed().toInt(&isNumber, 10);
    return isNumber ? value : 0;
}

QString SettledPeriodText(const QString& text, bool oneSecondCycle) {
    int n = PeriodTextValue(text);
    // Integer division drops the odd one: 7 gives 3, then 6. A 1 gives 0, which the minimum below
    // lifts to 2.
    if (!oneSecondCycle) n = n / 2 * 2;
    const int min = PeriodStep(oneSecondCycle);
    if (n < min) return QString::number(min);
    if (n > PeriodMax) return QString::number(PeriodMax);
    return QString::number(n);
}

std::uint8_t PeriodSaveFromText(const QString& text) {
    // 99, the largest number two characters can hold, fits; a 300 would wrap to 44.
    return static_cast<std::uint8_t>(PeriodTextValue(text));
}

bool FileChoiceChanged(int choice, std::uint8_t fileType, const QString& path,
                       const std::string& fileSave) {
    return choice != fileType || path != QString::fromStdString(fileSave);
}

}  // namespace qm52::dialogs
