// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds dialog: it shows the settings, drops what a port edit cannot take, names an
// unusable field and keeps the dialog open, opens with an unusable value of QM.ini shown as
// written and why MQTT is off, refuses a password file others may read, and on OK stores the
// settings and starts what they turn on; Cancel and Escape store and start nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest/QTest>
#include <algorithm>
#include <fstream>
#include <functional>

#include "dialogs/FeedsDialog.h"
#include "feeds/FeedRules.h"
#include "feeds/qt/FeedService.h"
#include "tests/support/TestPaths.h"

namespace qm52::dialogs {
namespace {

// A loopback port that was free a moment ago.
quint16 FreePort() {
    // Port 0 lets the system pick a free one. The probe stops listening when it goes out of scope,
    // after its number was read, so the caller can use the port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The dialog and the service work on the same m_settings, so a test can check both what OK stored
// and what the service made of it.
class FeedsDialogTest : public testing::Test {
  protected:
    // The dialog with its error box recorded instead of shown.
    std::unique_ptr<FeedsDialog> Dialog() {
        // The dialog is filled from m_settings as they stand now, so a test changes them before it
        // calls this.
        auto dialog = std::make_unique<FeedsDialog>(nullptr, m_settings, m_service);
        // A real message box would wait for a user and block the test; the list also lets a test
        // count the refusals.
        dialog->SetErrorBox([this](QWidget*, const QString& message) { m_errors << message; });
        return dialog;
    }
    // Types key by key, so that the edit's limits on input apply as they do for a user. The edit
    // is cleared first, or the text would be added to the old one.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    feeds::FeedSettings m_settings;
    // Keep this after m_settings: members are built in the order of declaration, and the service
    // is built on the settings.
    feeds::FeedService m_service{m_settings, [] { return std::uint32_t{1000}; }};  // 1 s cycles
    QStringList m_errors;
};

TEST_F(FeedsDialogTest, ShowsTheSettingsAndDropsWhatAPortCannotTake) {
    m_settings.Mqtt.Host = "broker.lan";
    m_settings.Mqtt.Prefix = "home/cellar";
    auto dialog = Dialog();
    EXPECT_EQ(dialog->windowTitle(), "Feeds");
    EXPECT_FALSE(dialog->MetricsEnabled->isChecked());
    EXPECT_EQ(dialog->MetricsAddress->text(), "127.0.0.1");
    EXPECT_EQ(dialog->MetricsPort->text(), "9652");
    EXPECT_FALSE(dialog->MqttEnabled->isChecked());
    EXPECT_EQ(dialog->MqttHost->text(), "broker.lan");
    EXPECT_EQ(dialog->MqttPort->text(), "1883");
    EXPECT_EQ(dialog->Prefix->text(), "home/cellar");

    // The letter, the dash and the comma are dropped one by one and the digits around them stay:
    // 9, 1, 0, 0.
    Retype(dialog->MetricsPort, "9a1-0,0");
    EXPECT_EQ(dialog->MetricsPort->text(), "9100");
    Retype(dialog->MqttPort, "1234567");
    EXPECT_EQ(dialog->MqttPort->text(), "12345") << "five digits at most";
}

// A label shows its & as the underline of its key only when it has a field to lead to; each
// key leads to one place.
TEST_F(FeedsDialogTest, EveryLabelKeyLeadsToItsOwnField) {
    const auto dialog = Dialog();
    // Maps a key to the text that claimed it, so that a clash can name both.
    QMap<QChar, QString> keys;
    const auto takeKey = [&keys](const QString& text) {
        // Texts without an & or with nothing after it claim no key. The key is lowered, since
        // Alt+M and Alt+m are the same key.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= text.size()) return;
        const QChar key = text.at(amp + 1).toLower();
        EXPECT_FALSE(keys.contains(key))
            << text.toStdString() << " and " << keys.value(key).toStdString();
        keys.insert(key, text);
    };
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->text().contains(QLatin1Char('&'))) continue;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        takeKey(label->text());
    }
    // Check boxes are abstract buttons too, so they share one set of keys with the labels and the
    // push buttons.
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        takeKey(button->text());
    // Keeps the test from passing on nothing: with no & in the dialog the loops above would check
    // no key.
    EXPECT_GE(keys.size(), 8);
    const auto labels = dialog->findChildren<QLabel*>();
    // The loop skips labels without an &, so it would not notice if the password file's label had
    // lost its key and its buddy; this asks for the buddy directly.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&dialog](const QLabel* label) {
        return label->buddy() == dialog->PasswordFile;
    }));
}

TEST_F(FeedsDialogTest, AnUnusableFieldIsNamedAndNothingIsStored) {
    auto dialog = Dialog();
    dialog->MqttEnabled->setChecked(true);
    // The # is a wildcard of MQTT subscriptions and may not stand in a topic that is published to.
    Retype(dialog->Prefix, "qm52/#");
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains("prefix")) << m_errors.first().toStdString();
    // The check box itself was fine, yet it is not stored either: one bad field holds back the
    // whole form.
    EXPECT_FALSE(m_settings.Mqtt.Enabled);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(FeedsDialogTest, AnUnusableValueOfTheFileIsShownWithWhyMqttIsOff) {
    // Starts from the form of the default settings, so the space in the host is the only thing
    // wrong and exactly one problem is expected.
    feeds::FeedForm file = feeds::FormOf(feeds::FeedSettings{});
    file.MqttEnabled = true;
    file.MqttHost = "broker lan";
    m_settings = feeds::SettingsFromFile(file);
    ASSERT_EQ(m_service.Apply().size(), 1);

    auto dialog = Dialog();
    // isVisible() is false for a child of a window that is not shown, so the dialog must be shown
    // before the note is checked.
    dialog->show();
    EXPECT_TRUE(dialog->ProblemNote->isVisible());
    EXPECT_TRUE(dialog->ProblemNote->text().contains("Host=broker lan"))
        << dialog->ProblemNote->text().toStdString();
    EXPECT_TRUE(dialog->ProblemNote->text().contains("MQTT stays off"));
    EXPECT_EQ(dialog->MqttHost->text(), "broker lan") << "as written, not a default";

    // The bad host was only shown, not corrected, so OK without an edit must refuse it again.
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains("broker")) << m_errors.first().toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // Emptied so that the check below sees only what the second click reports.
    m_errors.clear();
    Retype(dialog->MqttHost, "127.0.0.1");
    // No broker listens on this port; OK still brings no error, so storing does not wait for a
    // connection.
    Retype(dialog->MqttPort, QString::number(FreePort()));
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_TRUE(m_settings.Rejected.empty());
    EXPECT_TRUE(m_service.Problems().isEmpty());
    const auto again = Dialog();
    // This second dialog is not shown, so isVisible() would be false in any case; isVisibleTo()
    // tells whether the note would appear along with the dialog.
    EXPECT_FALSE(again->ProblemNote->isVisibleTo(again.get())) << "nothing keeps a feed off now";
}

TEST_F(FeedsDialogTest, APasswordFileOthersMayReadIsRefusedInTheDialog) {
    test::TempDir dir;
    const std::string path = dir.File("pw");
    std::ofstream(path) << "s3cret\n";
    // 0644 lets the group and all others read the file; 0600 below leaves it to the owner alone.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    auto dialog = Dialog();
    dialog->MqttEnabled->setChecked(true);
    Retype(dialog->MqttUser, "me");
    Retype(dialog->PasswordFile, QString::fromStdString(path));
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains("chmod 600")) << m_errors.first().toStdString();
    // The message may name the file but must not give away the password in it.
    EXPECT_FALSE(m_errors.first().contains("s3cret"));
    EXPECT_FALSE(m_settings.Mqtt.Enabled);

    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    m_errors.clear();
    // The dialog is still open with its fields filled in, so only the file's mode has changed, and
    // it is looked at anew on this click.
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_TRUE(m_settings.Mqtt.Enabled);
    // The settings hold the path, not the password.
    EXPECT_EQ(m_settings.Mqtt.PasswordFile, path);
}

TEST_F(FeedsDialogTest, OkStoresTheSettingsAndStartsTheEndpoint) {
    auto dialog = Dialog();
    dialog->MetricsEnabled->setChecked(true);
    Retype(dialog->MetricsPort, "0");  // the port 0 is no port
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    EXPECT_EQ(m_errors.size(), 1);
    // The service reports port 0 as long as its endpoint is not running.
    EXPECT_EQ(m_service.MetricsPort(), 0);

    m_errors.clear();
    const quint16 port = FreePort();
    Retype(dialog->MetricsPort, QString::number(port));
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_settings.Prometheus.Enabled);
    EXPECT_EQ(m_settings.Prometheus.Port, port);
    // The stored number alone would not show that the endpoint runs; the service naming the same
    // port does.
    EXPECT_EQ(m_service.MetricsPort(), port);
}

TEST_F(FeedsDialogTest, CancelAndEscapeStoreNothingAndStartNothing) {
    const std::function<void(FeedsDialog&)> ways[] = {
        [](FeedsDialog& d) { QTest::mouseClick(d.CancelButton, Qt::LeftButton); },
        [](FeedsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    for (const auto& leave : ways) {
        auto dialog = Dialog();
        dialog->MetricsEnabled->setChecked(true);
        Retype(dialog->MetricsPort, QString::number(FreePort()));
        Retype(dialog->MqttHost, "broker.lan");
        leave(*dialog);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // Compares the whole settings with fresh defaults, so a single stored field of the three
        // edited above would show.
        EXPECT_EQ(m_settings, feeds::FeedSettings{});
        EXPECT_EQ(m_service.MetricsPort(), 0);
    }
}

}  // namespace
}  // namespace qm52::dialogs
