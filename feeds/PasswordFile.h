// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the broker password from a file of its own, and only from a file that belongs to the
// user and that nobody else may read or change.
#pragma once

#include <string>

namespace qm52::feeds {

inline constexpr std::size_t MaxPasswordFileSize = 4096;

struct PasswordRead {
    bool Ok = false;
    std::string Password;  // the first line, without its line break
    std::string Error;     // why the file was refused, for the dialog and the log
};

// Refuses a file that is not a regular file, that is owned by another user, that grants
// group or others any access, or that is larger than MaxPasswordFileSize. The password itself
// never appears in Error.
PasswordRead ReadPasswordFile(const std::string& path);

}  // namespace qm52::feeds
