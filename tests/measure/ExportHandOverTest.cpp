// SPDX-License-Identifier: GPL-3.0-or-later
// The saving dialog's pause of the export: requested only while a sampling thread runs,
// waited for under the hourglass or the ordinary cursor as asked, never waited for in vain,
// released afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#include "measure/ExportHandOver.h"
#include "measure/MeasureTypes.h"
#include "platform/qt/GuiCall.h"

namespace qm52::measure {
namespace {

class ExportPauseTest : public testing::Test {
  protected:
    void TearDown() override {
        if (m_peer.joinable()) m_peer.join();
    }

    // Stands in for the sampling thread's side: once let go, it waits for the request and
    // then either acknowledges it or ends without doing so.
    void StartPeer(bool acknowledge) {
        m_peer = std::thread([this, acknowledge] {
            while (!m_letGo.load()) std::this_thread::yield();
            while (m_measurement.SavePause.load() != PauseRequested) std::this_thread::yield();
            if (acknowledge)
                m_measurement.SavePause = PauseAcknowledged;
            else
                m_measurement.ProcessState = ProcessFinished;
        });
    }

    // From inside the wait: note the cursor, then let the peer go.
    void LetGoFromInsideTheWait() {
        QTimer::singleShot(0, [this] {
            const QCursor* cursor = QApplication::overrideCursor();
            m_hourglass = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
            m_letGo = true;
        });
    }

    Measurement m_measurement;
    std::thread m_peer;
    std::atomic<bool> m_letGo{false};
    bool m_hourglass = false;
};

TEST_F(ExportPauseTest, NothingToWaitForWithoutASamplingThread) {
    for (const std::uint8_t state : {ProcessStopped, ProcessFinished}) {
        m_measurement.ProcessState = state;
        {
            const ExportPause pause(
                m_measurement, platform::ProcessingMessagesWait(platform::WaitCursor::Hourglass));
            EXPECT_FALSE(pause.Requested());
            EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);
        }
        EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);
    }
}

TEST_F(ExportPauseTest, WaitsForTheAcknowledgementUnderTheCursorAskedForThenReleases) {
    using platform::WaitCursor;
    for (const WaitCursor cursor : {WaitCursor::Hourglass, WaitCursor::Unchanged})
        for (const std::uint8_t state : {ProcessStarting, ProcessRunning}) {
            m_measurement.ProcessState = state;
            m_letGo = false;
            StartPeer(true);
            LetGoFromInsideTheWait();
            {
                const ExportPause pause(m_measurement, platform::ProcessingMessagesWait(cursor));
                EXPECT_TRUE(pause.Requested());
                EXPECT_EQ(m_measurement.SavePause.load(), PauseAcknowledged);
                EXPECT_EQ(m_hourglass, cursor == WaitCursor::Hourglass);
            }
            EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            m_peer.join();
        }
}

TEST_F(ExportPauseTest, StopsWaitingWhenTheThreadEndsWithoutAcknowledging) {
    m_measurement.ProcessState = ProcessRunning;
    StartPeer(false);
    LetGoFromInsideTheWait();
    {
        const ExportPause pause(m_measurement,
                                platform::ProcessingMessagesWait(platform::WaitCursor::Hourglass));
        EXPECT_EQ(m_measurement.ProcessState.load(), ProcessFinished);
        EXPECT_EQ(m_measurement.SavePause.load(), PauseRequested);
    }
    EXPECT_EQ(m_measurement.SavePause.load(), PauseNone);
}

}  // namespace
}  // namespace qm52::measure
