// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance guard and the signal bridge, in one process: a second claim reaches
// the first, a socket left by a crash or held by another user does not block, another user's
// request is ignored, the socket lies in a private runtime folder where there is one,
// SIGTERM arrives as a Qt signal.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QUuid>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/qt/SignalBridge.h"
#include "platform/qt/SingleInstance.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"

namespace qm52::platform {
namespace {

namespace fs = std::filesystem;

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

constexpr uid_t NobodyId = test::NobodyId;

QString UniqueBaseName() {
    return "QM52-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

// A folder of its own as the temporary folder, open to every user as /tmp is, and no runtime
// folder unless a test sets one; the environment is given back afterwards.
class SingleInstanceTest : public testing::Test {
  protected:
    void SetUp() override {
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedTemp = qgetenv("TMPDIR");
        fs::permissions(m_temp.Path(), fs::perms::all | fs::perms::sticky_bit);
        qputenv("TMPDIR", QByteArray::fromStdString(m_temp.Path()));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        Restore("XDG_RUNTIME_DIR", m_savedRuntime);
        Restore("TMPDIR", m_savedTemp);
    }
    static void Restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Where a name without a folder puts its socket.
    std::string TempSocket(const QString& base) const {
        return m_temp.File(QString("%1-%2").arg(base).arg(getuid()).toStdString());
    }

    test::TempDir m_temp;
    QByteArray m_savedRuntime;
    QByteArray m_savedTemp;
};

// A process of another user ("nobody") that listens on a socket at path, as anyone may in
// the shared temporary folder. Changing the user needs root.
class ForeignListener {
  public:
    explicit ForeignListener(const std::string& path) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            // Only system calls here: the parent has threads.
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0)
                _exit(1);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(fd, SOMAXCONN) != 0)
                _exit(2);
            const char listening = 1;
            if (write(ready[1], &listening, 1) != 1) _exit(3);
            for (;;) pause();  // until the test ends it
        }
        close(ready[1]);
        char listening = 0;
        m_listening = m_pid > 0 && read(ready[0], &listening, 1) == 1;
        close(ready[0]);
    }
    ~ForeignListener() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;
    bool Listening() const { return m_listening; }

  private:
    pid_t m_pid = -1;
    bool m_listening = false;
};

TEST_F(SingleInstanceTest, NameCarriesTheUserId) {
    SingleInstance guard("QM52-FDA-847");
    EXPECT_EQ(guard.ServerName(), QString("QM52-FDA-847-%1").arg(getuid()));
}

// The socket lies in the runtime folder only when that is this user's and closed to others.
TEST_F(SingleInstanceTest, SocketGoesToAPrivateRuntimeFolder) {
    struct Case {
        const char* name;
        fs::perms mode;
        bool used;
    };
    const Case cases[] = {
        {"private", fs::perms::owner_all, true},
        {"group may enter", fs::perms::owner_all | fs::perms::group_exec, false},
        {"open to all", fs::perms::all, false},
    };
    for (const Case& c : cases) {
        test::TempDir runtime;
        fs::permissions(runtime.Path(), c.mode);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path()));
        const QString name = UniqueBaseName();
        SingleInstance first(name);
        ASSERT_TRUE(first.Claim()) << c.name;
        const std::string expected =
            c.used ? runtime.File(QString("%1-%2").arg(name).arg(getuid()).toStdString())
                   : TempSocket(name);
        EXPECT_EQ(first.ServerName().startsWith('/'), c.used) << c.name;
        EXPECT_TRUE(fs::is_socket(expected)) << c.name;
        SingleInstance second(name);
        EXPECT_FALSE(second.Claim()) << c.name;
    }
    qputenv("XDG_RUNTIME_DIR", "relative/folder");
    EXPECT_FALSE(SingleInstance("QM52-FDA-847").ServerName().contains('/'));
}

// Another user listening first under our name in the shared temporary folder answers the
// connection, but its peer credentials give it away: the start goes on as the first instance.
TEST_F(SingleInstanceTest, AnotherUsersSocketOfTheSameNameDoesNotStopTheStart) {
    if (geteuid() != 0) GTEST_SKIP() << "listening as another user needs root";
    const QString name = UniqueBaseName();
    ForeignListener stranger(TempSocket(name));
    ASSERT_TRUE(stranger.Listening());
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(TempSocket(name)));
    ASSERT_TRUE(probe.waitForConnected(EventWaitMs)) << "the stranger answers connections";
    probe.abort();

    SingleInstance start(name);
    EXPECT_TRUE(start.Claim());
    int requests = 0;
    QObject::connect(&start, &SingleInstance::ShowRequested, [&] { ++requests; });
    SingleInstance later(name);
    EXPECT_FALSE(later.Claim());  // our own instance now holds the name and answers
    EXPECT_TRUE(ProcessEventsUntil([&] { return requests == 1; }));
}

TEST_F(SingleInstanceTest, SecondClaimAsksTheFirstToShowItsWindow) {
    const QString name = UniqueBaseName();
    SingleInstance first(name);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::ShowRequested, [&] { ++requests; });
    ASSERT_TRUE(first.Claim());
    // Other users can neither reach the socket nor see it as writable.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(QString::fromStdString(TempSocket(name))) & others, 0);

    SingleInstance second(name);
    EXPECT_FALSE(second.Claim());
    EXPECT_TRUE(ProcessEventsUntil([&] { return requests == 1; }));

    SingleInstance third(name);
    EXPECT_FALSE(third.Claim());
    EXPECT_TRUE(ProcessEventsUntil([&] { return requests == 2; }));
}

TEST_F(SingleInstanceTest, ConnectionWithoutRequestShowsNothing) {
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

// A process of another user that reaches the running instance's socket (it could, in the
// moment between the listen and the permissions that close the socket to others) and asks
// for the window: the instance hangs up on it and shows nothing.
TEST_F(SingleInstanceTest, TheRunningInstanceIgnoresARequestFromAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    const QString name = UniqueBaseName();
    SingleInstance first(name);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::ShowRequested, [&] { ++requests; });
    ASSERT_TRUE(first.Claim());
    const std::string path = TempSocket(name);
    fs::permissions(path, fs::perms::all);  // open, as before the permissions are set

    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    constexpr int HungUp = 0, NoConnection = 1, NoWrite = 2, NotHungUp = 3, NoRights = 4;
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls here: the parent has threads.
        if (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0)
            _exit(NoRights);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(NoConnection);
        if (write(fd, "show\n", 5) != 5) _exit(NoWrite);
        pollfd p{fd, POLLIN, 0};
        char byte = 0;
        // The end, or a reset because the request was left unread.
        const bool hungUp = poll(&p, 1, EventWaitMs) == 1 && read(fd, &byte, 1) <= 0;
        _exit(hungUp ? HungUp : NotHungUp);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return ended = ended || waitpid(child, &status, WNOHANG) == child; },
        2 * EventWaitMs));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), HungUp)
        << "1: no connection, 2: no write, 3: not hung up, 4: no rights";
    ProcessEventsFor(300);
    EXPECT_EQ(requests, 0);

    // The same request from this user is taken: the check tells the users apart.
    QLocalSocket own;
    own.connectToServer(first.ServerName());
    ASSERT_TRUE(own.waitForConnected(EventWaitMs));
    own.write("show\n");
    own.flush();
    EXPECT_TRUE(ProcessEventsUntil([&] { return requests == 1; }));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashDoesNotBlockTheNextStart) {
    const QString name = UniqueBaseName();
    const QString path = QString::fromStdString(TempSocket(name));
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

TEST_F(SingleInstanceTest, NameIsFreeAgainAfterTheFirstInstanceEnds) {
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
    bridge.StartForwarding();
    ASSERT_EQ(std::raise(SIGTERM), 0);  // the process lives on: the bridge handles it
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}

// Before the window takes the signals over (the start, its message boxes), a signal ends the
// program as if no handler were there, even while the GUI thread is stuck or in a dialog.
TEST(SignalBridgeTest, BeforeForwardingASignalEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                SignalBridge bridge;
                std::raise(signalNumber);
                std::exit(0);  // not reached
            },
            testing::KilledBySignal(signalNumber), "")
            << signalNumber;
    }
}

}  // namespace
}  // namespace qm52::platform
