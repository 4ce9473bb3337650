// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServiceLog.h"

#include <cstdio>

namespace qm52::service {

// Joins prefix, line and newline before writing, because separate writes could let another
// thread's text in between.
void Log(const std::string& line) {
    const std::string text = "qm52d: " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace qm52::service
