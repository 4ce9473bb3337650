// SPDX-License-Identifier: GPL-3.0-or-later
// What the user learns of the exports while measuring: every failed export counts, and a run
// of failures is told once when it starts and once when the files are written again, however
// many cycles it lasts.
#pragma once

#include <functional>
#include <string>

#include "measure/DataFiles.h"

namespace qm52::measure {

class ExportMonitor {
  public:
    // failing: text says what failed, at the start of a run; otherwise the run is over.
    using Tell = std::function<void(const std::string& text, bool failing)>;

    explicit ExportMonitor(Tell tell) : m_tell(std::move(tell)) {}

    // The result of one export.
    void Record(const ExportResult& result);

    // The text told for a failure.
    static std::string FailureText(const ExportResult& result);

  private:
    Tell m_tell;
    bool m_failing = false;
};

}  // namespace qm52::measure
