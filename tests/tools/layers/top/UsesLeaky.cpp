// SPDX-License-Identifier: GPL-3.0-or-later
#include "leaky/Leaky.h"

bool Case() { return Leaky() == 44; }
