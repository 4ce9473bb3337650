// SPDX-License-Identifier: GPL-3.0-or-later
// Running part of a test as an ordinary user: root passes every permission check, so a test
// of what a read-only folder or file refuses would prove nothing when CI runs as root.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace qm52::test {

inline constexpr uid_t NobodyId = 65534;  // the user and group "nobody"

// Runs f and returns its result. Under root, folder and everything in it are given to
// "nobody" and f runs in a child process as that user; its result is the child's exit code
// (98 when the child did not exit, 99 when it could not drop its rights).
int RunUnprivileged(const std::string& folder, const std::function<int()>& f);

// For the body of a test run through RunUnprivileged: 0 when no expectation of the running
// test has failed so far, 1 otherwise (the failures themselves are printed by the child).
int FailuresAsExitCode();

}  // namespace qm52::test
