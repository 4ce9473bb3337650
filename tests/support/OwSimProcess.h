// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the sensor simulator owsim for a test, talks its control language, and links the
// ports/com1 ... ports/com4 names of a program folder to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace qm52::test {

class OwSimProcess {
  public:
    // Starts the built owsim with `args` (its command-line options) and waits for the path
    // of its pseudo-terminal. Throws std::runtime_error when it does not start.
    explicit OwSimProcess(std::vector<std::string> args = {});
    // Ends owsim with SIGTERM and waits for it.
    ~OwSimProcess();
    OwSimProcess(const OwSimProcess&) = delete;
    OwSimProcess& operator=(const OwSimProcess&) = delete;

    // The serial port to open: the slave end of owsim's pseudo-terminal.
    const std::string& SlavePath() const { return m_slavePath; }

    // Sends one control command ("temp 21.5", "fault crc 2", ...) and returns owsim's answer
    // line; throws std::runtime_error when owsim answers "error: ..." or not at all.
    // One thread at a time.
    std::string Command(const std::string& line);

    // The counters and registers of the "stats" command, e.g. Stats()["copies"] == "1",
    // Stats()["config"] == "7F".
    std::map<std::string, std::string> Stats();

  private:
    void Stop();
    std::string ReadLine(std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    std::string m_pending;  // read from owsim beyond the last full line
    std::string m_slavePath;
};

// Makes `folder`/ports/comN (N = 1 to 4) symbolic links: port number `port` to `target`,
// the other three to paths that do not exist, so nothing can reach a real serial port.
void LinkPorts(const std::string& folder, const std::string& target, int port = 1);

}  // namespace qm52::test
