// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Resources.h"

#include <QtCore/qglobal.h>

#include <QApplication>
#include <iterator>

// Q_INIT_RESOURCE declares the registration function and cannot stand in a namespace.
static void RegisterAssets() { Q_INIT_RESOURCE(assets); }

namespace qm52::display {

namespace {

constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};  // as assets/make_assets.py
// Qt hands a window's icon to the X server at every size it has, converted afresh each time
// and twice for each window it makes: the 256-pixel picture alone is a quarter megabyte and
// milliseconds of the start. Launchers and docks take that size from the desktop entry.
constexpr int LargestWindowIcon = 128;

QIcon IconUpTo(int largest) {
    InitResources();
    QIcon icon;
    for (const int size : IconSizes)
        if (size <= largest) icon.addFile(QStringLiteral(":/icons/qm52-%1.png").arg(size));
    return icon;
}

}  // namespace

void InitResources() {
    static const bool registered = [] {
        RegisterAssets();
        return true;
    }();
    (void)registered;
}

QIcon ProgramIcon() { return IconUpTo(std::end(IconSizes)[-1]); }

void InstallProgramIcon() { QApplication::setWindowIcon(IconUpTo(LargestWindowIcon)); }

}  // namespace qm52::display
