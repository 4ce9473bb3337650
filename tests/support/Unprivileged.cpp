// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace qm52::test {

namespace {
// Hands a folder to another user and runs a callable in a forked child under that user's id,
// passing the result back as an exit code.
constexpr int ChildDidNotExit = 98;
constexpr int RightsNotDropped = 99;
}  // namespace

int RunUnprivileged(const std::string& folder, const std::function<int()>& f) {
    if (geteuid() != 0) return f();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        EXPECT_EQ(lchown(entry.path().c_str(), NobodyId, NobodyId), 0);
    }
    EXPECT_EQ(chown(folder.c_str(), NobodyId, NobodyId), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Groups go first, because after setuid the child may no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0)
            _exit(RightsNotDropped);
        // _exit skips the exit handlers inherited from the parent. Only the low 8 bits arrive: 256
        // would read as 0.
        _exit(f());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : ChildDidNotExit;
}

int FailuresAsExitCode() { return testing::Test::HasFailure() ? 1 : 0; }

}  // namespace qm52::test
