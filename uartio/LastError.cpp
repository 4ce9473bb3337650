// SPDX-License-Identifier: GPL-3.0-or-later
#include "uartio/LastError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <system_error>
#endif

#include <iterator>

namespace qm52::uartio {

namespace {

// Translates between the system's error codes and the Failure kinds through one table per
// platform, read in both directions. LastError takes the current code, classifies it through
// FailureOf and adds a text; SetLastFailure goes the other way through CodeOf and leaves a code
// for a later LastError to find. The system's last error is the only state they share, so another
// system call in between can change the answer.
struct CodeMeaning {
    int code;
    Failure failure;
};

// The first code of a failure is the one SetLastFailure leaves.
#ifdef _WIN32
constexpr CodeMeaning kMeanings[] = {
    {ERROR_FILE_NOT_FOUND, Failure::NotFound},
    {ERROR_PATH_NOT_FOUND, Failure::NotFound},
    {ERROR_INVALID_NAME, Failure::NotFound},
    // Windows answers an open of a port that someone holds with "access denied".
    {ERROR_ACCESS_DENIED, Failure::InUse},
    {ERROR_SHARING_VIOLATION, Failure::InUse},
    {ERROR_BUSY, Failure::InUse},
    {ERROR_PRIVILEGE_NOT_HELD, Failure::NoPermission},
    {ERROR_NOT_SUPPORTED, Failure::NotATerminal},
    {ERROR_INVALID_HANDLE, Failure::NotOpen},
    {ERROR_INVALID_PARAMETER, Failure::BadArgument},
    {ERROR_GEN_FAILURE, Failure::Other},
};
constexpr const char* kConsoleText = "";  // Windows has no console line among its ports
#else
constexpr CodeMeaning kMeanings[] = {
    {ENOENT, Failure::NotFound},
    {ENXIO, Failure::NotFound},
    {ENODEV, Failure::NotFound},
    {ENOTDIR, Failure::NotFound},
    {ENAMETOOLONG, Failure::NotFound},
    {ELOOP, Failure::NotFound},
    {EBUSY, Failure::InUse},
    {EACCES, Failure::NoPermission},
    // The library's own refusal of the console line is "not permitted".
    {EPERM, Failure::Console},
    {ENOTTY, Failure::NotATerminal},
    {EISDIR, Failure::NotATerminal},
    {EBADF, Failure::NotOpen},
    {EINVAL, Failure::BadArgument},
    {EFAULT, Failure::BadArgument},
    {EIO, Failure::Other},
};
constexpr const char* kConsoleText = "the line carries the system console";
#endif

int CodeOf(Failure failure) {
    for (const CodeMeaning& meaning : kMeanings) {
        if (meaning.failure == failure) return meaning.code;
    }
    // Reached only for a failure without a row, so the row for Other must stay last. On Windows,
    // Console has none: it becomes ERROR_GEN_FAILURE and reads back as Other.
    return std::prev(std::end(kMeanings))->code;
}

#ifdef _WIN32
int SystemLastError() { return static_cast<int>(GetLastError()); }
void SetSystemLastError(int code) { SetLastError(static_cast<DWORD>(code)); }
std::string SystemText(int code) {
    char text[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages end in a line break, which would split a caller's text. If the lookup
    // failed, length is 0 and the message stays empty.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}
#else
int SystemLastError() { return errno; }
void SetSystemLastError(int code) { errno = code; }
std::string SystemText(int code) { return std::generic_category().message(code); }
#endif

}  // namespace

Failure FailureOf(int systemCode) {
    // Zero has no row; without this test, success would come out as Other.
    if (systemCode == 0) return Failure::None;
    for (const CodeMeaning& meaning : kMeanings) {
        if (meaning.code == systemCode) return meaning.failure;
    }
    return Failure::Other;
}

PortError LastError() {
    // Taken before any text is built, since that work may itself change the last error.
    const int code = SystemLastError();
    const Failure kind = FailureOf(code);
    return {kind, code, kind == Failure::Console ? kConsoleText : SystemText(code)};
}

void SetLastFailure(Failure failure) {
    // None has no row either: CodeOf would turn it into the fallback code.
    SetSystemLastError(failure == Failure::None ? 0 : CodeOf(failure));
}

}  // namespace qm52::uartio
