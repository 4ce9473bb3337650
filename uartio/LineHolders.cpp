// SPDX-License-Identifier: GPL-3.0-or-later
#include "uartio/LineHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

namespace qm52::uartio {

namespace {

// Searches /proc for a second holder of a terminal line by comparing device numbers.
// LineOpenElsewhere takes the device from the caller's descriptor and walks the numeric process
// folders; ProcessHolds checks each one's descriptors, and the first match ends the search.
bool IsNumber(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name)
        if (std::isdigit(static_cast<unsigned char>(*name)) == 0) return false;
    return true;
}

struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir != nullptr) closedir(dir);
    }
};

// Whether a descriptor in /proc/<pid>/fd other than skipFd leads to device; a process that
// ended meanwhile holds nothing, one whose descriptors are hidden may.
bool ProcessHolds(const std::string& pid, dev_t device, int skipFd) {
    const DirCloser fds{opendir(("/proc/" + pid + "/fd").c_str())};
    if (fds.dir == nullptr) return errno != ENOENT && errno != ESRCH;
    while (const dirent* entry = readdir(fds.dir)) {
        // IsNumber must come first: std::stoi would throw on "." and "..".
        if (!IsNumber(entry->d_name) || std::stoi(entry->d_name) == skipFd) continue;
        struct stat target {};
        // Flags of 0 follow the link to the device itself; a failure here passes over just this
        // descriptor.
        if (fstatat(dirfd(fds.dir), entry->d_name, &target, 0) != 0) continue;
        if (S_ISCHR(target.st_mode) && target.st_rdev == device) return true;
    }
    return false;
}

}  // namespace

bool LineOpenElsewhere(int fd) {
    struct stat line {};
    if (fstat(fd, &line) != 0) return true;
    const std::string self = std::to_string(getpid());
    const DirCloser processes{opendir("/proc")};
    if (processes.dir == nullptr) return true;
    while (const dirent* entry = readdir(processes.dir)) {
        if (!IsNumber(entry->d_name)) continue;
        // No descriptor is numbered -1, so other processes are checked in full, while a second
        // descriptor of our own still counts.
        const int skipFd = entry->d_name == self ? fd : -1;
        if (ProcessHolds(entry->d_name, line.st_rdev, skipFd)) return true;
    }
    return false;
}

}  // namespace qm52::uartio
