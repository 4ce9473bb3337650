// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/OkCancelRow.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace qm52::widgets {

// Builds both buttons and a row whose leading stretch pushes them right; the row has no parent
// yet, so the caller must place it in a layout.
QHBoxLayout* OkCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace qm52::widgets
