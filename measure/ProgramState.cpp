/*
 * Empties the history under a single lock, so readers never meet it half reset, and derives from
 * ProcessState whether sampling runs.
 */
#include "measure/ProgramState.h"

namespace qm52::measure {

void ClearHistory() {
    Samples.Modify([](SampleHistory& s) {
        for (HistoryEntry& e : s.History) e.Reading = InvalidTemp;
        s.SampleIndex = 0;
        s.SampleCount = 0;
        s.MaxTemp = RangeTop;
        s.MinTemp = RangeBottom;
    });
}

bool SamplingRunning() { return IsSampling(ProcessState.load()); }

}  // namespace qm52::measure
