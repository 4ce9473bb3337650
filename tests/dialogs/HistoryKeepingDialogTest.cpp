// SPDX-License-Identifier: GPL-3.0-or-later
// "History keeping": OK stores the values within their limits, Cancel leaves them.
#include <gtest/gtest.h>

#include "dialogs/HistoryKeepingDialog.h"

namespace qm52::dialogs {
namespace {

TEST(HistoryKeepingDialogTest, OkStoresAndCancelLeavesTheSettings) {
    settings::HistorySettings keep{72, 400};
    {
        HistoryKeepingDialog dialog(nullptr, keep);
        EXPECT_EQ(dialog.RawHours->value(), 72);
        EXPECT_EQ(dialog.MinuteDays->value(), 400);
        dialog.RawHours->setValue(12);  // below the two days always kept: the box refuses
        EXPECT_EQ(dialog.RawHours->value(), 48);
        dialog.MinuteDays->setValue(730);
        dialog.reject();
    }
    EXPECT_EQ(keep, (settings::HistorySettings{72, 400}));
    HistoryKeepingDialog dialog(nullptr, keep);
    dialog.RawHours->setValue(96);
    dialog.MinuteDays->setValue(730);
    dialog.accept();
    EXPECT_EQ(keep, (settings::HistorySettings{96, 730}));
}

}  // namespace
}  // namespace qm52::dialogs
