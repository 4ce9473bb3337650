#include "feeds/FeedRules.h"

#include <charconv>

namespace qm52::feeds {

namespace {

constexpr char32_t FirstPrintable = U' ';

std::optional<std::uint16_t> PortOf(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return ValidPort(value);
}

}  // namespace

FeedForm FormOf(const FeedSettings& settings) {
    return {settings.Prometheus.Enabled,
            settings.Prometheus.Address,
            std::to_string(settings.Prometheus.Port),
            settings.Mqtt.Enabled,
            settings.Mqtt.Host,
            std::to_string(settings.Mqtt.Port),
            settings.Mqtt.User,
            settings.Mqtt.PasswordFile,
            settings.Mqtt.Prefix};
}

std::variant<FeedSettings, FeedFormError> SettingsOf(const FeedForm& form) {
    FeedSettings s;
    s.Prometheus.Enabled = form.MetricsEnabled;
    if (!IsValidBindAddress(form.MetricsAddress))
        return FeedFormError{FeedField::MetricsAddress,
                             "The address to listen on must be a numeric IP address, "
                             "such as 127.0.0.1 (this computer only) or 0.0.0.0 (every network)."};
    s.Prometheus.Address = form.MetricsAddress;
    const auto metricsPort = PortOf(form.MetricsPort);
    if (!metricsPort)
        return FeedFormError{FeedField::MetricsPort, "The port must be a number from 1 to 65535."};
    s.Prometheus.Port = *metricsPort;

    s.Mqtt.Enabled = form.MqttEnabled;
    if (!IsValidHost(form.MqttHost))
        return FeedFormError{FeedField::MqttHost,
                             "The broker must be a host name or an IP address."};
    s.Mqtt.Host = form.MqttHost;
    const auto mqttPort = PortOf(form.MqttPort);
    if (!mqttPort)
        return FeedFormError{FeedField::MqttPort, "The port must be a number from 1 to 65535."};
    s.Mqtt.Port = *mqttPort;
    if (!IsValidUser(form.MqttUser))
        return FeedFormError{FeedField::MqttUser,
                             "The user name may not contain blanks or control characters."};
    s.Mqtt.User = form.MqttUser;
    if (!IsValidPasswordFile(form.PasswordFile))
        return FeedFormError{FeedField::PasswordFile,
                             "The password file must be given with its full path."};
    if (!form.PasswordFile.empty() && form.MqttUser.empty())
        return FeedFormError{FeedField::MqttUser, "A password file needs a user name."};
    s.Mqtt.PasswordFile = form.PasswordFile;
    if (!IsValidTopicPrefix(form.Prefix))
        return FeedFormError{FeedField::Prefix,
                             "The topic prefix is made of letters, digits, '_' and '-', in "
                             "levels separated by '/', such as qm52 or home/cellar."};
    s.Mqtt.Prefix = form.Prefix;
    return s;
}

bool PortCharPasses(char32_t c) { return c < FirstPrintable || (c >= U'0' && c <= U'9'); }

}  // namespace qm52::feeds
