// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/qt/TrayIcon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "display/Resources.h"

namespace qm52::notify {

namespace {

// Paints the tray icon for a status and keeps the one on show in step with it. TrayIconOf draws a
// separate tile for each of these sizes, so that the text is fitted to each and not scaled from
// one picture. TrayIcon remembers the last status, which Show compares with the new one to update
// only what differs.
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64};

QColor StateColour(TrayState state) {
    switch (state) {
        case TrayState::Alarm:
            return QColor(0xC6, 0x28, 0x28);
        case TrayState::Error:
            return QColor(0xE6, 0x5C, 0x00);
        // Measuring lands here; TrayIconOf handles Stopped before it draws a tile.
        default:
            return QColor(0x2E, 0x7D, 0x32);
    }
}

QPixmap Tile(int size, const TrayStatus& status) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StateColour(status.State));
    const qreal corner = size / 6.0;
    painter.drawRoundedRect(QRectF(0, 0, size, size), corner, corner);
    const QString text = QString::fromStdString(status.IconText);
    // While measuring is starting there is no value yet, and the tile stays plain.
    if (text.isEmpty()) return pixmap;
    // The largest bold face whose text fits the tile with a small margin.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    const qreal room = size * 0.9;
    font.setPixelSize(size);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    // Text width grows about in step with the pixel size: at size 16 the room is 14.4, so a text
    // 20 wide gets 16 * 14.4 / 20 = 11.52, cut to 11. The lower bound of 1 is there because Qt
    // rejects a pixel size of 0.
    if (width > room) font.setPixelSize(std::max(1, static_cast<int>(size * room / width)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    return pixmap;
}

}  // namespace

QIcon TrayIconOf(const TrayStatus& status) {
    if (status.State == TrayState::Stopped) return display::ProgramIcon();
    QIcon icon;
    for (const int size : IconSizes) icon.addPixmap(Tile(size, status));
    return icon;
}

TrayIcon::TrayIcon(std::function<void()> toggleWindow, QObject* parent)
    : QObject(parent),
      m_toggleWindow(std::move(toggleWindow)),
      m_status(TrayStatusOf(DisplayState{})) {
    // A value-initialised DisplayState has Running false, so the tray starts out as stopped, and
    // m_status matches the icon from the beginning.
    m_icon.setIcon(TrayIconOf(m_status));
    m_icon.setToolTip(QString::fromStdString(m_status.ToolTip));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::Activated);
}

void TrayIcon::SetVisible(bool visible) { m_icon.setVisible(visible); }

void TrayIcon::Show(const TrayStatus& status) {
    if (status == m_status) return;
    // Going from 23.1 to 23.2 leaves the state and the text "23" alone, so only the tooltip
    // changes and no tiles are drawn.
    if (status.State != m_status.State || status.IconText != m_status.IconText)
        m_icon.setIcon(TrayIconOf(status));
    m_icon.setToolTip(QString::fromStdString(status.ToolTip));
    m_status = status;
}

void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the plain click; other reasons are ignored. The callback is run unchecked, so it
    // must not be empty.
    if (reason == QSystemTrayIcon::Trigger) m_toggleWindow();
}

}  // namespace qm52::notify
