// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "measure/MeasureTypes.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Unprivileged.h"

namespace qm52::settings {
namespace {

namespace fs = std::filesystem;
using measure::Temp;

// Every default, as a save right after loading no file writes it.
constexpr const char* DefaultFile =
    "[GENERAL]\r\nSignalUse=1\r\nControlT=1\r\nAutoScale=1\r\nAutoRun=0\r\nPORT=1\r\n"
    "[COLORS]\r\nTempColor=33023\r\nTempValueColor=0\r\nNormalColor=12910532\r\n"
    "StopColor=15191807\r\nErrorColor=16758711\r\nLoTColor=16755027\r\nHiTColor=11757311\r\n"
    "LPTColor=16711680\r\nHPTColor=255\r\n"
    "[LIMITS]\r\nLoT=-55\r\nHiT=125\r\n"
    "[LEVELS]\r\nLoL=-55\r\nHiL=125\r\n"
    "[DATA]\r\nSave=1\r\nPeriodSave=1\r\nFileType=0\r\nFileSave=\r\n";

// Binary mode keeps each CR and LF as stored, which the byte-for-byte comparisons of saved files
// depend on. A file that is absent or can't be opened gives an empty string rather than an
// exception, so such a failure shows up as a content mismatch in the calling test.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held, without translating line ends. The stream is a temporary, so it
// is flushed and closed when the statement ends and a load on the next line sees the whole text.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class SettingsTest : public testing::Test {
  protected:
    // Reals are read and written with the locale's decimal separator, so the tests need a fixed
    // one: under a comma locale on the developer's machine, expectations such as HiL=26.5 would
    // fail. A test may set another LC_ALL in its body, since SetUp has already run by then.
    void SetUp() override { setenv("LC_ALL", "C", 1); }
    void TearDown() override { unsetenv("LC_ALL"); }

    std::string IniPath() const { return m_dir.File("QM.ini"); }
    // A load delivers its results in two places: the returned window settings, and m_measurement,
    // which receives LoL, HiL, Save and PeriodSave. The window part is also kept in m_loaded, so a
    // test can ignore the return value and still check it.
    WindowSettings Load(const std::string& text) {
        WriteFile(IniPath(), text);
        m_loaded = LoadSettings(m_folder, m_measurement);
        return m_loaded;
    }
    // Load runs as an argument, so it has finished before SaveSettings starts, and the save then
    // merges the values into the same QM.ini that the load read. The result is the file's text
    // after that round trip.
    std::string LoadAndSave(const std::string& text) {
        SaveSettings(m_folder, m_measurement, m_sensorPort, Load(text));
        return ReadFile(IniPath());
    }
    // 0 when SaveSettings failed with the message for QM.ini, 1 when it succeeded, 2 when
    // it failed with another message; fit for a child process's exit code.
    int SaveOutcome() {
        try {
            SaveSettings(m_folder, m_measurement, m_sensorPort, WindowSettings{});
            return 1;
        } catch (const SettingsWriteError& e) {
            // The whole message is compared, so the error must name QM.ini itself; one that named
            // a helper file written beside it would give 2.
            return std::string(e.what()) == "Unable to write to " + IniPath() ? 0 : 2;
        }
    }

    // Filled by a load and read by a save, so values from the last load stay in force for later
    // saves in the same test, even when that save is given a fresh WindowSettings.
    measure::Measurement m_measurement;
    // OpenPort decides the PORT line of a save: 0 leaves the configured port in place, another
    // number replaces it.
    measure::SensorPort m_sensorPort;
    WindowSettings m_loaded;  // what the last Load gave
    test::TempDir m_dir;
    // Members are initialised in the order of declaration, so m_dir has to stay above this line.
    // The folder is passed with its trailing slash. It isn't const because the shared folder test
    // points it elsewhere.
    std::string m_folder = m_dir.Path() + "/";  // holds QM.ini
};

TEST_F(SettingsTest, NoFileGivesEveryDefaultAndASaveWritesAll21Keys) {
    // Nothing has been written to the fresh folder yet, so this load finds no QM.ini and must
    // succeed on defaults alone.
    m_loaded = LoadSettings(m_folder, m_measurement);
    const WindowSettings& window = m_loaded;
    using namespace measure;
    EXPECT_TRUE(m_loaded.SignalUse);
    EXPECT_TRUE(window.ControlT);
    EXPECT_TRUE(window.AutoScale);
    EXPECT_FALSE(m_loaded.AutoRun);
    EXPECT_EQ(m_loaded.Port, 1);
    // Colours are checked in hexadecimal here but stand in the file as decimal numbers: 0x80FF is
    // 128 * 256 + 255 = 33023, the TempColor of DefaultFile.
    EXPECT_EQ(window.Colours.TempColor, 0x000080FFu);
    EXPECT_EQ(window.TempValueColor, 0u);
    EXPECT_EQ(window.Colours.NormalColor, 0x00C4FFC4u);
    EXPECT_EQ(window.Colours.StopColor, 0x00E7CEFFu);
    EXPECT_EQ(window.Colours.ErrorColor, 0x00FFB7B7u);
    EXPECT_EQ(window.Colours.LoTColor, 0x00FFA953u);
    EXPECT_EQ(window.Colours.HiTColor, 0x00B366FFu);
    EXPECT_EQ(window.Colours.LPTColor, 0x00FF0000u);
    EXPECT_EQ(window.Colours.HPTColor, 0x000000FFu);
    EXPECT_EQ(m_loaded.LoT, -55.0L);
    EXPECT_EQ(m_loaded.HiT, 125.0L);
    EXPECT_EQ(m_measurement.LoL.Load(), -55.0L);
    EXPECT_EQ(m_measurement.HiL.Load(), 125.0L);
    EXPECT_TRUE(m_measurement.Save);
    EXPECT_EQ(m_measurement.PeriodSave, 1);
    EXPECT_EQ(window.ExportFile.FileType, 0);
    EXPECT_EQ(window.ExportFile.FileSave, "");

    SaveSettings(m_folder, m_measurement, m_sensorPort, window);
    // The exact comparison also fixes the order of sections and keys and the CR LF line ends that
    // a newly created file gets.
    EXPECT_EQ(ReadFile(IniPath()), DefaultFile);
    EXPECT_FALSE(fs::exists(IniPath() + ".new"));
}

TEST_F(SettingsTest, EveryValueReachesItsVariableAndComesBack) {
    // Each value differs from its default, so a key that the load skipped can't pass unnoticed.
    // The nine colours are numbered 1 to 9 in file order, which also exposes two keys that were
    // swapped.
    const std::string file =
        "[GENERAL]\r\nSignalUse=0\r\nControlT=0\r\nAutoScale=0\r\nAutoRun=1\r\nPORT=3\r\n"
        "[COLORS]\r\nTempColor=1\r\nTempValueColor=2\r\nNormalColor=3\r\nStopColor=4\r\n"
        "ErrorColor=5\r\nLoTColor=6\r\nHiTColor=7\r\nLPTColor=8\r\nHPTColor=9\r\n"
        "[LIMITS]\r\nLoT=-10.5\r\nHiT=40.25\r\n"
        "[LEVELS]\r\nLoL=18\r\nHiL=26.5\r\n"
        "[DATA]\r\nSave=0\r\nPeriodSave=10\r\nFileType=1\r\nFileSave=/home/me/Temp (C).txt\r\n";
    const WindowSettings window = Load(file);
    using namespace measure;
    EXPECT_FALSE(m_loaded.SignalUse);
    EXPECT_FALSE(window.ControlT);
    EXPECT_FALSE(window.AutoScale);
    EXPECT_TRUE(m_loaded.AutoRun);
    EXPECT_EQ(m_loaded.Port, 3);
    const DisplayColours& c = window.Colours;
    // Listed in the order of the file's [COLORS] section, so that index i must hold i + 1; a
    // reordering here breaks the loop below.
    const Colour colours[] = {c.TempColor,   window.TempValueColor,
                              c.NormalColor, c.StopColor,
                              c.ErrorColor,  c.LoTColor,
                              c.HiTColor,    c.LPTColor,
                              c.HPTColor};
    for (Colour i = 0; i < 9; ++i) EXPECT_EQ(colours[i], i + 1);
    EXPECT_EQ(m_loaded.LoT, -10.5L);
    EXPECT_EQ(m_loaded.HiT, 40.25L);
    EXPECT_EQ(m_measurement.LoL.Load(), 18.0L);
    EXPECT_EQ(m_measurement.HiL.Load(), 26.5L);
    EXPECT_FALSE(m_measurement.Save);
    EXPECT_EQ(m_measurement.PeriodSave, 10);
    EXPECT_EQ(window.ExportFile.FileType, 1);
    EXPECT_EQ(window.ExportFile.FileSave, "/home/me/Temp (C).txt");

    // The open port equals the configured one, so PORT=3 is written whichever of the two is taken,
    // and the saved file can be compared with the input as a whole.
    m_sensorPort.OpenPort = 3;
    SaveSettings(m_folder, m_measurement, m_sensorPort, window);
    EXPECT_EQ(ReadFile(IniPath()), file);
}

// The feeds' and the desktop's sections come with the window's settings and go back with them:
// as they were when unchanged, with what the window changed otherwise.
TEST_F(SettingsTest, FeedAndDesktopSectionsTravelWithTheWindowSettings) {
    // These sections use bare LF, and the save has to keep that line end instead of the CR LF it
    // uses for a new file.
    const std::string sections =
        "[PROMETHEUS]\nEnabled=1\nAddress=::1\nPort=9100\n"
        "[MQTT]\nEnabled=0\nHost=broker.lan\nPort=1883\nUser=me\nPasswordFile=\nPrefix=qm52\n"
        "[DESKTOP]\nNotifications=0\nTrayIcon=1\n";
    WindowSettings window = Load(sections);
    EXPECT_TRUE(window.Feeds.Prometheus.Enabled);
    EXPECT_EQ(window.Feeds.Prometheus.Address, "::1");
    EXPECT_EQ(window.Feeds.Prometheus.Port, 9100);
    EXPECT_EQ(window.Feeds.Mqtt.Host, "broker.lan");
    EXPECT_EQ(window.Feeds.Mqtt.User, "me");
    // The outer parentheses keep the comma between the braces from being taken as a separator of
    // macro arguments.
    EXPECT_EQ(window.Desktop, (notify::DesktopSettings{false, true}));

    SaveSettings(m_folder, m_measurement, m_sensorPort, window);
    const std::string saved = ReadFile(IniPath());
    // Just the beginning is compared, because the save adds the sections that the input lacks,
    // such as [GENERAL], behind the ones already there.
    EXPECT_EQ(saved.substr(0, sections.size()), sections);

    // Both edits turn a 1 into a 0, so the sections keep their length and the same prefix size
    // still cuts at the right place. The neighbouring keys must come through the second save
    // unchanged.
    window.Feeds.Prometheus.Enabled = false;
    window.Desktop.TrayIcon = false;
    SaveSettings(m_folder, m_measurement, m_sensorPort, window);
    EXPECT_EQ(ReadFile(IniPath()).substr(0, sections.size()),
              "[PROMETHEUS]\nEnabled=0\nAddress=::1\nPort=9100\n"
              "[MQTT]\nEnabled=0\nHost=broker.lan\nPort=1883\nUser=me\nPasswordFile=\n"
              "Prefix=qm52\n[DESKTOP]\nNotifications=0\nTrayIcon=0\n");
}

// --- validation ------------------------------------------------------------------------

struct ValidationCase {
    // Becomes the last part of the test's name, so it must be unique within the table and consist
    // of characters that GoogleTest accepts there, such as letters and digits.
    const char* name;
    std::string file;
    // The initial values from here on are what a load gives for absent keys. A case therefore
    // states just what its own file changes, and the test still checks that the other values kept
    // their defaults.
    std::uint8_t port = 1;
    std::uint8_t periodSave = 1;
    Temp loT = -55, hiT = 125, loL = -55, hiL = 125;
};

class SettingsValidationTest : public SettingsTest,
                               public testing::WithParamInterface<ValidationCase> {};

// Compares all six validated values for each case, so a repair of one section that disturbed
// another would be caught as well.
TEST_P(SettingsValidationTest, RepairsWhatIsOutOfRange) {
    const ValidationCase& c = GetParam();
    Load(c.file);
    EXPECT_EQ(m_loaded.Port, c.port);
    EXPECT_EQ(m_measurement.PeriodSave, c.periodSave);
    EXPECT_EQ(m_loaded.LoT, c.loT);
    EXPECT_EQ(m_loaded.HiT, c.hiT);
    EXPECT_EQ(m_measurement.LoL.Load(), c.loL);
    EXPECT_EQ(m_measurement.HiL.Load(), c.hiL);
}

// The value is passed as text so that malformed numbers can be tried too. The port is the low byte
// of the integer, and a result outside 1 to 4 becomes 1: -252 gives 256 - 252 = 4, and $104 is
// 260, whose low byte is 4, while 5 gives 1.
ValidationCase PortCase(const char* name, const char* value, std::uint8_t port) {
    return {name, std::string("[GENERAL]\nPORT=") + value + "\n", port};
}
// The literal 1 fills the port field, which comes before periodSave. A period is cut to its low
// byte, then 0 becomes 1, odd values above 1 go down to the even number below, and the top is 30.
// So 7 gives 6, 256 has low byte 0 and gives 1, and -1 has low byte 255 and gives 30.
ValidationCase PeriodCase(const char* name, const char* value, std::uint8_t period) {
    return {name, std::string("[DATA]\nPeriodSave=") + value + "\n", 1, period};
}
// Each bound is repaired first: a LoT outside -55 to 124 becomes -55, a HiT outside -54 to 125
// becomes 125. Then a swapped pair is exchanged, and a pair less than 1 apart falls back to both
// defaults. For 130 and 20 the low bound is repaired to -55 before any exchange, giving -55 and
// 20; exchanging first would have given 20 and 125.
ValidationCase ScaleCase(const char* name, const char* loT, const char* hiT, Temp lo, Temp hi) {
    return {name, std::string("[LIMITS]\nLoT=") + loT + "\nHiT=" + hiT + "\n", 1, 1, lo, hi};
}
// The levels follow the same rules as the limits but land in m_measurement. The -55 and 125 before
// lo and hi fill loT and hiT, which a file without [LIMITS] leaves at their defaults.
ValidationCase LevelsCase(const char* name, const char* loL, const char* hiL, Temp lo, Temp hi) {
    return {name, std::string("[LEVELS]\nLoL=") + loL + "\nHiL=" + hiL + "\n", 1, 1, -55, 125, lo,
            hi};
}

// The cases sit on both sides of each boundary, and some fix the order of the repairs.
// BothAtTheTopAfterRepair has 124 and 124.5, each valid alone but only 0.5 apart, so both go to
// the defaults. SwappedAndNarrow is exchanged to 20 and 20.5 and then rejected for the same
// reason.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsValidationTest,
    testing::Values(
        PortCase("Port0", "0", 1), PortCase("Port5", "5", 1), PortCase("Port257", "257", 1),
        PortCase("Port4", "4", 4), PortCase("PortLowByteOfNegative", "-252", 4),
        PortCase("PortHexLowByte", "$104", 4), PortCase("PortNotANumber", "COM2", 1),
        PortCase("PortHuge", "99999999999", 1), PeriodCase("Period1", "1", 1),
        PeriodCase("Period2", "2", 2), PeriodCase("Period7", "7", 6),
        PeriodCase("Period31", "31", 30), PeriodCase("Period200", "200", 30),
        PeriodCase("Period0", "0", 1), PeriodCase("Period3", "3", 2),
        PeriodCase("Period30", "30", 30), PeriodCase("Period256IsLowByte0", "256", 1),
        PeriodCase("PeriodNegative", "-1", 30), ScaleCase("LoT124HiT125", "124", "125", 124, 125),
        ScaleCase("LoTAbove124", "124.5", "125", -55, 125),
        ScaleCase("HiTMinus54LoTMinus55", "-55", "-54", -55, -54),
        ScaleCase("HiTBelowMinus54", "-55", "-54.5", -55, 125),
        ScaleCase("LoTBelowBottom", "-55.5", "30", -55, 30),
        ScaleCase("HiTAboveTop", "0", "125.5", 0, 125), ScaleCase("Swapped", "30", "20", 20, 30),
        ScaleCase("NarrowerThanOne", "20", "20.5", -55, 125),
        ScaleCase("ExactlyOneApart", "20", "21", 20, 21),
        ScaleCase("SwappedAndNarrow", "20.5", "20", -55, 125),
        ScaleCase("LowRepairedFirst", "130", "20", -55, 20),
        ScaleCase("HighRepairedFirst", "100", "-54.5", 100, 125),
        ScaleCase("BothAtTheTopAfterRepair", "124", "124.5", -55, 125),
        ScaleCase("Unconvertible", "cold", "1e999", -55, 125),
        LevelsCase("LoL124HiL125", "124", "125", 124, 125),
        LevelsCase("LoLAbove124", "124.5", "125", -55, 125),
        LevelsCase("HiLMinus54", "-55", "-54", -55, -54),
        LevelsCase("HiLBelowMinus54", "-55", "-54.5", -55, 125),
        LevelsCase("LevelsSwapped", "30", "20", 20, 30),
        LevelsCase("LevelsNarrow", "20", "20.5", -55, 125)),
    [](const testing::TestParamInfo<ValidationCase>& info) {
        return std::string(info.param.name);
    });

// --- value forms -----------------------------------------------------------------------

TEST_F(SettingsTest, BooleansAndColoursAreWrittenInTheirPlainForm) {
    // Any nonzero integer counts as true, so 2 and -1 are both saved as 1. Hexadecimal is accepted
    // with 0x or $ in front, and is saved in decimal: $00FF00 becomes 65280.
    const WindowSettings window = Load(
        "[GENERAL]\nSignalUse=2\nControlT=-1\nAutoScale=0x0\nAutoRun=yes\n"
        "[COLORS]\nTempColor=0xFF\nNormalColor=$00FF00\n");
    SaveSettings(m_folder, m_measurement, m_sensorPort, window);
    const std::string saved = ReadFile(IniPath());
    EXPECT_TRUE(m_loaded.SignalUse);
    EXPECT_FALSE(m_loaded.AutoRun);  // not an integer: its default
    EXPECT_EQ(window.Colours.TempColor, 255u);
    EXPECT_EQ(window.Colours.NormalColor, 0x00FF00u);
    // Keys already in the file keep their place and the missing ones follow them within the
    // section, which is why NormalColor stands before TempValueColor here, unlike in a new file.
    EXPECT_EQ(saved,
              "[GENERAL]\nSignalUse=1\nControlT=1\nAutoScale=0\nAutoRun=0\nPORT=1\n"
              "[COLORS]\nTempColor=255\nNormalColor=65280\nTempValueColor=0\nStopColor=15191807\n"
              "ErrorColor=16758711\nLoTColor=16755027\nHiTColor=11757311\nLPTColor=16711680\n"
              "HPTColor=255\n"
              "[LIMITS]\nLoT=-55\nHiT=125\n[LEVELS]\nLoL=-55\nHiL=125\n"
              "[DATA]\nSave=1\nPeriodSave=1\nFileType=0\nFileSave=\n");
}

TEST_F(SettingsTest, RealsUseTheDecimalSeparatorOfTheUserLocale) {
    // Replaces the C locale from SetUp. The next load and save pick it up from the environment, so
    // the locale must be installed on the machine that runs the test.
    ASSERT_EQ(setenv("LC_ALL", "de_DE.UTF-8", 1), 0);
    // The comma also works together with an exponent: 1,5e1 is 15, and it is written back as a
    // plain 15 without a separator.
    const std::string saved =
        LoadAndSave("[LIMITS]\nLoT=22.5\nHiT=30,5\n[LEVELS]\nLoL=-10,25\nHiL=1,5e1\n");
    EXPECT_EQ(m_loaded.LoT, -55.0L) << "22.5 has no decimal comma: the default";
    EXPECT_EQ(m_loaded.HiT, 30.5L) << "is the de_DE.UTF-8 locale generated?";
    EXPECT_EQ(m_measurement.LoL.Load(), -10.25L);
    EXPECT_EQ(m_measurement.HiL.Load(), 15.0L);
    EXPECT_NE(saved.find("[LIMITS]\nLoT=-55\nHiT=30,5\n[LEVELS]\nLoL=-10,25\nHiL=15\n"),
              std::string::npos)
        << saved;

    // Loading the file just saved under another locale shows that the file doesn't record which
    // separator it was written with.
    ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
    Load(saved);
    EXPECT_EQ(m_loaded.HiT, 125.0L) << "30,5 under a locale with a decimal point: the default";
}

TEST_F(SettingsTest, RealsKeepFifteenSignificantDigits) {
    const std::string saved = LoadAndSave("[LEVELS]\nLoL=0.1234567890123456789\nHiL=100\n");
    // The expected value starts as a double literal, so it carries a double's precision even if
    // Temp could hold more. Written with fifteen significant digits, the tail
    // 0.123456789012345|6789 rounds up to 0.123456789012346.
    EXPECT_EQ(m_measurement.LoL.Load(), static_cast<Temp>(0.1234567890123456789));
    EXPECT_NE(saved.find("LoL=0.123456789012346\n"), std::string::npos) << saved;
}

TEST_F(SettingsTest, PortIsTheOpenPortOrElseTheConfiguredOne) {
    struct Case {
        std::uint8_t port, openPort;
        const char* line;
    };
    // The cases cover no open port, an open port that overrides another configured one, and both
    // equal. They save to the same QM.ini in turn, so from the second case on the PORT line of an
    // existing file has to be replaced.
    for (const Case c : {Case{2, 0, "PORT=2"}, Case{1, 3, "PORT=3"}, Case{4, 4, "PORT=4"}}) {
        WindowSettings window;
        window.Port = c.port;
        m_sensorPort.OpenPort = c.openPort;
        SaveSettings(m_folder, m_measurement, m_sensorPort, window);
        // The line ends on both sides make this a match of the whole line, so a longer number that
        // merely starts with the same digit wouldn't pass.
        EXPECT_NE(ReadFile(IniPath()).find(std::string("\r\n") + c.line + "\r\n"),
                  std::string::npos)
            << c.line;
    }
}

TEST_F(SettingsTest, TextIsTakenAsWrittenUpTo2047Characters) {
    // The limit is counted in bytes of the std::string, where a letter such as ä takes more than
    // one in UTF-8. The blanks before the path are dropped before counting, or the result would
    // begin with them and hold less of the path.
    const std::string path = "/srv/Messdaten/Temperatur äöü/" + std::string(3000, 'x');
    Load("[DATA]\nFileSave=  " + path + "  \n");
    EXPECT_EQ(m_loaded.ExportFile.FileSave, path.substr(0, 2047));
}

// A path in quotes, as a Windows user writes one with blanks, loads without them; the save
// keeps the key as the user spelt it and the quotes around the value.
TEST_F(SettingsTest, QuotedValuesLoadWithoutTheirQuotesAndKeepThemOnSave) {
    // Section and key names match regardless of case, blanks around the equals sign are allowed,
    // and single quotes work like double ones, even around a number.
    Load("[data]\r\nfiletype=1\r\nfilesave=\"/tmp/My Data/t.txt\"\r\nPeriodSave = '4'\r\n");
    EXPECT_EQ(m_loaded.ExportFile.FileSave, "/tmp/My Data/t.txt");
    EXPECT_EQ(m_loaded.ExportFile.FileType, 1);
    EXPECT_EQ(m_measurement.PeriodSave, 4);
    // PeriodSave isn't part of WindowSettings: the 4 from the load above is still in
    // m_measurement, so the save writes it again, inside its quotes but without the blanks around
    // the equals sign.
    WindowSettings changed;
    changed.ExportFile = {1, "/tmp/Other Data/t.txt"};
    SaveSettings(m_folder, m_measurement, m_sensorPort, changed);
    const std::string saved = ReadFile(IniPath());
    for (const char* line :
         {"\nfiletype=1\r\n", "\nfilesave=\"/tmp/Other Data/t.txt\"\r\n", "\nPeriodSave='4'\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    // A save that missed the key in its lower-case spelling would have added a second one in its
    // own spelling.
    EXPECT_EQ(saved.find("FileSave"), std::string::npos) << saved;
}

// --- what the program does not know ----------------------------------------------------

TEST_F(SettingsTest, UnknownLinesSurviveALoadAndASave) {
    const std::string before =
        "; QM52 settings, edited by hand\r\n"
        "stray=before any section\r\n"
        "\r\n"
        "[general]\r\n"
        "signaluse = 0 ; off at night\r\n"
        "Theme=dark\r\n"
        "a line without an equals sign\r\n"
        "PORT=2\r\n"
        "PORT=4\r\n"
        "\r\n"
        "; the colours follow\r\n"
        "[Plugins]\r\n"
        "PORT=9\r\n"
        "[GENERAL]\r\n"
        "AutoRun=1\r\n"
        "[DATA]\r\n"
        "FileSave=/tmp/t.txt\r\n"
        "# trailing comment\r\n";
    // Differs from both PORT lines in the file, so the result shows which of them the save
    // rewrites.
    m_sensorPort.OpenPort = 3;
    const std::string after = LoadAndSave(before);
    EXPECT_FALSE(m_loaded.AutoRun) << "only the first [GENERAL] counts";
    EXPECT_TRUE(m_loaded.SignalUse) << "text after a value is part of it: no integer, the default";
    EXPECT_EQ(m_loaded.Port, 2) << "the first PORT counts";
    // Just the first [general] and its first PORT are updated; the duplicates stay as they were.
    // Missing keys go directly behind the last key of their section, so ControlT follows PORT=4
    // and comes before the blank line, and Save comes before the trailing comment. Sections that
    // are absent altogether are added at the end of the file.
    EXPECT_EQ(after,
              "; QM52 settings, edited by hand\r\n"
              "stray=before any section\r\n"
              "\r\n"
              "[general]\r\n"
              "signaluse=1\r\n"  // the key as the user spelt it
              "Theme=dark\r\n"
              "a line without an equals sign\r\n"
              "PORT=3\r\n"
              "PORT=4\r\n"
              "ControlT=1\r\n"
              "AutoScale=1\r\n"
              "AutoRun=0\r\n"
              "\r\n"
              "; the colours follow\r\n"
              "[Plugins]\r\n"
              "PORT=9\r\n"
              "[GENERAL]\r\n"
              "AutoRun=1\r\n"
              "[DATA]\r\n"
              "FileSave=/tmp/t.txt\r\n"
              "Save=1\r\n"
              "PeriodSave=1\r\n"
              "FileType=0\r\n"
              "# trailing comment\r\n"
              "[COLORS]\r\n"
              "TempColor=33023\r\nTempValueColor=0\r\nNormalColor=12910532\r\n"
              "StopColor=15191807\r\nErrorColor=16758711\r\nLoTColor=16755027\r\n"
              "HiTColor=11757311\r\nLPTColor=16711680\r\nHPTColor=255\r\n"
              "[LIMITS]\r\nLoT=-55\r\nHiT=125\r\n"
              "[LEVELS]\r\nLoL=-55\r\nHiL=125\r\n");
}

TEST_F(SettingsTest, BrokenFilesLoadAndTheValidationHolds) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(52);
    std::string garbage(64 * 1024, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    // Besides noise, the inputs hold very long lines, stray brackets and extreme numbers. The
    // string with \0 needs its explicit length, because construction from a plain literal would
    // stop at the NUL; the 19 bytes are the 18 written ones plus the literal's terminator.
    const std::string cases[] = {
        garbage,
        garbage + "\n[GENERAL]\nPORT=3\n",
        std::string(1 << 20, '[') + "\n[GENERAL]\nPORT=3\n",
        "[GENERAL]\nPORT=" + std::string(100000, '9') + "\n",
        "=\n==\n[\n]\n[]\n[=]\n=[GENERAL]\n",
        std::string("[GENERAL]\0\nPORT=3\n", 19),
        "[LIMITS]\nLoT=-1e308\nHiT=1e308\n[LEVELS]\nLoL=-0\nHiL=-0\n",
        "[DATA]\nPeriodSave=$FFFFFFFF\nFileSave=\xC3\n",
        "\r\r\r\n\n\n\r",
    };
    for (const std::string& text : cases) {
        Load(text);
        using namespace measure;
        // The exact values don't matter for such input, just the ranges that the validation
        // promises to the rest of the program.
        EXPECT_TRUE(m_loaded.Port >= 1 && m_loaded.Port <= 4);
        EXPECT_TRUE(m_measurement.PeriodSave == 1 ||
                    (m_measurement.PeriodSave % 2 == 0 && m_measurement.PeriodSave >= 2 &&
                     m_measurement.PeriodSave <= 30));
        for (const auto& [lo, hi] :
             {std::pair{m_loaded.LoT, m_loaded.HiT},
              std::pair{m_measurement.LoL.Load(), m_measurement.HiL.Load()}}) {
            // The conditions are phrased as what must hold, so a NaN fails them too, since each
            // comparison with it is false.
            EXPECT_TRUE(lo >= -55 && lo <= 124 && hi >= -54 && hi <= 125 && hi - lo >= 1)
                << lo << " " << hi;
        }
    }
    // The newline after the garbage ends its last line, so that the section header starts a line
    // of its own.
    Load(garbage + "\n[GENERAL]\nPORT=3\n");
    EXPECT_EQ(m_loaded.Port, 3) << "a good section after garbage is still found";
}

// --- failed saves ----------------------------------------------------------------------

TEST_F(SettingsTest, AReadOnlyFolderGivesTheErrorAndLeavesTheFile) {
    WriteFile(IniPath(), "[GENERAL]\nPORT=2\n");
    // Without write permission on the folder no new file can be created in it. Root isn't bound by
    // such modes, so the save has to run unprivileged for the test to mean anything.
    chmod(m_dir.Path().c_str(), 0555);
    EXPECT_EQ(test::RunUnprivileged(m_dir.Path(), [&] { return SaveOutcome(); }), 0);
    EXPECT_EQ(ReadFile(IniPath()), "[GENERAL]\nPORT=2\n");
    EXPECT_FALSE(fs::exists(IniPath() + ".new"));
}

TEST_F(SettingsTest, AReadOnlyFileIsNotReplaced) {
    WriteFile(IniPath(), "[GENERAL]\nPORT=2\n");
    // Here the folder's mode is left alone. Replacing a file by renaming another over it needs no
    // write permission on the file itself, so the save must respect the 0444 of its own accord.
    chmod(IniPath().c_str(), 0444);
    EXPECT_EQ(test::RunUnprivileged(m_dir.Path(), [&] { return SaveOutcome(); }), 0);
    EXPECT_EQ(ReadFile(IniPath()), "[GENERAL]\nPORT=2\n");
}

TEST_F(SettingsTest, AnUnreadableFileIsNotOverwritten) {
    WriteFile(IniPath(), "[GENERAL]\nPORT=2\n; keep me\n");
    // Writable but not readable: a save could overwrite the file, but it couldn't carry over lines
    // it can't see, such as the comment, so it has to fail instead.
    chmod(IniPath().c_str(), 0200);
    EXPECT_EQ(test::RunUnprivileged(m_dir.Path(),
                                    [&] {
                                        // Loading what cannot be read gives the defaults.
                                        const WindowSettings loaded =
                                            LoadSettings(m_folder, m_measurement);
                                        // Code 3 is outside the 0 to 2 of SaveOutcome, so a wrong
                                        // load can be told from a wrong save.
                                        if (loaded.ControlT != true || loaded.Port != 1) return 3;
                                        return SaveOutcome();
                                    }),
              0);
    // Read permission has to come back before the check, or ReadFile would give an empty string
    // when the tests don't run as root.
    chmod(IniPath().c_str(), 0600);
    EXPECT_EQ(ReadFile(IniPath()), "[GENERAL]\nPORT=2\n; keep me\n");
}

// No inode left for the new file: the save fails and the old file stays, for root too.
TEST(SettingsFullDisk, NoInodeForTheNewFileLeavesTheOldOne) {
    test::SmallDisk disk(64 * 1024, 16);
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
    const measure::Measurement measurement;
    const std::string folder = disk.Path() + "/";
    WriteFile(disk.File("QM.ini"), "[GENERAL]\nPORT=2\n");
    // QM.ini must exist before this point; once the inodes are used up, a new file can't be
    // created, though the existing one can still be read.
    disk.UseAllInodes();
    EXPECT_THROW(SaveSettings(folder, measurement, measure::SensorPort{}, WindowSettings{}),
                 SettingsWriteError);
    EXPECT_EQ(ReadFile(disk.File("QM.ini")), "[GENERAL]\nPORT=2\n");
    disk.FreeAll();
    // The same save works once there is room, which ties the failure above to the lack of inodes.
    // The old text had no SignalUse, so finding it proves that the file was replaced.
    SaveSettings(folder, measurement, measure::SensorPort{}, WindowSettings{});
    EXPECT_NE(ReadFile(disk.File("QM.ini")).find("SignalUse="), std::string::npos);
}

TEST_F(SettingsTest, AFullDiskLeavesTheOldFileWhole) {
    const std::string old = "[GENERAL]\nPORT=2\n";
    WriteFile(IniPath(), old);
    // The file size limit makes the write fail part-way, as a full disk does.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ would by default end the process when a write passes the limit; ignored, it lets the
    // write fail with an error that the save can report.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The old file has 17 bytes and fits, while the full set of keys needs far more than 64, so
    // the write starts and then breaks off. Lowering just the soft limit allows it to be raised
    // again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int outcome = SaveOutcome();
    // Restored before the checks, so that the limit can't cut off the test's own output, and
    // before the signal handler, so that the limit is never in force with the default action.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(ReadFile(IniPath()), old);
    // Counting the folder's entries finds a leftover partial file under whatever name the save
    // gave it; the one entry is QM.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
}

// A link planted where an older version put its new file is nobody's business of the save.
TEST_F(SettingsTest, ASaveNeverWritesThroughALinkBesideTheFile) {
    WriteFile(m_dir.File("victim"), "precious");
    fs::create_symlink(m_dir.File("victim"), IniPath() + ".new");
    // There is no QM.ini yet, so the load gives the defaults and the save has to create the file,
    // which is when a fixed name beside it would have been used.
    SaveSettings(m_folder, m_measurement, m_sensorPort, LoadSettings(m_folder, m_measurement));
    EXPECT_EQ(ReadFile(m_dir.File("victim")), "precious");
    EXPECT_EQ(ReadFile(IniPath()), DefaultFile);
    EXPECT_TRUE(fs::is_symlink(IniPath() + ".new"));
}

// In a folder others may write, a QM.ini link is neither read through nor written through:
// its target could be anyone's. The save replaces the link with the program's own file.
TEST_F(SettingsTest, ALinkInASharedFolderIsNotFollowed) {
    fs::create_directory(m_dir.File("shared"));
    // Anyone may create files in the folder, and the sticky bit stops users from removing each
    // other's, as in /tmp.
    fs::permissions(m_dir.File("shared"), fs::perms(01777));
    WriteFile(m_dir.File("secret"), "[GENERAL]\nPORT=3\nsecret line\n");
    fs::create_symlink(m_dir.File("secret"), m_dir.File("shared/QM.ini"));
    // IniPath still refers to the outer folder, so the checks below spell out the path of the
    // shared QM.ini.
    m_folder = m_dir.File("shared/");
    // The link's target has PORT=3, so getting the default 1 shows that its content wasn't used.
    EXPECT_EQ(LoadSettings(m_folder, m_measurement).Port, 1) << "read through the link";
    SaveSettings(m_folder, m_measurement, m_sensorPort, WindowSettings{});
    EXPECT_EQ(ReadFile(m_dir.File("secret")), "[GENERAL]\nPORT=3\nsecret line\n");
    EXPECT_FALSE(fs::is_symlink(m_dir.File("shared/QM.ini")));
    EXPECT_EQ(ReadFile(m_dir.File("shared/QM.ini")).find("secret"), std::string::npos);
}

TEST_F(SettingsTest, ALinkedFileStaysALinkAndKeepsItsPermissions) {
    fs::create_directory(m_dir.File("real"));
    WriteFile(m_dir.File("real/QM.ini"), "[GENERAL]\nPORT=2\n");
    chmod(m_dir.File("real/QM.ini").c_str(), 0600);
    // A relative target is resolved from the folder that holds the link, so it leads to the real
    // folder inside m_dir. This folder isn't opened to others, unlike the shared one above, so the
    // link is followed.
    fs::create_symlink("real/QM.ini", IniPath());
    m_sensorPort.OpenPort = 4;
    SaveSettings(m_folder, m_measurement, m_sensorPort, LoadSettings(m_folder, m_measurement));
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    const std::string saved = ReadFile(m_dir.File("real/QM.ini"));
    // The 17 characters up to the line end after PORT=4 are the old lines with the new port; the S
    // begins SignalUse, the first of the keys added behind them.
    EXPECT_EQ(saved.substr(0, 18), "[GENERAL]\nPORT=4\nS");
    // If the save puts a new file in the old one's place, that file must be given the old mode, or
    // settings kept at 0600 could become readable to others.
    EXPECT_EQ(fs::status(m_dir.File("real/QM.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace qm52::settings
