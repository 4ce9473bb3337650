// SPDX-License-Identifier: GPL-3.0-or-later
#include "low/Secret.h"

bool Case() { return Secret == 42; }
