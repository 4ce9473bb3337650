// SPDX-License-Identifier: GPL-3.0-or-later
// Whether anybody else has a terminal line open: what tells an exclusive mode left behind by
// a program that was killed from another program's hold. POSIX only; not exported.
#pragma once

namespace qm52::uartio {

// True when a descriptor other than fd, in this process or any other, is open on the device
// fd is open on. A process whose descriptors cannot be read counts as one that has it open.
bool LineOpenElsewhere(int fd);

}  // namespace qm52::uartio
