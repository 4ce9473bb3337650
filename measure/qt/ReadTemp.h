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
    // end). A line that is lost meanwhile is reopened on OpenPort as it is now. Another
    // sensor found in place of the one the search found is stored on the GUI thread.
    static ReadTemp* Start(QWidget* window, Measurement& measurement,
                           std::function<void()> updateDisplay, const SamplingTiming& timing = {});

    ~ReadTemp() override;

  protected:
    void run() override;

  private:
    ReadTemp(QWidget* window, Measurement& measurement, std::function<void()> updateDisplay,
             const SamplingTiming& timing);

    QPointer<QWidget> m_window;  // a title posted after the window has gone is dropped
    Measurement& m_measurement;
    std::function<void()> m_updateDisplay;
    SamplingTiming m_timing;
    std::uint8_t m_port;                  // OpenPort, read on the GUI thread, which owns it
    bus::SensorIdentity m_sensor;         // the sensor found, read there too
    std::atomic<bool> m_bodyDone{false};  // set after the body's last use of the members
};

}  // namespace qm52::measure
