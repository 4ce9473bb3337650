// The single-instance guard and the signal bridge, in one process: a second claim reaches
// the first, a socket left by a crash does not block, SIGTERM arrives as a Qt signal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QUuid>
#include <csignal>
#include <cstring>
#include <functional>

#include "platform/SignalBridge.h"
#include "platform/SingleInstance.h"

namespace qm52::platform {
namespace {

constexpr int EventWaitMs = 5000;  // generous: the answer comes within milliseconds

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = EventWaitMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets pending events run for a while, for checks that something did not happen.
void ProcessEventsFor(int ms) {
    ProcessEventsUntil([] { return false; }, ms);
}

QString UniqueBaseName() {
    return "QM52-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

TEST(SingleInstanceTest, NameCarriesTheUserId) {
    SingleInstance guard("QM52-FDA-847");
    EXPECT_EQ(guard.ServerName(), QString("QM52-FDA-847-%1").arg(getuid()));
}

TEST(SingleInstanceTest, SecondClaimAsksTheFirstToShowItsWindow) {
    const QString name = UniqueBaseName();
    SingleInstance first(name);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::ShowRequested, [&] { ++requests; });
    ASSERT_TRUE(first.Claim());
    // Other users can neither reach the socket nor see it as writable.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(QDir::tempPath() + "/" + first.ServerName()) & others, 0);

    SingleInstance second(name);
    EXPECT_FALSE(second.Claim());
    EXPECT_TRUE(ProcessEventsUntil([&] { return requests == 1; }));

    SingleInstance third(name);
    EXPECT_FALSE(third.Claim());
    EXPECT_TRUE(ProcessEventsUntil([&] { return requests == 2; }));
}

TEST(SingleInstanceTest, ConnectionWithoutRequestShowsNothing) {
    const QString name = UniqueBaseName();
    SingleInstance first(name);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::ShowRequested, [&] { ++requests; });
    ASSERT_TRUE(first.Claim());

    QLocalSocket probe;
    probe.connectToServer(first.ServerName());
    ASSERT_TRUE(probe.waitForConnected(EventWaitMs));
    probe.write("hello\n");
    probe.flush();
    ProcessEventsFor(300);
    EXPECT_EQ(requests, 0);
}

TEST(SingleInstanceTest, SocketLeftByACrashDoesNotBlockTheNextStart) {
    const QString name = UniqueBaseName();
    const QString path = QDir::tempPath() + "/" + name + QString("-%1").arg(getuid());
    // A bound socket file that no one listens on, as a killed instance leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(QFile::exists(path));

    SingleInstance next(name);
    ASSERT_TRUE(next.Claim());
    int requests = 0;
    QObject::connect(&next, &SingleInstance::ShowRequested, [&] { ++requests; });
    SingleInstance later(name);
    EXPECT_FALSE(later.Claim());
    EXPECT_TRUE(ProcessEventsUntil([&] { return requests == 1; }));
}

TEST(SingleInstanceTest, NameIsFreeAgainAfterTheFirstInstanceEnds) {
    const QString name = UniqueBaseName();
    {
        SingleInstance first(name);
        ASSERT_TRUE(first.Claim());
    }
    SingleInstance next(name);
    EXPECT_TRUE(next.Claim());
}

TEST(SignalBridgeTest, TermAndIntArriveOnTheGuiThread) {
    SignalBridge bridge;
    std::vector<int> received;
    QObject::connect(&bridge, &SignalBridge::TerminationRequested,
                     [&](int signalNumber) { received.push_back(signalNumber); });
    ASSERT_EQ(std::raise(SIGTERM), 0);  // the process lives on: the bridge handles it
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}

}  // namespace
}  // namespace qm52::platform
