// SPDX-License-Identifier: GPL-3.0-or-later
#include "feeds/FeedSnapshot.h"

#include <charconv>

namespace qm52::feeds {

// The shortest form of a double takes at most 24 characters, so 32 always suffice.
std::string NumberText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace qm52::feeds
