// The feeds dialog "Feeds": the Prometheus endpoint and MQTT publishing, on or off, with
// their addresses, ports, user, password file and topic prefix. OK checks every field,
// stores the settings and restarts the feeds.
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

class TFeeds : public QDialog {
    Q_OBJECT
  public:
    TFeeds(QWidget* owner, feeds::FeedService& service);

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
    QPushButton* BTN_SelectPasswordFile;
    QLineEdit* Prefix;
    QLabel* PasswordNote;
    QPushButton* BTN_OK;
    QPushButton* BTN_Cancel;

    // Shows message in an error box (caption "Error"); tests replace it.
    using ErrorBox = std::function<void(QWidget* owner, const QString& message)>;
    void SetErrorBox(ErrorBox box) { m_errorBox = std::move(box); }

    void BTN_SelectPasswordFileClick();
    // Takes the fields, or names the first unusable one and keeps the dialog open.
    void BTN_OKClick();

  private:
    feeds::FeedForm Form() const;
    QLineEdit* EditOf(feeds::FeedField field) const;

    feeds::FeedService& m_service;
    ErrorBox m_errorBox;
};

}  // namespace qm52::dialogs
