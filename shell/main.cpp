// SPDX-License-Identifier: GPL-3.0-or-later
// The program QM52: one instance per user, the main window and its message loop. Every
// path ends with exit code 0 but a usage error, 64 as in sysexits.h, a failed export of the
// history (sysexits.h's codes too), and the loss of the display, which Qt ends with 1 (after
// the window's close).
#include <QApplication>
#include <cstdio>

#include "display/ApplicationTitle.h"
#include "display/Fonts.h"
#include "display/Resources.h"
#include "measure/qt/ExportFailureBox.h"
#include "platform/ProgramFolders.h"
#include "platform/qt/DisplayLoss.h"
#include "platform/qt/SignalBridge.h"
#include "platform/qt/SingleInstance.h"
#include "shell/HelpText.h"
#include "shell/HistoryCommand.h"
#include "shell/MainWindow.h"

namespace {
const QString InstanceName = QStringLiteral("QM52-FDA-847");
const QString StartTitle = QStringLiteral("Термометр QM52");
constexpr int ExitUsage = 64;
}  // namespace

int main(int argc, char** argv) {
    using namespace qm52;
    const shell::CommandLine commandLine = shell::ReadCommandLine(argc, argv);
    switch (commandLine.action) {
        case shell::CommandLineAction::Help: {
            const auto folders = platform::ChooseFolders(platform::SystemFolderEnvironment());
            std::fputs(shell::FolderRefusalNotice(folders).c_str(), stderr);
            std::fputs(shell::HelpText(folders).c_str(), stdout);
            return 0;
        }
        case shell::CommandLineAction::Version:
            std::fputs(shell::VersionText().c_str(), stdout);
            return 0;
        case shell::CommandLineAction::ExportHistory: {
            const auto folders = platform::ChooseFolders(platform::SystemFolderEnvironment());
            return shell::ExportHistory(folders, commandLine);
        }
        case shell::CommandLineAction::UsageError:
            std::fprintf(stderr, "QM52: %s\n%s", commandLine.problem.c_str(),
                         shell::UsageLine().c_str());
            return ExitUsage;
        case shell::CommandLineAction::Run:
            break;
    }

    // Qt sees the program name only: its own options are not the program's.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(qtArgc, qtArgv);
    // Wayland shells and X11 docks match the window to the menu entry and its icon by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qm52.QM52"));

    platform::SingleInstance instance(InstanceName);
    if (!instance.Claim()) return 0;  // the running instance shows its window instead

    display::InitResources();
    display::AddProgramFonts();
    display::InstallProgramIcon();  // the main window's and every dialog's
    measure::InstallExportFailureBox();
    display::SetApplicationTitle(StartTitle);
    platform::SignalBridge signalBridge;

    shell::MainWindow window;
    // Every system this builds for keeps a sampling cycle of one second.
    window.SharedMeasurement().OneSecondCycle = true;
    window.FormCreate();  // an export folder that cannot be made ends the program here
    QObject::connect(&instance, &platform::SingleInstance::ShowRequested, &window,
                     &shell::MainWindow::BringToFront);
    QObject::connect(&signalBridge, &platform::SignalBridge::TerminationRequested, &window,
                     &shell::MainWindow::RequestClose);
    signalBridge.StartForwarding();  // the window closes in order from here on
    // Qt ends the process itself when the display's connection breaks; the window closes
    // first. Disarmed before the window goes.
    const platform::DisplayLossGuard displayLoss([&window] { window.CloseWithoutDisplay(); });
    window.show();
    app.exec();
    return 0;
}
