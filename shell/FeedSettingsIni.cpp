/*
 * Carries the Prometheus and MQTT settings between the INI file and the shared feeds::Feeds.
 * Loading fills a local set, with a default-constructed FeedSettings supplying what the file
 * lacks, repairs its texts and then assigns it to feeds::Feeds as a whole. Storing reads
 * feeds::Feeds and, for each of the two sections, writes either all its keys or none. A load
 * therefore has to come before the first store, or the store would replace the file's values with
 * whatever feeds::Feeds holds.
 */
#include "shell/FeedSettingsIni.h"

#include <array>
#include <string_view>

#include "feeds/FeedSettings.h"

namespace qm52::shell {

namespace {

constexpr std::string_view Prometheus = "PROMETHEUS";
constexpr std::string_view Mqtt = "MQTT";
constexpr std::array<std::string_view, 3> PrometheusKeys = {"Enabled", "Address", "Port"};
// Has to name each key StoreFeedSettings writes to the section, since HasAnyKey finds only what is
// listed; the order does not matter.
constexpr std::array<std::string_view, 6> MqttKeys = {"Enabled", "User",         "Port",
                                                      "Host",    "PasswordFile", "Prefix"};

template <std::size_t N>
bool HasAnyKey(const IniFile& file, std::string_view section,
               const std::array<std::string_view, N>& keys) {
    for (std::string_view key : keys)
        if (file.ReadValue(section, key)) return true;
    return false;
}

std::uint16_t ReadPort(const IniFile& file, std::string_view section, std::uint16_t fallback) {
    // The fallback serves twice: for a key that gives no number, and for a number ValidPort
    // refuses.
    return feeds::ValidPort(file.ReadInteger(section, "Port", fallback)).value_or(fallback);
}

}  // namespace

void LoadFeedSettings(const IniFile& file) {
    const feeds::FeedSettings defaults;
    feeds::FeedSettings settings;
    feeds::PrometheusSettings& prometheus = settings.Prometheus;
    prometheus.Enabled = file.ReadBool(Prometheus, "Enabled", defaults.Prometheus.Enabled);
    prometheus.Address = file.ReadString(Prometheus, "Address", defaults.Prometheus.Address);
    prometheus.Port = ReadPort(file, Prometheus, defaults.Prometheus.Port);

    feeds::MqttSettings& mqtt = settings.Mqtt;
    mqtt.Enabled = file.ReadBool(Mqtt, "Enabled", defaults.Mqtt.Enabled);
    mqtt.Host = file.ReadString(Mqtt, "Host", defaults.Mqtt.Host);
    mqtt.Port = ReadPort(file, Mqtt, defaults.Mqtt.Port);
    mqtt.User = file.ReadString(Mqtt, "User", defaults.Mqtt.User);
    mqtt.PasswordFile = file.ReadString(Mqtt, "PasswordFile", defaults.Mqtt.PasswordFile);
    mqtt.Prefix = file.ReadString(Mqtt, "Prefix", defaults.Mqtt.Prefix);

    // Repairs come before the assignment, so feeds::Feeds does not receive the texts as they stood
    // in the file.
    feeds::RepairTexts(settings);
    feeds::Feeds = settings;
}

void StoreFeedSettings(IniFile& file) {
    const feeds::FeedSettings defaults;
    const feeds::PrometheusSettings& prometheus = feeds::Feeds.Prometheus;
    // Defaults are written too once the section has a key, because a value set back to its default
    // must replace the old line. A file without the section stays without it while nothing
    // differs.
    if (prometheus != defaults.Prometheus || HasAnyKey(file, Prometheus, PrometheusKeys)) {
        file.WriteBool(Prometheus, "Enabled", prometheus.Enabled);
        file.WriteString(Prometheus, "Address", prometheus.Address);
        file.WriteInteger(Prometheus, "Port", prometheus.Port);
    }
    const feeds::MqttSettings& mqtt = feeds::Feeds.Mqtt;
    if (mqtt != defaults.Mqtt || HasAnyKey(file, Mqtt, MqttKeys)) {
        file.WriteBool(Mqtt, "Enabled", mqtt.Enabled);
        file.WriteString(Mqtt, "Host", mqtt.Host);
        file.WriteInteger(Mqtt, "Port", mqtt.Port);
        file.WriteString(Mqtt, "User", mqtt.User);
        file.WriteString(Mqtt, "PasswordFile", mqtt.PasswordFile);
        file.WriteString(Mqtt, "Prefix", mqtt.Prefix);
    }
}

}  // namespace qm52::shell
