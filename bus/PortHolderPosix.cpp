// SPDX-License-Identifier: GPL-3.0-or-later
// The holder records of POSIX systems: one file per device, named by its device number, so
// that every name of the line (COM1, a by-id link, ttyUSB0) finds the same record.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "bus/PortHolder.h"
#include "uartio/PortNames.h"

namespace qm52::bus {

namespace {

std::mutex g_mutex;
std::string g_recorded;  // the file RecordPortHolder wrote, empty when none

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string ProcessName(long pid) {
    std::string name = ReadText("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && (name.back() == '\n')) name.pop_back();
    return name;
}

// The record's path for the line portName stands for; empty when it stands for no device.
std::string RecordPath(const std::string& portName, const std::string& folder) {
    const auto device = uartio::DeviceToOpen(portName.c_str(), uartio::SystemEnvironment());
    struct stat status {};
    if (!device || stat(device->c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return {};
    return folder + "qm52-port." + std::to_string(major(status.st_rdev)) + "." +
           std::to_string(minor(status.st_rdev));
}

}  // namespace

void RecordPortHolder(const std::string& portName, const std::string& folder) {
    ForgetPortHolder();
    const std::string path = RecordPath(portName, folder);
    if (path.empty()) return;
    const PortHolder self{static_cast<long>(getpid()), ProcessName(getpid())};
    // Replaced whole: a reader never sees half a record.
    const std::string temporary = path + "." + std::to_string(self.pid);
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << PortHolderText(self);
        if (!out.flush()) return;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return;
    }
    std::lock_guard lock(g_mutex);
    g_recorded = path;
}

void ForgetPortHolder() {
    std::lock_guard lock(g_mutex);
    if (g_recorded.empty()) return;
    // Only this process's record: a later holder may have replaced it meanwhile.
    const auto holder = ParsePortHolder(ReadText(g_recorded));
    std::error_code error;
    if (holder && holder->pid == static_cast<long>(getpid()))
        std::filesystem::remove(g_recorded, error);
    g_recorded.clear();
}

std::optional<PortHolder> FindPortHolder(const std::string& portName, const std::string& folder) {
    const std::string path = RecordPath(portName, folder);
    if (path.empty()) return std::nullopt;
    auto holder = ParsePortHolder(ReadText(path));
    if (!holder || holder->pid == static_cast<long>(getpid())) return std::nullopt;
    // Alive (another user's process answers EPERM) and still the program that wrote it.
    const bool alive = kill(static_cast<pid_t>(holder->pid), 0) == 0 || errno == EPERM;
    if (!alive || ProcessName(holder->pid) != holder->program) return std::nullopt;
    return holder;
}

}  // namespace qm52::bus
