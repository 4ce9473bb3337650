// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor search dialog "Sensor initialisation": opens the chosen port, reads the ROM code
// of the one sensor on the bus (or, on a bus of several devices, lists them all), shows what
// it found and closes itself. The user cannot close
// it: it has no close button and Alt+F4 and Esc are discarded.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "bus/SensorIdentity.h"
#include "measure/Measurement.h"
#include "measure/SensorPort.h"

class QLabel;
class QTimer;

namespace qm52::dialogs {

class SensorSearchDialog : public QDialog {
    Q_OBJECT
  public:
    // The blocking waits of the search: the pause after a failed attempt and the time the
    // result stays on screen. The dialog's own wait keeps window messages flowing; tests
    // pass one that records the times.
    using Wait = std::function<void(std::uint32_t ms)>;
    static void WaitProcessingMessages(std::uint32_t ms);

    // Centred over parent, the main window; opens port (1 to 4, COM1 to COM4) through
    // sensorPort and searches on it. The sensor found goes to sensorPort, whether one was found
    // to measurement's SensorFound.
    SensorSearchDialog(QWidget* parent, std::uint8_t port, measure::Measurement& measurement,
                       measure::SensorPort& sensorPort, Wait wait = WaitProcessingMessages);

    QLabel* FindSensor;
    QLabel* Sensor;
    QLabel* SN;
    QTimer* Timer;

    void FormCreate();
    void FormActivate();
    void FormKeyDown(QKeyEvent* event);
    void TimerTimer();

  public slots:
    // Only the search closes the dialog.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The result of a bus of several devices: their count and list; the shown sensor (the
    // chosen one, else the first temperature sensor) goes to the sensor port.
    void ShowBus(const std::vector<bus::RomCode>& roms);

    std::uint8_t m_port;
    measure::Measurement& m_measurement;
    measure::SensorPort& m_sensorPort;
    Wait m_wait;
    bool m_armed = false;     // the search timer was started
    bool m_finished = false;  // the search is over; the dialog may close
};

}  // namespace qm52::dialogs
