// SPDX-License-Identifier: GPL-3.0-or-later
// The endpoint's connection cap from the process's descriptor limit: sockets and the export
// files share it.
#include <sys/resource.h>

#include <algorithm>

#include "feeds/qt/MetricsServer.h"

namespace qm52::feeds {

namespace {
constexpr rlim_t FewestConnections = 8;
constexpr rlim_t MostConnections = 256;
constexpr rlim_t DescriptorShare = 4;  // a quarter of the limit at most
constexpr int PeerShare = 4;           // of the cap, for each peer address
}  // namespace

EndpointLimits DefaultEndpointLimits() {
    rlimit limit{};
    rlim_t descriptors = MostConnections * DescriptorShare;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        descriptors = limit.rlim_cur;
    EndpointLimits limits;
    limits.MaxConnections = static_cast<int>(
        std::clamp(descriptors / DescriptorShare, FewestConnections, MostConnections));
    limits.MaxConnectionsPerPeer = limits.MaxConnections / PeerShare;
    return limits;
}

}  // namespace qm52::feeds
