// SPDX-License-Identifier: GPL-3.0-or-later
// qm52-probe PORT: finds the sensor on one port and reads it once, exactly as the program
// does, and prints what it found; for shell scripts and cron on a machine without display.
// qm52-probe --list: the four ports as the program resolves them, for diagnosing a set-up.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bus/OneWire.h"
#include "bus/PortFailure.h"
#include "bus/PortUi.h"
#include "bus/ReadFailure.h"
#include "bus/SensorCommands.h"
#include "bus/SensorIdentity.h"
#include "bus/SensorSearch.h"
#include "measure/BusReader.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorPort.h"
#include "measure/SensorReading.h"
#include "measure/TempFormat.h"
#include "tools/probe/ProbeOptions.h"
#include "tools/probe/ProbeReport.h"
#include "uartio/LastError.h"
#include "uartio/PortNames.h"
#include "uartio/uartio.h"

namespace {

using namespace qm52;

// Exit codes a script can tell apart; 64 is the usage error of sysexits.h, and the others
// follow its meanings (unavailable, no such host, input/output error).
constexpr int ExitOk = 0;
constexpr int ExitUsage = 64;
constexpr int ExitNoPort = 69;
constexpr int ExitNoSensor = 68;
constexpr int ExitReadingFailed = 74;
constexpr int HighestPort = 4;

constexpr const char* UsageText =
    "usage: qm52-probe [--json] [--all] PORT | --list | -h | --help | --version\n";

constexpr const char* HelpText =
    "Finds the sensor on PORT, reads it once as QM52 does and prints port, family, sensor,\n"
    "serial, celsius, fahrenheit and text as key=value lines. The serial is the sensor's\n"
    "identity as QM52 writes it everywhere: 16 hex digits, the family, the six serial bytes\n"
    "most significant first and the CRC, e.g. 280008014C3BA2F7.\n"
    "PORT is COM1 to COM4 (as the program's Port menu has them; --list shows them) or a\n"
#ifdef _WIN32
    "port of a higher number, COM5 to COM256, also written \\\\.\\COM12.\n"
#else
    "device path such as /dev/ttyUSB0.\n"
#endif
    "\n"
    "  --json     one JSON object: port, sensor, serial, celsius, fahrenheit; or port and\n"
    "             error {kind, message} after a failure\n"
    "  --all      every device on the bus, read with one conversion for all: one line each\n"
    "             (serial, sensor, celsius or -, state: reading, error KIND or\n"
    "             not-a-sensor; a warning for a sensor powered from the data line), or with\n"
    "             --json one array of objects\n"
    "  --list     each port, its device and whether it can be opened\n"
    "  -h, --help this text\n"
    "  --version  the version\n"
    "\n"
    "Exit codes:\n"
    "  0   the sensor was read (with --all: every sensor on the bus)\n"
    "  64  wrong usage\n"
    "  68  no sensor answers on the port (no adapter echo, no presence pulse, family 00;\n"
    "      with --all: no temperature sensor on the bus, or a sensor stopped answering)\n"
    "  69  the port does not exist or cannot be opened (no access, in use)\n"
    "  74  the bus or the reading failed (bus short, CRC, lost echo, power-on value, ...)\n";

// 1 to 4 for "COM1" to "COM4" in any case, 0 for anything else.
std::uint8_t ComPortNumber(const std::string& name) {
    if (name.size() != 4) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    const int number = name[3] - '0';
    return number >= 1 && number <= HighestPort ? static_cast<std::uint8_t>(number) : 0;
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "qm52-probe: %s\n%s", problem.c_str(), UsageText);
    return ExitUsage;
}

// One line per port: its name, its device and whether it can be opened, or why not. Opens
// each port for a moment only, as the program does when it starts.
int ListPorts() {
    const auto devices = uartio::DescribeComPorts(uartio::SystemEnvironment());
    for (int n = 1; n <= HighestPort; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const std::string& device = devices.at(n - 1);
        const bool accessible = AccessCOM(name.c_str()) != 0;
        const std::string state =
            accessible ? "accessible"
                       : "not accessible: " + bus::PortFailureText(uartio::LastError());
        std::printf("%s\t%s\t%s\n", name.c_str(), device.empty() ? "-" : device.c_str(),
                    state.c_str());
    }
    return ExitOk;
}

// Keeps the port layer's message for the probe's own report instead of printing it.
class CapturedPortUi : public bus::PortUi {
  public:
    void ShowPortError(const std::string& message) override { m_message = message; }
    const std::string& Message() const { return m_message; }

  private:
    std::string m_message;
};

// Closes the port on every way out, as the program does at its close.
struct PortCloser {
    ~PortCloser() {
        PurgeCOM();
        CloseCOM();
    }
};

// The sampling thread retries the first two failed readings of a row without a word.
measure::Reading ReadWithRetries(measure::SensorReader& reader) {
    measure::Reading reading = reader.Read();
    for (int retry = 0; retry < measure::SilentRetries && !reading.Valid(); ++retry)
        reading = reader.Read();
    return reading;
}

// Nothing on the line that answers is "no sensor"; a line that answers wrongly (held low,
// bytes lost, a CRC or a value that does not check) is a failed reading.
int ExitCodeFor(bus::ReadFailure failure) {
    switch (failure) {
        case bus::ReadFailure::NoEcho:
        case bus::ReadFailure::NoPresence:
        case bus::ReadFailure::NotASensor:
            return ExitNoSensor;
        default:
            return ExitReadingFailed;
    }
}

int Fail(const probe::ProbeFailure& failure, bool json, int exitCode) {
    std::fputs(probe::FailureText(failure, json).c_str(), json ? stdout : stderr);
    return exitCode;
}

// The port of the options opened for the bus; portText names it in the report. Empty, with
// the failure reported, when it does not open.
struct OpenedPort {
    std::string portText;
    std::optional<int> failed;  // the exit code
};

OpenedPort OpenPort(const probe::ProbeOptions& options) {
    const std::uint8_t portNumber = ComPortNumber(options.port);
    OpenedPort opened{options.port, std::nullopt};
    CapturedPortUi portUi;
    bus::SetPortUi(&portUi);
    measure::SensorPort sensorPort;
    bool open = false;
    if (portNumber != 0) {
        opened.portText = "COM" + std::to_string(portNumber);
        open = sensorPort.Open(portNumber);
    } else {
        open = sensorPort.OpenNamed(options.port);
    }
    bus::SetPortUi(nullptr);
    if (!open)
        opened.failed = Fail({opened.portText, "port", portUi.Message()}, options.json, ExitNoPort);
    return opened;
}

int ReadPort(const probe::ProbeOptions& options, const std::string& portText) {
    const bus::SearchResult search = bus::FindSensor();
    if (!search.Found)
        return Fail(
            {portText, probe::FailureKind(search.Failure),
             std::string("Sensor not found! (") + bus::ReadFailureText(search.Failure) + ")"},
            options.json, ExitCodeFor(search.Failure));
    const bus::SensorIdentity& identity = search.Identity;
    bus::EnsureTwelveBitResolution(identity.SensorType);

    // Read by its ROM: a sensor put in place of the one found does not answer as it.
    const bus::RomCode rom = measure::SensorRom(identity);
    measure::SensorReader reader(rom);
    const measure::Reading result = ReadWithRetries(reader);
    if (!result.Valid())
        return Fail({portText, probe::FailureKind(result.Failure),
                     std::string("Sensor rerror! (") + bus::ReadFailureText(result.Failure) + ")"},
                    options.json, ExitCodeFor(result.Failure));
    const measure::Temp t = result.Value;
    const probe::ProbeReading reading{portText,
                                      identity.Family,
                                      bus::SensorTypeName(identity.SensorType),
                                      bus::SensorIdText(rom),
                                      t,
                                      measure::FormatTemp(t)};
    std::fputs(probe::ReadingText(reading, options.json).c_str(), stdout);
    return ExitOk;
}

// Passes over the bus, each one conversion for all, until every sensor has read or each has
// had the sampling thread's silent retries; a sensor keeps its first valid reading.
std::vector<measure::SensorResult> ReadBusWithRetries(measure::BusReader& reader) {
    std::vector<measure::SensorResult> results = reader.ReadAll(measure::ConversionTimeMs);
    const auto failed = [](const measure::SensorResult& r) {
        return r.SensorType != bus::SensorNone && !r.Result.Valid();
    };
    for (int retry = 0; retry < measure::SilentRetries && std::ranges::any_of(results, failed);
         ++retry) {
        const std::vector<measure::SensorResult> again = reader.ReadAll(measure::ConversionTimeMs);
        for (std::size_t i = 0; i < results.size() && i < again.size(); ++i)
            if (failed(results[i])) results[i] = again[i];
    }
    return results;
}

probe::ProbeBusDevice BusDevice(const measure::SensorResult& result) {
    probe::ProbeBusDevice device;
    device.serial = bus::SensorIdText(result.Rom);
    device.sensor = bus::SensorTypeName(result.SensorType);
    device.isSensor = result.SensorType != bus::SensorNone;
    device.parasite = result.Parasite;
    device.read = device.isSensor && result.Result.Valid();
    device.celsius = device.read ? result.Result.Value : 0;
    if (device.isSensor && !device.read) {
        device.errorKind = probe::FailureKind(result.Result.Failure);
        device.errorText = bus::ReadFailureText(result.Result.Failure);
    }
    return device;
}

// Every device the search finds, each temperature sensor read with one conversion for all
// per pass. 0 only when every sensor read; else the first failed sensor's code, or 68 when
// the bus carries no temperature sensor. The resolution is left as it is: a Skip ROM write
// would reach every sensor at once.
int ReadBus(const probe::ProbeOptions& options, const std::string& portText) {
    measure::BusReader reader;
    if (const bus::ReadFailure failure = reader.Search(); failure != bus::ReadFailure::None)
        return Fail({portText, probe::FailureKind(failure),
                     std::string("Sensors not found! (") + bus::ReadFailureText(failure) + ")"},
                    options.json, ExitCodeFor(failure));
    const std::vector<measure::SensorResult> results = ReadBusWithRetries(reader);
    std::vector<probe::ProbeBusDevice> devices;
    int exitCode = ExitNoSensor;
    for (const measure::SensorResult& result : results) {
        devices.push_back(BusDevice(result));
        if (!devices.back().isSensor) continue;
        if (exitCode == ExitNoSensor) exitCode = ExitOk;
        if (exitCode == ExitOk && !result.Result.Valid())
            exitCode = ExitCodeFor(result.Result.Failure);
    }
    std::fputs(probe::BusText(devices, options.json).c_str(), stdout);
    return exitCode;
}

int Read(const probe::ProbeOptions& options) {
    const OpenedPort port = OpenPort(options);
    if (port.failed) return *port.failed;
    PortCloser closer;
    return options.all ? ReadBus(options, port.portText) : ReadPort(options, port.portText);
}

}  // namespace

int main(int argc, char** argv) {
    const probe::ProbeOptions options =
        probe::ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (options.action) {
        case probe::Action::Help:
            std::fputs(UsageText, stdout);
            std::fputs(HelpText, stdout);
            return ExitOk;
        case probe::Action::Version:
            std::printf("qm52-probe %s\n", QM52_VERSION);
            return ExitOk;
        case probe::Action::List:
            return ListPorts();
        case probe::Action::Read:
            return Read(options);
        case probe::Action::Usage:
            break;
    }
    return Usage(options.problem);
}
