// SPDX-License-Identifier: GPL-3.0-or-later
// Where notices go: the desktop's notification service on Linux; another form of it (the
// tray's balloon on Windows) plugs in behind the same interface. Posting never waits.
#pragma once

#include "notify/Notices.h"

namespace qm52::notify {

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Does what the notice's action says with the notice of its kind still shown: replaces
    // it, withdraws it, or withdraws it and shows this one anew. Without a service to show
    // it, nothing happens.
    virtual void Post(const Notice& notice) = 0;
};

}  // namespace qm52::notify
