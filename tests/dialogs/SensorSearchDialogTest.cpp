// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor search dialog against owsim: this program runs from a folder of its own whose
// ports/com1 ... com4 lead nowhere; each test points com1 at its owsim for the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "bus/OneWire.h"
#include "bus/PortUi.h"
#include "bus/SensorIdentity.h"
#include "dialogs/PortErrorBox.h"
#include "dialogs/SensorSearchDialog.h"
#include "measure/MeasureTypes.h"
#include "measure/SensorPort.h"
#include "tests/dialogs/ModalRunner.h"
#include "tests/support/OwSimProcess.h"

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qm52::dialogs {
namespace {

namespace fs = std::filesystem;
using measure::SensorNone;

constexpr int TimedOut = -1;  // the guard's result for a dialog that did not close itself
const QColor Blue(0, 0, 255);

std::string ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

// The identity on the first line of a device list that is a temperature sensor's.
std::string FirstTemperatureId(const QStringList& lines) {
    for (const QString& line : lines)
        if (!line.startsWith(QStringLiteral("not a")))
            return line.section(QStringLiteral("  "), 1).toStdString();
    return {};
}

// That sensor's ROM code in read order, from its identity (family, serial MSB first, CRC).
bus::RomCode FirstTemperatureRom(const QStringList& lines) {
    const std::string id = FirstTemperatureId(lines);
    bus::RomCode rom{};
    const auto byte = [&id](int i) {
        return static_cast<std::uint8_t>(
            std::stoi(id.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
    };
    rom[0] = byte(0);
    for (int i = 1; i <= 6; ++i) rom[static_cast<std::size_t>(i)] = byte(7 - i);
    rom[7] = byte(7);
    return rom;
}

// What a search showed and did, as the dialog looked while its result was on screen.
struct SearchRun {
    std::vector<std::uint32_t> waits;
    bool visibleWithResult = false;
    QString sensor;
    QString serial;
    bool sensorBold = false;
    QColor sensorColour;
    QPoint centre;
    qint64 shownToResultMs = 0;
    int result = TimedOut;
};

class SensorSearchDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        m_main.setGeometry(200, 150, 641, 427);
        m_main.show();
        m_ui.SetMessageParent(&m_main);
        bus::SetPortUi(&m_ui);
        m_port = 1;
        // Left from an earlier search; the dialog starts by clearing them.
        m_sensorPort.Sensor.SerialHigh = 0xDEADBEEF;
        m_sensorPort.Sensor.SerialLow = 0xDEADBEEF;
    }
    void TearDown() override {
        m_sensorPort.Open(0);  // closes the port
        bus::SetPortUi(nullptr);
        test::LinkPorts(ProgramFolder(), "/nonexistent/qm52-com1");
    }

    // Starts owsim with args and links ports/com1 to it.
    test::OwSimProcess& StartSim(std::vector<std::string> args) {
        m_sim = std::make_unique<test::OwSimProcess>(std::move(args));
        test::LinkPorts(ProgramFolder(), m_sim->SlavePath(), 1);
        return *m_sim;
    }

    // Shows the dialog modally as the main window does and lets it run to its own close.
    // onWait runs at each wait, after it was recorded.
    SearchRun RunSearch(const std::function<void(std::uint32_t)>& onWait = {}) {
        SearchRun run;
        QElapsedTimer clock;
        SensorSearchDialog* shown = nullptr;
        SensorSearchDialog dialog(
            &m_main, m_port, m_measurement, m_sensorPort, [&](std::uint32_t ms) {
                run.waits.push_back(ms);
                if (ms == 1500) {
                    run.shownToResultMs = clock.elapsed();
                    run.visibleWithResult = shown->isVisible();
                    run.sensor = shown->Sensor->text();
                    run.serial = shown->SN->text();
                    run.sensorBold = shown->Sensor->font().bold();
                    run.sensorColour = shown->Sensor->palette().color(QPalette::WindowText);
                    run.centre = shown->frameGeometry().center();
                }
                if (onWait) onWait(ms);
            });
        shown = &dialog;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
            // A box the test did not answer (a port that would not open) is closed first, so
            // the search fails the test instead of hanging it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
            dialog.done(TimedOut);
        });
        guard.start(test::ModalTimeoutMs);
        clock.start();
        run.result = dialog.exec();
        EXPECT_NE(run.result, TimedOut) << "the dialog did not close itself";
        return run;
    }

    std::uint8_t m_port = 1;  // the port the window asks to search
    measure::Measurement m_measurement;
    measure::SensorPort m_sensorPort;
    QWidget m_main;
    PortErrorBox m_ui;
    std::unique_ptr<test::OwSimProcess> m_sim;
};

TEST_F(SensorSearchDialogTest, FormHasItsCaptionPlacesAndFonts) {
    m_port = 3;
    SensorSearchDialog dialog(&m_main, m_port, m_measurement, m_sensorPort);
    EXPECT_EQ(dialog.windowTitle(), "Sensor initialisation");
    EXPECT_EQ(dialog.size(), QSize(335, 98));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "not resizable";
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    EXPECT_EQ(dialog.FindSensor->text(), "Search on COM3...");
    EXPECT_EQ(dialog.FindSensor->pos(), QPoint(11, 16));
    EXPECT_TRUE(dialog.FindSensor->font().bold());
    EXPECT_EQ(dialog.FindSensor->font().pixelSize(), 13);
    EXPECT_EQ(dialog.Sensor->pos(), QPoint(16, 48));
    EXPECT_EQ(dialog.SN->pos(), QPoint(16, 72));
    EXPECT_EQ(dialog.Sensor->font().pixelSize(), 13);
    EXPECT_FALSE(dialog.Sensor->font().bold());
    EXPECT_EQ(dialog.Sensor->text(), "");
    EXPECT_EQ(dialog.SN->text(), "");
    EXPECT_EQ(m_sensorPort.Sensor.SerialHigh, 0u);
    EXPECT_EQ(m_sensorPort.Sensor.SerialLow, 0u);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(dialog.Timer->interval(), 500);
    EXPECT_FALSE(dialog.Timer->isActive()) << "armed only when shown";
}

struct FamilyCase {
    const char* name;
    std::vector<std::string> simArgs;
    const char* result;
    const char* serial;
    std::uint8_t sensorType;
    std::uint32_t serialHigh;
    std::uint32_t serialLow;
};

class SensorSearchDialogFamilyTest : public SensorSearchDialogTest,
                                     public testing::WithParamInterface<FamilyCase> {};

TEST_P(SensorSearchDialogFamilyTest, FindsTheSensorAndShowsItsSerialNumber) {
    const FamilyCase& c = GetParam();
    test::OwSimProcess& sim = StartSim(c.simArgs);
    const SearchRun run = RunSearch();

    EXPECT_EQ(run.waits, std::vector<std::uint32_t>{1500}) << "found at once: no pause";
    EXPECT_TRUE(run.visibleWithResult);
    EXPECT_EQ(run.sensor, c.result);
    EXPECT_EQ(run.serial, c.serial);
    EXPECT_FALSE(run.sensorBold);
    EXPECT_TRUE(m_measurement.SensorFound);
    EXPECT_EQ(m_sensorPort.Sensor.SensorType, c.sensorType);
    EXPECT_EQ(m_sensorPort.Sensor.SerialHigh, c.serialHigh);
    EXPECT_EQ(m_sensorPort.Sensor.SerialLow, c.serialLow);
    EXPECT_EQ(m_sensorPort.OpenPort, 1);
    EXPECT_EQ(sim.Stats()["romreads"], "1");
}

INSTANTIATE_TEST_SUITE_P(
    Families, SensorSearchDialogFamilyTest,
    testing::Values(
        // ROM bytes 6 and 5 form 0x0008: 8 or more is a DS18S20, 0x0007 a DS1820.
        FamilyCase{"DS18S20",
                   {"--rom", "10 A2 3B 4C 01 08 00"},
                   "Found: DS18S20",
                   "Serial number: 0008014C3BA2h",
                   2,
                   0x10000801,
                   0x4C3BA212},
        FamilyCase{"DS1820",
                   {"--rom", "10 A2 3B 4C 01 07 00"},
                   "Found: DS1820",
                   "Serial number: 0007014C3BA2h",
                   1,
                   0x10000701,
                   0x4C3BA20A},
        FamilyCase{"DS18B20",
                   {"--rom", "28 A2 3B 4C 01 08 00"},
                   "Found: DS18B20",
                   "Serial number: 0008014C3BA2h",
                   3,
                   0x28000801,
                   0x4C3BA2F7},
        FamilyCase{"OtherFamily",
                   {"--rom", "22 A2 3B 4C 01 08 00"},
                   "Found unknown device!",
                   "Serial number: 0008014C3BA2h",
                   SensorNone,
                   0x22000801,
                   0x4C3BA27C}),
    [](const testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

// A line held low echoes 0x00 everywhere, a ROM of zeros whose CRC passes included: a short,
// so nothing is found, as on an empty bus.
TEST_F(SensorSearchDialogTest, HeldLowBusFindsNoSensor) {
    m_measurement.SensorFound = true;  // from an earlier search
    StartSim({"--fault", "heldlow"});
    const SearchRun run = RunSearch();
    EXPECT_EQ(run.waits, (std::vector<std::uint32_t>{500, 500, 500, 1500}));
    EXPECT_EQ(run.sensor, "Sensor not found!");
    EXPECT_EQ(run.serial, "");
    EXPECT_FALSE(m_measurement.SensorFound);
    EXPECT_EQ(m_sensorPort.Sensor.SensorType, SensorNone);
    EXPECT_EQ(m_sensorPort.Sensor.SerialHigh, 0u);
    EXPECT_EQ(m_sensorPort.Sensor.SerialLow, 0u);
}

TEST_F(SensorSearchDialogTest, NoDeviceAfterThreeAttemptsAndThreePauses) {
    m_sensorPort.Sensor.SensorType = measure::SensorDS18B20;  // from an earlier search
    m_measurement.SensorFound = true;
    test::OwSimProcess& sim = StartSim({"--fault", "empty"});
    const SearchRun run = RunSearch();
    EXPECT_EQ(run.waits, (std::vector<std::uint32_t>{500, 500, 500, 1500}));
    EXPECT_EQ(sim.Stats()["resets"], "3");
    EXPECT_EQ(run.sensor, "Sensor not found!");
    EXPECT_TRUE(run.sensorBold);
    EXPECT_EQ(run.sensorColour, Blue);
    EXPECT_EQ(run.serial, "");
    EXPECT_FALSE(m_measurement.SensorFound);
    EXPECT_EQ(m_sensorPort.Sensor.SensorType, SensorNone);
    EXPECT_EQ(m_sensorPort.Sensor.SerialHigh, 0u);
    EXPECT_EQ(m_sensorPort.Sensor.SerialLow, 0u);
    // The port stays open although nothing was found.
    EXPECT_EQ(m_sensorPort.OpenPort, 1);
}

// A bus of several devices: the count and every device with its type and identity, a device
// that is no temperature sensor named as such; the sensor port gets the chosen sensor, else
// the first temperature sensor of the search.
TEST_F(SensorSearchDialogTest, SeveralDevicesAreCountedAndListed) {
    test::OwSimProcess& sim =
        StartSim({"--sensor", "ds18b20,rom=28A23B4C010800", "--sensor", "other,rom=01AABBCCDDEEFF",
                  "--sensor", "ds18s20,rom=10A23B4C010800"});
    // The bus's devices by identity, from owsim's list: "ok <id>:<type> ...".
    std::map<std::string, std::string> types;
    std::istringstream list(sim.Command("list"));
    std::string word;
    list >> word;
    while (list >> word) types[word.substr(0, 16)] = word.substr(17, word.find(':', 17) - 17);
    ASSERT_EQ(types.size(), 3u);

    for (const bool chooseSecond : {false, true}) {
        std::string chosen;
        for (const auto& [id, type] : types)
            if (type == "ds18s20") chosen = id;
        m_measurement.ShownSensorId = chooseSecond ? chosen : std::string();
        const SearchRun run = RunSearch();
        ASSERT_FALSE(run.waits.empty());
        EXPECT_EQ(run.waits.back(), 1500u) << "the collided Read ROM attempts may pause before";
        EXPECT_EQ(run.sensor, "Found 3 devices:");
        QStringList lines = run.serial.split('\n');
        ASSERT_EQ(lines.size(), 3) << run.serial.toStdString();
        std::map<std::string, std::string> shown;
        for (const QString& line : lines) {
            const QStringList parts = line.split(QStringLiteral("  "));
            ASSERT_EQ(parts.size(), 2) << line.toStdString();
            shown[parts[1].toStdString()] = parts[0].toStdString();
        }
        for (const auto& [id, type] : types) {
            const std::string expected = type == "ds18b20" ? "DS18B20"
                                         : type == "ds18s20"
                                             ? "DS18S20"
                                             : "not a temperature sensor (family 01)";
            EXPECT_EQ(shown[id], expected) << id;
        }
        EXPECT_TRUE(m_measurement.SensorFound);
        const bus::SensorIdentity& sensor = m_sensorPort.Sensor;
        const std::uint8_t expectedType =
            chooseSecond ? std::uint8_t{measure::SensorDS18S20}
                         : bus::IdentifySensor(FirstTemperatureRom(lines)).SensorType;
        EXPECT_EQ(sensor.SensorType, expectedType);
        if (chooseSecond)
            EXPECT_EQ(bus::RomCodeText(sensor.SerialHigh, sensor.SerialLow), chosen);
        else
            EXPECT_EQ(bus::RomCodeText(sensor.SerialHigh, sensor.SerialLow),
                      FirstTemperatureId(lines));
    }
}

TEST_F(SensorSearchDialogTest, CrcErrorFirstThenFoundAfterOnePause) {
    // A ROM whose CRC byte is wrong; the good one arrives during the pause.
    test::OwSimProcess& sim = StartSim({"--rom", "28 A2 3B 4C 01 08 00 00"});
    const SearchRun run = RunSearch([&](std::uint32_t ms) {
        if (ms == 500) sim.Command("rom 28 A2 3B 4C 01 08 00");
    });
    EXPECT_EQ(run.waits, (std::vector<std::uint32_t>{500, 1500}));
    EXPECT_EQ(sim.Stats()["romreads"], "2") << "the first attempt read a ROM and failed its CRC";
    EXPECT_EQ(run.sensor, "Found: DS18B20");
    EXPECT_TRUE(m_measurement.SensorFound);
    EXPECT_EQ(m_sensorPort.Sensor.SensorType, measure::SensorDS18B20);
}

TEST_F(SensorSearchDialogTest, PortThatCannotBeOpenedShowsTheMessageFirst) {
    StartSim({});  // on COM1, which is not the port searched
    m_port = 2;
    QString message, caption, sensorDuringMessage;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    test::OnModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        if (auto* dialog = m_main.findChild<SensorSearchDialog*>())
            sensorDuringMessage = dialog->Sensor->text();
        box->accept();
    });
    const SearchRun run = RunSearch();
    EXPECT_EQ(
        message,
        "Port COM2 not accessible!\nThe device does not exist (is the converter plugged in?).");
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(sensorDuringMessage, "") << "the message comes before the result";
    EXPECT_EQ(run.waits, std::vector<std::uint32_t>{1500}) << "no attempt is made";
    EXPECT_EQ(run.sensor, "Sensor not found!");
    EXPECT_TRUE(run.sensorBold);
    EXPECT_FALSE(m_measurement.SensorFound);
    EXPECT_EQ(m_sensorPort.OpenPort, 0);
}

TEST_F(SensorSearchDialogTest, OnlyTheSearchClosesItArmedHalfASecondAfterShowing) {
    StartSim({});
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = m_main.findChild<SensorSearchDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->Timer->isActive());
        const std::pair<int, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_F4, Qt::AltModifier},
            {Qt::Key_F4, Qt::AltModifier | Qt::ShiftModifier},
            {Qt::Key_Escape, Qt::NoModifier}};
        for (const auto& [key, modifiers] : keys) QTest::keyClick(dialog, Qt::Key(key), modifiers);
        dialog->close();  // as the window manager's close does
        dialog->reject();
        stayedOpen = dialog->isVisible();
    });
    const SearchRun run = RunSearch();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(run.sensor, "Found: DS18B20");
    EXPECT_GE(run.shownToResultMs, 450) << "the search starts 500 ms after the dialog shows";
    // Centred over the main window.
    EXPECT_LE((run.centre - m_main.frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(SensorSearchDialogTest, RealWaitsKeepTheirLengthAndTheOrdinaryCursor) {
    constexpr int WatchTurnMs = 50;
    // The product's own wait: the result stays on screen for 1.5 s of the tick counter.
    bool hourglass = false;
    QTimer watch;  // runs inside the wait, which keeps processing messages
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { hourglass = hourglass || QApplication::overrideCursor() != nullptr; });
    watch.start(WatchTurnMs);
    QElapsedTimer clock;
    clock.start();
    SensorSearchDialog::WaitProcessingMessages(1500);
    // Both clocks count whole milliseconds, so the tick counter's 1500 may read 1499 here.
    constexpr int ClockGrainMs = 1;
    EXPECT_GE(clock.elapsed(), 1500 - ClockGrainMs);
    EXPECT_FALSE(hourglass);
}

}  // namespace
}  // namespace qm52::dialogs
