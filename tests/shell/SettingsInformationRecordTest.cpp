// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dialogs/AboutText.h"
#include "settings/SettingsError.h"
#include "shell/SettingsInformationRecord.h"
#include "tests/support/TestPaths.h"

namespace qm52::shell {
namespace {

// Nothing here may reach the real user's configuration, not even by accident: the home and
// configuration folders point into a temporary folder before the first QSettings exists.
const test::TempDir& IsolatedHome() {
    static const test::TempDir home;
    return home;
}
const bool homeIsolated = [] {
    setenv("HOME", IsolatedHome().Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", IsolatedHome().File(".config").c_str(), 1);
    return true;
}();

class InformationRecordTest : public testing::Test {
  protected:
    void UsePath(const std::string& folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder));
    }
    test::TempDir m_dir;
};

// An installed copy writes the record in the user's configuration, a portable one beside its
// QM.ini and nowhere else.
TEST_F(InformationRecordTest, WritesTheSixValuesAsStringsWhereTheCopyKeepsItsFiles) {
    ASSERT_TRUE(homeIsolated);
    struct Case {
        bool portable;
        std::string written;
        std::string untouched;
    };
    test::TempDir native;
    test::TempDir beside;
    UsePath(native.Path());
    for (const Case& c :
         {Case{false, native.File("QM52/Information.conf"), beside.File("Information.conf")},
          Case{true, beside.File("Information.conf"), native.File("QM52/Information.conf")}}) {
        std::filesystem::remove(c.written);
        const platform::ProgramFolders folders{c.portable, beside.Path() + "/",
                                               beside.Path() + "/", {}};
        WriteInformationRecord(folders);

        ASSERT_TRUE(std::filesystem::exists(c.written)) << c.written;
        EXPECT_FALSE(std::filesystem::exists(c.untouched)) << c.untouched;
        QSettings record(QString::fromStdString(c.written), QSettings::IniFormat);
        const QString asterisks(21, '*');
        EXPECT_EQ(record.allKeys().size(), 6);
        // The credit and copyright of the About dialog; the copyright carries its year.
        EXPECT_EQ(record.value("Reautor").toString(), QString::fromUtf8(dialogs::CreditLine));
        EXPECT_EQ(record.value("Copyright").toString(), QString::fromUtf8(dialogs::CopyrightLine));
        EXPECT_TRUE(
            record.value("Copyright").toString().contains(QRegularExpression("\\b20\\d\\d\\b")));
        EXPECT_EQ(record.value("E-mail").toString(), asterisks);
        EXPECT_EQ(record.value("Product").toString(), "Gradix 2.0F");
        EXPECT_EQ(record.value("Version").toString(), "2.0F");
        EXPECT_EQ(record.value("Web-Site").toString(), asterisks);

        // Written at every close: a second write replaces the values, it does not fail.
        WriteInformationRecord(folders);
        EXPECT_EQ(
            QSettings(QString::fromStdString(c.written), QSettings::IniFormat).allKeys().size(), 6);
        std::filesystem::remove(c.written);
    }
}

TEST_F(InformationRecordTest, ARecordThatCannotBeWrittenRaisesTheError) {
    // A file where the organisation's folder should be stops every user, root included.
    std::ofstream(m_dir.File("QM52")) << "in the way";
    UsePath(m_dir.Path());
    try {
        WriteInformationRecord(
            platform::ProgramFolders{false, m_dir.File("settings/"), m_dir.File("data/"), {}});
        FAIL() << "no error";
    } catch (const settings::SettingsWriteError& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'Reautor'");
    }
}

}  // namespace
}  // namespace qm52::shell
