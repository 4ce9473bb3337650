// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/qt/ReadTemp.h"

#include <QString>

#include "measure/qt/ExportFailureBox.h"
#include "platform/qt/GuiCall.h"

namespace qm52::measure {

ReadTemp* ReadTemp::Start(QWidget* window, Measurement& measurement, SensorPort& sensorPort,
                          std::function<void()> updateDisplay, const SamplingTiming& timing,
                          std::function<void(const PublishedReading&)> record) {
    auto* thread = new ReadTemp(window, measurement, sensorPort, std::move(updateDisplay), timing,
                                std::move(record));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

ReadTemp::ReadTemp(QWidget* window, Measurement& measurement, SensorPort& sensorPort,
                   std::function<void()> updateDisplay, const SamplingTiming& timing,
                   std::function<void(const PublishedReading&)> record)
    : m_window(window),
      m_measurement(measurement),
      m_sensorPort(sensorPort),
      m_updateDisplay(std::move(updateDisplay)),
      m_timing(timing),
      m_record(std::move(record)),
      m_port(sensorPort.OpenPort),
      m_sensor(sensorPort.Sensor) {}

ReadTemp::~ReadTemp() {
    // Deleted after finished(), so the body has returned; this read puts its last use of the
    // members before their destruction in an order that a race checker can see, which the
    // hand-over inside Qt does not show.
    while (!m_bodyDone.load(std::memory_order_acquire)) QThread::yieldCurrentThread();
}

void ReadTemp::run() {
    // The identity belongs to the GUI thread: the feeds and the window follow it there.
    SamplingHooks hooks =
        ProductHooks(m_timing, m_port, m_sensor, [this](const bus::SensorIdentity& sensor) {
            platform::RunOnGuiThreadAndWait([this, &sensor] { m_sensorPort.Sensor = sensor; });
        });
    // Handed over without waiting: the cycle awaits each redraw only before its next
    // reading, by when it has long run.
    platform::GuiHandOver display;
    hooks.UpdateDisplay = [this, &display] { display.Post(m_updateDisplay); };
    hooks.AwaitDisplay = [&display] { display.Await(); };
    // The title mostly repeats from cycle to cycle; posting only a changed one spares the GUI
    // thread a wake-up per cycle. Nothing else sets the title while the thread runs.
    hooks.SetTitle = [window = m_window, shown = std::string()](const std::string& text) mutable {
        if (text == shown) return;
        shown = text;
        platform::PostToGuiThread([window, title = QString::fromStdString(text)] {
            if (window) window->setWindowTitle(title);
        });
    };
    hooks.TellExport = [window = m_window, onStandardError = hooks.TellExport](
                           const std::string& text, bool failing) {
        onStandardError(text, failing);
        if (!failing) return;
        platform::PostToGuiThread([window, message = QString::fromStdString(text)] {
            if (window) ShowExportTrouble(window, message);
        });
    };
    hooks.Record = m_record;
    SamplingCycle(m_measurement, std::move(hooks), m_timing.PeriodUnitMs).Run();
    m_bodyDone.store(true, std::memory_order_release);
}

}  // namespace qm52::measure
