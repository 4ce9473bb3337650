// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialogs' closing row: OK (the default button) and Cancel at the right.
#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace qm52::widgets {

// Makes OK and Cancel as children of dialog and returns the row that holds them.
QHBoxLayout* OkCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel);

}  // namespace qm52::widgets
