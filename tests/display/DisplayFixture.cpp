// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/display/DisplayFixture.h"

#include <algorithm>

#include "display/Colour.h"

namespace qm52::test {

// Builds sample histories and writes them into a measurement's published reading through Modify,
// the place a display snapshot reads from. Samples and the sensor's failure are set separately, so
// a test can combine them in either order.
void PublishSamples(measure::Measurement& measurement, const measure::SampleHistory& samples) {
    measurement.Published.Modify(
        [&samples](measure::PublishedReading& published) { published.Samples = samples; });
}

void PublishSensorError(measure::Measurement& measurement, bool failed) {
    measurement.Published.Modify(
        [failed](measure::PublishedReading& published) { published.SensorError = failed; });
}

measure::SampleHistory HistoryOf(std::initializer_list<measure::Temp> newestFirst,
                                 measure::Temp lol, measure::Temp hil, std::uint8_t sampleIndex) {
    measure::SampleHistory h;
    int e = 0;
    // Entry 0 is the newest reading; the caller keeps the list within History's length.
    for (measure::Temp t : newestFirst) h.History[e++] = {t, lol, hil};
    h.SampleCount = static_cast<std::uint8_t>(e);
    h.SampleIndex = sampleIndex;
    // std::minmax needs at least one element, so an empty list leaves the extremes at their
    // defaults.
    if (e > 0) {
        const auto [lo, hi] = std::minmax(newestFirst);
        h.MinTemp = lo;
        h.MaxTemp = hi;
    }
    return h;
}

measure::SampleHistory ConstantHistory(int n, measure::Temp reading, measure::Temp lol,
                                       measure::Temp hil, std::uint8_t sampleIndex) {
    measure::SampleHistory h;
    for (int e = 0; e < n; ++e) h.History[e] = {reading, lol, hil};
    h.SampleCount = static_cast<std::uint8_t>(n);
    h.SampleIndex = sampleIndex;
    // Equal readings make both extremes the reading itself, and that is set even when n is 0.
    h.MinTemp = h.MaxTemp = reading;
    return h;
}

measure::Colour PixelColour(const QImage& image, int x, int y) {
    return display::FromQColor(QColor::fromRgb(image.pixel(x, y)));
}

}  // namespace qm52::test
