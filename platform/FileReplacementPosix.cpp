// SPDX-License-Identifier: GPL-3.0-or-later
// The file replacement on POSIX: every step works on the folder's descriptor, so no name the
// program did not choose is ever resolved through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/FileReplacement.h"
#include "platform/FileReplacementNames.h"

namespace qm52::platform {

namespace {

constexpr mode_t NewFileMode = 0666;   // narrowed by the umask, as for any new file
constexpr mode_t KeptModeBits = 0777;  // no set-id or sticky bit travels to the new file
constexpr int MaxLinkHops = 40;        // as the kernel's own limit for a path
constexpr uid_t RootId = 0;
constexpr std::size_t ReadChunk = 4096;

std::error_code LastError() { return {errno, std::generic_category()}; }

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) ::close(m_fd);
            m_fd = other.Release();
        }
        return *this;
    }
    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd;
};

// The entry a replacement works on: its folder, opened, and its name in there.
struct Entry {
    Descriptor folder;
    std::string name;
    bool exists = false;
    struct stat status {};  // of the entry itself (a link that is not followed stays a link)
};

bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == RootId; }

// Nobody but the user (or root) can have made this link: see the header's rule.
bool MayFollow(int folder, const struct stat& link) {
    struct stat folderStatus {};
    if (::fstat(folder, &folderStatus) != 0) return false;
    const bool othersMayWrite = (folderStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersMayWrite && TrustedOwner(folderStatus.st_uid) && TrustedOwner(link.st_uid);
}

std::error_code ReadLink(int folder, const std::string& name, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return LastError();
    if (static_cast<std::size_t>(length) == sizeof buffer)
        return {ENAMETOOLONG, std::generic_category()};
    target.assign(buffer, static_cast<std::size_t>(length));
    return {};
}

// Finds the entry that stands for path, following the links the rule allows.
std::error_code FindEntry(std::string path, Entry& entry) {
    for (int hop = 0;; ++hop) {
        const std::size_t slash = path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (entry.name.empty() || entry.name == "." || entry.name == "..")
            return {EISDIR, std::generic_category()};
        entry.folder = Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (entry.folder.Get() < 0) return LastError();

        entry.exists = ::fstatat(entry.folder.Get(), entry.name.c_str(), &entry.status,
                                 AT_SYMLINK_NOFOLLOW) == 0;
        if (!entry.exists) return errno == ENOENT ? std::error_code{} : LastError();
        if (!S_ISLNK(entry.status.st_mode) || !MayFollow(entry.folder.Get(), entry.status))
            return {};
        if (hop == MaxLinkHops) return {ELOOP, std::generic_category()};
        std::string target;
        if (const auto error = ReadLink(entry.folder.Get(), entry.name, target)) return error;
        path = target.starts_with('/') ? target : folder + "/" + target;
    }
}

// The refusals of the rule for an entry that exists; a link that is not followed is
// replaced itself and refuses nothing.
std::error_code Refusal(const Entry& entry) {
    if (!entry.exists || S_ISLNK(entry.status.st_mode)) return {};
    if (!S_ISREG(entry.status.st_mode)) return FileRefusal::NotARegularFile;
    if (::faccessat(entry.folder.Get(), entry.name.c_str(), W_OK, AT_EACCESS) == 0) return {};
    return errno == EACCES ? std::error_code(FileRefusal::ReadOnlyFile) : LastError();
}

Descriptor CreateFresh(const Entry& entry, std::string& freshName) {
    for (int attempt = 0; attempt < FreshNameAttempts; ++attempt) {
        freshName = FreshNameBeside(entry.name);
        Descriptor fd(::openat(entry.folder.Get(), freshName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode));
        if (fd.Get() >= 0 || errno != EEXIST) return fd;
    }
    return Descriptor();
}

// Takes the space first: a full disk or a used-up quota fails here, before anything else.
// A file system that cannot reserve space says so and is written all the same.
std::error_code Reserve([[maybe_unused]] int fd, [[maybe_unused]] std::size_t size) {
#ifdef __linux__
    if (size == 0 || ::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) return {};
    if (errno == EOPNOTSUPP || errno == ENOSYS) return {};
    return LastError();
#else
    return {};
#endif
}

std::error_code WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// The old file's permission bits, and its owner where root may give it back. A change is
// a journalled write, so it is made only where the new file differs.
std::error_code KeepPermissions(int fd, const struct stat& old) {
    struct stat fresh {};
    if (::fstat(fd, &fresh) != 0) return LastError();
    if (::geteuid() == RootId && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)) {
        // An ownership the system refuses is no reason to lose the content.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if ((fresh.st_mode & 07777) == (old.st_mode & KeptModeBits)) return {};
    return ::fchmod(fd, old.st_mode & KeptModeBits) == 0 ? std::error_code{} : LastError();
}

std::error_code FillFresh(const Entry& entry, int fd, std::string_view content,
                          Durability durability) {
    if (const auto error = Reserve(fd, content.size())) return error;
    if (const auto error = WriteAll(fd, content)) return error;
    if (entry.exists && S_ISREG(entry.status.st_mode)) {
        if (const auto error = KeepPermissions(fd, entry.status)) return error;
    }
    if (durability == Durability::OnDisk && ::fsync(fd) != 0) return LastError();
    return {};
}

std::int64_t Nanoseconds(const timespec& time) {
    constexpr std::int64_t NsPerSecond = 1'000'000'000;
    return static_cast<std::int64_t>(time.tv_sec) * NsPerSecond + time.tv_nsec;
}

FileStamp StampOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size), Nanoseconds(status.st_mtim),
            Nanoseconds(status.st_ctim)};
}

// The stamp of the entry as it is now, empty unless it is the regular file `inode`.
FileStamp StampNow(const Entry& entry, ino_t inode) {
    struct stat status {};
    if (::fstatat(entry.folder.Get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_ino != inode)
        return {};
    return StampOf(status);
}

}  // namespace

std::error_code ReplaceFileContent(const std::string& path, std::string_view content,
                                   Durability durability) {
    FileStamp ignored;
    return ReplaceFileContent(path, content, durability, ignored);
}

std::error_code ReplaceFileContent(const std::string& path, std::string_view content,
                                   Durability durability, FileStamp& stamp) {
    stamp = {};
    Entry entry;
    if (const auto error = FindEntry(path, entry)) return error;
    if (const auto error = Refusal(entry)) return error;

    std::string freshName;
    Descriptor fresh = CreateFresh(entry, freshName);
    if (fresh.Get() < 0) return LastError();
    std::error_code error = FillFresh(entry, fresh.Get(), content, durability);
    struct stat made {};
    if (!error && ::fstat(fresh.Get(), &made) != 0) error = LastError();
    // A write error can show only at the close (a network file system).
    if (::close(fresh.Release()) != 0 && !error) error = LastError();
    if (!error && ::renameat(entry.folder.Get(), freshName.c_str(), entry.folder.Get(),
                             entry.name.c_str()) != 0) {
        error = LastError();
    }
    if (error) {
        ::unlinkat(entry.folder.Get(), freshName.c_str(), 0);  // made just now: nobody else's
        return error;
    }
    // The rename itself reaching the disk cannot be undone any more; both files are whole.
    if (durability == Durability::OnDisk) ::fsync(entry.folder.Get());
    // Taken after the rename, which changes the status change time.
    stamp = StampNow(entry, made.st_ino);
    return {};
}

bool RenewUntouched(const std::string& path, FileStamp& stamp) {
    // The name itself, not what a link would lead to: a file reached through a link is
    // replaced each time, as before. Three calls, no descriptor: this runs every second.
    struct stat status {};
    if (stamp.Empty() || ::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || StampOf(status) != stamp)
        return false;
    // The modification time only; the status change time moves with it by itself.
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_ino != stamp.Inode) {
        stamp = {};
        return false;
    }
    stamp = StampOf(status);
    return true;
}

std::error_code ReadFileContent(const std::string& path, std::string& content) {
    content.clear();
    Entry entry;
    if (const auto error = FindEntry(path, entry)) return error;
    if (!entry.exists) return {ENOENT, std::generic_category()};
    if (S_ISLNK(entry.status.st_mode)) return FileRefusal::LinkNotFollowed;
    Descriptor fd(::openat(entry.folder.Get(), entry.name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return LastError();
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) return LastError();
    if (!S_ISREG(opened.st_mode)) return FileRefusal::NotARegularFile;
    char buffer[ReadChunk];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            content.clear();
            return LastError();
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void HeldFile::Close() {
    if (m_native != NoFile) ::close(static_cast<int>(m_native));
    m_native = NoFile;
}

std::error_code OpenForReplacement(const std::string& path, HeldFile& held) {
    held.Close();
    Entry entry;
    if (const auto error = FindEntry(path, entry)) return error;
    if (const auto error = Refusal(entry)) return error;
    if (entry.exists && S_ISLNK(entry.status.st_mode)) return {};

    if (!entry.exists) {
        // An empty file would be what a reader finds until the first replacement: only the
        // folder's consent to a new file is checked, with one made and removed at once.
        std::string freshName;
        if (CreateFresh(entry, freshName).Get() < 0) return LastError();
        ::unlinkat(entry.folder.Get(), freshName.c_str(), 0);
        return {};
    }
    // Never blocking: a FIFO put in the file's place since the look above fails the check
    // after the open instead of waiting for a reader.
    Descriptor fd(::openat(entry.folder.Get(), entry.name.c_str(),
                           O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return LastError();
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) return LastError();
    if (!S_ISREG(opened.st_mode)) return FileRefusal::NotARegularFile;
    held = HeldFile(fd.Release());
    return {};
}

}  // namespace qm52::platform
