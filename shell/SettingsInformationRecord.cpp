// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/SettingsInformationRecord.h"

#include <QSettings>
#include <QString>
#include <array>
#include <memory>

#include "dialogs/AboutText.h"
#include "settings/SettingsError.h"

namespace qm52::shell {

namespace {

struct RecordValue {
    const char* name;
    const char* text;
};

constexpr const char* Asterisks = "*********************";  // 21, in place of a contact

constexpr std::array<RecordValue, 6> Record{{
    // The credit and the copyright as the About dialog shows them.
    {"Reautor", dialogs::CreditLine},
    {"Copyright", dialogs::CopyrightLine},
    {"E-mail", Asterisks},
    {"Product", "Gradix 2.0F"},
    {"Version", "2.0F"},
    {"Web-Site", Asterisks},
}};

constexpr const char* RecordFileName = "Information.conf";  // a portable copy's, beside QM.ini

std::unique_ptr<QSettings> OpenRecord(const platform::ProgramFolders& folders) {
#ifndef _WIN32
    if (folders.portable)
        return std::make_unique<QSettings>(
            QString::fromStdString(folders.settings + RecordFileName), QSettings::IniFormat);
#else
    (void)folders;  // Windows keeps it in the registry, where it has always been
#endif
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "QM52",
                                       "Information");
}

}  // namespace

void WriteInformationRecord(const platform::ProgramFolders& folders) {
    const std::unique_ptr<QSettings> record = OpenRecord(folders);
    for (const RecordValue& value : Record)
        record->setValue(value.name, QString::fromUtf8(value.text));
    // QSettings stores all values in one write, so a failure means none of them was stored.
    record->sync();
    if (record->status() != QSettings::NoError) {
        throw settings::SettingsWriteError(std::string("Failed to set data for '") +
                                           Record.front().name + "'");
    }
}

}  // namespace qm52::shell
