// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm rules dialog: it shows the settings, OK stores them, a command line with an
// unclosed quote is named and keeps the dialog open with nothing stored, Cancel and Escape
// store nothing.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include "dialogs/AlarmRulesDialog.h"

namespace qm52::dialogs {
namespace {

// Every test starts with fresh settings and a dialog built on them, edits the fields, presses a
// button or key and then compares m_settings with what it expects. The dialog stores into that
// same object, so a changed or unchanged m_settings shows whether anything was stored. Error
// messages go to m_errors instead of a message box.
class AlarmRulesDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        m_settings.Timing = {30, 0.5L};
        m_settings.Command = "/usr/local/bin/alert --loud";
        m_settings.CommandTimeoutSeconds = 20;
        m_dialog = std::make_unique<AlarmRulesDialog>(nullptr, m_settings);
        m_dialog->SetErrorBox([this](QWidget*, const QString& message) { m_errors << message; });
    }

    // Declared before m_dialog and so destroyed after it: the dialog works on this object.
    alarm::AlarmSettings m_settings;
    std::unique_ptr<AlarmRulesDialog> m_dialog;
    QStringList m_errors;
};

TEST_F(AlarmRulesDialogTest, OkStoresWhatTheFieldsShow) {
    AlarmRulesDialog& d = *m_dialog;
    EXPECT_EQ(d.windowTitle(), "Alarm rules");
    EXPECT_EQ(d.Delay->value(), 30);
    EXPECT_DOUBLE_EQ(d.Margin->value(), 0.5);
    EXPECT_EQ(d.Command->text(), "/usr/local/bin/alert --loud");
    EXPECT_EQ(d.CommandTimeout->value(), 20);
    d.Delay->setValue(120);
    d.Margin->setValue(1.5);
    // The blanks at both ends are dropped when stored, while the quotes and the blank inside them
    // stay.
    d.Command->setText("  mail -s 'QM52 alarm' me@example.org  ");
    d.CommandTimeout->setValue(5);
    d.OkButton->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(m_errors.isEmpty());
    EXPECT_EQ(m_settings.Timing, (alarm::AlarmTiming{120, 1.5L}));
    EXPECT_EQ(m_settings.Command, "mail -s 'QM52 alarm' me@example.org");
    EXPECT_EQ(m_settings.CommandTimeoutSeconds, 5);

    d.Command->clear();  // no command at all is fine
    d.OkButton->click();
    EXPECT_EQ(m_settings.Command, "");
}

TEST_F(AlarmRulesDialogTest, AnUnusableCommandLineIsNamedAndNothingIsStored) {
    // A copy taken before the edits, to compare all fields at once.
    const alarm::AlarmSettings before = m_settings;
    m_dialog->show();
    // A valid change beside the bad command: it must not be stored either.
    m_dialog->Delay->setValue(5);
    m_dialog->Command->setText("mail -s 'alarm me@example.org");
    m_dialog->OkButton->click();
    // Positions count from one: "mail -s " takes eight characters, so the open quote is the ninth.
    EXPECT_EQ(m_errors, QStringList{"The command line cannot be used: The quote at position 9 "
                                    "is not closed."});
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_settings, before);
}

TEST_F(AlarmRulesDialogTest, CancelAndEscapeStoreNothing) {
    const alarm::AlarmSettings before = m_settings;
    // Both values differ from those of SetUp, so storing either would show in the comparison.
    m_dialog->Delay->setValue(5);
    m_dialog->Command->setText("other");
    m_dialog->CancelButton->click();
    EXPECT_EQ(m_settings, before);
    // Without showing the dialog first, the visibility check after Escape would pass even if the
    // key did nothing.
    m_dialog->show();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_settings, before);
}

}  // namespace
}  // namespace qm52::dialogs
