// SPDX-License-Identifier: GPL-3.0-or-later
// Where notices go: the desktop's notification service on Linux; another form of it (the
// tray's balloon on Windows) plugs in behind the same interface. Posting never waits.
#pragma once

#include "notify/Notices.h"

namespace qm52::notify {

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Shows the notice in place of the one of its kind still shown; without a service to
    // show it, nothing happens.
    virtual void Post(const Notice& notice) = 0;
};

}  // namespace qm52::notify
