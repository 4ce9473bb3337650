// SPDX-License-Identifier: GPL-3.0-or-later
// What the end-to-end tests need around the real QM52: a private X server, a program
// folder with the program, its library, QM.ini and port links, the running program, and
// xdotool to find and drive its windows.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

namespace qm52::test {

// How long the end-to-end tests wait for anything the program does. Generous: a loaded
// two-core machine, or a sanitizer build, is several times slower than a desktop.
std::chrono::milliseconds Patience(std::chrono::milliseconds plain);

// Starts program with args and env (the current environment when empty); stdout and
// stderr go to the given descriptors when they are not -1, else to /dev/null. Descriptors
// made without close-on-exec are inherited as they are.
pid_t Spawn(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
            int outFd, int errFd);

// Polls check every 50 ms until it returns true or timeout has passed.
bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds timeout);

// Xvfb on a display number it picks itself (-displayfd), reachable only through its
// local socket (-nolisten tcp). Ends it in the destructor.
class XServer {
  public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& Display() const { return m_display; }  // ":N"
    // Ends the server now, under the clients still connected.
    void Stop();

  private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A temporary folder holding a copy of QM52, libuartio.so and the alarm sound module, as a
// user would install them.
// Every port COM1..COM4 is a link to a path that does not exist from the start (a test
// points one at owsim with LinkPorts), so nothing reaches a serial port of the machine.
class ProgramFolder {
  public:
    ProgramFolder();
    const std::string& Path() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    void WriteFile(const std::string& name, const std::string& content) const;
    // The content of a file, or nullopt when it cannot be read.
    std::optional<std::string> ReadFile(const std::string& name) const;
    // Environment for the program: the display, and a home, configuration and temporary
    // folder inside this folder, so that the information record and the single-instance
    // socket of a test never meet the user's own.
    std::vector<std::string> Environment(const std::string& display) const;

  private:
    TempDir m_dir;
};

// QM52 started from a program folder. The destructor kills what still runs.
class RunningProgram {
  public:
    // Its standard error goes to errorFile when one is named, else to the test's; its
    // standard output to outputFile when one is named, else nowhere.
    RunningProgram(const ProgramFolder& folder, const std::string& display,
                   const std::string& errorFile = {}, const std::vector<std::string>& args = {},
                   const std::string& outputFile = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signalNumber) const;
    // The exit status (as waitpid gives it) once the process has ended within timeout.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();

  private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// Runs xdotool on the display with args; returns its standard output (stripped of the
// final newline) or nullopt when it failed.
std::optional<std::string> Xdotool(const std::string& display,
                                   const std::vector<std::string>& args);
// The same for another X client program (xprop, ...).
std::optional<std::string> RunXClient(const std::string& program, const std::string& display,
                                      const std::vector<std::string>& args);

// The visible windows whose title matches the regular expression and that belong to pid.
std::vector<std::string> FindWindows(const std::string& display, pid_t pid,
                                     const std::string& titleRegex);

// Waits until exactly one such window shows and returns its id.
std::optional<std::string> WaitForWindow(const std::string& display, pid_t pid,
                                         const std::string& titleRegex,
                                         std::chrono::milliseconds timeout);

}  // namespace qm52::test
