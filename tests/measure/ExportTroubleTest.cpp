// SPDX-License-Identifier: GPL-3.0-or-later
// The box that tells of exports failing while measuring: it waits for nobody, and a new run
// of failures renews the one box instead of stacking another.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>

#include "measure/qt/ExportFailureBox.h"

namespace qm52::measure {
namespace {

QList<QMessageBox*> Boxes(const QWidget& window) {
    return window.findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly);
}

TEST(ExportTroubleTest, OneBoxThatBlocksNothingAndIsRenewed) {
    QWidget window;
    window.show();
    ShowExportTrouble(&window, QStringLiteral("Export failed for /a: disk full."));
    ShowExportTrouble(&window, QStringLiteral("Export failed for /b: not a regular file."));
    ASSERT_EQ(Boxes(window).size(), 1);
    QMessageBox* box = Boxes(window).front();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), QStringLiteral("Export failed for /b: not a regular file."));

    box->close();  // the user's OK: the box is gone, a later run of failures shows a new one
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Boxes(window).isEmpty());
    ShowExportTrouble(&window, QStringLiteral("Export failed for /c: read-only."));
    ASSERT_EQ(Boxes(window).size(), 1);
    EXPECT_TRUE(Boxes(window).front()->isVisible());
}

}  // namespace
}  // namespace qm52::measure
