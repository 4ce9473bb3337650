// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/FeedRules.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace qm52::feeds {

namespace {

constexpr char32_t FirstPrintable = U' ';

// The whole text must be one number: "80x" stops early and is refused, as are an empty text, " 80"
// and "+80", which from_chars does not read. The wide type lets 70000 or -1 parse, so that
// ValidPort refuses them by range instead of a narrow type wrapping them; a number too large even
// for 64 bits comes back as an error.
std::optional<std::uint16_t> PortOf(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return ValidPort(value);
}

// One text field: where it lives in QM.ini, how it is checked and why it may be refused.
struct FieldRule {
    FeedField Field;
    const char* Key;
    // The pointer to member lets one loop read or write whichever text of a form the rule is
    // about.
    std::string FeedForm::*Text;
    bool (*Usable)(const std::string&);
    const char* Message;
};

// The order of the rows matters: SettingsOf reports the first one that fails, and SettingsFromFile
// fills Rejected in the same order. The lambdas capture nothing, which is what lets them become
// plain function pointers.
const std::array<FieldRule, 7> Rules = {{
    {FeedField::MetricsAddress, "Address", &FeedForm::MetricsAddress,
     [](const std::string& t) { return IsValidBindAddress(t); },
     "The address to listen on must be a numeric IP address, such as 127.0.0.1 (this computer "
     "only) or 0.0.0.0 (every network)."},
    {FeedField::MetricsPort, "Port", &FeedForm::MetricsPort,
     [](const std::string& t) { return PortOf(t).has_value(); },
     "The port must be a number from 1 to 65535."},
    {FeedField::MqttHost, "Host", &FeedForm::MqttHost,
     [](const std::string& t) { return IsValidHost(t); },
     "The broker must be a host name or an IP address."},
    {FeedField::MqttPort, "Port", &FeedForm::MqttPort,
     [](const std::string& t) { return PortOf(t).has_value(); },
     "The port must be a number from 1 to 65535."},
    {FeedField::MqttUser, "User", &FeedForm::MqttUser,
     [](const std::string& t) { return IsValidUser(t); },
     "The user name may not contain blanks or control characters."},
    {FeedField::PasswordFile, "PasswordFile", &FeedForm::PasswordFile,
     [](const std::string& t) { return IsValidPasswordFile(t); },
     "The password file must be given with its full path."},
    {FeedField::Prefix, "Prefix", &FeedForm::Prefix,
     [](const std::string& t) { return IsValidTopicPrefix(t); },
     "The topic prefix is made of letters, digits, '_' and '-', in levels separated by '/', "
     "such as qm52 or home/cellar."},
}};

// The result of the search is dereferenced unchecked, so a field added to FeedField needs a row in
// Rules before anything looks it up.
const FieldRule& RuleOf(FeedField field) {
    return *std::find_if(Rules.begin(), Rules.end(),
                         [field](const FieldRule& rule) { return rule.Field == field; });
}

// The settings of a form whose every text is usable, or the rejected fields' defaults.
FeedSettings Convert(const FeedForm& form) {
    FeedSettings s;
    // An unusable text leaves the setting as FeedSettings initialised it. The generic parameters
    // let the same lambda fill strings and port numbers.
    const auto take = [&form](FeedField field, auto& setting, auto convert) {
        const std::string& text = form.*RuleOf(field).Text;
        if (RuleOf(field).Usable(text)) setting = convert(text);
    };
    const auto asText = [](const std::string& t) { return t; };
    // The dereference relies on take calling Usable first: for both ports that is PortOf itself,
    // so the optional holds a value here.
    const auto asPort = [](const std::string& t) { return *PortOf(t); };
    s.Prometheus.Enabled = form.MetricsEnabled;
    take(FeedField::MetricsAddress, s.Prometheus.Address, asText);
    take(FeedField::MetricsPort, s.Prometheus.Port, asPort);
    s.Mqtt.Enabled = form.MqttEnabled;
    take(FeedField::MqttHost, s.Mqtt.Host, asText);
    take(FeedField::MqttPort, s.Mqtt.Port, asPort);
    take(FeedField::MqttUser, s.Mqtt.User, asText);
    take(FeedField::PasswordFile, s.Mqtt.PasswordFile, asText);
    take(FeedField::Prefix, s.Mqtt.Prefix, asText);
    return s;
}

}  // namespace

FeedForm FormOf(const FeedSettings& settings) {
    FeedForm form{settings.Prometheus.Enabled,
                  settings.Prometheus.Address,
                  std::to_string(settings.Prometheus.Port),
                  settings.Mqtt.Enabled,
                  settings.Mqtt.Host,
                  std::to_string(settings.Mqtt.Port),
                  settings.Mqtt.User,
                  settings.Mqtt.PasswordFile,
                  settings.Mqtt.Prefix};
    // This runs after the form is filled because a rejected field's setting holds only the
    // default. With Port=70000 in the file, the edit shows 70000 again rather than the default
    // port.
    for (const RejectedValue& rejected : settings.Rejected)
        form.*RuleOf(rejected.Field).Text = rejected.Text;
    return form;
}

std::variant<FeedSettings, FeedFormError> SettingsOf(const FeedForm& form) {
    for (const FieldRule& rule : Rules) {
        if (!rule.Usable(form.*rule.Text)) return FeedFormError{rule.Field, rule.Message};
        // This rule spans two fields, so it waits for the PasswordFile row, by which time the user
        // name has passed its own check; that check accepts an empty name. The error names
        // MqttUser, the field that has to be filled in.
        if (rule.Field == FeedField::PasswordFile && !form.PasswordFile.empty() &&
            form.MqttUser.empty())
            return FeedFormError{FeedField::MqttUser, "A password file needs a user name."};
    }
    // Every rule has passed by now, so Convert takes each text and no default is left standing for
    // a refused one.
    return Convert(form);
}

// Convert skips the unusable texts and the loop then records them; both ask the same Usable, so a
// text is either converted or listed in Rejected. The rule that a password file needs a user name
// is not applied here but in FeedService::ApplyMqtt.
FeedSettings SettingsFromFile(const FeedForm& texts) {
    FeedSettings s = Convert(texts);
    for (const FieldRule& rule : Rules)
        if (!rule.Usable(texts.*rule.Text)) s.Rejected.push_back({rule.Field, texts.*rule.Text});
    return s;
}

// Every field but these two counts as MQTT, so a new endpoint field must be added here or its
// messages appear under the wrong section.
bool IsMqttField(FeedField field) {
    return field != FeedField::MetricsAddress && field != FeedField::MetricsPort;
}

std::vector<std::string> RejectionMessages(const FeedSettings& settings, bool mqtt) {
    std::vector<std::string> messages;
    for (const RejectedValue& rejected : settings.Rejected) {
        if (IsMqttField(rejected.Field) != mqtt) continue;
        const FieldRule& rule = RuleOf(rejected.Field);
        // Port=70000 in the MQTT section gives "QM.ini [MQTT] Port=70000 cannot be used. The port
        // must be a number from 1 to 65535."
        messages.push_back(std::string("QM.ini [") + (mqtt ? "MQTT" : "PROMETHEUS") + "] " +
                           rule.Key + "=" + rejected.Text + " cannot be used. " + rule.Message);
    }
    return messages;
}

// Backspace is character 8 and passes, while the blank, 32, does not. The range is not judged
// here: 99999 can be typed and is refused later by PortOf.
bool PortCharPasses(char32_t c) { return c < FirstPrintable || (c >= U'0' && c <= U'9'); }

}  // namespace qm52::feeds
