// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/QtAlarmSound.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace qm52::display {

QtAlarmSound::QtAlarmSound(QString resource) : m_resource(std::move(resource)) {}

QtAlarmSound::~QtAlarmSound() = default;

void QtAlarmSound::PlayLoop() {
    if (!m_effect) {
        // Without an output device a sound effect claims to play while nothing sounds, and
        // a missing resource would only fail to decode: both are simply silent.
        if (QMediaDevices::audioOutputs().isEmpty() || !QFile::exists(m_resource)) return;
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl(QStringLiteral("qrc") + m_resource));
        m_effect->setLoopCount(QSoundEffect::Infinite);
    }
    m_effect->play();
}

void QtAlarmSound::Stop() {
    if (m_effect) m_effect->stop();
}

}  // namespace qm52::display
