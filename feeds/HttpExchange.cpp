// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/HttpExchange.h"

#include <algorithm>
#include <optional>

#include "feeds/MetricsText.h"

namespace qm52::feeds {

namespace {

constexpr std::string_view MetricsPath = "/metrics";
constexpr std::string_view PlainText = "text/plain; charset=utf-8";

// The ranges are written out so that the result depends on neither the locale nor the sign of
// char.
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The empty text needs its own test, because all_of is true for an empty range.
bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// A control character other than the tab, which a field value may hold.
bool IsForbiddenControl(char c) {
    // Where char is signed, a byte such as 0xE9 would be negative without the cast, compare as
    // less than 0x20 and be refused as a control character.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The lines of a head, each without its CR LF or LF.
class LineReader {
  public:
    // The reader and the lines it returns are views into text, which must outlive them.
    explicit LineReader(std::string_view text) : m_text(text) {}
    // The next complete line; none when its end has not arrived.
    std::optional<std::string_view> Next() {
        const std::size_t end = m_text.find('\n', m_position);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = m_text.substr(m_position, end - m_position);
        // Only one CR is taken off. A second one stays in the line and makes the later checks
        // refuse it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // For "GET / HTTP/1.1" with CR LF the line has 14 characters and the position moves to 16,
        // so Position counts the line ends too and can serve as the head's length.
        m_position = end + 1;
        return line;
    }
    std::size_t Position() const { return m_position; }

  private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

struct RequestLine {
    std::string_view Method;
    std::string_view Target;
    bool Http11 = false;
};

std::optional<RequestLine> ParseRequestLine(std::string_view line) {
    const std::size_t first = line.find(' ');
    // Without a first blank this is npos as well, so one test below covers both cases.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // In "GET /metrics HTTP/1.1" the blanks are at 3 and 12, which gives a target of 12 - 3 - 1 =
    // 8 characters from position 4. Two blanks in a row give an empty target, which is refused.
    RequestLine request{line.substr(0, first), line.substr(first + 1, second - first - 1)};
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(request.Method) || request.Target.empty()) return std::nullopt;
    if (std::any_of(request.Target.begin(), request.Target.end(),
                    [](char c) { return c == ' ' || IsForbiddenControl(c) || c == '\t'; }))
        return std::nullopt;
    // The comparison is exact, so a trailing blank or a lower-case "http/1.1" is refused too.
    if (version == "HTTP/1.1")
        request.Http11 = true;
    else if (version != "HTTP/1.0")
        return std::nullopt;
    return request;
}

// What the header fields say about the connection and a body.
struct FieldFacts {
    bool Close = false;
    bool KeepAlive = false;
    bool HasBody = false;
    // Kept to compare a repeated Content-Length with the first; a view into the received bytes.
    std::optional<std::string_view> ContentLength;
};

// False for a line that is no header field, or a Content-Length that cannot be trusted.
bool TakeField(std::string_view line, FieldFacts& facts) {
    const std::size_t colon = line.find(':');
    // No blank before the colon and no folded continuation line: both are ways to smuggle.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (std::any_of(value.begin(), value.end(), IsForbiddenControl)) return false;
    if (EqualsIgnoringCase(name, "Content-Length")) {
        if (value.empty() ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        // A repeated length passes only when it is written identically: "5" and "05" conflict
        // although the numbers are equal.
        if (facts.ContentLength && *facts.ContentLength != value) return false;
        facts.ContentLength = value;
        // The digits are never converted to a number, so no length can overflow: "000" means no
        // body, "10" means one.
        if (value.find_first_not_of('0') != std::string_view::npos) facts.HasBody = true;
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
        facts.HasBody = true;
    } else if (EqualsIgnoringCase(name, "Connection")) {
        std::size_t start = 0;
        while (start <= value.size()) {
            // The min turns npos into the value's size, so the last option is read as well and the
            // next start ends the loop. For "keep-alive, close" (17 characters) comma is 10 and
            // then 17, and start goes from 0 to 11 to 18. Both flags are then set, and
            // ParseRequestHead lets Close win.
            const std::size_t comma = std::min(value.find(',', start), value.size());
            const std::string_view option = Trimmed(value.substr(start, comma - start));
            if (EqualsIgnoringCase(option, "close")) facts.Close = true;
            if (EqualsIgnoringCase(option, "keep-alive")) facts.KeepAlive = true;
            start = comma + 1;
        }
    }
    return true;
}

const char* ReasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
    }
    return "Error";
}

struct Answer {
    int Status = 200;
    std::string_view ContentType = PlainText;
    // Only a view: the text behind it must live until Compose has copied it.
    std::string_view Body;
    bool SendBody = true;
    bool Close = false;
    bool AllowHeader = false;
};

HttpAnswer Compose(const Answer& a) {
    const std::string reason = ReasonOf(a.Status);
    // An error without a body of its own sends its reason, so 404 carries "Not Found" and a line
    // feed, 10 bytes. A 200 with an empty body stays empty.
    const std::string body =
        a.Body.empty() && a.Status != 200 ? reason + "\n" : std::string(a.Body);
    std::string text = "HTTP/1.1 " + std::to_string(a.Status) + " " + reason + "\r\n";
    text += "Content-Type: ";
    text += a.ContentType;
    // The length is that of the body even when SendBody is false, so HEAD reports what GET would
    // send.
    text += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (a.AllowHeader) text += "Allow: GET, HEAD\r\n";
    text += a.Close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (a.SendBody) text += body;
    return {std::move(text), a.Close};
}

HeadParse Status(HeadStatus status) {
    HeadParse parse;
    parse.Status = status;
    return parse;
}

}  // namespace

// Nothing is remembered between calls: each one starts at the first byte, so received must hold
// everything since the head began. A malformed line is refused as soon as it is complete, without
// waiting for the end of the head.
HeadParse ParseRequestHead(std::string_view received) {
    // The limit counts what has arrived, so a head that never ends is refused in time.
    const HeadParse incomplete = Status(
        received.size() > MaxRequestHeadBytes ? HeadStatus::TooLarge : HeadStatus::Incomplete);
    LineReader lines(received);
    std::optional<std::string_view> line;
    // The skipped empty lines still count towards the limit and towards Consumed.
    do {
        line = lines.Next();
    } while (line && line->empty());
    if (!line) return incomplete;
    const std::optional<RequestLine> request = ParseRequestLine(*line);
    if (!request) return Status(HeadStatus::Invalid);
    FieldFacts facts;
    for (line = lines.Next(); line && !line->empty(); line = lines.Next())
        if (!TakeField(*line, facts)) return Status(HeadStatus::Invalid);
    // The loop stops at an empty line, which ends the head, or when no complete line is left,
    // which means more bytes are needed.
    if (!line) return incomplete;
    // A complete head is measured by its own length, not by what arrived: 300 bytes of head
    // followed by 9000 others pass, as does a head of exactly 8192 bytes.
    if (lines.Position() > MaxRequestHeadBytes) return Status(HeadStatus::TooLarge);

    HeadParse parse = Status(HeadStatus::Complete);
    // Method and target are copied because the views end with the received bytes.
    parse.Head.Method = std::string(request->Method);
    parse.Head.Target = std::string(request->Target);
    // "close" beats everything else; without it HTTP/1.1 stays open, and 1.0 only when it asked
    // for keep-alive.
    parse.Head.KeepAlive = !facts.Close && (request->Http11 || facts.KeepAlive);
    parse.Head.HasBody = facts.HasBody;
    parse.Consumed = lines.Position();
    return parse;
}

HttpAnswer AnswerRequest(const RequestHead& head, std::string_view metrics) {
    Answer a;
    a.Close = !head.KeepAlive || head.HasBody;  // an unread body would be taken for a request
    const bool isHead = head.Method == "HEAD";
    // The method is checked before the body and the path, so a POST with a body to an unknown path
    // gets 405, not 413 or 404. Case matters: "get" is refused as well.
    if (!isHead && head.Method != "GET") {
        a.Status = 405;
        a.AllowHeader = true;
        return Compose(a);
    }
    a.SendBody = !isHead;
    if (head.HasBody) {
        a.Status = 413;
        return Compose(a);
    }
    const std::string_view target = head.Target;
    // The query is ignored: "/metrics?x=1" is cut at position 8 and matches. Without a '?' find
    // gives npos and the whole target is compared, so "/metrics/" gets 404.
    if (target.substr(0, target.find('?')) != MetricsPath) {
        a.Status = 404;
        return Compose(a);
    }
    a.ContentType = MetricsContentType;
    a.Body = metrics;
    return Compose(a);
}

// Needs no parsed request, so it cannot know of a HEAD and sends the reason as the body.
HttpAnswer RefusalAnswer(int status) {
    Answer a;
    a.Status = status;
    a.Close = true;
    return Compose(a);
}

}  // namespace qm52::feeds
