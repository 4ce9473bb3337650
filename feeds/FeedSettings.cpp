// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/FeedSettings.h"

#ifdef _WIN32
#include <ws2tcpip.h>  // inet_pton, from ws2_32
#else
#include <arpa/inet.h>
#endif

#include <algorithm>

namespace qm52::feeds {

namespace {

constexpr std::int64_t LastPort = 65535;

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsTopicLevelChar(char c) { return IsAsciiAlnum(c) || c == '_' || c == '-'; }

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }

constexpr std::size_t MaxLabelLength = 63;

bool IsAllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// One part of the old numeric address forms: decimal, octal (a leading 0) or hexadecimal
// ("0x", with or without digits).
bool IsOldNumericPart(std::string_view part) {
    if (part.size() >= 2 && part[0] == '0' && (part[1] | 0x20) == 'x')
        return std::all_of(part.begin() + 2, part.end(), IsHexDigit);
    return IsAllDigits(part);
}

// A DNS label: letters, digits and '-' (and '_', which local names carry), 1 to 63 of them,
// neither end a '-'.
bool IsHostLabel(std::string_view label) {
    return !label.empty() && label.size() <= MaxLabelLength && label.front() != '-' &&
           label.back() != '-' && std::all_of(label.begin(), label.end(), [](char c) {
               return IsAsciiAlnum(c) || c == '-' || c == '_';
           });
}

// A dotted quad of four decimal numbers, or an IPv6 address.
bool IsAddressLiteral(std::string_view text) {
    const std::string literal(text);
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, literal.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, literal.c_str(), buffer) == 1;
}

}  // namespace

std::optional<std::uint16_t> ValidPort(std::int64_t port) {
    if (port < 1 || port > LastPort) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

bool IsValidBindAddress(std::string_view address) { return IsAddressLiteral(address); }

bool IsValidHost(std::string_view host) {
    if (host.empty() || host.size() > MaxHostLength) return false;
    if (IsAddressLiteral(host)) return true;
    // A name: the resolver reads any numeric form as an address of its own (inet_aton's "0",
    // "127.1", "0x7f.1", "0177.0.0.1", "2130706433"), so those never pass as a name.
    if (host.back() == '.') host.remove_suffix(1);
    std::size_t levelStart = 0;
    bool lastLabelNumeric = false;
    bool allLabelsNumeric = true;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '.') continue;
        const std::string_view label = host.substr(levelStart, i - levelStart);
        if (!IsHostLabel(label)) return false;
        lastLabelNumeric = IsAllDigits(label);
        allLabelsNumeric = allLabelsNumeric && IsOldNumericPart(label);
        levelStart = i + 1;
    }
    return !lastLabelNumeric && !allLabelsNumeric;
}

bool IsValidUser(std::string_view user) {
    return user.size() <= MaxUserLength && std::none_of(user.begin(), user.end(), IsControlOrBlank);
}

bool IsValidTopicPrefix(std::string_view prefix) {
    if (prefix.empty() || prefix.size() > MaxTopicPrefixLength) return false;
    std::size_t levelStart = 0;
    for (std::size_t i = 0; i <= prefix.size(); ++i) {
        if (i == prefix.size() || prefix[i] == '/') {
            if (i == levelStart) return false;  // an empty level
            levelStart = i + 1;
        } else if (!IsTopicLevelChar(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool IsValidPasswordFile(std::string_view path) {
    if (path.empty()) return true;
    return path.front() == '/' && std::none_of(path.begin(), path.end(), [](char c) {
               return static_cast<unsigned char>(c) < ' ' || c == '\x7f';
           });
}

}  // namespace qm52::feeds
