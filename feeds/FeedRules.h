// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds dialog's rules without a window: the texts of its edits turned into settings,
// or the first field that cannot be taken with the message that says why; the same rules
// for the texts of QM.ini, where an unusable value is kept and reported instead.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "feeds/FeedSettings.h"

namespace qm52::feeds {

// What the dialog's controls hold, or what QM.ini's keys say.
struct FeedForm {
    bool MetricsEnabled = false;
    std::string MetricsAddress;
    std::string MetricsPort;
    bool MqttEnabled = false;
    std::string MqttHost;
    std::string MqttPort;
    std::string MqttUser;
    std::string PasswordFile;
    std::string Prefix;
};

struct FeedFormError {
    FeedField Field;
    std::string Message;
};

// The form of the given settings; a rejected value shows as it was written.
FeedForm FormOf(const FeedSettings& settings);

// The settings, or the first field (in the dialog's order) that is not usable. Fields of a
// feed that is off are checked too, so what is kept in QM.ini is always usable.
std::variant<FeedSettings, FeedFormError> SettingsOf(const FeedForm& form);

// The settings of the texts read from QM.ini: every unusable text is kept in Rejected and its
// setting keeps the default.
FeedSettings SettingsFromFile(const FeedForm& texts);

// True for a field of the MQTT section, false for one of the endpoint's.
bool IsMqttField(FeedField field);

// One sentence per rejected value of the given feed (MQTT or the endpoint), naming the
// section, the key, the text and the rule, for the log and the dialog.
std::vector<std::string> RejectionMessages(const FeedSettings& settings, bool mqtt);

// Digits only; control characters (Backspace) pass.
bool PortCharPasses(char32_t c);

}  // namespace qm52::feeds
