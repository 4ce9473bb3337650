// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/PortHolder.h"

#include <sstream>

namespace qm52::bus {

std::string PortHolderText(const PortHolder& holder) {
    return std::to_string(holder.pid) + " " + holder.program + "\n";
}

std::optional<PortHolder> ParsePortHolder(const std::string& text) {
    std::istringstream in(text);
    PortHolder holder;
    // Extraction fails on empty text, which is what a missing record file reads as. The pid must
    // be positive because FindPortHolder hands it to kill, where 0 and negative values address
    // process groups.
    if (!(in >> holder.pid >> holder.program) || holder.pid <= 0) return std::nullopt;
    return holder;
}

std::string PortHolderAdvice(const PortHolder& holder) {
    const std::string process = " (process " + std::to_string(holder.pid) + ")";
    if (holder.program == "qm52d")
        return "QM52's service qm52d" + process +
               " holds it: stop it with \"sudo systemctl stop qm52\" (the system service) or "
               "\"systemctl --user stop qm52\" (yours).";
    if (holder.program == "QM52")
        return "The QM52 window" + process + " holds it: close that window.";
    // A program with any other name is only named, with no advice on how to stop it.
    return holder.program + process + " holds it.";
}

}  // namespace qm52::bus
