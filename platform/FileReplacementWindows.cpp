// SPDX-License-Identifier: GPL-3.0-or-later
// The file replacement on Windows: a new file created exclusively beside the old one and
// moved over it. A move replaces a link itself, so no link is ever followed here.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "platform/FileReplacement.h"
#include "platform/FileReplacementNames.h"

namespace qm52::platform {

namespace {

constexpr DWORD ReadChunk = 4096;

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// Paths travel as UTF-8 through the program.
std::filesystem::path WidePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool Close() {
        if (!Valid()) return true;
        const bool closed = ::CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE m_handle;
};

// The refusals of the rule; a missing file refuses nothing. A link is replaced itself.
std::error_code Refusal(const std::filesystem::path& target, bool& exists) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? std::error_code{} : LastError();
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {};
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return FileRefusal::NotARegularFile;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return FileRefusal::ReadOnlyFile;
    return {};
}

// A new file under a fresh name beside target; INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateFresh(const std::filesystem::path& target, std::filesystem::path& fresh) {
    const std::u8string name = target.filename().u8string();
    for (int attempt = 0; attempt < FreshNameAttempts; ++attempt) {
        fresh =
            target.parent_path() / WidePath(FreshNameBeside(std::string(name.begin(), name.end())));
        const HANDLE file = ::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

std::error_code WriteAll(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), MAXDWORD));
        if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) return LastError();
        content.remove_prefix(written);
    }
    return {};
}

}  // namespace

std::error_code ReplaceFileContent(const std::string& path, std::string_view content,
                                   Durability durability) {
    const std::filesystem::path target = WidePath(path);
    bool exists = false;
    if (const auto error = Refusal(target, exists)) return error;

    std::filesystem::path fresh;
    Handle file(CreateFresh(target, fresh));
    if (!file.Valid()) return LastError();

    std::error_code error = WriteAll(file.Get(), content);
    if (!error && durability == Durability::OnDisk && !::FlushFileBuffers(file.Get()))
        error = LastError();
    if (!file.Close() && !error) error = LastError();
    const DWORD moveFlags =
        MOVEFILE_REPLACE_EXISTING | (durability == Durability::OnDisk ? MOVEFILE_WRITE_THROUGH : 0);
    if (!error && !::MoveFileExW(fresh.c_str(), target.c_str(), moveFlags)) error = LastError();
    if (error) ::DeleteFileW(fresh.c_str());  // made just now: nobody else's
    return error;
}

// No stamps here: every export replaces its file.
std::error_code ReplaceFileContent(const std::string& path, std::string_view content,
                                   Durability durability, FileStamp& stamp) {
    stamp = {};
    return ReplaceFileContent(path, content, durability);
}

bool RenewUntouched(const std::string&, FileStamp&) { return false; }

std::error_code ReadFileContent(const std::string& path, std::string& content) {
    content.clear();
    const std::filesystem::path target = WidePath(path);
    Handle file(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::make_error_code(std::errc::no_such_file_or_directory);
        return LastError();
    }
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return FileRefusal::NotARegularFile;
    char buffer[ReadChunk];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            content.clear();
            return LastError();
        }
        if (got == 0) return {};
        content.append(buffer, got);
    }
}

void HeldFile::Close() {
    if (m_native != NoFile) ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
    m_native = NoFile;
}

std::error_code OpenForReplacement(const std::string& path, HeldFile& held) {
    held.Close();
    const std::filesystem::path target = WidePath(path);
    bool exists = false;
    if (const auto error = Refusal(target, exists)) return error;
    if (!exists) {
        // No empty file for a reader to find: only a new file's consent is checked.
        std::filesystem::path fresh;
        Handle made(CreateFresh(target, fresh));
        if (!made.Valid()) return LastError();
        made.Close();
        ::DeleteFileW(fresh.c_str());
        return {};
    }
    // Checked and let go: a file held open here would stop the move of a replacement.
    Handle file(::CreateFileW(target.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return LastError();
    return {};
}

}  // namespace qm52::platform
