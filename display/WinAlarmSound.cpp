// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/WinAlarmSound.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <QFile>

namespace qm52::display {

WinAlarmSound::WinAlarmSound(QString resource) : m_resource(std::move(resource)) {}

// The sound must stop before the memory it plays from goes.
WinAlarmSound::~WinAlarmSound() { Stop(); }

std::unique_ptr<AlarmSound> SystemAlarmSound() { return std::make_unique<WinAlarmSound>(); }

void WinAlarmSound::PlayLoop() {
    if (m_wave.isEmpty()) {
        QFile file(m_resource);
        if (!file.open(QIODevice::ReadOnly)) return;
        m_wave = file.readAll();
        if (m_wave.isEmpty()) return;
    }
    PlaySoundW(reinterpret_cast<LPCWSTR>(m_wave.constData()), nullptr,
               SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
}

void WinAlarmSound::Stop() { PlaySoundW(nullptr, nullptr, 0); }

}  // namespace qm52::display
