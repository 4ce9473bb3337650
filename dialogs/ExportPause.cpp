#include "dialogs/ExportPause.h"

#include "measure/ProgramState.h"
#include "platform/GuiCall.h"

namespace qm52::dialogs {

using namespace qm52::measure;

bool SamplingThreadActive() {
    const std::uint8_t state = ProcessState.load();
    return state == ProcessStarting || state == ProcessRunning;
}

ExportPause::ExportPause(platform::WaitCursor cursor) {
    if (!SamplingThreadActive()) return;
    m_requested = true;
    SavePause.store(PauseRequested);
    // A thread that ends while we wait never acknowledges: stop waiting then too.
    platform::WaitProcessingMessages(
        [] { return SavePause.load() == PauseAcknowledged || !SamplingThreadActive(); }, cursor);
}

ExportPause::~ExportPause() {
    if (m_requested) SavePause.store(PauseNone);
}

}  // namespace qm52::dialogs
