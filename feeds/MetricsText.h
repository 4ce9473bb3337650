// SPDX-License-Identifier: GPL-3.0-or-later
// The Prometheus text exposition of a feed snapshot: what GET /metrics answers.
#pragma once

#include <string>

#include "feeds/FeedSnapshot.h"

namespace qm52::feeds {

inline constexpr char MetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// Every metric with its HELP and TYPE lines. The temperature has one sample per sensor with a
// current valid reading, labelled with the sensor's type, identity (serial) and name when it
// has one; each sensor of the bus has its reading error and the time of its last valid
// reading. The unlabelled samples (the last reading time, the sensor error, the alarm) are the
// shown sensor's. A time is left out until there is one.
std::string MetricsText(const FeedSnapshot& snapshot);

// A label value with backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& value);

}  // namespace qm52::feeds
