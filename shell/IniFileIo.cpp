#include "shell/IniFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qm52::shell {

namespace {

constexpr mode_t NewFileMode = 0644;  // narrowed by the umask, as for any new file
constexpr std::string_view NewFileSuffix = ".new";

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file that is to be replaced: the target of a symbolic link, so the link stays a link.
std::string ReplacedFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const auto target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

// The directory entry of the rename must reach the disk too; a failure here cannot be
// undone and leaves either file whole, so it is not reported.
void SyncFolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::string& text) {
    text.clear();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return FileRead::Missing;
    if (error || status.type() != std::filesystem::file_type::regular) return FileRead::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileRead::Failed;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        text.clear();
        return FileRead::Failed;
    }
    return FileRead::Read;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view text) {
    const std::string target = ReplacedFile(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && ::access(target.c_str(), W_OK) != 0) return false;

    // A file left by an earlier crash (or a link planted in its place) is removed first, so
    // the exclusive create below never writes through someone else's file.
    const std::string fresh = target + std::string(NewFileSuffix);
    if (::unlink(fresh.c_str()) != 0 && errno != ENOENT) return false;
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    if (ok && exists) {
        // The new file takes the old one's permissions, and its owner where we may set it.
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        // Only root can give the file back to its owner, and an ownership the system refuses
        // is no reason to lose the settings: the result is not checked.
        if (::geteuid() == 0) {
            [[maybe_unused]] const int chownResult = ::fchown(fd, old.st_uid, old.st_gid);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(fresh.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(fresh.c_str());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

}  // namespace qm52::shell
