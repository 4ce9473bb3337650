#include "feeds/FeedSnapshot.h"

#include <charconv>
#include <cstdio>

namespace qm52::feeds {

std::string SerialText(std::uint32_t serialHigh, std::uint32_t serialLow) {
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(serialHigh),
                  static_cast<unsigned>(serialLow));
    return text;
}

std::string NumberText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace qm52::feeds
