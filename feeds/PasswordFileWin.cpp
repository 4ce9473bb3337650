// SPDX-License-Identifier: GPL-3.0-or-later
// The password file on Windows: the file must belong to the user, and its access list may
// let nobody but the user, the system and the administrators read or change it.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <memory>
#include <vector>

#include "feeds/PasswordFile.h"
#include "platform/WindowsText.h"

namespace qm52::feeds {

namespace {

PasswordRead Refused(const std::string& path, const std::string& why) {
    return {false, {}, "The password file " + path + " " + why};
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::vector<char> CurrentUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const UniqueHandle owner(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
    return user;
}

// SIDs that may hold a file of the user's anyway: the system and the administrators.
bool IsTrustedSid(PSID sid) {
    for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
        if (IsWellKnownSid(sid, type)) return true;
    }
    return false;
}

constexpr ACCESS_MASK ReadOrChange = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                     GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC |
                                     WRITE_OWNER;

// Whether the access list lets anyone other than the user (and the trusted) read or change.
bool OthersMayAccess(const ACL* acl, PSID user) {
    if (acl == nullptr) return true;  // no access list: everyone may
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(acl), i, &entry)) return true;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & ReadOrChange) == 0) continue;
        if (!EqualSid(sid, user) && !IsTrustedSid(sid)) return true;
    }
    return false;
}

std::string SystemErrorText() { return "error " + std::to_string(GetLastError()) + "."; }

}  // namespace

PasswordRead ReadPasswordFile(const std::string& path) {
    // The checks look at the file that was opened, so it cannot be swapped between them.
    const UniqueHandle file(CreateFileW(platform::FromUtf8(path).c_str(),
                                        GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        return Refused(path, "cannot be read: " + SystemErrorText());
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Refused(path, "is not a regular file.");

    std::vector<char> user = CurrentUser();
    PSID owner = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() ||
        GetSecurityInfo(file.get(), SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &acl, nullptr, &descriptor) != ERROR_SUCCESS)
        return Refused(path, "has no access list that can be read.");
    const std::unique_ptr<void, decltype(&LocalFree)> descriptorOwner(descriptor, &LocalFree);
    PSID userSid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    if (!EqualSid(owner, userSid)) return Refused(path, "belongs to another user.");
    if (OthersMayAccess(acl, userSid))
        return Refused(path, "may be read by other users: allow only its owner.");
    if (information.nFileSizeHigh != 0 || information.nFileSizeLow > MaxPasswordFileSize)
        return Refused(path, "is too large to hold a password.");

    std::string content(MaxPasswordFileSize, '\0');
    DWORD length = 0;
    if (!ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &length, nullptr))
        return Refused(path, "cannot be read: " + SystemErrorText());
    content.resize(length);
    const std::size_t lineEnd = content.find_first_of("\r\n");
    if (lineEnd != std::string::npos) content.resize(lineEnd);
    return {true, content, {}};
}

}  // namespace qm52::feeds
