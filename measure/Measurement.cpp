// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Measurement.h"

namespace qm52::measure {

void Measurement::ClearHistory() {
    // One lock spans the whole reset, so no reader sees cleared entries beside an old count.
    Published.Modify([](PublishedReading& published) {
        SampleHistory& s = published.Samples;
        for (HistoryEntry& e : s.History) e.Reading = InvalidTemp;
        s.SampleIndex = 0;
        // With count 0, AddSample takes the next sample as both extremes.
        s.SampleCount = 0;
        s.MaxTemp = RangeTop;
        s.MinTemp = RangeBottom;
    });
}

}  // namespace qm52::measure
