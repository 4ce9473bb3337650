// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/qt/ExportFailureBox.h"

#include <QMessageBox>
#include <QString>
#include <cstdlib>

#include "measure/DataFiles.h"

namespace qm52::measure {

namespace {
const QString ExportTroubleName = QStringLiteral("exportTrouble");
}  // namespace

void InstallExportFailureBox() {
    SetExportFailureHandler([](const std::string& message) {
        // The texts break lines with CR and CR LF; a label breaks them only at LF.
        QString text = QString::fromStdString(message);
        text.replace("\r\n", "\n").replace('\r', '\n');
        QMessageBox::critical(nullptr, ExportFailureCaption, text);
        std::_Exit(EXIT_SUCCESS);  // at once: the settings are not written back
    });
}

void ShowExportTrouble(QWidget* window, const QString& text) {
    // The window owns the box: it goes with the window, or when the user closes it.
    auto* box = window->findChild<QMessageBox*>(ExportTroubleName, Qt::FindDirectChildrenOnly);
    if (box == nullptr) {
        box = new QMessageBox(QMessageBox::Critical, ExportFailureCaption, QString(),
                              QMessageBox::Ok, window);
        box->setObjectName(ExportTroubleName);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
    }
    box->setText(text);
    box->show();
}

}  // namespace qm52::measure
