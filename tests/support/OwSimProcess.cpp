// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/OwSimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/TestPaths.h"

// Runs owsim as a child process and exchanges text lines with it over two pipes. The constructor
// spawns it and takes its first output line as the port path; from then on Command writes one line
// and reads one back, and Stats splits such an answer into a map. ReadLine alone reads the pipe,
// so answers are matched to commands purely by order. LinkPorts stands apart and works on the file
// system only.
extern char** environ;

namespace qm52::test {

namespace {

// Generous: a loaded CI machine running a sanitizer build may be slow to start a process.
constexpr std::chrono::milliseconds kStartTimeout{30000};
constexpr std::chrono::milliseconds kAnswerTimeout{10000};
constexpr std::chrono::milliseconds kExitTimeout{10000};
constexpr std::chrono::milliseconds kExitPoll{5};
constexpr int kPortCount = 4;
constexpr int kFirstFreeFd = 3;

void ClosePipe(int fds[2]) {
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0) close(fds[i]);
    }
}

}  // namespace

OwSimProcess::OwSimProcess(std::vector<std::string> args) {
    // A command sent to an owsim that has ended must fail as an error, not kill the test.
    signal(SIGPIPE, SIG_IGN);
    // The -1 marks an end that was not opened, so when the second pipe fails ClosePipe closes the
    // first pair and skips the other.
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        ClosePipe(toChild);
        ClosePipe(fromChild);
        throw std::runtime_error("owsim: pipe failed");
    }
    const std::string program = BuildFile("owsim");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // posix_spawn, not fork: tests run with Qt and sampling threads alive. Only the two
    // pipe ends and stderr reach owsim, so it holds no serial port or lock of the test.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lack the close-on-exec flag, so these two ends stay open in owsim
    // although the originals carry O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, kFirstFreeFd);
    const int spawned =
        posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the test's own copy of owsim's output end closed, read returns 0 once owsim ends; left
    // open, ReadLine would wait out its timeout instead.
    close(toChild[0]);
    close(fromChild[1]);
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
    if (spawned != 0) {
        m_pid = -1;
        close(m_toChild);
        close(m_fromChild);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }
    try {
        m_slavePath = ReadLine(kStartTimeout);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the child and both pipe ends must
        // be given up here.
        Stop();
        throw;
    }
}

OwSimProcess::~OwSimProcess() { Stop(); }

// Members go back to -1 once given up, so a second call does nothing.
void OwSimProcess::Stop() {
    if (m_toChild >= 0) close(m_toChild);
    m_toChild = -1;
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
        int status = 0;
        // WNOHANG gives 0 while owsim still runs; its pid or an error ends the loop. Past the
        // deadline comes SIGKILL, which cannot be caught, so the blocking waitpid then reaps the
        // child.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(kExitPoll);
        }
        m_pid = -1;
    }
    if (m_fromChild >= 0) close(m_fromChild);
    m_fromChild = -1;
}

std::string OwSimProcess::Command(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    // A pipe may take just part of the text, so the loop goes on from done.
    while (done < text.size()) {
        const ssize_t written = write(m_toChild, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw std::runtime_error("owsim: cannot send \"" + line + "\"");
        done += static_cast<std::size_t>(written);
    }
    const std::string answer = ReadLine(kAnswerTimeout);
    if (answer.rfind("ok", 0) != 0) {
        throw std::runtime_error("owsim: \"" + line + "\" gave \"" + answer + "\"");
    }
    return answer;
}

std::map<std::string, std::string> OwSimProcess::Stats() {
    std::istringstream words(Command("stats"));
    std::map<std::string, std::string> stats;
    std::string word;
    while (words >> word) {
        const auto equals = word.find('=');
        // A word without an equals sign, such as the leading "ok", is skipped; "copies=1" is
        // stored as "1" under "copies".
        if (equals != std::string::npos) stats[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return stats;
}

// Returns the next line without its newline. Bytes after it wait in m_pending for the next call:
// with "ok\nab" pending it returns "ok" and keeps "ab".
std::string OwSimProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t end;
    while ((end = m_pending.find('\n')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("owsim did not answer in time");
        pollfd fd{m_fromChild, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t got = read(m_fromChild, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("owsim ended unexpectedly");
        m_pending.append(buffer, static_cast<std::size_t>(got));
    }
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    return line;
}

void LinkPorts(const std::string& folder, const std::string& target, int port) {
    const std::filesystem::path ports = std::filesystem::path(folder) / "ports";
    std::filesystem::create_directories(ports);
    for (int n = 1; n <= kPortCount; ++n) {
        const std::filesystem::path link = ports / ("com" + std::to_string(n));
        // create_symlink fails on a name that exists, and remove takes away the link itself, not
        // its target.
        std::filesystem::remove(link);
        // With port 2, com2 leads to target and com1 to ports/absent-com1.
        const std::filesystem::path to =
            n == port ? std::filesystem::path(target) : ports / ("absent-com" + std::to_string(n));
        std::filesystem::create_symlink(to, link);
    }
}

}  // namespace qm52::test
