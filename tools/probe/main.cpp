// qm52-probe PORT: finds the sensor on one port and reads it once, exactly as the program
// does, and prints what it found; for shell scripts and cron on a machine without display.
// qm52-probe --list: the four ports as the program resolves them, for diagnosing a set-up.
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "bus/OneWire.h"
#include "bus/PortFailure.h"
#include "bus/ReadFailure.h"
#include "bus/SensorCommands.h"
#include "bus/SensorSearch.h"
#include "measure/ProgramState.h"
#include "measure/SensorPort.h"
#include "measure/SensorReading.h"
#include "measure/TempFormat.h"
#include "uartio/LastError.h"
#include "uartio/uartio.h"
#ifndef _WIN32
#include "uartio/PortNames.h"
#endif

namespace {

using namespace qm52;

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int HighestPort = 4;

// 1 to 4 for "COM1" to "COM4" in any case, 0 for anything else.
std::uint8_t ComPortNumber(const std::string& name) {
    if (name.size() != 4) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    const int number = name[3] - '0';
    return number >= 1 && number <= HighestPort ? static_cast<std::uint8_t>(number) : 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qm52-probe PORT | --list\n"
                 "PORT is COM1 to COM4 (as the program's Port menu has them; --list shows\n"
                 "them) or a device path such as /dev/ttyUSB0.\n");
    return ExitFailed;
}

// One line per port: its name, its device and whether it can be opened, or why not. Opens
// each port for a moment only, as the program does when it starts.
int ListPorts() {
#ifdef _WIN32
    const std::array<std::string, HighestPort> devices{};  // Windows names its COM ports itself
#else
    const auto devices = uartio::DescribeComPorts(uartio::SystemEnvironment());
#endif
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Usage();
    const std::string argument = argv[1];
    if (argument == "--list") return ListPorts();
    const std::uint8_t portNumber = ComPortNumber(argument);
    std::string portText = argument;
    bool opened = false;
    if (portNumber != 0) {
        portText = "COM" + std::to_string(portNumber);
        measure::Port = portNumber;
        opened = measure::OpenSensorPort(portNumber);
    } else if (argument.find('/') != std::string::npos) {
        opened = measure::OpenSensorPortNamed(argument);
    } else {
        return Usage();
    }
    if (!opened) return ExitFailed;  // the port layer has printed why
    PortCloser closer;

    const bus::SearchResult search = bus::FindSensor();
    if (!search.Found) {
        std::fprintf(stderr, "Sensor not found! (%s)\n", bus::ReadFailureText(search.Failure));
        return ExitFailed;
    }
    bus::SensorIdentity identity = search.Identity;
    measure::StoreIdentity(identity);
    measure::SensorFound = true;
    bus::EnsureTwelveBitResolution(measure::SensorType);

    // A sensor put in place of the one found is reported as the one read.
    measure::SensorReader reader(
        identity, [&identity](const bus::SensorIdentity& other) { identity = other; });
    const measure::Reading reading = ReadWithRetries(reader);
    if (!reading.Valid()) {
        std::fprintf(stderr, "Sensor rerror! (%s)\n", bus::ReadFailureText(reading.Failure));
        return ExitFailed;
    }
    const measure::Temp t = reading.Value;
    std::printf("port=%s\nfamily=0x%02X\nsensor=%s\nserial=%s\ncelsius=%.4Lf\ntext=%s\n",
                portText.c_str(), identity.Family, bus::SensorTypeName(identity.SensorType),
                identity.SerialText.c_str(), t, measure::FormatTemp(t).c_str());
    return ExitOk;
}
