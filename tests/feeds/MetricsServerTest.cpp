// SPDX-License-Identifier: GPL-3.0-or-later
// The endpoint under attack, in process with small limits: oversized heads and announced
// bodies are refused unread, idle, half-sent and non-reading clients are cut off after the
// time-out, connections beyond the cap get 503, keep-alive and "Connection: close" hold.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "feeds/HttpExchange.h"
#include "feeds/qt/MetricsServer.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/feeds/FeedServers.h"

namespace qm52::feeds {
namespace {

using namespace std::chrono_literals;

constexpr auto Timeout = 400ms;
constexpr auto Patience = 5s;  // far beyond the time-out: a loaded machine is slow
const std::string Get = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
const std::string Text = "qm52_measuring 1\n";

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class MetricsServerTest : public testing::Test {
  protected:
    void SetUp() override { Start(Timeout); }
    void Start(std::chrono::milliseconds timeout) {
        m_server.reset();
        EndpointLimits limits;
        limits.MaxConnections = 4;
        limits.MaxConnectionsPerPeer = 4;  // every client here comes from one address
        limits.RequestTimeout = timeout;
        limits.MaxPendingOutput = 4096;
        m_server = std::make_unique<MetricsServer>(limits);
        QString error;
        ASSERT_TRUE(m_server->Listen("127.0.0.1", 0, error)) << error.toStdString();
        m_server->SetText(Text);
    }
    std::uint16_t Port() const { return m_server->Port(); }

    std::unique_ptr<MetricsServer> m_server;
};

TEST_F(MetricsServerTest, OversizedRequestsAreRefusedWithoutBeingRead) {
    test::TcpClient longHead(Port());
    ASSERT_TRUE(
        longHead.Send("GET /metrics HTTP/1.1\r\nX: " + std::string(MaxRequestHeadBytes, 'a')));
    const std::string refused = longHead.Receive(Patience);
    EXPECT_EQ(refused.rfind("HTTP/1.1 431 ", 0), 0u) << refused.substr(0, 60);
    EXPECT_TRUE(longHead.Closed());

    test::TcpClient body(Port());
    ASSERT_TRUE(body.Send("GET /metrics HTTP/1.1\r\nContent-Length: 800000000\r\n\r\n"));
    const std::string tooLarge = body.Receive(Patience);
    EXPECT_EQ(tooLarge.rfind("HTTP/1.1 413 ", 0), 0u) << tooLarge.substr(0, 60);
    EXPECT_TRUE(body.Closed()) << "the body is never read";
}

TEST_F(MetricsServerTest, IdleHalfSentAndNonReadingClientsAreCutOff) {
    test::TcpClient idle(Port());
    test::TcpClient keptAlive(Port());
    ASSERT_TRUE(keptAlive.Send(Get));
    EXPECT_EQ(Count(keptAlive.Receive(Timeout / 2), "HTTP/1.1 200 OK"), 1);

    // A byte every 50 ms never completes the head.
    test::TcpClient slow(Port());
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    for (char c : Get.substr(0, Get.size() - 2)) {
        if (!slow.Send(std::string(1, c))) break;
        answer += slow.Receive(50ms);
        if (slow.Closed()) break;
    }
    EXPECT_TRUE(slow.Closed() || slow.ClosedWithin(Patience));
    EXPECT_TRUE(answer.empty()) << answer;
    EXPECT_GE(std::chrono::steady_clock::now() - start, Timeout / 2);

    // Requests sent without ever reading the answers: the server stops reading when the
    // client has enough answers waiting, instead of piling them up in memory, and ends the
    // connection after the time-out, so the requests can never all be sent.
    test::TcpClient deaf(Port());
    std::string requests;
    constexpr int Many = 200000;  // 7 MB of requests, 40 MB of answers
    for (int i = 0; i < Many; ++i) requests += Get;
    EXPECT_FALSE(deaf.SendFor(requests, Patience));
    const std::string taken = deaf.Receive(Patience);
    EXPECT_TRUE(deaf.Closed());
    EXPECT_LT(Count(taken, "HTTP/1.1 200 OK"), Many / 10);

    EXPECT_TRUE(idle.ClosedWithin(Patience));
    EXPECT_TRUE(keptAlive.ClosedWithin(Patience));
}

TEST_F(MetricsServerTest, ConnectionsBeyondTheCapAreTurnedAway) {
    Start(Patience);  // no connection ends by its time-out here
    std::vector<std::unique_ptr<test::TcpClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<test::TcpClient>(Port()));
        ASSERT_TRUE(held.back()->Send(Get));
    }
    // Each is answered, so the server has surely taken all four.
    for (auto& client : held) {
        std::string answer;
        test::WaitFor([&] { return Count(answer += client->Receive(20ms), "200 OK") == 1; },
                      Patience);
        EXPECT_EQ(Count(answer, "200 OK"), 1);
    }
    test::TcpClient extra(Port());  // sends nothing: an unread request could reset the answer
    const std::string refused = extra.Receive(Patience);
    EXPECT_EQ(refused.rfind("HTTP/1.1 503 ", 0), 0u) << refused;
    EXPECT_TRUE(extra.Closed());

    held.pop_back();
    test::HttpAnswer answer;
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return (answer = test::HttpRequest("127.0.0.1", Port(), "GET", "/metrics")).Status ==
                   200;
        },
        Patience))
        << "a closed connection frees its place";
    EXPECT_EQ(answer.Body, Text);
}

// 400 clients from 127.0.0.1 that send a byte a second (one cut off at the deadline, or
// turned away, comes back at once) and a scraper from 127.0.0.2, with the program's own
// limits: one host holds no more than its share of the connections, each held one is cut
// off at the deadline however it trickles, and every scrape is answered. Bounded: 400
// clients, 9 rounds of a second.
TEST(MetricsServerFairness, SlowClientsOfOneHostLeaveRoomForAnotherHostsScraper) {
    const EndpointLimits limits = DefaultEndpointLimits();
    ASSERT_LT(limits.MaxConnectionsPerPeer, 400);
    MetricsServer server(limits);
    QString error;
    ASSERT_TRUE(server.Listen("127.0.0.1", 0, error)) << error.toStdString();
    server.SetText(Text);
    const std::uint16_t port = server.Port();

    constexpr int SlowClients = 400;
    constexpr int Rounds = 9;  // beyond the deadline: the held ones are cut and come back
    struct Slow {
        std::unique_ptr<test::TcpClient> client;
        std::size_t sent = 0;
    };
    std::vector<Slow> slow(SlowClients);
    int scrapes = 0;
    int held = 0;  // slow clients still connected after their first byte went
    for (int round = 0; round < Rounds; ++round) {
        const auto roundEnd = std::chrono::steady_clock::now() + 1s;
        held = 0;
        for (Slow& s : slow) {
            if (s.client) s.client->Receive(0ms);
            if (!s.client || s.client->Closed()) s = {std::make_unique<test::TcpClient>(port), 0};
            if (s.sent + 2 < Get.size() && s.client->Send(Get.substr(s.sent, 1))) ++s.sent;
        }
        // The turned-away ones get their 503 and the end: the rest stay within the share.
        EXPECT_TRUE(test::WaitFor(
            [&] {
                held = 0;
                for (Slow& s : slow) {
                    const std::string answer = s.client->Receive(0ms);
                    EXPECT_EQ(answer.find("200 OK"), std::string::npos) << "never a whole head";
                    if (!s.client->Closed()) ++held;
                }
                return held <= limits.MaxConnectionsPerPeer;
            },
            Patience))
            << "round " << round << ": " << held << " held";

        test::TcpClient scraper(port, "127.0.0.2");
        ASSERT_TRUE(scraper.Connected());
        ASSERT_TRUE(scraper.Send("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        std::string answer;
        test::WaitFor(
            [&] {
                answer += scraper.Receive(20ms);
                return scraper.Closed() || answer.ends_with(Text);
            },
            Patience);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << "round " << round << ": " << answer;
        scrapes += answer.rfind("HTTP/1.1 200 OK", 0) == 0 ? 1 : 0;
        std::this_thread::sleep_until(roundEnd);
    }
    EXPECT_EQ(scrapes, Rounds);
    EXPECT_GT(held, 0) << "the slow clients did hold connections";
}

TEST_F(MetricsServerTest, KeepAliveServesInTurnAndConnectionCloseEndsIt) {
    test::TcpClient client(Port());
    ASSERT_TRUE(client.Send(Get + "HEAD /metrics HTTP/1.1\r\n\r\n" + Get));
    std::string answers;
    test::WaitFor([&] { return Count(answers += client.Receive(50ms), "200 OK") == 3; }, Patience);
    EXPECT_EQ(Count(answers, "200 OK"), 3);
    EXPECT_EQ(Count(answers, Text), 2) << "HEAD has no body";
    EXPECT_FALSE(client.Closed());

    m_server->SetText("qm52_measuring 0\n");
    ASSERT_TRUE(client.Send("GET /metrics HTTP/1.1\r\nConnection: close\r\n\r\n"));
    const std::string last = client.Receive(Patience);
    EXPECT_NE(last.find("Connection: close\r\n"), std::string::npos) << last;
    EXPECT_NE(last.find("qm52_measuring 0\n"), std::string::npos) << "the newest text";
    EXPECT_TRUE(client.Closed());
}

}  // namespace
}  // namespace qm52::feeds
