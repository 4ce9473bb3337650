// SPDX-License-Identifier: GPL-3.0-or-later
// The serial line the service opens for COM<n>: by the window's rules (a link ports/comN,
// else the discovered lines, /dev/serial/by-id first), with ports/ beside the service's own
// settings file rather than in the window's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm52::service {

// The path COM<port> stands for, as uartio opens it (links followed then, so a converter that
// comes back under another name is found again by its link); nothing when it stands for none.
std::optional<std::string> ServicePortPath(std::uint8_t port, const std::string& settingsFolder);

}  // namespace qm52::service
