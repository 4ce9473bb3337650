// SPDX-License-Identifier: GPL-3.0-or-later
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

#include "settings/IniNumbers.h"
#include "settings/NumberLocale.h"

namespace qm52::settings {

double StrtodWithPoint(const char* text, char** end) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, cLocale);
}

char UserDecimalSeparator() {
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    // A multi-byte separator cannot be written into one character; keep the point then.
    const char separator =
        radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
    freelocale(user);
    return separator;
}

}  // namespace qm52::settings
