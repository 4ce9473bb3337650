// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/qt/SingleInstanceUser.h"

namespace qm52::platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The TOKEN_USER of a process (its SID inside), empty when it cannot be read.
std::vector<char> TokenUserOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    const UniqueHandle tokenOwner(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
    return user;
}

PSID SidOf(std::vector<char>& tokenUser) {
    return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid;
}

std::vector<char>& ThisUser() {
    static std::vector<char> user = TokenUserOf(GetCurrentProcess());
    return user;
}

bool ProcessIsThisUser(ULONG processId) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return false;
    std::vector<char> user = TokenUserOf(process.get());
    return !user.empty() && !ThisUser().empty() && EqualSid(SidOf(user), SidOf(ThisUser()));
}

}  // namespace

QString UserServerName(const QString& baseName) {
    wchar_t* sid = nullptr;
    if (ThisUser().empty() || !ConvertSidToStringSidW(SidOf(ThisUser()), &sid)) return baseName;
    const QString name = baseName + QLatin1Char('-') + QString::fromWCharArray(sid);
    LocalFree(sid);
    return name;
}

bool ListenForUserOnly(QLocalServer& server, const QString& name) {
    // The pipe's access list then names this user alone.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    return server.listen(name);
}

// Another user may create a pipe of the same name first, or connect before the access list
// applies: the process at the other end of the pipe is asked for its user.
bool PeerIsThisUser(const QLocalSocket& socket) {
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    if (pipe == nullptr || pipe == INVALID_HANDLE_VALUE) return false;
    DWORD flags = 0;
    if (!GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr)) return false;
    ULONG peer = 0;
    const BOOL known = (flags & PIPE_SERVER_END) != 0 ? GetNamedPipeClientProcessId(pipe, &peer)
                                                      : GetNamedPipeServerProcessId(pipe, &peer);
    return known && ProcessIsThisUser(peer);
}

}  // namespace qm52::platform
