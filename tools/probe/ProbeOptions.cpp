// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/probe/ProbeOptions.h"

#include <algorithm>
#include <cctype>

namespace qm52::probe {

namespace {

// Turns the argument list into one action with its port, or into a problem text. Help is looked
// for first and version second, anywhere in the list; then the flags are split from the operands,
// of which exactly one must remain. Port names are judged by their form alone, with different
// rules on Windows and elsewhere, and no port is opened.
bool Has(const std::vector<std::string>& arguments, const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

// The number n of "COMn" in any case, 0 when the name is not of that form.
int ComNumber(const std::string& name) {
    // Leaves room for one to three digits, so the number is at most 999 and cannot overflow.
    if (name.size() < 4 || name.size() > 6) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    // Refuses a leading zero: "COM04" is not another spelling of COM4, and 0 stays free to mean
    // "not of that form".
    if (name[3] == '0') return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

#ifdef _WIN32
constexpr int HighestComNumber = 256;  // the names Windows gives serial ports
constexpr const char* DeviceNamespace = "\\\\.\\";
constexpr const char* PortProblem = "is no port: COM1 to COM256 or \\\\.\\COMn";

bool IsPortName(const std::string& name) {
    const int number = ComNumber(name);
    if (number >= 1 && number <= HighestComNumber) return true;
    // The prefix is four characters long, so the size test asks for at least one character after
    // it.
    return name.rfind(DeviceNamespace, 0) == 0 && name.size() > 4;
}
#else
constexpr int HighestComNumber = 4;  // the program's ports; any other line by its path
constexpr const char* PortProblem = "is no port: COM1 to COM4 or a device path";

bool IsPortName(const std::string& name) {
    const int number = ComNumber(name);
    // "/dev/ttyUSB0" yields number 0 and passes by its slash; "COM5" yields 5, has no slash and is
    // refused.
    return (number >= 1 && number <= HighestComNumber) || name.find('/') != std::string::npos;
}
#endif

ProbeOptions UsageError(std::string problem) {
    // Starts from fresh options, so the action stays Usage and flags already parsed, --json among
    // them, are dropped.
    ProbeOptions options;
    options.problem = std::move(problem);
    return options;
}

}  // namespace

ProbeOptions ParseOptions(const std::vector<std::string>& arguments) {
    ProbeOptions options;
    if (Has(arguments, "--help") || Has(arguments, "-h")) {
        options.action = Action::Help;
        return options;
    }
    if (Has(arguments, "--version")) {
        options.action = Action::Version;
        return options;
    }
    std::vector<std::string> operands;
    for (const std::string& argument : arguments) {
        if (argument == "--json")
            options.json = true;
        else if (argument == "--all")
            options.all = true;
        else
            operands.push_back(argument);
    }
    if (operands.empty()) return UsageError("no PORT given");
    // Runs before the count, so "--jsn COM1" is reported as an unknown option and not as two
    // ports. A lone "-" gets through here and fails later as a port name.
    for (const std::string& operand : operands)
        if (operand.size() > 1 && operand[0] == '-' && operand != "--list")
            return UsageError("unknown option '" + operand + "'");
    if (operands.size() != 1) return UsageError("one PORT or --list at a time");
    if (operands[0] == "--list") {
        if (options.json) return UsageError("--json goes with PORT, not with --list");
        if (options.all) return UsageError("--all goes with PORT, not with --list");
        options.action = Action::List;
        return options;
    }
    if (!IsPortName(operands[0])) return UsageError("'" + operands[0] + "' " + PortProblem);
    options.action = Action::Read;
    options.port = operands[0];
    return options;
}

}  // namespace qm52::probe
