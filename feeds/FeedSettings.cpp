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

}  // namespace

std::optional<std::uint16_t> ValidPort(std::int64_t port) {
    if (port < 1 || port > LastPort) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

bool IsValidBindAddress(std::string_view address) {
    const std::string text(address);
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

bool IsValidHost(std::string_view host) {
    return !host.empty() && host.size() <= MaxHostLength &&
           std::all_of(host.begin(), host.end(), [](char c) {
               return IsAsciiAlnum(c) || c == '-' || c == '.' || c == ':' || c == '_';
           });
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
