// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/shell/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <fstream>

#include "measure/MeasureTypes.h"
#include "tests/dialogs/ModalRunner.h"

namespace qm52::test {

namespace {
// Create hands this to the window's sampling timing, so a 200 ms wait in a test spans ten cycles.
constexpr std::uint32_t FastPeriodMs = 20;  // one demonstration cycle
}

// A modal box runs its own event loop inside the call that opened it, so this timer still fires
// there and can answer the box, letting the blocked call return.
UnexpectedQuestions::UnexpectedQuestions() {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        ++m_count;
        if (QAbstractButton* no = box->button(QMessageBox::No))
            no->click();
        else
            box->reject();
    });
    m_poll.start(10);
}

// If a wait outlasts PatienceMs, the timer writes the end state itself, so a lost stop shows up
// through Used() instead of hanging. The measurement is captured by reference and must outlive
// this object.
EndRescue::EndRescue(measure::Measurement& measurement) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this, &measurement] {
        m_used = true;
        measurement.ProcessState = measure::ProcessFinished;
    });
    m_timer.start(PatienceMs);
}

void MainWindowTest::SetUp() {
    // The information record goes to the test's folder, not the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(m_dir.File("config")));
}

void MainWindowTest::TearDown() {
    // A test that left a measurement running ends it before the window goes.
    if (m_window && m_window->SharedMeasurement().ProcessState != measure::ProcessStopped &&
        m_window->SharedMeasurement().ProcessState != measure::ProcessFinished) {
        // Stopped is the request to the sampling loop and Finished its answer, which has to come
        // before the window is destroyed.
        m_window->SharedMeasurement().ProcessState = measure::ProcessStopped;
        WaitUntil([this] {
            return m_window->SharedMeasurement().ProcessState == measure::ProcessFinished;
        });
    }
    m_window.reset();
}

void MainWindowTest::Create(const std::string& settings) {
    std::ofstream(m_dir.File("QM.ini")) << settings;
    auto sound = std::make_unique<CountingSound>();
    // Taken before the move; ownership passes to the window.
    m_sound = sound.get();
    m_window = std::make_unique<shell::MainWindow>(std::move(sound));
    m_window->SharedMeasurement().OneSecondCycle = true;
    m_window->SetProgramFolder(m_dir.Path());
    // The flags are read at each search, so a test can change them in between: PORT=4 with
    // m_portOpens false leaves OpenPort at 0.
    m_window->SetSensorSearch([this](QWidget*) {
        ++m_searches;
        m_window->SharedMeasurement().SensorFound = m_sensorPresent;
        m_window->Sensor().OpenPort = m_portOpens ? m_window->Settings().Port : 0;
    });
    m_window->SetSamplingTiming({FastPeriodMs, 0});
    m_window->FormCreate();
}

void MainWindowTest::ShowAndActivate() {
    // Counted before show(), because the activation's search may already run while the window is
    // being exposed.
    const int before = m_searches;
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    ASSERT_TRUE(WaitUntil([&] { return m_searches > before; }));
}

void MainWindowTest::ClickStartStop() { QTest::mouseClick(m_window->StartButton, Qt::LeftButton); }

void MainWindowTest::StartDemo() {
    // Must be armed before the click, which does not return until the question is answered.
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    ClickStartStop();
    ASSERT_TRUE(WaitUntil(
        [this] { return m_window->SharedMeasurement().ProcessState == measure::ProcessRunning; }));
}

bool MainWindowTest::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last pass still counts.
    return done();
}

}  // namespace qm52::test
