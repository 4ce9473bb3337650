// The saving dialog's side of the export hand-over: while a sampling thread runs, ask it to
// pause its exports and wait until it has acknowledged, so the GUI thread may touch the
// export files; release the pause when done.
#pragma once

#include "platform/GuiCall.h"

namespace qm52::dialogs {

// True while a sampling thread exists (ProcessState 1 or 2). At 0 none was started or the
// stop is under way, at 3 it has ended: there is nothing to wait for then.
bool SamplingThreadActive();

class ExportPause {
  public:
    // Requests the pause and waits, processing window messages, until the thread acknowledges
    // it or ends. Does nothing while no sampling thread runs.
    explicit ExportPause(platform::WaitCursor cursor);
    // Ends the pause it requested.
    ~ExportPause();
    ExportPause(const ExportPause&) = delete;
    ExportPause& operator=(const ExportPause&) = delete;

    bool Requested() const { return m_requested; }

  private:
    bool m_requested = false;
};

}  // namespace qm52::dialogs
