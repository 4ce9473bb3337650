// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture for the display tests: each test has a measurement, colours and a value panel of its
// own.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <initializer_list>

#include "display/AlarmSound.h"
#include "display/ValuePanel.h"
#include "measure/Measurement.h"

namespace qm52::test {

class DisplayStateTest : public ::testing::Test {
  protected:
    measure::Measurement m_measurement;
    measure::DisplayColours m_colours;  // all 0, as before the settings are loaded
    display::ValuePanel m_panel;        // shown nowhere until a test gives it a sink
};

// What a sampling cycle would have published in measurement: the history, or the sensor's
// failure; the rest stays as it was.
void PublishSamples(measure::Measurement& measurement, const measure::SampleHistory& samples);
void PublishSensorError(measure::Measurement& measurement, bool failed);

// A history holding the readings given newest first, each with the levels given, and the
// counters and extremes that sampling would leave.
measure::SampleHistory HistoryOf(std::initializer_list<measure::Temp> newestFirst,
                                 measure::Temp lol = 0.0L, measure::Temp hil = 0.0L,
                                 std::uint8_t sampleIndex = 0);
// n equal readings.
measure::SampleHistory ConstantHistory(int n, measure::Temp reading, measure::Temp lol,
                                       measure::Temp hil, std::uint8_t sampleIndex);

// Counts the starts and stops the alarm asks for.
class CountingSound : public display::AlarmSound {
  public:
    void PlayLoop() override { ++Starts; }
    void Stop() override { ++Stops; }
    int Starts = 0;
    int Stops = 0;
};

// The pixel at (x, y) as a 0x00BBGGRR colour value, alpha ignored.
measure::Colour PixelColour(const QImage& image, int x, int y);

}  // namespace qm52::test
