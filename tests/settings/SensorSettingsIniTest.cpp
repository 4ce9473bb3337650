// SPDX-License-Identifier: GPL-3.0-or-later
// The sensors' names and offsets and the shown sensor in QM.ini: a round trip beside the 21
// keys, names that try to be something else than plain text, and sections that name no
// sensor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "measure/Measurement.h"
#include "measure/SensorNames.h"
#include "measure/SensorPort.h"
#include "settings/SensorSettingsIni.h"
#include "settings/Settings.h"

namespace qm52::settings {
namespace {

using measure::SensorCalibration;

constexpr const char* Freezer = "280008014C3BA2F7";
constexpr const char* Fridge = "10A23B4C01080045";

// The 21 keys as a save right after loading no file writes them.
constexpr const char* DefaultFile =
    "[GENERAL]\r\nSignalUse=1\r\nControlT=1\r\nAutoScale=1\r\nAutoRun=0\r\nPORT=1\r\n"
    "[COLORS]\r\nTempColor=33023\r\nTempValueColor=0\r\nNormalColor=12910532\r\n"
    "StopColor=15191807\r\nErrorColor=16758711\r\nLoTColor=16755027\r\nHiTColor=11757311\r\n"
    "LPTColor=16711680\r\nHPTColor=255\r\n"
    "[LIMITS]\r\nLoT=-55\r\nHiT=125\r\n"
    "[LEVELS]\r\nLoL=-55\r\nHiL=125\r\n"
    "[DATA]\r\nSave=1\r\nPeriodSave=1\r\nFileType=0\r\nFileSave=\r\n";

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

using Calibrations = std::map<std::string, SensorCalibration>;

// The file that a load of text, these sensors' settings and a save give, and what a load of it
// gives in turn.
struct Trip {
    std::string Text;
    measure::Measurement Loaded;
};

void SaveAndLoad(const std::string& text, const Calibrations& calibrations,
                 const std::string& shown, Trip& trip, char separator = '.') {
    IniFile file(text);
    measure::Measurement measurement;
    const WindowSettings window = LoadSettingsFrom(file, measurement, separator);
    measurement.Calibrations = calibrations;
    measurement.ShownSensorId = shown;
    StoreSettings(file, measurement, measure::SensorPort{}, window, separator);
    trip.Text = file.Text();
    LoadSettingsFrom(IniFile(trip.Text), trip.Loaded, separator);
}

TEST(SensorSettingsTest, NamesOffsetsAndTheShownSensorComeBackAfterThe21Keys) {
    Trip trip;
    SaveAndLoad("", {{Freezer, {"Freezer", -0.5L}}, {Fridge, {"", 0.25L}}}, Fridge, trip);
    EXPECT_EQ(trip.Text, std::string(DefaultFile) +
                             "[SENSOR 10A23B4C01080045]\r\nName=\r\nOffset=0.25\r\n"
                             "[SENSOR 280008014C3BA2F7]\r\nName=Freezer\r\nOffset=-0.5\r\n"
                             "[SENSORS]\r\nShown=10A23B4C01080045\r\n");
    const auto loaded = trip.Loaded.Calibrations.Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.at(Freezer).Name, "Freezer");
    EXPECT_EQ(loaded.at(Freezer).Offset, -0.5L);
    EXPECT_EQ(loaded.at(Fridge).Name, "");
    EXPECT_EQ(loaded.at(Fridge).Offset, 0.25L);
    EXPECT_EQ(trip.Loaded.ShownSensorId.Load(), Fridge);

    // A second save changes nothing; a cleared name and offset keep their section.
    Trip again;
    SaveAndLoad(trip.Text, loaded, trip.Loaded.ShownSensorId.Load(), again);
    EXPECT_EQ(again.Text, trip.Text);
    Trip cleared;
    SaveAndLoad(trip.Text, {{Freezer, {}}}, "", cleared);
    EXPECT_NE(cleared.Text.find("[SENSOR 280008014C3BA2F7]\r\nName=\r\nOffset=0\r\n"),
              std::string::npos)
        << cleared.Text;
    EXPECT_NE(cleared.Text.find("[SENSORS]\r\nShown=\r\n"), std::string::npos) << cleared.Text;
    EXPECT_EQ(cleared.Loaded.Calibrations.Load().at(Freezer).Name, "");
    EXPECT_EQ(cleared.Loaded.ShownSensorId.Load(), "");
}

TEST(SensorSettingsTest, OffsetsUseTheUserLocalesDecimalSeparator) {
    Trip trip;
    SaveAndLoad("", {{Freezer, {"", -1.25L}}}, "", trip, ',');
    EXPECT_NE(trip.Text.find("Offset=-1,25\r\n"), std::string::npos) << trip.Text;
    EXPECT_EQ(trip.Loaded.Calibrations.Load().at(Freezer).Offset, -1.25L);
}

struct NameCase {
    const char* what;
    std::string name;      // as the window or a hand-edited file gives it
    std::string expected;  // as it is kept
};

class HostileNameTest : public testing::TestWithParam<NameCase> {};

// Whatever a name holds, it stays one value of its own key: no other key, section or line
// comes of it, and it reads back as the plain text it was kept as.
TEST_P(HostileNameTest, StaysOnePlainValueOfItsOwnKey) {
    const NameCase& c = GetParam();
    EXPECT_EQ(measure::PlainSensorName(c.name), c.expected);
    Trip trip;
    SaveAndLoad(DefaultFile, {{Freezer, {c.name, 0.5L}}}, "", trip);
    EXPECT_EQ(trip.Text.substr(0, std::string(DefaultFile).size()), DefaultFile);
    const std::string tail = trip.Text.substr(std::string(DefaultFile).size());
    EXPECT_EQ(tail.rfind("[SENSOR 280008014C3BA2F7]\r\nName=", 0), 0u) << tail;
    EXPECT_EQ(tail.find("\r\nOffset=0.5\r\n"), tail.size() - 14) << tail;
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 3) << tail;
    const auto loaded = trip.Loaded.Calibrations.Load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.at(Freezer).Name, c.expected);
    EXPECT_EQ(loaded.at(Freezer).Offset, 0.5L);
    EXPECT_EQ(trip.Loaded.PeriodSave.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    testing::Values(
        NameCase{"plain", "Freezer", "Freezer"},
        NameCase{"quotes of its own", "\"Freezer\"", "\"Freezer\""},
        NameCase{"blanks at the ends", "  Cellar\t", "Cellar"},
        NameCase{"a line break that would start a section", "x]\r\n[DATA]\r\nPeriodSave=30",
                 "x]  [DATA]  PeriodSave=30"},
        NameCase{"a path", "../../etc/passwd", "../../etc/passwd"},
        NameCase{"topic wildcards and a comment", "#+/ ;x", "#+/ ;x"},
        NameCase{"a key of its own", "Offset=9", "Offset=9"},
        NameCase{"very long", std::string(300, 'a'), std::string(64, 'a')},
        NameCase{"long in characters, not bytes", std::string(40, 'x') + Repeat("\xC3\xA9", 30),
                 std::string(40, 'x') + Repeat("\xC3\xA9", 24)},
        NameCase{"invalid UTF-8", "K\xFF\xC0\xAFhl", "K\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDhl"},
        NameCase{"UTF-8 kept", "K\xC3\xBChlraum \xE2\x84\x83", "K\xC3\xBChlraum \xE2\x84\x83"},
        NameCase{"control characters and separators", "a\x01\x7F\xC2\x85\xE2\x80\xA8z", "a    z"}),
    [](const testing::TestParamInfo<NameCase>& info) {
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
        return name;
    });

// Sections that name no sensor are left as they are and give nothing; an identity in lower
// case is the same sensor; the first of two sections for one sensor counts; an offset that is
// no number or too large is 0, as is a missing one.
TEST(SensorSettingsTest, OnlySectionsOfRealIdentitiesCount) {
    const std::string sections =
        "[SENSOR 28XYZ]\nName=short\n"
        "[SENSOR ../../etc]\nName=path\n"
        "[SENSOR 280008014C3BA2F7AA]\nName=long\n"
        "[SENSORS 280008014C3BA2F7]\nName=plural\n"
        "[sensor 280008014c3ba2f7]\nName=Freezer\nOffset=abc\n"
        "[SENSOR 280008014C3BA2F7]\nName=second\nOffset=1\n"
        "[SENSOR 10A23B4C01080045]\nName=Fridge\nOffset=50\n"
        "[SENSOR 28000000000001A1]\nOffset=nan\n"
        "[SENSOR 28000000000002B2]\nOffset=-10\n"
        "[SENSORS]\nShown=FRIDGE\n";
    measure::Measurement measurement;
    const WindowSettings window = LoadSettingsFrom(IniFile(sections), measurement, '.');
    const auto loaded = measurement.Calibrations.Load();
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded.at(Freezer).Name, "Freezer");
    EXPECT_EQ(loaded.at(Freezer).Offset, 0.0L);
    EXPECT_EQ(loaded.at(Fridge).Offset, 0.0L);
    EXPECT_EQ(loaded.at("28000000000001A1").Offset, 0.0L);
    EXPECT_EQ(loaded.at("28000000000002B2").Offset, -10.0L);
    EXPECT_EQ(measurement.ShownSensorId.Load(), "");

    IniFile file(sections);
    StoreSettings(file, measurement, measure::SensorPort{}, window, '.');
    const std::string saved = file.Text();
    EXPECT_EQ(saved.substr(0, saved.find("[SENSOR 10A2")),
              "[SENSOR 28XYZ]\nName=short\n"
              "[SENSOR ../../etc]\nName=path\n"
              "[SENSOR 280008014C3BA2F7AA]\nName=long\n"
              "[SENSORS 280008014C3BA2F7]\nName=plural\n"
              "[sensor 280008014c3ba2f7]\nName=Freezer\nOffset=0\n"
              "[SENSOR 280008014C3BA2F7]\nName=second\nOffset=1\n")
        << "the sensor's own section is written in its first spelling, the others stay";
}

TEST(SensorSettingsTest, IdentitiesAreSixteenUpperCaseHexDigits) {
    EXPECT_TRUE(measure::IsSensorId(Freezer));
    EXPECT_FALSE(measure::IsSensorId("280008014c3ba2f7"));
    EXPECT_FALSE(measure::IsSensorId("280008014C3BA2F"));
    EXPECT_FALSE(measure::IsSensorId("280008014C3BA2FG"));
    EXPECT_EQ(measure::NormalSensorId("280008014c3ba2f7"), Freezer);
    EXPECT_EQ(measure::NormalSensorId("../280008014C3BA2"), "");
}

}  // namespace
}  // namespace qm52::settings
