// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/E2eSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/OwSimProcess.h"

// Starts child processes for the end-to-end tests, an X server, the program under test and X
// client tools, and watches them by polling. A test needs an XServer for the display name and a
// ProgramFolder for the files, port links and environment before it can construct a RunningProgram
// from both. The window helpers then run xdotool on that display with the program's pid. Each
// child comes from Spawn, and its owner must reap it exactly once, because a reaped pid may be
// given to another process.
extern char** environ;

namespace qm52::test {

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// With this factor Patience(20s) waits up to 80 seconds.
constexpr int SlowBuildFactor = 4;  // the program under test carries the same sanitizer
#else
constexpr int SlowBuildFactor = 1;
#endif

// Serves both as the sleep between two checks in WaitFor and as the poll timeout while the X
// server starts.
constexpr auto PollTurn = std::chrono::milliseconds(50);
constexpr auto XServerStartTimeout = std::chrono::seconds(20);
constexpr auto XClientTimeout = std::chrono::seconds(20);

// The pointers lead into the strings' own buffers, so the vector must outlive the result and stay
// unchanged. The closing nullptr ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// With WNOHANG waitpid returns 0 while the child runs and -1 on an error, so both count as not
// ended and the polling goes on until the timeout. A returned status means the child is reaped.
std::optional<int> WaitPid(pid_t pid, std::chrono::milliseconds timeout) {
    int status = 0;
    const bool done = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    return done ? std::optional<int>(status) : std::nullopt;
}

}  // namespace

pid_t Spawn(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
            int outFd, int errFd) {
    // The program name becomes argv[0]. This has to come before Pointers, since an insertion moves
    // the strings.
    args.insert(args.begin(), program);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate made in the child does not carry close-on-exec, so a descriptor opened with
    // O_CLOEXEC still arrives as standard output.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // A name without a slash, such as Xvfb, is looked up in PATH. An empty env would leave envp
    // with just its nullptr, hence the switch to the current environment.
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    return pid;
}

std::chrono::milliseconds Patience(std::chrono::milliseconds plain) {
    return plain * SlowBuildFactor;
}

bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
    // The check runs before the deadline is looked at, so a timeout of 0 still gives one check;
    // RunningProgram::Running relies on that.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(PollTurn);
    }
    return true;
}

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Just the read end is closed on exec. The write end must stay inheritable, because the server
    // is told its number on the command line.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb writes the display number it chose to the descriptor once it accepts clients.
    // -noreset: a test ends one program and starts the next at once; a server resetting
    // because its last client left can turn that next client away.
    m_pid = Spawn("Xvfb",
                  {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset", "-screen",
                   "0", "1024x768x24"},
                  {}, -1, -1);
    // Without closing this copy, the read below would never see end of file if the server died
    // early, and the loop would run to its deadline.
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + XServerStartTimeout;
    // The number may arrive in pieces, so the newline marks it as complete: "99\n" gives the
    // display ":99".
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(PollTurn.count())) <= 0) continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        // The destructor does not run for an object whose constructor throws, so the child is
        // ended and reaped here.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    m_display = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() { Stop(); }

void XServer::Stop() {
    // Lets the destructor follow an explicit Stop. A kill with pid -1 would signal every process
    // the user may signal.
    if (m_pid < 0) return;
    kill(m_pid, SIGTERM);
    if (!WaitPid(m_pid, std::chrono::seconds(5))) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

ProgramFolder::ProgramFolder() {
    for (const char* name : {"QM52", "libuartio.so", "libqm52sound.so"})
        fs::copy_file(BuildFile(name), m_dir.File(name));
    for (const char* sub : {"home", "config", "tmp", "runtime"})
        fs::create_directories(m_dir.File(sub));
    // The XDG base directory specification wants the runtime folder accessible to its owner alone.
    fs::permissions(m_dir.File("runtime"), fs::perms::owner_all, fs::perm_options::replace);
    // Until a test links COM1 to owsim, no port leads anywhere.
    LinkPorts(m_dir.Path(), m_dir.File("no-such-port"));
}

void ProgramFolder::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(m_dir.File(name), std::ios::binary | std::ios::trunc);
    out << content;
}

std::optional<std::string> ProgramFolder::ReadFile(const std::string& name) const {
    std::ifstream in(m_dir.File(name), std::ios::binary);
    // An empty file opens and gives an empty string, so nullopt is kept for a file that cannot be
    // opened.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ProgramFolder::Environment(const std::string& display) const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "LSAN_OPTIONS") {
            // A leak inside a system library is told apart by that library's frame, which
            // only the slow unwinder finds (the libraries keep no frame pointers).
            env.push_back(entry + ":fast_unwind_on_malloc=0");
            continue;
        }
        // Dropped here so that the values added below are not duplicates of inherited ones.
        // QT_QPA_PLATFORM is not set again, so a platform chosen for the test run does not reach
        // the program.
        if (name == "DISPLAY" || name == "HOME" || name == "XDG_CONFIG_HOME" || name == "TMPDIR" ||
            name == "QT_QPA_PLATFORM" || name == "XDG_RUNTIME_DIR")
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("HOME=" + m_dir.File("home"));
    env.push_back("XDG_CONFIG_HOME=" + m_dir.File("config"));
    env.push_back("TMPDIR=" + m_dir.File("tmp"));
    env.push_back("XDG_RUNTIME_DIR=" + m_dir.File("runtime"));
    return env;
}

namespace {

// A new file for the program's output, or fallback when none is named.
int OutputFd(const std::string& file, int fallback) {
    if (file.empty()) return fallback;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + file);
    return fd;
}

}  // namespace

RunningProgram::RunningProgram(const ProgramFolder& folder, const std::string& display,
                               const std::string& errorFile, const std::vector<std::string>& args,
                               const std::string& outputFile) {
    // is_symlink looks at the link itself, so a link to a path that does not exist passes.
    for (int n = 1; n <= 4; ++n)
        if (!fs::is_symlink(folder.File("ports/com" + std::to_string(n))))
            throw std::logic_error("every port needs its link before QM52 runs");
    const int errorFd = OutputFd(errorFile, STDERR_FILENO);
    const int outputFd = OutputFd(outputFile, -1);
    m_pid = Spawn(folder.File("QM52"), args, folder.Environment(display), outputFd, errorFd);
    // Closes just what OutputFd opened; the fallback is the test's own standard error.
    if (errorFd != STDERR_FILENO) close(errorFd);
    if (outputFd != -1) close(outputFd);
}

RunningProgram::~RunningProgram() {
    if (m_reaped) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

void RunningProgram::Signal(int signalNumber) const {
    if (!m_reaped) kill(m_pid, signalNumber);
}

// The status is handed out once. After the process is reaped, also by Running, a further call
// finds no child and returns nullopt when its timeout is over.
std::optional<int> RunningProgram::WaitExit(std::chrono::milliseconds timeout) {
    const std::optional<int> status = WaitPid(m_pid, timeout);
    m_reaped = m_reaped || status.has_value();
    return status;
}

bool RunningProgram::Running() { return !m_reaped && !WaitExit(std::chrono::milliseconds(0)); }

std::optional<std::string> Xdotool(const std::string& display,
                                   const std::vector<std::string>& args) {
    return RunXClient("xdotool", display, args);
}

std::optional<std::string> RunXClient(const std::string& program, const std::string& display,
                                      const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    env.push_back("DISPLAY=" + display);
    const pid_t pid = Spawn(program, args, env, fds[1], -1);
    // The read loop ends when the last write end closes, so the parent's copy has to go first.
    close(fds[1]);
    // The output is drained before the wait, since a client with more output than the pipe holds
    // would block and never exit.
    std::string output;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    const std::optional<int> status = WaitPid(pid, XClientTimeout);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    // A client ended by a signal has no exit code, so WIFEXITED is asked first.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::vector<std::string> FindWindows(const std::string& display, pid_t pid,
                                     const std::string& titleRegex) {
    // With --all a window must meet every condition; by default xdotool accepts a window that
    // meets one of them.
    const std::optional<std::string> found = Xdotool(
        display,
        {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", titleRegex});
    std::vector<std::string> ids;
    // A failed search and one without a match both give an empty list, which lets WaitForWindow
    // simply try again.
    if (!found) return ids;
    std::istringstream lines(*found);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ids.push_back(line);
    return ids;
}

std::optional<std::string> WaitForWindow(const std::string& display, pid_t pid,
                                         const std::string& titleRegex,
                                         std::chrono::milliseconds timeout) {
    // Keeps the last search's result beyond the lambda. Two matching windows count as not ready,
    // so the wait goes on until one is left or time runs out.
    std::vector<std::string> ids;
    WaitFor(
        [&] {
            ids = FindWindows(display, pid, titleRegex);
            return ids.size() == 1;
        },
        timeout);
    return ids.size() == 1 ? std::optional<std::string>(ids.front()) : std::nullopt;
}

}  // namespace qm52::test
