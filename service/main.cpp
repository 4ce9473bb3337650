// SPDX-License-Identifier: GPL-3.0-or-later
// qm52d: the measurement without a window, for a machine nobody sits at; systemd runs it as
// qm52.service. It ends on SIGTERM or SIGINT, after the cycle in progress.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ProgramVersion.h"
#include "service/Service.h"
#include "service/ServiceLog.h"

namespace {

using namespace qm52;

// Blocked in every thread from the start, so that they arrive only at the wait in main, where
// the end is orderly, and a signal during the start waits for it.
sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

int WaitForEndSignal(const sigset_t& set) {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    return signal;
}

}  // namespace

int main(int argc, char** argv) {
    const sigset_t endSignals = EndSignals();
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    const service::ServiceOptions options = service::ParseServiceOptions(
        std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (options.action) {
        case service::Action::Help:
            std::fputs(service::ServiceHelpText().c_str(), stdout);
            return service::ExitOk;
        case service::Action::Version:
            std::printf("qm52d %s\n", platform::ProgramVersion);
            return service::ExitOk;
        case service::Action::Usage:
            std::fprintf(stderr, "qm52d: %s\nusage: qm52d [--config PATH] [--data DIR]\n",
                         options.problem.c_str());
            return service::ExitUsage;
        case service::Action::Run:
            break;
    }

    const service::ServiceEnvironment environment = service::SystemServiceEnvironment();
    const service::ServiceFolders folders = service::ChooseServiceFolders(options, environment);
    // The window's own folders are made as the window makes them; those given are not.
    if (folders.dataFolder == environment.programFolders.data)
        platform::MakeUserFolders(environment.programFolders);

    // The feeds' HTTP endpoint runs a Qt event loop on its own thread, which needs the
    // application object; nothing runs on this thread's loop.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);

    service::Service measurement(folders);
    if (const int failed = measurement.Start(); failed != service::ExitOk) return failed;
    measurement.StartSampling();
    const int signal = WaitForEndSignal(endSignals);
    service::Log(std::string("ending on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    measurement.Stop();
    return service::ExitOk;
}
