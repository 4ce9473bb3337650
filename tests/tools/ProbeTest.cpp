// SPDX-License-Identifier: GPL-3.0-or-later
// qm52-probe end to end: the program copied into a folder of its own, ports/com1 linked to
// owsim, run as a user would run it from a script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/OwSimProcess.h"
#include "tests/support/TestPaths.h"

// POSIX leaves the declaration of environ to the program. Run hands it to posix_spawn, so the
// probe inherits the test's own environment.
extern char** environ;

namespace qm52::test {
namespace {

namespace fs = std::filesystem;

// One finished run of the probe. An exitCode of -1 means the probe did not start, hung or died
// from a signal; a real exit status is never negative, so such a run cannot pass an exit code
// check.
struct ProbeRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// GoogleTest constructs the fixture anew for each test, so the program is copied and the ports are
// linked again every time, and a test may change its links without affecting the next one.
class Probe : public testing::Test {
  protected:
    Probe() {
        // The probe finds libuartio beside itself, and ports/ beside itself too.
        fs::copy_file(BuildFile("qm52-probe"), m_dir.File("qm52-probe"));
        for (const auto& entry : fs::directory_iterator(BuildDir())) {
            // rfind with position 0 is a "starts with" test, so versioned names such as
            // libuartio.so.1 match too. Copying links as links keeps a relative link pointing at
            // the copy beside it.
            if (entry.path().filename().string().rfind("libuartio.so", 0) == 0)
                fs::copy(entry.path(), m_dir.File(entry.path().filename().string()),
                         fs::copy_options::copy_symlinks);
        }
        // Until a test links a port to a simulator, the ports lead to a path that does not exist.
        // The tests of a missing device rely on this starting state.
        LinkPorts(m_dir.Path(), "/nonexistent/qm52-port");
    }

    // Runs the probe to its end and collects both output streams. They go to files and not to
    // pipes, because the parent only polls for the exit and a full pipe that nobody reads would
    // block the child. The arguments are taken by value since argv needs writable char pointers;
    // these stay valid while args lives.
    ProbeRun Run(std::vector<std::string> args) {
        const std::string program = m_dir.File("qm52-probe");
        // posix_spawn does not write to the strings, so the const_cast changes nothing. The
        // program's path also serves as argv[0].
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& arg : args) argv.push_back(arg.data());
        // The null pointer marks the end of argv; without it the child's argument list would run
        // past the vector.
        argv.push_back(nullptr);
        const std::string outPath = m_dir.File("out.txt");
        const std::string errPath = m_dir.File("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC matters because several tests call Run more than once: each run must start with
        // empty files, or the tail of a longer earlier output would remain.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        // posix_spawn returns the error number itself and not -1 with errno, so anything but 0 is
        // a failure.
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ProbeRun run;
        if (spawned != 0) {
            // ASSERT macros need a function that returns void, so here the failure is recorded and
            // the default result returned by hand.
            ADD_FAILURE() << "cannot start the probe";
            return run;
        }
        // Generous: a sanitizer build on a loaded machine; a hang still ends the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        // With WNOHANG, waitpid returns 0 only while the child still runs, so the loop polls every
        // 10 ms and can enforce the deadline, which a blocking wait could not.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                // SIGKILL cannot be caught or ignored, so the blocking waitpid that follows comes
                // back and reaps the child; no zombie stays behind.
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the probe hung";
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The files are read only after the child has ended, when everything it wrote is in them.
        run.out = ReadAll(outPath);
        run.err = ReadAll(errPath);
        return run;
    }

    // Holds the program, its library, the ports folder and the captured output. A simulator
    // declared in a test body is destroyed before this member, so the links never outlast the
    // folder they are in.
    TempDir m_dir;
};

// The whole standard output is compared, so an additional or missing line fails the case as surely
// as a wrong value.
struct SensorCase {
    std::vector<std::string> simArgs;
    std::string expectedOut;  // after the port line
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type. A failing case then shows its simulator options and not a dump of bytes.
void PrintTo(const SensorCase& c, std::ostream* os) {
    for (const std::string& arg : c.simArgs) *os << arg << ' ';
}

// WithParamInterface adds GetParam to the ordinary fixture, so TEST_F(Probe, ...) and the TEST_P
// tests share one setup and the same Run.
class ProbeReadsSensor : public Probe, public testing::WithParamInterface<SensorCase> {};

TEST_P(ProbeReadsSensor, PrintsWhatItFoundAndExitsZero) {
    OwSimProcess sim(GetParam().simArgs);
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    const ProbeRun run = Run({"COM1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "port=COM1\n" + GetParam().expectedOut);
    EXPECT_EQ(run.err, "");
}

// The ROM is given family first, without its CRC; the serial shows the family, the six middle
// bytes reversed, then the CRC: 28 A23B4C010800 becomes 28 0008014C3BA2 F7. Fahrenheit follows
// from the printed Celsius value: the DS1820 case turns -10.125 into -10.1, and -10.1 * 1.8 + 32 =
// 13.82, while the DS18B20 keeps -10.125 and gives 13.775.
INSTANTIATE_TEST_SUITE_P(
    Sensors, ProbeReadsSensor,
    testing::Values(
        SensorCase{
            {"--type", "ds18b20", "--rom", "28A23B4C010800", "--temp", "25.0625"},
            "family=0x28\nsensor=DS18B20\nserial=280008014C3BA2F7\ncelsius=25.0625\nfahrenheit="
            "77.1125\n"
            "text=25.1\n"},
        SensorCase{
            {"--type", "ds18s20", "--rom", "10A23B4C010800", "--temp", "-0.5"},
            "family=0x10\nsensor=DS18S20\nserial=100008014C3BA212\ncelsius=-0.5000\nfahrenheit="
            "31.1000\n"
            "text=-0.5\n"},
        SensorCase{
            {"--type", "ds1820", "--rom", "10A23B4C010700", "--temp", "-10.125"},
            "family=0x10\nsensor=DS1820\nserial=100007014C3BA20A\ncelsius=-10.1000\nfahrenheit="
            "13.8200\n"
            "text=-10.1\n"},
        SensorCase{
            {"--type", "ds18b20", "--rom", "28FF641E0F0000", "--temp", "-10.125"},
            "family=0x28\nsensor=DS18B20\nserial=2800000F1E64FF34\ncelsius=-10.1250\nfahrenheit="
            "13.7750\n"
            "text=-10.1\n"}));

// The sensor starts with configuration 3F, 10 bits, and must end with 7F, 12 bits, in its EEPROM.
// Exactly one copy is expected, so the setting is stored once and not at each reading.
TEST_F(Probe, SetsADS18B20ToTwelveBitsAsTheStartCommandDoes) {
    OwSimProcess sim({"--config", "3F", "--temp", "20"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    EXPECT_EQ(Run({"COM1"}).exitCode, 0);
    const auto stats = sim.Stats();
    EXPECT_EQ(stats.at("eeconfig"), "7F");
    EXPECT_EQ(stats.at("copies"), "1");
}

// Each COM with its device and whether it opens, or why not.
TEST_F(Probe, ListShowsEachPortItsDeviceAndWhyItCannotBeOpened) {
    // Four ports, four outcomes: COM1 leads to a simulator nobody else uses, COM2 keeps its dead
    // link, COM3 leads to a plain file and COM4 to a simulator whose terminal is locked.
    OwSimProcess free;
    OwSimProcess held;
    LinkPorts(m_dir.Path(), free.SlavePath(), 1);
    const fs::path ports = fs::path(m_dir.Path()) / "ports";
    std::ofstream(m_dir.File("plain")) << "not a terminal";
    // create_symlink fails if the name is already there, so the link made by LinkPorts has to go
    // first.
    fs::remove(ports / "com3");
    fs::create_symlink(m_dir.File("plain"), ports / "com3");
    fs::remove(ports / "com4");
    fs::create_symlink(held.SlavePath(), ports / "com4");
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
    // O_NONBLOCK keeps open from waiting for a carrier.
    const int holder = open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    // The lock belongs to this open file description, so the probe, which opens the device for
    // itself, meets it as another program's. LOCK_NB makes a lock that is already taken fail the
    // test at once and not hang it.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    const ProbeRun run = Run({"--list"});
    // Closing the descriptor releases the lock, so this must come after the run.
    close(holder);
    // The list shows a device without its leading "/dev/", five characters: /dev/pts/7 becomes
    // pts/7.
    const auto pts = [](const OwSimProcess& sim) { return sim.SlavePath().substr(5); };  // "/dev/"
    // Ports that cannot be opened are part of the answer, not a failure of the list: three of the
    // four are refused and the exit code is still 0.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        run.out,
        "COM1\t" + pts(free) + "\taccessible\n" + "COM2\t" + (ports / "absent-com2").string() +
            "\tnot accessible: The device does not exist (is the converter plugged in?).\n" +
            "COM3\t" + m_dir.File("plain") + "\tnot accessible: The device is no serial port.\n" +
            "COM4\t" + pts(held) + "\tnot accessible: The device is in use by another program.\n");
    EXPECT_EQ(run.err, "");
}

// 85 degrees is also the sensor's power-on value. A real conversion to 85 must be printed as a
// reading; the brownout case of ProbeReadingFault is the opposite, where the same value is
// refused.
TEST_F(Probe, TakesADevicePath) {
    OwSimProcess sim({"--temp", "85"});
    const ProbeRun run = Run({sim.SlavePath()});
    EXPECT_EQ(run.exitCode, 0);
    // Only the start is compared, since no ROM is given here and the serial line is left open.
    EXPECT_EQ(run.out.rfind("port=" + sim.SlavePath() + "\nfamily=0x28\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\ncelsius=85.0000\nfahrenheit=185.0000\ntext=85.0\n"),
              std::string::npos)
        << run.out;
}

// COM2 still has the dead link from the fixture. A numbered port and a path fail alike: the first
// line names the port as the user gave it, the second gives the reason.
TEST_F(Probe, PortThatCannotBeOpenedIsNamed) {
    const ProbeRun numbered = Run({"COM2"});
    EXPECT_EQ(numbered.exitCode, 69);
    EXPECT_EQ(numbered.out, "");
    const std::string reason = "The device does not exist (is the converter plugged in?).\n";
    EXPECT_EQ(numbered.err, "Port COM2 not accessible!\n" + reason);
    const ProbeRun path = Run({m_dir.File("no-such-tty")});
    EXPECT_EQ(path.exitCode, 69);
    EXPECT_EQ(path.err, "Port " + m_dir.File("no-such-tty") + " not accessible!\n" + reason);
}

TEST_F(Probe, EmptyBusIsSensorNotFoundAfterThreeAttempts) {
    OwSimProcess sim({"--fault", "empty"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    const ProbeRun run = Run({"COM1"});
    EXPECT_EQ(run.exitCode, 68);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Sensor not found! (no presence pulse)\n");
    // Each attempt ends at its reset, because no presence pulse answers it, so three resets are
    // three attempts.
    EXPECT_EQ(sim.Stats().at("resets"), "3");
}

// A line held low echoes every byte as 0x00: no sensor, whatever the CRC of the zeros says.
TEST_F(Probe, BusShortIsNamed) {
    OwSimProcess sim({"--fault", "heldlow"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    const ProbeRun run = Run({"COM1"});
    // A short exits with 74, as a failed reading does; 68 is for a bus on which no sensor answers.
    EXPECT_EQ(run.exitCode, 74);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Sensor not found! (bus short)\n");
}

struct ReadingFaultCase {
    std::vector<std::string> simArgs;
    std::string err;
    std::string reads;  // scratchpad reads, the resolution check's included
};

// The expected message is different for each case, so it is enough to identify the parameter in a
// failure report.
void PrintTo(const ReadingFaultCase& c, std::ostream* os) { *os << c.err; }

class ProbeReadingFault : public Probe, public testing::WithParamInterface<ReadingFaultCase> {};

// One reading and two silent retries, then the sensor error with its reason.
TEST_P(ProbeReadingFault, IsASensorErrorWithItsReason) {
    OwSimProcess sim(GetParam().simArgs);
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    const ProbeRun run = Run({"COM1"});
    EXPECT_EQ(run.exitCode, 74);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(sim.Stats().at("reads"), GetParam().reads);
}

// The read counts follow from three attempts that each fail at their first scratchpad read. The
// DS18S20 has no resolution check, which gives 3; the DS18B20 has one before them, which gives 1 +
// 3 = 4.
INSTANTIATE_TEST_SUITE_P(
    Faults, ProbeReadingFault,
    testing::Values(ReadingFaultCase{{"--type", "ds18s20", "--fault", "crc 1"},
                                     "Sensor rerror! (CRC error)\n",
                                     "3"},
                    // A DS18B20 that resets at every Convert T holds its power-on 85.
                    ReadingFaultCase{{"--fault", "brownout 1"},
                                     "Sensor rerror! (power-on value, no conversion)\n",
                                     "4"}));

TEST_F(Probe, FailedReadingIsRetriedSilently) {
    // Every third scratchpad read is corrupted: the resolution check and the first reading
    // read fine, the first reading's second read fails it, the retry succeeds.
    OwSimProcess sim({"--fault", "crc 3", "--temp", "30.5"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    const ProbeRun run = Run({"COM1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\ncelsius=30.5000\n"), std::string::npos) << run.out;
    // Read 1 is the resolution check, reads 2 and 3 are the first attempt, of which 3 is
    // corrupted, and reads 4 and 5 are the retry. The next corrupted read would be the sixth.
    EXPECT_EQ(sim.Stats().at("reads"), "5");
}

// No simulator runs here and COM1 leads nowhere, so exit code 64 and not 69 shows that the
// arguments are judged before a port is opened. A bare name such as ttyS0 is wrong usage, whereas
// a path to a missing device is a port failure.
TEST_F(Probe, WrongUsageSaysWhatWasWrongWithExitCode64) {
    struct UsageCase {
        std::vector<std::string> args;
        std::string problem;
    };
    for (const UsageCase& c :
         std::vector<UsageCase>{{{}, "no PORT given"},
                                {{"COM5"}, "'COM5' is no port: COM1 to COM4 or a device path"},
                                {{"ttyS0"}, "'ttyS0' is no port: COM1 to COM4 or a device path"},
                                {{"COM1", "COM2"}, "one PORT or --list at a time"},
                                {{"--list", "COM1"}, "one PORT or --list at a time"},
                                {{"--json"}, "no PORT given"},
                                {{"--json", "--list"}, "--json goes with PORT, not with --list"},
                                {{"--all", "--list"}, "--all goes with PORT, not with --list"},
                                {{"--verbose", "COM1"}, "unknown option '--verbose'"},
                                {{"COM1", "-x"}, "unknown option '-x'"}}) {
        const ProbeRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, 64) << c.problem;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "qm52-probe: " + c.problem +
                               "\nusage: qm52-probe [--json] [--all] PORT | --list | -h | --help | "
                               "--version\n");
    }
}

TEST_F(Probe, HelpAndVersionGoToStandardOutput) {
    const ProbeRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: qm52-probe", 0), 0u) << help.out;
    // The line break and the spaces around each code tie the match to the start of a line in the
    // help text, so the same digits elsewhere do not count.
    for (const char* code : {"\n  64 ", "\n  68 ", "\n  69 ", "\n  74 "})
        EXPECT_NE(help.out.find(code), std::string::npos) << code;
    // COM1 leads nowhere in this test, so exit code 0 also shows that the port is not tried.
    EXPECT_EQ(Run({"COM1", "--help"}).exitCode, 0) << "help wins over the rest";
    const ProbeRun shortHelp = Run({"-h"});
    EXPECT_EQ(shortHelp.exitCode, 0);
    EXPECT_EQ(shortHelp.out, help.out);

    const ProbeRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // QM52_VERSION is a string literal that the compiler joins to its neighbours, so the test and
    // the probe must be built with the same version.
    EXPECT_EQ(version.out, "qm52-probe " QM52_VERSION "\n");
}

TEST_F(Probe, JsonIsOneObjectWithBothScales) {
    OwSimProcess sim({"--type", "ds18b20", "--rom", "28A23B4C010800", "--temp", "-10.125"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    // The port is given in lower case and reported as COM1.
    const ProbeRun run = Run({"--json", "com1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"port\":\"COM1\",\"sensor\":\"DS18B20\",\"serial\":\"280008014C3BA2F7\","
              "\"celsius\":-10.1250,\"fahrenheit\":13.7750}\n");
}

// Each failure: its exit code, and with --json its kind on standard output, nothing on
// standard error.
struct FailureCase {
    // Also becomes the test's name, so it must be unique within the suite.
    const char* name;
    std::vector<std::string> simArgs;  // empty: no simulator, the port leads nowhere
    int exitCode;
    // The expected object without its line break, which the test appends.
    const char* json;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ProbeFails : public Probe, public testing::WithParamInterface<FailureCase> {};

TEST_P(ProbeFails, WithItsOwnExitCodeAndKind) {
    // Declared outside the if because the simulator must live until the probe has run; it stays
    // null for the case without one.
    std::unique_ptr<OwSimProcess> sim;
    if (!GetParam().simArgs.empty()) {
        sim = std::make_unique<OwSimProcess>(GetParam().simArgs);
        LinkPorts(m_dir.Path(), sim->SlavePath(), 1);
    }
    // Here the option follows the port, while other tests put it first; both orders must work.
    const ProbeRun run = Run({"COM1", "--json"});
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(GetParam().json) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ProbeFails,
    testing::Values(
        FailureCase{"no port",
                    {},
                    69,
                    R"({"port":"COM1","error":{"kind":"port","message":"Port COM1 not )"
                    R"(accessible!\u000AThe device does not exist (is the converter plugged )"
                    R"(in?)."}})"},
        FailureCase{"no sensor",
                    {"--fault", "empty"},
                    68,
                    R"j({"port":"COM1","error":{"kind":"no-presence","message":"Sensor not )j"
                    R"j(found! (no presence pulse)"}})j"},
        FailureCase{"bus short",
                    {"--fault", "heldlow"},
                    74,
                    R"j({"port":"COM1","error":{"kind":"bus-short","message":"Sensor not )j"
                    R"j(found! (bus short)"}})j"},
        FailureCase{"crc",
                    {"--fault", "crc 1"},
                    74,
                    R"j({"port":"COM1","error":{"kind":"crc","message":"Sensor rerror! )j"
                    R"j((CRC error)"}})j"}),
    [](const testing::TestParamInfo<FailureCase>& info) {
        // GoogleTest accepts no spaces in a parameter's name, so "bus short" becomes "bus_short".
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// A device path is the user's text: quotes and backslashes in it keep the object whole.
TEST_F(Probe, JsonEscapesThePortName) {
    // The name is a"b\c and no such file exists, so the probe fails with a port error that must
    // quote it.
    const std::string port = m_dir.File("a\"b\\c");
    const ProbeRun run = Run({"--json", port});
    EXPECT_EQ(run.exitCode, 69);
    // Only the file name is written in escaped form; the folder's path is expected to come out
    // unchanged. The port appears twice in the object, as its own field and inside the message,
    // and both places are checked.
    const std::string escaped = m_dir.File(R"(a\"b\\c)");
    EXPECT_EQ(run.out.rfind(R"({"port":")" + escaped + R"(","error":{"kind":"port",)", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find(R"("message":"Port )" + escaped + " not accessible!"), std::string::npos)
        << run.out;
}

// --all: every device of the bus, one line each in the bus's search order, one conversion for
// all of them per pass; exit 0 only when every sensor read.
TEST_F(Probe, AllReadsEverySensorWithOneConversion) {
    OwSimProcess sim({"--sensor", "ds18b20,rom=28A23B4C010800,temp=21.5", "--sensor",
                      "ds18s20,rom=10A23B4C010800,temp=-3,parasite", "--sensor",
                      "other,rom=01A23B4C010800", "--sensor", "ds1820,rom=10A23B4C010700,temp=40"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    const ProbeRun run = Run({"COM1", "--all"});
    // The device that is no temperature sensor gets a line of its own but does not count as a
    // failure.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The order is that of the 1-Wire search, which compares ROM bits from the lowest up and takes
    // 0 first, not the order of the options. Family 0x10 and 0x28 first differ at bit 3, where
    // 0x10 has the 0; 0x01 has bit 0 set and comes last. Of the two 0x10 devices, the one with
    // byte 08 precedes the one with 07, again by bit 0.
    EXPECT_EQ(run.out,
              "100008014C3BA212\tDS18S20\t-3.0000\treading\tparasite power: an echoing adapter "
              "gives it no strong pull-up, so it converts alone\n"
              "100007014C3BA20A\tDS1820\t40.0000\treading\n"
              "280008014C3BA2F7\tDS18B20\t21.5000\treading\n"
              "010008014C3BA2D4\tunknown\t-\tnot-a-sensor\n");
    // The powered sensors in one conversion with the first parasite one: the DS18B20 saw one
    // Convert T.
    EXPECT_EQ(sim.Stats().at("convert"), "1");

    const ProbeRun json = Run({"--json", "--all", "COM1"});
    EXPECT_EQ(json.exitCode, 0);
    // With --all the result is an array. A device that is no sensor carries no temperature fields
    // at all, and parasite power is a flag here, not the note of the text form.
    EXPECT_EQ(json.out,
              "[{\"serial\":\"100008014C3BA212\",\"sensor\":\"DS18S20\",\"state\":\"reading\","
              "\"parasite\":true,\"celsius\":-3.0000,\"fahrenheit\":26.6000},"
              "{\"serial\":\"100007014C3BA20A\",\"sensor\":\"DS1820\",\"state\":\"reading\","
              "\"parasite\":false,\"celsius\":40.0000,\"fahrenheit\":104.0000},"
              "{\"serial\":\"280008014C3BA2F7\",\"sensor\":\"DS18B20\",\"state\":\"reading\","
              "\"parasite\":false,\"celsius\":21.5000,\"fahrenheit\":70.7000},"
              "{\"serial\":\"010008014C3BA2D4\",\"sensor\":\"unknown\",\"state\":"
              "\"not-a-sensor\",\"parasite\":false}]\n");
}

// One sensor failing after its silent retries: the others are printed, the failure named,
// and the exit code is the reading's failure.
TEST_F(Probe, AllFailsWhenOneSensorFailsAndStillPrintsTheOthers) {
    OwSimProcess sim({"--sensor", "ds18b20,rom=28A23B4C010800,temp=21.5", "--sensor",
                      "ds18b20,rom=28A23B4C010900,temp=22"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    sim.Command("fault crc 1");  // the first device: every scratchpad's CRC wrong
    const ProbeRun run = Run({"--all", "COM1"});
    EXPECT_EQ(run.exitCode, 74);
    // The failed sensor keeps its line, with a dash in place of the temperature and the kind of
    // error at the end.
    EXPECT_NE(run.out.find("280008014C3BA2F7\tDS18B20\t-\terror crc\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\tDS18B20\t22.0000\treading\n"), std::string::npos) << run.out;
    // Three passes: the first and its two silent retries.
    EXPECT_EQ(sim.Stats().at("convert"), "3");

    // The simulator is the same and its fault is still set, so the second run fails like the
    // first.
    const ProbeRun json = Run({"--all", "--json", "COM1"});
    EXPECT_EQ(json.exitCode, 74);
    EXPECT_NE(json.out.find("\"state\":\"error\",\"parasite\":false,\"error\":{\"kind\":\"crc\","
                            "\"message\":\"CRC error\"}"),
              std::string::npos)
        << json.out;
}

// A bus with no temperature sensor is "no sensor"; an empty bus is the search's failure.
TEST_F(Probe, AllWithoutATemperatureSensorIsNoSensor) {
    OwSimProcess sim({"--sensor", "other"});
    LinkPorts(m_dir.Path(), sim.SlavePath(), 1);
    const ProbeRun run = Run({"--all", "COM1"});
    EXPECT_EQ(run.exitCode, 68);
    EXPECT_NE(run.out.find("\tunknown\t-\tnot-a-sensor\n"), std::string::npos) << run.out;
    // The command changes the running simulator, so the second run meets an empty bus behind the
    // same link. Both runs exit with 68; the kind in the JSON output names the missing presence
    // pulse.
    sim.Command("fault empty");
    const ProbeRun empty = Run({"--all", "--json", "COM1"});
    EXPECT_EQ(empty.exitCode, 68);
    EXPECT_NE(empty.out.find("\"kind\":\"no-presence\""), std::string::npos) << empty.out;
}

}  // namespace
}  // namespace qm52::test
