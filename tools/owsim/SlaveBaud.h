// The baud rate the program under test set on the slave end of the pseudo-terminal, which
// the master end does not see.
#pragma once

#include <optional>
#include <string>

namespace qm52::owsim {

// The slave's output rate in baud; nothing when the slave cannot be opened (a line another
// user's program holds exclusively) or its rate is not a standard one.
std::optional<long> SlaveBaud(const std::string& slavePath);

}  // namespace qm52::owsim
