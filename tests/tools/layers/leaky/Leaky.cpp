// SPDX-License-Identifier: GPL-3.0-or-later
#include "leaky/Leaky.h"

int Leaky() { return Low() + 2; }
