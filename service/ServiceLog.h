// SPDX-License-Identifier: GPL-3.0-or-later
// One line per event on standard error, which the journal keeps under systemd.
#pragma once

#include <string>

namespace qm52::service {

// "qm52d: " and the line; safe from any thread (one write per line).
void Log(const std::string& line);

}  // namespace qm52::service
