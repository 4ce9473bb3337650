// SPDX-License-Identifier: GPL-3.0-or-later
#include <locale.h>
#include <windows.h>

#include <cstdlib>

#include "settings/IniNumbers.h"
#include "settings/NumberLocale.h"

namespace qm52::settings {

double StrtodWithPoint(const char* text, char** end) {
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, end, cLocale);
}

// The separator the user chose in the regional settings.
char UserDecimalSeparator() {
    wchar_t separator[4] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4);
    // A separator of more than one character, or outside ASCII, cannot go into the file's
    // one character; keep the point then.
    return length == 2 && separator[0] > 0 && separator[0] < 0x80 ? static_cast<char>(separator[0])
                                                                  : '.';
}

}  // namespace qm52::settings
