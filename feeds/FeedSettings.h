// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of the two feeds (the Prometheus endpoint and MQTT publishing), their
// defaults and the rules that repair or refuse a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm52::feeds {

inline constexpr char DefaultBindAddress[] = "127.0.0.1";  // loopback unless set otherwise
inline constexpr std::uint16_t DefaultMetricsPort = 9652;
inline constexpr char DefaultBrokerHost[] = "localhost";
inline constexpr std::uint16_t DefaultMqttPort = 1883;
inline constexpr char DefaultTopicPrefix[] = "qm52";
inline constexpr std::size_t MaxTopicPrefixLength = 64;
inline constexpr std::size_t MaxHostLength = 253;  // the longest DNS name
inline constexpr std::size_t MaxUserLength = 64;

struct PrometheusSettings {
    bool Enabled = false;
    std::string Address = DefaultBindAddress;
    std::uint16_t Port = DefaultMetricsPort;

    bool operator==(const PrometheusSettings&) const = default;
};

struct MqttSettings {
    bool Enabled = false;
    std::string Host = DefaultBrokerHost;
    std::uint16_t Port = DefaultMqttPort;
    std::string User;
    std::string PasswordFile;  // the path of a file that holds the password, never the password
    std::string Prefix = DefaultTopicPrefix;

    bool operator==(const MqttSettings&) const = default;
};

// The fields of the two feeds, in the dialog's order.
enum class FeedField {
    MetricsAddress,
    MetricsPort,
    MqttHost,
    MqttPort,
    MqttUser,
    PasswordFile,
    Prefix
};

// A value read from QM.ini that cannot be used, kept as it was written. Its feed stays off
// until the feeds dialog sets a usable value: falling back to a default could send the
// broker's user name and password to whoever listens on that default.
struct RejectedValue {
    FeedField Field;
    std::string Text;

    bool operator==(const RejectedValue&) const = default;
};

struct FeedSettings {
    PrometheusSettings Prometheus;
    MqttSettings Mqtt;
    std::vector<RejectedValue> Rejected;  // their settings above hold the defaults

    bool operator==(const FeedSettings&) const = default;
};

// 1 to 65535; anything else (0, negative, too large) is no port.
std::optional<std::uint16_t> ValidPort(std::int64_t port);

// A numeric IPv4 or IPv6 address to listen on ("127.0.0.1", "::1", "0.0.0.0"); names are
// not taken, so the address bound is always the one written.
bool IsValidBindAddress(std::string_view address);

// The broker: a dotted quad of four decimal numbers, an IPv6 address, or a DNS name (labels
// of letters, digits, '-' and '_', the last not all digits), at most 253 characters. The old
// numeric forms ("0", "127.1", "0x7f.1", "0177.0.0.1", "2130706433"), which a resolver
// takes as addresses, are none of these.
bool IsValidHost(std::string_view host);

// A user name: printable characters without blanks, at most 64.
bool IsValidUser(std::string_view user);

// One or more topic levels separated by '/': each level non-empty, made of letters, digits,
// '_' and '-', so no value can add the wildcards '+' and '#', an extra or empty level, or a
// reserved "$" topic. At most 64 characters.
bool IsValidTopicPrefix(std::string_view prefix);

// An absolute path without control characters, or empty for no password.
bool IsValidPasswordFile(std::string_view path);

}  // namespace qm52::feeds
