// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm sound played by Qt Multimedia: the WAV resource "WARNING" in an endless loop.
// Silent on a machine without audio output or when the resource is missing.
#pragma once

#include <QString>
#include <memory>

#include "display/AlarmSound.h"

class QSoundEffect;

namespace qm52::display {

class QtAlarmSound : public AlarmSound {
  public:
    explicit QtAlarmSound(QString resource = QStringLiteral(":/WARNING"));
    ~QtAlarmSound() override;

    void PlayLoop() override;
    void Stop() override;
    // Whether a player exists: the last PlayLoop found an audio output and the resource.
    bool HasPlayer() const { return m_effect != nullptr; }

  private:
    QString m_resource;
    std::unique_ptr<QSoundEffect> m_effect;  // made at the first start that can sound
};

}  // namespace qm52::display
