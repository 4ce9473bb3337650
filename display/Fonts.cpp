// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace qm52::display {

namespace {

constexpr int ScreenDpi = 96;
constexpr int PointsPerInch = 72;
constexpr int DefaultFontPoints = 8;

void InstallSubstitutes() {
    // fontconfig would pick a wider face for this name; the labels of the graph must fit
    // in the 25 pixels left of their ticks.
    static const bool installed = [] {
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("Liberation Sans"));
        // Where Arial is missing (Wine, a stripped Windows) its metric twin from fonts/,
        // not the system's fallback face, which may be a serif one.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)installed;
}

}  // namespace

int PointsToPixels(int points) {
    // Rounded as the platform's MulDiv rounds: to the nearest, a half away from zero.
    const int scaled = points * ScreenDpi;
    return (scaled + PointsPerInch / 2) / PointsPerInch;
}

QFont DefaultFont() {
    InstallSubstitutes();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(PointsToPixels(DefaultFontPoints));
    return font;
}

QFont PanelFont(int points) {
    InstallSubstitutes();
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    if (points > 0) font.setPixelSize(PointsToPixels(points));
    return font;
}

void AddProgramFonts() {
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& file : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(folder.filePath(file));
}

}  // namespace qm52::display
