// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a small file whole, for the export files and the settings file alike: a reader
// finds the old content or the new one, never an empty, partial or mixed file, and nothing
// planted by another user leads the write elsewhere.
//
// The rule, the same for every file:
// - A symbolic link is followed (it stays a link and the file it leads to is replaced) only
//   where nobody else can have planted it: the link and the folder holding it belong to the
//   user running the program or to root, and that folder is not writable by its group or by
//   others. Any other link is replaced itself, never followed. Windows follows no link.
// - An existing file must be a regular file the user may write: a FIFO, a device, a folder
//   or a read-only file is refused and left untouched; it is never opened.
// - The new content goes into a file created exclusively under a fresh name in the same
//   folder (through the folder's descriptor, never through a link) and is renamed over the
//   old one. On any failure that file is removed and the old one stays as it was.
// - The new file keeps the old one's permission bits (and its owner, where root runs the
//   program); a file made anew gets read and write for all, less the umask.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace qm52::platform {

enum class Durability {
    Visible,  // readers see the new content at once; a power cut may bring back the old one
    OnDisk,   // the content and the folder entry have also reached the disk on return
};

// What the rule refuses, beside the system's own error codes.
enum class FileRefusal {
    NotARegularFile = 1,
    ReadOnlyFile,
    LinkNotFollowed,  // a read only: a replacement replaces such a link itself
};
const std::error_category& FileRefusalCategory();
std::error_code make_error_code(FileRefusal refusal);

// Replaces the file at path with content. Empty when done; otherwise why not (the old file
// is then as it was). Never blocks on a FIFO or a device.
std::error_code ReplaceFileContent(const std::string& path, std::string_view content,
                                   Durability durability);

// What a replacement left behind: the new file's identity, size and times, enough to tell
// later that nobody has written, renamed, replaced or changed the mode of it since (any of
// these changes its status change time). Empty where the system keeps no such record.
struct FileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    bool operator==(const FileStamp&) const = default;
    bool Empty() const { return *this == FileStamp{}; }
};

// ReplaceFileContent that also gives the stamp of the file it left (empty on a failure).
std::error_code ReplaceFileContent(const std::string& path, std::string_view content,
                                   Durability durability, FileStamp& stamp);

// When the file at path, found by the same link rule, still carries stamp, only its
// modification time is renewed, as a replacement with the same content would, and stamp
// follows: true. Otherwise nothing is done and false is returned: the caller replaces it.
// A reader finds the content that was there, whole, throughout.
bool RenewUntouched(const std::string& path, FileStamp& stamp);

// Reads the whole file at path by the same link rule: a link that would not be followed for
// a replacement is not read through either (LinkNotFollowed: its target could be anyone's),
// and a FIFO or a device is refused without waiting. std::errc::no_such_file_or_directory
// when it is missing.
std::error_code ReadFileContent(const std::string& path, std::string& content);

// A file held open until Close or the destruction; it only stands for the file's use.
class HeldFile {
  public:
    HeldFile() = default;
    explicit HeldFile(std::intptr_t native) : m_native(native) {}
    ~HeldFile() { Close(); }
    HeldFile(HeldFile&& other) noexcept : m_native(std::exchange(other.m_native, NoFile)) {}
    HeldFile& operator=(HeldFile&& other) noexcept;
    bool IsOpen() const { return m_native != NoFile; }
    void Close();

  private:
    static constexpr std::intptr_t NoFile = -1;
    std::intptr_t m_native = NoFile;  // a descriptor, or a Windows handle
};

// Opens path for appending by the same rule and its refusals. A missing file is not made (a
// reader would find it empty until the first replacement): a file is made beside it under a
// fresh name and removed again, so a folder that takes no new file fails here. Empty when it
// could; held then holds an existing file, except for a link that will be replaced itself
// and on Windows, where a file held open would stop the replacement.
std::error_code OpenForReplacement(const std::string& path, HeldFile& held);

}  // namespace qm52::platform

template <>
struct std::is_error_code_enum<qm52::platform::FileRefusal> : std::true_type {};
