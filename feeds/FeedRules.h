// The feeds dialog's rules without a window: the texts of its edits turned into settings,
// or the first field that cannot be taken with the message that says why.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "feeds/FeedSettings.h"

namespace qm52::feeds {

enum class FeedField {
    MetricsAddress,
    MetricsPort,
    MqttHost,
    MqttPort,
    MqttUser,
    PasswordFile,
    Prefix
};

// What the dialog's controls hold.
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

// The form of the given settings.
FeedForm FormOf(const FeedSettings& settings);

// The settings, or the first field (in the dialog's order) that is not usable. Fields of a
// feed that is off are checked too, so what is kept in QM.ini is always usable.
std::variant<FeedSettings, FeedFormError> SettingsOf(const FeedForm& form);

// Digits only; control characters (Backspace) pass.
bool PortCharPasses(char32_t c);

}  // namespace qm52::feeds
