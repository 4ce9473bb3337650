// SPDX-License-Identifier: GPL-3.0-or-later
// The endpoint's HTTP without a socket: which request heads are taken, refused as invalid or
// as too large, and what each request is answered with (status, headers, body, whether the
// connection stays open).
#include <gtest/gtest.h>

#include <string>

#include "feeds/HttpExchange.h"

namespace qm52::feeds {
namespace {

// This text is 17 bytes with its newline, so a full answer carries "Content-Length: 17". The tests
// compute the length from the string, so it can be changed freely.
const std::string Metrics = "qm52_measuring 1\n";

TEST(HttpExchangeTest, RequestHeadsAreTakenRefusedOrAwaited) {
    // For a status other than Complete the two flags are placeholders: the loop skips to the next
    // case before it looks at them.
    struct Case {
        std::string received;
        HeadStatus status;
        bool keepAlive;
        bool hasBody;
    };
    // As long as the whole limit on its own, so whatever stands in front of it takes the head past
    // the limit, whatever value the limit has.
    const std::string big(MaxRequestHeadBytes, 'a');
    // HTTP/1.1 stays open unless a Connection header lists close, in any letter case; HTTP/1.0
    // closes unless it asks for keep-alive. An empty line before the request and bare line feeds
    // are accepted. A huge Content-Length still parses as Complete with a body announced: refusing
    // it is left to AnswerRequest. Conflicting, listed or negative lengths are Invalid, since the
    // end of such a request would be ambiguous.
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", HeadStatus::Complete, true, false},
        {"GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n", HeadStatus::Complete, false, false},
        {"GET /metrics HTTP/1.1\r\nconnection: Upgrade, CLOSE\r\n\r\n", HeadStatus::Complete, false,
         false},
        {"GET /metrics HTTP/1.0\r\n\r\n", HeadStatus::Complete, false, false},
        {"GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", HeadStatus::Complete, true,
         false},
        {"\r\nGET /metrics HTTP/1.1\n\n", HeadStatus::Complete, true, false},
        {"GET /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", HeadStatus::Complete, true, false},
        {"GET /metrics HTTP/1.1\r\nContent-Length: 800000000\r\n\r\n", HeadStatus::Complete, true,
         true},
        {"GET /metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadStatus::Complete, true,
         true},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n", HeadStatus::Incomplete, false, false},
        {"GET /metr", HeadStatus::Incomplete, false, false},
        {"", HeadStatus::Incomplete, false, false},
        // Half a head that has already grown past the limit is not waited for.
        {"GET /metrics HTTP/1.1\r\nX: " + big, HeadStatus::TooLarge, false, false},
        {"GET /metrics HTTP/1.1\r\nX: " + big + "\r\n\r\n", HeadStatus::TooLarge, false, false},
        {"GET /" + big, HeadStatus::TooLarge, false, false},
        {std::string(MaxRequestHeadBytes + 1, '\n'), HeadStatus::TooLarge, false, false},
        {"GET /metrics HTTP/2.0\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET /metrics\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET  /metrics HTTP/1.1\r\n\r\n", HeadStatus::Invalid, false, false},
        {"G(T /metrics HTTP/1.1\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET /met\x01rics HTTP/1.1\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET /metrics HTTP/1.1\r\nNo colon\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET /metrics HTTP/1.1\r\nHost : x\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET /metrics HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\n", HeadStatus::Invalid, false,
         false},
        {"GET /metrics HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         HeadStatus::Invalid, false, false},
        {"GET /metrics HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadStatus::Invalid, false, false},
        {"GET /metrics HTTP/1.1\r\nX: a\x7f\r\n\r\n", HeadStatus::Invalid, false, false},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that a failing oversized case does not flood the log.
        const std::string shown = c.received.substr(0, 60);
        const HeadParse parse = ParseRequestHead(c.received);
        EXPECT_EQ(parse.Status, c.status) << shown;
        if (parse.Status != HeadStatus::Complete) continue;
        EXPECT_EQ(parse.Head.KeepAlive, c.keepAlive) << shown;
        EXPECT_EQ(parse.Head.HasBody, c.hasBody) << shown;
        // Each complete case ends with its blank line, so the whole input must be consumed,
        // including the empty line that precedes one of the requests. An announced body is not
        // part of the count.
        EXPECT_EQ(parse.Consumed, c.received.size()) << shown;
    }
}

TEST(HttpExchangeTest, PipelinedRequestsAreTakenOneAtATime) {
    const std::string first = "GET /metrics HTTP/1.1\r\n\r\n";
    const std::string second = "HEAD /x HTTP/1.1\r\n\r\n";
    const HeadParse parse = ParseRequestHead(first + second);
    // Fatal on failure, because Consumed is used below as an offset into the same text.
    ASSERT_EQ(parse.Status, HeadStatus::Complete);
    EXPECT_EQ(parse.Consumed, first.size());
    EXPECT_EQ(parse.Head.Method, "GET");
    // Consumed is 25 here, the length of the first request, so the remainder starts exactly at the
    // H of HEAD. One byte more or less would spoil the second method.
    const HeadParse next = ParseRequestHead((first + second).substr(parse.Consumed));
    ASSERT_EQ(next.Status, HeadStatus::Complete);
    EXPECT_EQ(next.Head.Method, "HEAD");
    EXPECT_EQ(next.Head.Target, "/x");
}

RequestHead Request(const std::string& method, const std::string& target, bool keepAlive = true,
                    bool hasBody = false) {
    // Filled by position: the order must match the fields of RequestHead, and swapping its two
    // flags there would still compile.
    return {method, target, keepAlive, hasBody};
}

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// The answer must hold the blank line that ends its head. Without one, npos + 4 wraps round to 3
// and the result is a meaningless tail.
std::string Body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

bool HasHeader(const std::string& answer, const std::string& header) {
    // The 2 keeps the line break after the last header, which the search below needs to find that
    // header too.
    const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
    // With a line break on both sides the whole line has to match, case included: "Content-Length:
    // 1" is not found in "Content-Length: 17".
    return head.find("\r\n" + header + "\r\n") != std::string::npos;
}

TEST(HttpExchangeTest, EachRequestGetsItsAnswer) {
    struct Case {
        RequestHead request;
        std::string status;
        bool body;   // the metrics text follows the head
        bool close;  // the connection ends after the answer
    };
    // The order of the checks shows where two refusals compete: DELETE on an unknown path gets
    // 405, not 404, and POST with a body gets 405, not 413. Methods are case-sensitive, and a
    // query after the path is ignored.
    const Case cases[] = {
        {Request("GET", "/metrics"), "HTTP/1.1 200 OK", true, false},
        {Request("GET", "/metrics?name[]=qm52_alarm"), "HTTP/1.1 200 OK", true, false},
        {Request("GET", "/metrics", false), "HTTP/1.1 200 OK", true, true},
        {Request("HEAD", "/metrics"), "HTTP/1.1 200 OK", false, false},
        {Request("GET", "/"), "HTTP/1.1 404 Not Found", false, false},
        {Request("GET", "/metrics/../etc"), "HTTP/1.1 404 Not Found", false, false},
        {Request("GET", "/metricsx"), "HTTP/1.1 404 Not Found", false, false},
        {Request("POST", "/metrics"), "HTTP/1.1 405 Method Not Allowed", false, false},
        {Request("DELETE", "/"), "HTTP/1.1 405 Method Not Allowed", false, false},
        {Request("get", "/metrics"), "HTTP/1.1 405 Method Not Allowed", false, false},
        // A body that is not read would be taken for the next request: the connection ends.
        {Request("POST", "/metrics", true, true), "HTTP/1.1 405 Method Not Allowed", false, true},
        {Request("GET", "/metrics", true, true), "HTTP/1.1 413 Content Too Large", false, true},
        {Request("HEAD", "/metrics", true, true), "HTTP/1.1 413 Content Too Large", false, true},
    };
    for (const Case& c : cases) {
        const std::string shown = c.request.Method + " " + c.request.Target;
        const HttpAnswer answer = AnswerRequest(c.request, Metrics);
        EXPECT_EQ(StatusLine(answer.Text), c.status) << shown;
        EXPECT_EQ(answer.Close, c.close) << shown;
        EXPECT_TRUE(
            HasHeader(answer.Text, c.close ? "Connection: close" : "Connection: keep-alive"))
            << shown;
        // Compared in both directions: where no metrics are expected, the body may be empty or
        // hold some other text, but not the metrics.
        EXPECT_EQ(Body(answer.Text) == Metrics, c.body) << shown;
        // Allow has to be present with a 405 and absent from the other answers.
        EXPECT_EQ(HasHeader(answer.Text, "Allow: GET, HEAD"), c.status.find("405") != c.status.npos)
            << shown;
    }

    // HEAD answers as GET does, without the body.
    const std::string get = AnswerRequest(Request("GET", "/metrics"), Metrics).Text;
    const std::string head = AnswerRequest(Request("HEAD", "/metrics"), Metrics).Text;
    // Comparing the whole text also proves that the headers are identical, so HEAD announces the
    // length of a body it does not send.
    EXPECT_EQ(get, head + Metrics);
    EXPECT_TRUE(HasHeader(head, "Content-Length: " + std::to_string(Metrics.size())));
    EXPECT_TRUE(HasHeader(head, "Content-Type: text/plain; version=0.0.4; charset=utf-8"));
}

TEST(HttpExchangeTest, RefusalsEndTheConnection) {
    for (const int status : {400, 431, 503}) {
        const HttpAnswer answer = RefusalAnswer(status);
        EXPECT_TRUE(answer.Close);
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix. The space after the number makes sure that the code ends there.
        EXPECT_EQ(answer.Text.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0), 0u)
            << answer.Text;
        EXPECT_TRUE(HasHeader(answer.Text, "Connection: close"));
        const std::string body = Body(answer.Text);
        // The length is taken from the body actually sent, so the wording of a refusal can change
        // without touching this test.
        EXPECT_TRUE(HasHeader(answer.Text, "Content-Length: " + std::to_string(body.size())));
    }
}

}  // namespace
}  // namespace qm52::feeds
