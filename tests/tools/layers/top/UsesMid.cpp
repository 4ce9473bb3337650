// SPDX-License-Identifier: GPL-3.0-or-later
#include "mid/Mid.h"

bool Case() { return Mid() == 43; }
