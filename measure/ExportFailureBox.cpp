#include "measure/ExportFailureBox.h"

#include <QMessageBox>
#include <QString>
#include <cstdlib>

#include "measure/DataFiles.h"

namespace qm52::measure {

void InstallExportFailureBox() {
    SetExportFailureHandler([](const std::string& message) {
        // The texts break lines with CR and CR LF; a label breaks them only at LF.
        QString text = QString::fromStdString(message);
        text.replace("\r\n", "\n").replace('\r', '\n');
        QMessageBox::critical(nullptr, ExportFailureCaption, text);
        std::_Exit(EXIT_SUCCESS);  // at once: the settings are not written back
    });
}

}  // namespace qm52::measure
