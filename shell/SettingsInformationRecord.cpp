// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/SettingsInformationRecord.h"

#include <QSettings>
#include <QString>
#include <array>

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

}  // namespace

void WriteInformationRecord() {
    QSettings record(QSettings::NativeFormat, QSettings::UserScope, "QM52", "Information");
    for (const RecordValue& value : Record)
        record.setValue(value.name, QString::fromUtf8(value.text));
    // QSettings stores all values in one write, so a failure means none of them was stored.
    record.sync();
    if (record.status() != QSettings::NoError) {
        throw settings::SettingsWriteError(std::string("Failed to set data for '") +
                                           Record.front().name + "'");
    }
}

}  // namespace qm52::shell
