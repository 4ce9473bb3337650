// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/PortUi.h"

#include <atomic>
#include <cstdio>

namespace qm52::bus {

namespace {

// Holds one process-wide pointer to the installed reporter, read afresh on each CurrentPortUi
// call; while it is null, callers get the built-in object that prints to stderr.
class StderrPortUi final : public PortUi {
  public:
    void ShowPortError(const std::string& message) override {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
};

StderrPortUi g_defaultUi;
std::atomic<PortUi*> g_ui{nullptr};

}  // namespace

void SetPortUi(PortUi* ui) { g_ui.store(ui); }

PortUi& CurrentPortUi() {
    PortUi* ui = g_ui.load();
    return ui != nullptr ? *ui : g_defaultUi;
}

}  // namespace qm52::bus
