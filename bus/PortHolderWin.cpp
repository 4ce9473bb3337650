// SPDX-License-Identifier: GPL-3.0-or-later
// Windows names no holder of a COM port: its exclusive open says only that the port is taken.
#include "bus/PortHolder.h"

namespace qm52::bus {

void RecordPortHolder(const std::string&, const std::string&) {}

void ForgetPortHolder() {}

std::optional<PortHolder> FindPortHolder(const std::string&, const std::string&) {
    return std::nullopt;
}

}  // namespace qm52::bus
