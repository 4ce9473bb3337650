// SPDX-License-Identifier: GPL-3.0-or-later
// How the POSIX backend maps the line-settings record onto termios and back; declared apart
// so the mapping can be checked on plain termios records, which a pseudo-terminal would not
// fully keep (it forces 8 bits without parity). Not exported from the library.
#pragma once

#include <termios.h>

#include <optional>

#include "uartio/SerialRecords.h"

namespace qm52::uartio {

// The record for a line's termios and, where the line has them, its modem line bits.
Dcb LineSettingsFrom(const termios& tio, std::optional<int> modemLines);

// Raw mode with the record's speed, framing, flow control and XON/XOFF characters; false for a
// value the line cannot take.
bool ToTermios(const Dcb& dcb, termios& tio);

}  // namespace qm52::uartio
