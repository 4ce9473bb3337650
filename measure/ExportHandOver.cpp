#include "measure/ExportHandOver.h"

#include <optional>

#include "measure/DataFiles.h"
#include "measure/ProgramState.h"

namespace qm52::measure {

ExportPause::ExportPause(const WaitUntil& wait) {
    if (!SamplingRunning()) return;
    m_requested = true;
    SavePause.store(PauseRequested);
    // A thread that ends while we wait never acknowledges: stop waiting then too.
    wait([] { return SavePause.load() == PauseAcknowledged || !SamplingRunning(); });
}

ExportPause::~ExportPause() {
    if (m_requested) SavePause.store(PauseNone);
}

void StopExporting(const WaitUntil& wait) {
    std::optional<ExportPause> pause;
    if (Save) {
        pause.emplace(wait);
        CloseCelsiusFile();
    }
    Save = false;
}

void SwitchExportFile(std::uint8_t fileType, const std::string& fileSave,
                      const std::string& dataHome, const WaitUntil& wait) {
    FileType = fileType;
    const ExportPause pause(wait);
    FileSave = fileSave;
    CloseCelsiusFile();
    OpenDataFiles(dataHome);
}

}  // namespace qm52::measure
