// SPDX-License-Identifier: GPL-3.0-or-later
// The saving dialog while a measurement runs against owsim: turning export off waits for the
// sampling thread's acknowledgement under the hourglass, closes the Celsius file and stops
// the export at once; turning it on again, or changing the file (a pause under the ordinary
// cursor), lets the next due cycle export.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "bus/OneWire.h"
#include "dialogs/SavingDialog.h"
#include "measure/DataFiles.h"
#include "measure/SensorPort.h"
#include "measure/qt/ReadTemp.h"
#include "tests/dialogs/ModalRunner.h"
#include "tests/dialogs/SavingFixture.h"
#include "tests/support/OwSimProcess.h"
#include "uartio/uartio.h"

namespace qm52::dialogs {
namespace {

using namespace qm52::measure;
using test::OpenDescriptorsOn;
using test::RunModal;

constexpr int Patience = 60000;  // ms; generous for a loaded CI machine under a sanitizer
constexpr SamplingTiming FastTiming{.PeriodUnitMs = 20, .ConversionMs = 5};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SavingDialogMeasuringTest : public test::SavingFixture {
  protected:
    void SetUp() override {
        SavingFixture::SetUp();
        m_sim = std::make_unique<test::OwSimProcess>(
            std::vector<std::string>{"--type", "DS18B20", "--temp", "21.5"});
        ASSERT_TRUE(m_sensorPort.OpenNamed(m_sim->SlavePath()));
        m_measurement.SensorFound = true;
        m_sensorPort.Sensor.SensorType = SensorDS18B20;
    }

    void TearDown() override {
        if (m_thread) Stop();
        PurgeCOM();
        CloseCOM();
        m_measurement.SensorFound = false;
        m_sim.reset();
        SavingFixture::TearDown();
    }

    // As the Start command does it: SaveCounter first, the thread, then ProcessState 1.
    void Start() {
        m_measurement.SaveCounter = m_measurement.PeriodSave.load();
        m_thread = ReadTemp::Start(
            &m_window, m_measurement, m_sensorPort, [this] { ++m_redraws; }, FastTiming);
        m_measurement.ProcessState = ProcessStarting;
    }

    void Stop() {
        m_measurement.ProcessState = ProcessStopped;
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return m_measurement.ProcessState == ProcessFinished; }, Patience));
        m_measurement.ProcessState = ProcessStopped;
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_thread.isNull(); }, Patience));
    }

    // Lets n more sampling cycles run to their redraw.
    void Cycles(int n) {
        const int target = m_redraws + n;
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_redraws >= target; }, Patience));
    }

    bool WaitForCelsius(const std::string& path, const std::string& line) {
        return QTest::qWaitFor([&] { return ReadAll(path) == line; }, Patience);
    }

    void SetTemp(const char* value) { m_sim->Command(std::string("temp ") + value); }

    SensorPort m_sensorPort;  // the thread's port and sensor
    std::unique_ptr<test::OwSimProcess> m_sim;
    QWidget m_window;
    QPointer<ReadTemp> m_thread;
    int m_redraws = 0;
};

TEST_F(SavingDialogMeasuringTest, DisablingPausesClosesTheFileAndStopsTheExportEvenWhenCancelled) {
    m_measurement.Save = true;
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    Start();
    ASSERT_TRUE(WaitForCelsius(AutomaticPath(), "+21.5'C\r\n"));

    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    bool hourglass = false;
    QTimer watch;  // runs inside the wait, which keeps processing messages
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        hourglass = hourglass || (cursor != nullptr && cursor->shape() == Qt::WaitCursor &&
                                  m_measurement.SavePause == PauseRequested);
    });
    watch.start(0);
    QTest::mouseClick(dialog.NoSaveData, Qt::LeftButton);
    watch.stop();

    EXPECT_TRUE(hourglass);
    EXPECT_FALSE(m_measurement.Save);
    EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);  // released once export was off
    EXPECT_EQ(OpenDescriptorsOn(AutomaticPath()), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(RunModal(dialog, [&] { QTest::mouseClick(dialog.CancelButton, Qt::LeftButton); }),
              QDialog::Rejected);

    SetTemp("-3.25");
    Cycles(5);
    EXPECT_EQ(ReadAll(AutomaticPath()), "+21.5'C\r\n");  // no export after it
    EXPECT_FALSE(m_measurement.Save);
}

TEST_F(SavingDialogMeasuringTest, EnablingAgainLetsTheNextDueCycleExport) {
    m_exportFile.FileSave = AutomaticPath();
    Start();
    Cycles(2);
    EXPECT_FALSE(std::filesystem::exists(AutomaticPath()));

    SetTemp("30.0");
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    QTest::mouseClick(dialog.NoSaveData, Qt::LeftButton);
    EXPECT_TRUE(m_measurement.Save);
    EXPECT_EQ(RunModal(dialog, [&] { QTest::mouseClick(dialog.CancelButton, Qt::LeftButton); }),
              QDialog::Rejected);
    EXPECT_TRUE(WaitForCelsius(AutomaticPath(), "+30.0'C\r\n"));
    // The Fahrenheit file is replaced just after the Celsius one.
    EXPECT_TRUE(WaitForCelsius(m_dir.File("DATA/tempF.txt"), "+86.0'F\r\n"));
}

TEST_F(SavingDialogMeasuringTest, OkWithANewFileSwitchesInsideAnAcknowledgedPause) {
    m_measurement.Save = true;
    ASSERT_TRUE(OpenDataFiles(m_dataHome, m_exportFile));
    Start();
    ASSERT_TRUE(WaitForCelsius(AutomaticPath(), "+21.5'C\r\n"));

    const std::string custom = m_dir.File("custom.txt");
    SavingDialog dialog(nullptr, m_measurement, m_exportFile, m_dataHome);
    test::Choose(dialog.FileDataCustom);
    dialog.FilePath->setText(QString::fromStdString(custom));
    bool pausedForTheSwitch = false;
    bool hourglass = false;  // this pause keeps the ordinary cursor
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        pausedForTheSwitch = pausedForTheSwitch || m_measurement.SavePause == PauseRequested;
        hourglass = hourglass || QApplication::overrideCursor() != nullptr;
    });
    watch.start(0);
    EXPECT_EQ(RunModal(dialog, [&] { QTest::mouseClick(dialog.OkButton, Qt::LeftButton); }),
              QDialog::Accepted);
    watch.stop();
    EXPECT_TRUE(pausedForTheSwitch);
    EXPECT_FALSE(hourglass);
    EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);
    EXPECT_EQ(m_exportFile.FileType, 1);
    EXPECT_EQ(m_exportFile.FileSave, custom);
    EXPECT_EQ(OpenDescriptorsOn(AutomaticPath()), 0);

    SetTemp("-10.125");
    EXPECT_TRUE(WaitForCelsius(custom, "-10.1'C\r\n"));
    EXPECT_EQ(ReadAll(AutomaticPath()), "+21.5'C\r\n");  // the old file keeps its last line
}

}  // namespace
}  // namespace qm52::dialogs
