// SPDX-License-Identifier: GPL-3.0-or-later
// The About dialog "About QM": product name, version, credit, copyright and a contact
// address that opens the user's mail program.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace qm52::dialogs {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    // Opens a link with the desktop's handler; tests pass their own to see the link.
    using UrlOpener = std::function<void(const QUrl&)>;
    static void OpenWithDesktop(const QUrl& url);

    explicit AboutBox(QWidget* owner, UrlOpener opener = OpenWithDesktop);

    // Controls, in painting order (later ones lie over earlier ones).
    QLabel* Img1;
    QLabel* Label1;
    QLabel* Img2;
    QLabel* Label3;
    QLabel* Label10;
    QFrame* Bevel1;
    QLabel* Label9;
    QLabel* Label5;
    QLabel* MyEMail;
    QLabel* Version;
    QPushButton* OkButton;

    void FormCreate();
    void MyEMailClick();
    void OkClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    UrlOpener m_opener;
};

}  // namespace qm52::dialogs
