// SPDX-License-Identifier: GPL-3.0-or-later
#include "low/Low.h"

bool Case() { return Low() == 42; }
