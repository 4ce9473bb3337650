// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds dialog "Feeds": the Prometheus endpoint and MQTT publishing, on or off, with
// their addresses, ports, user, password file and topic prefix. It opens with what keeps a
// feed off (an unusable value of QM.ini, a port taken, a password file refused); OK checks
// every field, stores the settings and restarts the feeds. Any other way out changes nothing.
#pragma once

#include <QDialog>

#include "feeds/FeedRules.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm52::feeds {
class FeedService;
}

namespace qm52::dialogs {

class FeedsDialog : public QDialog {
    Q_OBJECT
  public:
    // settings are what service runs: OK changes them and has the service apply them.
    FeedsDialog(QWidget* owner, feeds::FeedSettings& settings, feeds::FeedService& service);

    QLabel* ProblemNote;  // hidden while every feed that is on runs
    QGroupBox* GroupPrometheus;
    QCheckBox* MetricsEnabled;
    QLineEdit* MetricsAddress;
    QLineEdit* MetricsPort;
    QGroupBox* GroupMqtt;
    QCheckBox* MqttEnabled;
    QLineEdit* MqttHost;
    QLineEdit* MqttPort;
    QLineEdit* MqttUser;
    QLineEdit* PasswordFile;
    QPushButton* SelectPasswordFileButton;
    QLineEdit* Prefix;
    QLabel* PasswordNote;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Shows message in an error box (caption "Error"); tests replace it.
    using ErrorBox = std::function<void(QWidget* owner, const QString& message)>;
    void SetErrorBox(ErrorBox box) { m_errorBox = std::move(box); }

    void SelectPasswordFileClick();
    // Takes the fields, or names the first unusable one and keeps the dialog open.
    void OkClick();

  private:
    feeds::FeedForm Form() const;
    QLineEdit* EditOf(feeds::FeedField field) const;

    feeds::FeedSettings& m_settings;
    feeds::FeedService& m_service;
    ErrorBox m_errorBox;
};

}  // namespace qm52::dialogs
