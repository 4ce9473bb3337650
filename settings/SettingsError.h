// SPDX-License-Identifier: GPL-3.0-or-later
// A settings write that failed. Its text is what the standard error box shows; the close
// handler that caught it shows the box and leaves the window open.
#pragma once

#include <stdexcept>

namespace qm52::settings {

class SettingsWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace qm52::settings
