// SPDX-License-Identifier: GPL-3.0-or-later
// The 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, least significant bit first) of ROM codes and
// scratchpads. owsim keeps its own copy so that it checks the program's CRC independently.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm52::owsim {

std::uint8_t DallasCrc8(const std::uint8_t* data, std::size_t count);

}  // namespace qm52::owsim
