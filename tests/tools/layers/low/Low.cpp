// SPDX-License-Identifier: GPL-3.0-or-later
#include "low/Low.h"

#include "low/Secret.h"

// Hands out the value of Secret through a plain function.
int Low() { return Secret; }
