// One running instance per user: the first start listens on a local socket named after the
// program and the user id; a later start asks it to show its window and then ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace qm52::platform {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // baseName is made per user by appending the user id ($USER may be unset).
    explicit SingleInstance(const QString& baseName, QObject* parent = nullptr);

    // True when this is the first instance: it now listens. False when another instance
    // answered; that one has been asked to bring its window to the front. A socket left
    // by a crashed instance is cleared, but only after nobody answered on it.
    bool Claim();

    QString ServerName() const { return m_name; }

  signals:
    // A later start asked for the window (emitted on the GUI thread).
    void ShowRequested();

  private:
    bool AskRunningInstance();
    void OnNewConnection();

    QString m_name;
    QLocalServer m_server;
};

}  // namespace qm52::platform
