// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServiceOptions.h"

#include <cstdlib>
#include <filesystem>

namespace qm52::service {

namespace {

// Turns the command line and the environment into the settings file and the folders the service
// works with. ParseServiceOptions goes over the arguments twice, first for help and version, then
// for the options that take a value. SystemServiceEnvironment collects the variables and the
// program's folders. ChooseServiceFolders joins the two results, the command line before systemd's
// folders and those before the window's; it reads no variable itself, so its choice follows from
// its arguments.
constexpr const char* SettingsFileName = "QM.ini";

std::string WithSeparator(std::string folder) {
    // An empty folder stays empty; with a separator added it would become "/", the root folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, from which no std::string may be made. Unset and
    // empty become the same, and both fall through to the next default.
    return value == nullptr ? std::string() : value;
}

// systemd lists several folders with ':' between them; the unit names one.
std::string FirstFolder(const std::string& list) { return list.substr(0, list.find(':')); }

// The value of an option that takes one: "--name=value" or "--name" "value".
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
               std::string& value, std::string& problem) {
    const std::string& argument = arguments[i];
    // rfind at position 0 tests only for a prefix. With the name "--data", "--data=/srv" gives
    // "/srv", while "--database" fits neither form.
    if (argument.rfind(name + "=", 0) == 0) {
        value = argument.substr(name.size() + 1);
    } else if (argument == name) {
        if (i + 1 == arguments.size()) {
            // True means that the argument was this option, even with its value missing; false
            // would let the caller replace this message with "unknown argument".
            problem = name + " needs a value";
            return true;
        }
        // Moves the caller's index too, so the loop does not read the value as an argument of its
        // own.
        value = arguments[++i];
    } else {
        return false;
    }
    // Catches "--data=" as well as an empty separate argument; ChooseServiceFolders would take an
    // empty value for an option not given.
    if (value.empty()) problem = name + " needs a value";
    return true;
}

}  // namespace

ServiceOptions ParseServiceOptions(const std::vector<std::string>& arguments) {
    ServiceOptions options;
    // This pass looks at every argument before any is judged, so "--bad --help" still gives the
    // help. Help returns at once but version only after the loop, so help wins when both are
    // given.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") return {Action::Help, {}, {}, {}};
        if (argument == "--version") options.action = Action::Version;
    }
    if (options.action == Action::Version) return options;
    // Stops at the first problem, which is the one reported. An option given twice keeps its last
    // value.
    for (std::size_t i = 0; i < arguments.size() && options.problem.empty(); ++i) {
        if (TakeValue(arguments, i, "--config", options.configFile, options.problem)) continue;
        if (TakeValue(arguments, i, "--data", options.dataFolder, options.problem)) continue;
        options.problem = "unknown argument " + arguments[i];
    }
    if (!options.problem.empty()) options.action = Action::Usage;
    return options;
}

ServiceEnvironment SystemServiceEnvironment() {
    return {Variable("CONFIGURATION_DIRECTORY"), Variable("STATE_DIRECTORY"),
            platform::ChooseFolders(platform::SystemFolderEnvironment())};
}

ServiceFolders ChooseServiceFolders(const ServiceOptions& options,
                                    const ServiceEnvironment& environment) {
    ServiceFolders folders;
    // The program's own folders are joined without WithSeparator, so they must already end with a
    // separator.
    if (!options.configFile.empty())
        folders.settingsFile = options.configFile;
    else if (!environment.configurationDirectory.empty())
        folders.settingsFile =
            WithSeparator(FirstFolder(environment.configurationDirectory)) + SettingsFileName;
    else
        folders.settingsFile = environment.programFolders.settings + SettingsFileName;
    // "/etc/qm52/QM.ini" gives "/etc/qm52/". A bare "QM.ini" has no parent, so "./" stands for the
    // working folder.
    const std::string parent = std::filesystem::path(folders.settingsFile).parent_path().string();
    folders.settingsFolder = parent.empty() ? "./" : WithSeparator(parent);

    // Only systemd's value is cut at ':', so "/a:/b" there gives "/a/"; a folder from --data may
    // contain a colon.
    if (!options.dataFolder.empty())
        folders.dataFolder = WithSeparator(options.dataFolder);
    else if (!environment.stateDirectory.empty())
        folders.dataFolder = WithSeparator(FirstFolder(environment.stateDirectory));
    else
        folders.dataFolder = environment.programFolders.data;
    return folders;
}

// Option names and exit codes stand here as plain text: change them together with
// ParseServiceOptions and the constants in Service.h.
std::string ServiceHelpText() {
    return "usage: qm52d [--config PATH] [--data DIR]\n"
           "Measures as the QM52 window does, without a window: finds the sensor on the port\n"
           "of the settings, reads it every second, writes the export files and runs the\n"
           "Prometheus and MQTT feeds of the settings. One line per event on standard error.\n"
           "SIGTERM or SIGINT end it; the port is then closed with DTR dropped.\n"
           "\n"
           "  --config PATH  the settings file (QM.ini format); default: QM.ini in\n"
           "                 $CONFIGURATION_DIRECTORY under systemd, else the window's QM.ini.\n"
           "                 COM1 to COM4 are looked up in ports/ beside it.\n"
           "  --data DIR     the folder that holds DATA/; default: $STATE_DIRECTORY under\n"
           "                 systemd, else the window's data folder\n"
           "  --help         this text\n"
           "  --version      the version\n"
           "\n"
           "Exit codes: 0 ended by a signal, 64 wrong usage, 68 no sensor answers on the port,\n"
           "69 the port cannot be opened, 73 the export files cannot be made, 78 the settings\n"
           "file is there but cannot be read.\n";
}

}  // namespace qm52::service
