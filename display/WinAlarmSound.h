// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm sound on Windows: the WAV resource "WARNING" played from memory by winmm's
// PlaySound, asynchronously in an endless loop. Silent when the resource is missing.
#pragma once

#include <QByteArray>
#include <QString>

#include "display/AlarmSound.h"

namespace qm52::display {

class WinAlarmSound : public AlarmSound {
  public:
    explicit WinAlarmSound(QString resource = QStringLiteral(":/WARNING"));
    ~WinAlarmSound() override;

    void PlayLoop() override;
    void Stop() override;

  private:
    QString m_resource;
    QByteArray m_wave;  // read at the first start; PlaySound reads it while it plays
};

}  // namespace qm52::display
