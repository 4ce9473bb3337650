// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Resources.h"

#include <QtCore/qglobal.h>

#include <QApplication>

// Q_INIT_RESOURCE declares the registration function and cannot stand in a namespace.
static void RegisterAssets() { Q_INIT_RESOURCE(assets); }

namespace qm52::display {

namespace {
constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};  // as assets/make_assets.py
}  // namespace

void InitResources() {
    static const bool registered = [] {
        RegisterAssets();
        return true;
    }();
    (void)registered;
}

QIcon ProgramIcon() {
    InitResources();
    QIcon icon;
    for (const int size : IconSizes) icon.addFile(QStringLiteral(":/icons/qm52-%1.png").arg(size));
    return icon;
}

void InstallProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }

}  // namespace qm52::display
