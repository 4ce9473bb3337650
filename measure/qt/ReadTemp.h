// SPDX-License-Identifier: GPL-3.0-or-later
// The sampling thread: a QThread that runs the sampling cycles until ProcessState reads 0,
// redraws through the window's own routine and shows the value in the window's title.
#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>

#include "measure/SamplingCycle.h"
#include "measure/SensorPort.h"

namespace qm52::measure {

// Without the meta-object macro on purpose: the class adds no signals or slots, and so no
// code generated for it runs on the thread after the body has returned.
class ReadTemp final : public QThread {
  public:
    // Creates the thread and starts it at once; it deletes itself when its body has
    // returned. updateDisplay runs on the GUI thread, handed over without a wait (the
    // thread waits only for the one before, before its next reading and before its end); the
    // title goes to window through a queued call. The caller sets ProcessState to 1 right
    // after (the thread's first redraw cannot run before the caller returns to the loop).
    // The cycles run on measurement, which must outlive the thread (the window waits for its
    // end). They read sensorPort's sensor, and a line that is lost meanwhile is reopened on its
    // OpenPort, both as they are now. Another sensor found in place of that one is stored in
    // sensorPort on the GUI thread, which owns it; sensorPort too must outlive the thread.
    // record is the cycles' Record hook (the history's queue).
    static ReadTemp* Start(QWidget* window, Measurement& measurement, SensorPort& sensorPort,
                           std::function<void()> updateDisplay, const SamplingTiming& timing = {},
                           std::function<void(const PublishedReading&)> record = {});

    ~ReadTemp() override;

  protected:
    void run() override;

  private:
    ReadTemp(QWidget* window, Measurement& measurement, SensorPort& sensorPort,
             std::function<void()> updateDisplay, const SamplingTiming& timing,
             std::function<void(const PublishedReading&)> record);

    QPointer<QWidget> m_window;  // a title posted after the window has gone is dropped
    Measurement& m_measurement;
    SensorPort& m_sensorPort;  // the GUI thread's alone
    std::function<void()> m_updateDisplay;
    SamplingTiming m_timing;
    std::function<void(const PublishedReading&)> m_record;
    std::uint8_t m_port;                  // m_sensorPort's OpenPort, copied on the GUI thread
    bus::SensorIdentity m_sensor;         // the sensor found, copied there too
    std::atomic<bool> m_bodyDone{false};  // set after the body's last use of the members
};

}  // namespace qm52::measure
