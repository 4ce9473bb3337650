// SPDX-License-Identifier: GPL-3.0-or-later
// The real QM52 in a folder of its own under a private X server, its sensor played by
// owsim: it finds the sensor, measures and exports, ends in order on SIGTERM (also when the
// settings cannot be written), on SIGHUP and when its display goes, carries its icon, stays a
// single instance, and offers the demonstration when the bus is empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"
#include "tests/support/OwSimProcess.h"

namespace qm52::test {
namespace {

using namespace std::chrono_literals;

const std::string MainTitles = "^(QM 2\\.0F|t = .*|Sensor rerror!)$";
const std::string SearchTitle = "^Sensor initialisation$";
const std::string QuestionTitle = "^Question$";
const std::string ErrorTitle = "^Error$";

std::string Settings(bool autoRun) {
    return std::string("[GENERAL]\r\nAutoRun=") + (autoRun ? "1" : "0") +
           "\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n";
}

// While it lives, programs started get a file size limit far below QM.ini's size (the export
// lines stay below it), and ignore the signal that a write beyond it would raise.
class SmallFileLimit {
  public:
    SmallFileLimit() {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = SmallFileBytes;
        setrlimit(RLIMIT_FSIZE, &small);
        m_savedHandler = signal(SIGXFSZ, SIG_IGN);
    }
    ~SmallFileLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_savedHandler);
    }
    SmallFileLimit(const SmallFileLimit&) = delete;
    SmallFileLimit& operator=(const SmallFileLimit&) = delete;

  private:
    static constexpr rlim_t SmallFileBytes = 256;  // QM.ini takes about 500, the errors 100
    rlimit m_saved{};
    sighandler_t m_savedHandler = SIG_DFL;
};

bool ExitedWithZero(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

class QM52EndToEndTest : public testing::Test {
  protected:
    XServer m_x;
    ProgramFolder m_folder;

    bool FileReads(const std::string& name, const std::string& content) {
        return WaitFor([&] { return m_folder.ReadFile(name) == content; }, Patience(20s));
    }
};

struct SensorCase {
    const char* type;
    const char* first;   // the temperature owsim starts with
    const char* second;  // the one set while QM52 measures
    const char* firstC;
    const char* firstF;
    const char* secondC;
    const char* secondF;
    const char* firstTitle;  // the main window's title while measuring the first
};

void PrintTo(const SensorCase& c, std::ostream* out) { *out << c.type; }

class MeasuringTest : public QM52EndToEndTest, public testing::WithParamInterface<SensorCase> {};

TEST_P(MeasuringTest, FindsTheSensorExportsItsTemperaturesAndSavesOnSigterm) {
    const SensorCase& c = GetParam();
    // A DS18B20 at 9-bit resolution, so that the start has to set 12 bits.
    std::vector<std::string> args = {"--type", c.type, "--temp", c.first};
    if (std::string(c.type) == "ds18b20") args.insert(args.end(), {"--config", "1F"});
    OwSimProcess sensor(args);
    LinkPorts(m_folder.Path(), sensor.SlavePath());
    m_folder.WriteFile("QM.ini", Settings(true));

    RunningProgram program(m_folder, m_x.Display());
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), MainTitles, Patience(20s)));
    EXPECT_TRUE(FileReads("DATA/tempC.txt", c.firstC));
    EXPECT_TRUE(FileReads("DATA/tempF.txt", c.firstF));
    EXPECT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), c.firstTitle, Patience(5s)));

    sensor.Command(std::string("temp ") + c.second);
    EXPECT_TRUE(FileReads("DATA/tempC.txt", c.secondC));
    EXPECT_TRUE(FileReads("DATA/tempF.txt", c.secondF));
    if (std::string(c.type) == "ds18b20") {
        EXPECT_EQ(sensor.Stats()["config"], "7F");
    }

    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWithZero(program.WaitExit(Patience(2s))));
    const std::string ini = m_folder.ReadFile("QM.ini").value_or("");
    for (const char* line :
         {"PORT=1", "AutoRun=1", "Save=1", "PeriodSave=1", "SignalUse=", "ControlT=", "AutoScale=",
          "TempColor=", "HPTColor=", "LoT=", "HiT=", "LoL=", "HiL=", "FileType=", "FileSave="})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " missing in\n" << ini;
    EXPECT_TRUE(m_folder.ReadFile("Information.conf").has_value());

    // Both temperatures are in the history, which the command line exports.
    RunningProgram exporter(m_folder, m_x.Display(), m_folder.File("export-err.txt"),
                            {"--export-history", "2000-01-01", "now", "-"},
                            m_folder.File("export.csv"));
    EXPECT_TRUE(ExitedWithZero(exporter.WaitExit(Patience(10s))))
        << m_folder.ReadFile("export-err.txt").value_or("");
    const std::string csv = m_folder.ReadFile("export.csv").value_or("");
    EXPECT_TRUE(std::regex_search(csv, std::regex("^time,[0-9A-F]{16}\n"))) << csv;
    std::vector<double> values;
    const std::regex row("Z,(-?[0-9.]+)\n");
    for (auto m = std::sregex_iterator(csv.begin(), csv.end(), row); m != std::sregex_iterator();
         ++m)
        values.push_back(std::stod((*m)[1]));
    for (const char* value : {c.first, c.second}) {
        const double wanted = std::stod(value);
        EXPECT_TRUE(std::any_of(values.begin(), values.end(),
                                [&](double v) { return std::abs(v - wanted) < 0.1; }))
            << value << " not in\n"
            << csv;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, MeasuringTest,
    testing::Values(SensorCase{"ds18b20", "21.5", "-10.5", "+21.5'C\r\n", "+70.7'F\r\n",
                               "-10.5'C\r\n", "+13.1'F\r\n", "^t = 21\\.5 "},
                    SensorCase{"ds18s20", "25", "-25", "+25.0'C\r\n", "+77.0'F\r\n", "-25.0'C\r\n",
                               "-13.0'F\r\n", "^t = 25\\.0 "}),
    [](const testing::TestParamInfo<SensorCase>& info) { return std::string(info.param.type); });

// The command line is answered before anything starts: --version and --help print and end
// with 0, anything else is named on standard error with the usage line and ends with 64;
// none of them opens a window or makes the folders a start makes (ports/README.txt).
TEST_F(QM52EndToEndTest, CommandLineIsAnsweredBeforeAnythingStarts) {
    const std::string usage = "Usage: QM52 [--help | --version | --export-history FROM TO FILE]\n";
    struct CommandLineCase {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // its start, for --help
        std::string err;
    };
    for (const CommandLineCase& c : std::vector<CommandLineCase>{
             {{"--version"}, 0, "QM52 2.0F\n", ""},
             {{"--help"}, 0, usage, ""},
             {{"-h"}, 0, usage, ""},
             {{"--bogus", "--version"}, 0, "QM52 2.0F\n", ""},
             {{"--bogus"}, 64, "", "QM52: unknown option '--bogus'\n" + usage},
             {{"-platform", "xcb"}, 64, "", "QM52: unknown option '-platform'\n" + usage},
             {{"QM.ini"}, 64, "", "QM52: unexpected argument 'QM.ini'\n" + usage},
             {{"--export-history", "2026-12-01"},
              64,
              "",
              "QM52: --export-history needs FROM TO FILE\n" + usage},
             {{"--export-history", "yesterday", "now", "-"},
              64,
              "",
              "QM52: --export-history: 'yesterday' is not a date or time (2026-12-18, "
              "2026-12-18T08:30, 2026-12-18T08:30Z or now)\n"},
             {{"--export-history", "2026-12-01", "now", "-"},
              66,
              "",
              "QM52: no history at " + m_folder.File("history.sqlite") + "\n"}}) {
        const std::string what = c.args.front();
        RunningProgram program(m_folder, m_x.Display(), m_folder.File("err.txt"), c.args,
                               m_folder.File("out.txt"));
        const std::optional<int> status = program.WaitExit(Patience(10s));
        ASSERT_TRUE(status && WIFEXITED(*status)) << what;
        EXPECT_EQ(WEXITSTATUS(*status), c.exitCode) << what;
        EXPECT_EQ(m_folder.ReadFile("out.txt").value_or("").substr(0, c.out.size()), c.out) << what;
        EXPECT_EQ(m_folder.ReadFile("err.txt"), c.err) << what;
        EXPECT_FALSE(m_folder.ReadFile("ports/README.txt")) << what;
    }
}

TEST_F(QM52EndToEndTest, SecondStartExitsAndLeavesOneInstance) {
    OwSimProcess sensor({"--type", "ds18b20", "--temp", "20"});
    LinkPorts(m_folder.Path(), sensor.SlavePath());
    m_folder.WriteFile("QM.ini", Settings(false));
    RunningProgram first(m_folder, m_x.Display());
    const auto window = WaitForWindow(m_x.Display(), first.Pid(), MainTitles, Patience(20s));
    ASSERT_TRUE(window);
    // Out of sight, as a minimised window is; the second start brings it back.
    ASSERT_TRUE(Xdotool(m_x.Display(), {"windowunmap", "--sync", *window}));
    ASSERT_TRUE(FindWindows(m_x.Display(), first.Pid(), MainTitles).empty());

    RunningProgram second(m_folder, m_x.Display());
    EXPECT_TRUE(ExitedWithZero(second.WaitExit(Patience(10s))));
    EXPECT_TRUE(WaitForWindow(m_x.Display(), first.Pid(), MainTitles, Patience(10s)));
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(FindWindows(m_x.Display(), second.Pid(), ".*").empty());

    first.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWithZero(first.WaitExit(Patience(5s))));
}

// The end of the session ends the program even when QM.ini cannot be written (a file size
// limit below its size, which stops root as well, as a full disk would): the error goes to
// standard error. The window carries the program's icon.
TEST_F(QM52EndToEndTest, SigtermWithAnUnwritableSettingsFileEndsWithTheErrorOnStandardError) {
    OwSimProcess sensor({"--type", "ds18b20", "--temp", "20"});
    LinkPorts(m_folder.Path(), sensor.SlavePath());
    m_folder.WriteFile("QM.ini", Settings(false));
    std::optional<RunningProgram> started;
    {
        const SmallFileLimit limit;  // the program inherits it
        started.emplace(m_folder, m_x.Display(), m_folder.File("errors.txt"));
    }
    RunningProgram& program = *started;
    const auto window = WaitForWindow(m_x.Display(), program.Pid(), MainTitles, Patience(20s));
    ASSERT_TRUE(window);
    const std::string icon =
        RunXClient("xprop", m_x.Display(), {"-id", *window, "-len", "4000000", "_NET_WM_ICON"})
            .value_or("");  // the whole property: by default xprop shows only its start
    // The X server gets the sizes up to 128 (the 256 one is for the desktop entry).
    for (const char* size : {"16 x 16", "24 x 24", "32 x 32", "48 x 48", "64 x 64", "128 x 128"})
        EXPECT_NE(icon.find(std::string("Icon (") + size + ")"), std::string::npos)
            << size << " in " << icon.substr(0, 200);
    EXPECT_EQ(icon.find("Icon (256 x 256)"), std::string::npos);

    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWithZero(program.WaitExit(Patience(5s))));
    const std::string errors = m_folder.ReadFile("errors.txt").value_or("");
    EXPECT_NE(errors.find("QM52: Unable to write to " + m_folder.File("QM.ini") + "\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(m_folder.ReadFile("QM.ini"), Settings(false));
}

// The session ends under a measuring program by a logout (SIGHUP) or by the loss of its
// display (the X server ends): it closes as on SIGTERM, with QM.ini saved (the keys the
// start's file lacked are there), the information record written and the port let go.
enum class SessionEnd { Hangup, DisplayLost };

void PrintTo(SessionEnd end, std::ostream* out) {
    *out << (end == SessionEnd::Hangup ? "SIGHUP" : "the X server's end");
}

class SessionEndTest : public QM52EndToEndTest, public testing::WithParamInterface<SessionEnd> {};

TEST_P(SessionEndTest, SavesTheSettingsAndLetsThePortGo) {
    OwSimProcess sensor({"--type", "ds18b20", "--temp", "20"});
    LinkPorts(m_folder.Path(), sensor.SlavePath());
    m_folder.WriteFile("QM.ini", Settings(true));
    RunningProgram program(m_folder, m_x.Display(), m_folder.File("errors.txt"));
    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), MainTitles, Patience(20s)));
    ASSERT_TRUE(FileReads("DATA/tempC.txt", "+20.0'C\r\n")) << "measuring";

    std::optional<int> status;
    if (GetParam() == SessionEnd::Hangup) {
        program.Signal(SIGHUP);
        status = program.WaitExit(Patience(5s));
        EXPECT_TRUE(ExitedWithZero(status));
    } else {
        m_x.Stop();
        status = program.WaitExit(Patience(10s));
        // Qt's own end of the process, after the window's close; a crash would be a signal.
        EXPECT_TRUE(status && WIFEXITED(*status)) << status.value_or(-1);
    }
    ASSERT_TRUE(status) << m_folder.ReadFile("errors.txt").value_or("");
    const std::string ini = m_folder.ReadFile("QM.ini").value_or("");
    for (const char* line : {"PORT=1", "AutoRun=1", "LoT=", "HiT=", "LoL=", "HiL=", "FileSave="})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " missing in\n" << ini;
    EXPECT_TRUE(m_folder.ReadFile("Information.conf").has_value());

    const int line = open(sensor.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(line, 0) << std::strerror(errno);
    int exclusive = 1;
    EXPECT_EQ(ioctl(line, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(flock(line, LOCK_EX | LOCK_NB), 0);
    close(line);
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndTest,
                         testing::Values(SessionEnd::Hangup, SessionEnd::DisplayLost),
                         [](const testing::TestParamInfo<SessionEnd>& info) {
                             return info.param == SessionEnd::Hangup ? "Hangup" : "DisplayLost";
                         });

TEST_F(QM52EndToEndTest, EmptyBusWithAutoRunAsksForTheDemoAfterTwoSearches) {
    OwSimProcess sensor({"--type", "ds18b20", "--fault", "empty"});
    LinkPorts(m_folder.Path(), sensor.SlavePath());
    m_folder.WriteFile("QM.ini", Settings(true));
    RunningProgram program(m_folder, m_x.Display());

    const auto question = WaitForWindow(m_x.Display(), program.Pid(), QuestionTitle, Patience(30s));
    ASSERT_TRUE(question);
    // Two searches of three resets each: at the activation and at the start.
    EXPECT_EQ(sensor.Stats()["resets"], "6");
    EXPECT_TRUE(FindWindows(m_x.Display(), program.Pid(), SearchTitle).empty());

    // Yes, the default button: the demonstration measures the sine wave from 0.0. The
    // box's window may still be settling when it is first found, so the key is given again
    // until the box has gone.
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto boxes = FindWindows(m_x.Display(), program.Pid(), QuestionTitle);
            if (boxes.empty()) return true;
            Xdotool(m_x.Display(), {"windowfocus", "--sync", boxes.front()});
            Xdotool(m_x.Display(), {"key", "Return"});
            return WaitFor(
                [&] { return FindWindows(m_x.Display(), program.Pid(), QuestionTitle).empty(); },
                Patience(2s));
        },
        Patience(20s)));
    EXPECT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), "^t = ", Patience(20s)));
    EXPECT_TRUE(
        WaitFor([&] { return m_folder.ReadFile("DATA/tempC.txt").has_value(); }, Patience(20s)));

    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWithZero(program.WaitExit(Patience(2s))));
}

// A FIFO as the Celsius file is never opened for writing: the start shows the file that
// cannot be used, and SIGTERM ends the program while that box is up, as at any moment of the
// start, so the next start finds no instance in its way.
TEST_F(QM52EndToEndTest, AFifoAsTheCelsiusFileStopsTheStartAndSigtermEndsIt) {
    const std::string fifo = m_folder.File("reader-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string settings =
        "[GENERAL]\r\nAutoRun=0\r\n[DATA]\r\nSave=1\r\nFileType=1\r\nFileSave=" + fifo + "\r\n";
    m_folder.WriteFile("QM.ini", settings);
    {
        RunningProgram program(m_folder, m_x.Display());
        EXPECT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), ErrorTitle, Patience(20s)));
        EXPECT_TRUE(FindWindows(m_x.Display(), program.Pid(), MainTitles).empty());
        program.Signal(SIGTERM);
        const auto status = program.WaitExit(Patience(5s));
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(m_folder.ReadFile("QM.ini"), settings);  // nothing was saved

    m_folder.WriteFile("QM.ini", Settings(false));
    RunningProgram next(m_folder, m_x.Display());
    EXPECT_TRUE(WaitForWindow(m_x.Display(), next.Pid(), MainTitles, Patience(20s)));
    next.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWithZero(next.WaitExit(Patience(5s))));
}

// An export file that cannot be written while measuring (here a FIFO in the Fahrenheit
// file's place) is reported once, on standard error and in a box that stops nothing; the
// measurement and the other file go on, and once the file can be written it is again.
TEST_F(QM52EndToEndTest, AnExportFailingWhileMeasuringIsReportedOnceAndRetried) {
    OwSimProcess sensor({"--type", "ds18b20", "--temp", "21.5"});
    LinkPorts(m_folder.Path(), sensor.SlavePath());
    m_folder.WriteFile("QM.ini", Settings(true));
    std::filesystem::create_directory(m_folder.File("DATA"));
    ASSERT_EQ(mkfifo(m_folder.File("DATA/tempF.txt").c_str(), 0644), 0);
    RunningProgram program(m_folder, m_x.Display(), m_folder.File("errors.txt"));

    ASSERT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), "^t = 21\\.5 ", Patience(30s)));
    EXPECT_TRUE(FileReads("DATA/tempC.txt", "+21.5'C\r\n"));
    EXPECT_TRUE(WaitForWindow(m_x.Display(), program.Pid(), ErrorTitle, Patience(10s)));
    sensor.Command("temp 22");
    EXPECT_TRUE(FileReads("DATA/tempC.txt", "+22.0'C\r\n"));  // several cycles later
    const std::string failure = "QM52: Export failed for " + m_folder.File("DATA/tempF.txt") +
                                ": not a regular file. It is tried again every cycle.\n";
    const std::string errors = m_folder.ReadFile("errors.txt").value_or("");
    EXPECT_EQ(errors.find(failure), errors.rfind(failure)) << errors;
    EXPECT_NE(errors.find(failure), std::string::npos) << errors;

    std::filesystem::remove(m_folder.File("DATA/tempF.txt"));
    EXPECT_TRUE(FileReads("DATA/tempF.txt", "+71.6'F\r\n"));
    EXPECT_TRUE(WaitFor(
        [&] {
            return m_folder.ReadFile("errors.txt")
                       .value_or("")
                       .find("QM52: The export files are written again.\n") != std::string::npos;
        },
        Patience(5s)));
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWithZero(program.WaitExit(Patience(5s))));
}

}  // namespace
}  // namespace qm52::test
