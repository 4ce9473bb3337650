// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace qm52::test {

namespace {
// Mounts a size-limited tmpfs over a temporary folder and fills it on request. Both fillers write
// under one folder, so FreeAll can undo either by removing that folder.
constexpr const char* FillerFolder = "filler";
}  // namespace

SmallDisk::SmallDisk(std::size_t bytes, std::size_t inodes) {
    const std::string options =
        "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes) + ",mode=0755";
    m_mounted = ::mount("qm52-test", m_dir.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.c_str()) == 0;
}

// Runs before m_dir is destroyed, so the mount is detached before its folder is removed.
SmallDisk::~SmallDisk() {
    // Lazily: a descriptor a failed test left open must not keep the mount.
    if (m_mounted) ::umount2(m_dir.Path().c_str(), MNT_DETACH);
}

void SmallDisk::UseAllSpace() {
    std::filesystem::create_directory(File(FillerFolder));
    const int fd = ::open(File(std::string(FillerFolder) + "/bytes").c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    // Single bytes fill what is left once a whole block no longer gets in.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

// Ends when open fails, so it needs the mount's inode limit; the filler folder itself takes one
// inode too.
void SmallDisk::UseAllInodes() {
    std::filesystem::create_directory(File(FillerFolder));
    for (int n = 0;; ++n) {
        const int fd = ::open(File(std::string(FillerFolder) + "/" + std::to_string(n)).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return;
        ::close(fd);
    }
}

void SmallDisk::FreeAll() {
    std::error_code ignored;
    std::filesystem::remove_all(File(FillerFolder), ignored);
}

}  // namespace qm52::test
