// SPDX-License-Identifier: GPL-3.0-or-later
// The endpoint's connection cap on Windows: sockets are handles there, not descriptors the
// export files would run short of, so the cap is the POSIX form's largest.
#include "feeds/qt/MetricsServer.h"

namespace qm52::feeds {

EndpointLimits DefaultEndpointLimits() {
    EndpointLimits limits;
    limits.MaxConnections = 256;
    limits.MaxConnectionsPerPeer = 64;  // a quarter, as on POSIX
    return limits;
}

}  // namespace qm52::feeds
