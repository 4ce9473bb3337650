// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qm52::feeds {

namespace {

// Any bit left under this mask refuses the file: mode 0640 leaves 040, mode 0600 leaves 0.
constexpr mode_t GroupAndOthers = S_IRWXG | S_IRWXO;

PasswordRead Refused(const std::string& path, const std::string& why) {
    return {false, {}, "The password file " + path + " " + why};
}

// Closes the descriptor on every path out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        // A failed open leaves -1 here, which must not be closed.
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

}  // namespace

// O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, so the check for a regular
// file gets its chance to refuse it.
PasswordRead ReadPasswordFile(const std::string& path) {
    // The checks look at the file that was opened, so it cannot be swapped between them.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return Refused(path, "is not a regular file.");
    if (status.st_uid != ::geteuid()) return Refused(path, "belongs to another user.");
    if ((status.st_mode & GroupAndOthers) != 0)
        return Refused(path, "may be read by other users: allow only its owner (chmod 600).");
    if (status.st_size > static_cast<off_t>(MaxPasswordFileSize))
        return Refused(path, "is too large to hold a password.");

    // The buffer's fixed size bounds the read even if the file grows after its size was checked.
    std::string content(MaxPasswordFileSize, '\0');
    std::size_t length = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so this repeats
    // until the end of the file or a full buffer.
    while (length < content.size()) {
        const ssize_t n = ::read(fd.Get(), content.data() + length, content.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0) break;
        length += static_cast<std::size_t>(n);
    }
    content.resize(length);
    // Stops at either line break character, so "abc\r\n" and "abc\n" both give "abc". An empty
    // first line gives Ok with an empty password.
    const std::size_t lineEnd = content.find_first_of("\r\n");
    if (lineEnd != std::string::npos) content.resize(lineEnd);
    return {true, content, {}};
}

}  // namespace qm52::feeds
