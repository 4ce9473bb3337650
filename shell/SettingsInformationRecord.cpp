#include "shell/SettingsInformationRecord.h"

#include <QSettings>
#include <QString>
#include <array>

#include "shell/SettingsError.h"

namespace qm52::shell {

namespace {

struct RecordValue {
    const char* name;
    const char* text;
};

constexpr const char* Asterisks = "*********************";  // 21, in place of a contact

constexpr std::array<RecordValue, 6> Record{{
    {"Reautor", "Reworked for Linux and Qt by the QM52 developers"},
    {"Copyright", "Copyright (C) 2026 the QM52 developers"},
    {"E-mail", Asterisks},
    {"Product", "Gradix 2.0F"},
    {"Version", "2.0F"},
    {"Web-Site", Asterisks},
}};

}  // namespace

void WriteInformationRecord() {
    QSettings record(QSettings::NativeFormat, QSettings::UserScope, "QM52", "Information");
    for (const RecordValue& value : Record) record.setValue(value.name, QString(value.text));
    // QSettings stores all values in one write, so a failure means none of them was stored.
    record.sync();
    if (record.status() != QSettings::NoError) {
        throw SettingsWriteError(std::string("Failed to set data for '") + Record.front().name +
                                 "'");
    }
}

}  // namespace qm52::shell
