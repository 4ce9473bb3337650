// SPDX-License-Identifier: GPL-3.0-or-later
// The Prometheus text exposition of a feed snapshot: what GET /metrics answers.
#pragma once

#include <string>

#include "feeds/FeedSnapshot.h"

namespace qm52::feeds {

inline constexpr char MetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// Every metric with its HELP and TYPE lines. The temperature carries the sensor type and
// serial as labels and is left out while no valid reading is current; the time of the last
// valid reading is left out until there is one.
std::string MetricsText(const FeedSnapshot& snapshot);

// A label value with backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& value);

}  // namespace qm52::feeds
