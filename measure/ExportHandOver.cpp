// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/ExportHandOver.h"

#include <optional>

#include "measure/DataFiles.h"

namespace qm52::measure {

// A pause lasts as long as its ExportPause object: the constructor posts the request and blocks in
// wait, the destructor withdraws it, and both functions below change the export files within that
// scope.
ExportPause::ExportPause(Measurement& measurement, const WaitUntil& wait)
    : m_measurement(measurement) {
    if (!measurement.SamplingRunning()) return;
    m_requested = true;
    measurement.SavePause.store(PauseRequested);
    // A thread that ends while we wait never acknowledges: stop waiting then too.
    wait([&measurement] {
        return measurement.SavePause.load() == PauseAcknowledged || !measurement.SamplingRunning();
    });
}

ExportPause::~ExportPause() {
    // Also clears a request left unacknowledged because the thread ended.
    if (m_requested) m_measurement.SavePause.store(PauseNone);
}

void StopExporting(Measurement& measurement, const WaitUntil& wait) {
    // Declared outside the if so that the pause outlives that block and ends on return.
    std::optional<ExportPause> pause;
    if (measurement.Save) {
        pause.emplace(measurement, wait);
        CloseCelsiusFile();
    }
    measurement.Save = false;
}

void SwitchExportFile(Measurement& measurement, ExportFileChoice& choice,
                      const ExportFileChoice& chosen, const std::string& dataHome,
                      const WaitUntil& wait) {
    const ExportPause pause(measurement, wait);
    choice = chosen;
    CloseCelsiusFile();
    // May alter choice again: FileType 1 with an empty FileSave becomes 0 with the automatic path.
    OpenDataFiles(dataHome, choice);
}

}  // namespace qm52::measure
