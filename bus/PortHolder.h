// SPDX-License-Identifier: GPL-3.0-or-later
// Who holds a serial line. The port's lock (flock and the exclusive mode) tells another
// program only that the line is taken; the window and the service also leave a small file
// with their process and name in the machine's lock folder while they hold it, so that the
// second one can say who holds it and how to stop that one.
#pragma once

#include <optional>
#include <string>

namespace qm52::bus {

// Shared by every user of the machine (sticky and writable by all, as the FHS has it).
inline constexpr const char* PortHolderFolder = "/run/lock/";

struct PortHolder {
    long pid = 0;
    std::string program;  // the process's name: "QM52", "qm52d"
    bool operator==(const PortHolder&) const = default;
};

// The holder file's text ("1234 qm52d\n") and back; nothing for a text that names no process.
std::string PortHolderText(const PortHolder& holder);
std::optional<PortHolder> ParsePortHolder(const std::string& text);

// One sentence for the user: who holds the line and how to stop it.
std::string PortHolderAdvice(const PortHolder& holder);

// Records this process as the holder of the line portName stands for (a failure costs
// nothing: the file only helps the message of another program). Replaces the record before.
void RecordPortHolder(const std::string& portName, const std::string& folder = PortHolderFolder);

// Removes the record RecordPortHolder made, if any.
void ForgetPortHolder();

// The holder recorded for the line portName stands for, while that process still runs under
// that name; nothing otherwise (a record left by a killed process counts for nothing).
std::optional<PortHolder> FindPortHolder(const std::string& portName,
                                         const std::string& folder = PortHolderFolder);

}  // namespace qm52::bus
