// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI thread's side of the export hand-over with the sampling thread: the pause of the
// exports (SavePause), and what the saving dialog does with the export files inside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "measure/ExportFileChoice.h"
#include "measure/Measurement.h"

namespace qm52::measure {

// How the GUI thread waits: until done() returns true, keeping its window messages flowing
// (so the thread's synchronised redraws go on). The GUI passes its own.
using WaitUntil = std::function<void(const std::function<bool()>& done)>;

class ExportPause {
  public:
    // Requests the pause of measurement's exports and waits until the thread acknowledges it
    // or ends. Does nothing while no sampling thread runs.
    ExportPause(Measurement& measurement, const WaitUntil& wait);
    // Ends the pause it requested.
    ~ExportPause();
    ExportPause(const ExportPause&) = delete;
    ExportPause& operator=(const ExportPause&) = delete;

    bool Requested() const { return m_requested; }

  private:
    Measurement& m_measurement;
    bool m_requested = false;
};

// Saving switched off. While exports run, the thread may be writing: the Celsius file is
// closed only inside an acknowledged pause, and the pause ends only after Save is false.
void StopExporting(Measurement& measurement, const WaitUntil& wait);

// A new choice of the Celsius file: inside a pause, choice takes chosen and the files are
// opened again on it, the automatic ones in dataHome.
void SwitchExportFile(Measurement& measurement, ExportFileChoice& choice,
                      const ExportFileChoice& chosen, const std::string& dataHome,
                      const WaitUntil& wait);

}  // namespace qm52::measure
