// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics endpoint's HTTP/1.x without a socket: reading one request head from what a
// client sent, within firm limits, and the answer to it. The endpoint serves GET and HEAD of
// /metrics; it never reads a request body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm52::feeds {

// A request head longer than this is refused with 431 before more of it is read.
inline constexpr std::size_t MaxRequestHeadBytes = 8 * 1024;

enum class HeadStatus {
    Incomplete,  // the empty line that ends the head has not arrived yet
    Complete,
    Invalid,   // 400, and the connection closes
    TooLarge,  // 431, and the connection closes
};

struct RequestHead {
    std::string Method;
    std::string Target;
    bool KeepAlive = false;  // HTTP/1.1 unless "Connection: close"; 1.0 with "keep-alive"
    bool HasBody = false;    // a Content-Length other than 0, or a Transfer-Encoding
};

struct HeadParse {
    HeadStatus Status = HeadStatus::Incomplete;
    RequestHead Head;          // when Complete
    std::size_t Consumed = 0;  // the head's length in bytes, when Complete
};

// Looks for one request head at the start of received. Empty lines before the request line
// are skipped; lines may end in CR LF or LF.
HeadParse ParseRequestHead(std::string_view received);

struct HttpAnswer {
    std::string Text;    // status line, headers and body, ready to send
    bool Close = false;  // the connection ends after this answer
};

// The answer to a complete request: 200 for GET and HEAD of /metrics (HEAD without the body),
// 404 for other paths, 405 with "Allow: GET, HEAD" for other methods, 413 for GET or HEAD
// with a body. A request whose body is not read closes the connection.
HttpAnswer AnswerRequest(const RequestHead& head, std::string_view metrics);

// An answer that ends the connection: 400, 431 or 503 (too many connections).
HttpAnswer RefusalAnswer(int status);

}  // namespace qm52::feeds
