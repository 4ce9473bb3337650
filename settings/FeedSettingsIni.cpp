// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FeedSettingsIni.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "feeds/FeedRules.h"

namespace qm52::settings {

namespace {

// Reads and writes the sections of the two feeds. Loading gathers the values in a form of texts
// and switches, which SettingsFromFile turns into settings; storing goes through a FeedWriter,
// which passes over the fields listed in Rejected. Each section is decided separately, so one can
// be written while the other stays out of the file.
constexpr std::string_view Prometheus = "PROMETHEUS";
constexpr std::string_view Mqtt = "MQTT";
// These lists serve only the presence test; the load and the store spell the key names themselves,
// so a new key has to be added there as well.
constexpr std::array<std::string_view, 3> PrometheusKeys = {"Enabled", "Address", "Port"};
constexpr std::array<std::string_view, 6> MqttKeys = {"Enabled", "User",         "Port",
                                                      "Host",    "PasswordFile", "Prefix"};

// One key is enough, even with an empty value; a section header with none of these keys under it
// counts as absent.
template <std::size_t N>
bool HasAnyKey(const IniFile& file, std::string_view section,
               const std::array<std::string_view, N>& keys) {
    for (std::string_view key : keys)
        if (file.ReadValue(section, key)) return true;
    return false;
}

// The writes of one file's feed sections. A key whose value was rejected at the load keeps the
// file's text until the dialog sets one.
class FeedWriter {
  public:
    FeedWriter(IniFile& file, const std::vector<feeds::RejectedValue>& rejected)
        : m_file(file), m_rejected(rejected) {}

    void WriteString(std::string_view section, std::string_view key, feeds::FeedField field,
                     const std::string& value) {
        if (!Rejected(field)) m_file.WriteString(section, key, value);
    }
    // The key name is fixed because both sections call it Port; the section and the field tell the
    // two apart.
    void WritePort(std::string_view section, feeds::FeedField field, std::uint16_t port) {
        if (!Rejected(field)) m_file.WriteInteger(section, "Port", port);
    }

  private:
    bool Rejected(feeds::FeedField field) const {
        return std::any_of(m_rejected.begin(), m_rejected.end(),
                           [field](const feeds::RejectedValue& r) { return r.Field == field; });
    }

    // Both members are references, so the file and the list must outlive the writer;
    // StoreFeedSettings keeps it only for the length of one call.
    IniFile& m_file;
    const std::vector<feeds::RejectedValue>& m_rejected;
};

}  // namespace

feeds::FeedSettings LoadFeedSettings(const IniFile& file) {
    // FormOf gives the defaults the same form as the file's values, so a port's default can stand
    // in for its text.
    const feeds::FeedForm defaults = feeds::FormOf(feeds::FeedSettings{});
    const auto text = [&file](std::string_view section, std::string_view key,
                              const std::string& fallback) {
        return file.ReadString(section, key, fallback);
    };
    feeds::FeedForm texts;
    texts.MetricsEnabled = file.ReadBool(Prometheus, "Enabled", defaults.MetricsEnabled);
    texts.MetricsAddress = text(Prometheus, "Address", defaults.MetricsAddress);
    // Read as text and not with ReadInteger, which would quietly turn an entry such as "abc" into
    // the default before SettingsFromFile could see it.
    texts.MetricsPort = text(Prometheus, "Port", defaults.MetricsPort);
    texts.MqttEnabled = file.ReadBool(Mqtt, "Enabled", defaults.MqttEnabled);
    texts.MqttHost = text(Mqtt, "Host", defaults.MqttHost);
    texts.MqttPort = text(Mqtt, "Port", defaults.MqttPort);
    texts.MqttUser = text(Mqtt, "User", defaults.MqttUser);
    texts.PasswordFile = text(Mqtt, "PasswordFile", defaults.PasswordFile);
    texts.Prefix = text(Mqtt, "Prefix", defaults.Prefix);
    return feeds::SettingsFromFile(texts);
}

void StoreFeedSettings(IniFile& file, const feeds::FeedSettings& settings) {
    using feeds::FeedField;
    const feeds::FeedSettings defaults;
    FeedWriter writer(file, settings.Rejected);
    const feeds::PrometheusSettings& prometheus = settings.Prometheus;
    if (prometheus != defaults.Prometheus || HasAnyKey(file, Prometheus, PrometheusKeys)) {
        file.WriteBool(Prometheus, "Enabled", prometheus.Enabled);
        writer.WriteString(Prometheus, "Address", FeedField::MetricsAddress, prometheus.Address);
        writer.WritePort(Prometheus, FeedField::MetricsPort, prometheus.Port);
    }
    const feeds::MqttSettings& mqtt = settings.Mqtt;
    if (mqtt != defaults.Mqtt || HasAnyKey(file, Mqtt, MqttKeys)) {
        file.WriteBool(Mqtt, "Enabled", mqtt.Enabled);
        writer.WriteString(Mqtt, "Host", FeedField::MqttHost, mqtt.Host);
        writer.WritePort(Mqtt, FeedField::MqttPort, mqtt.Port);
        writer.WriteString(Mqtt, "User", FeedField::MqttUser, mqtt.User);
        writer.WriteString(Mqtt, "PasswordFile", FeedField::PasswordFile, mqtt.PasswordFile);
        writer.WriteString(Mqtt, "Prefix", FeedField::Prefix, mqtt.Prefix);
    }
}

}  // namespace qm52::settings
