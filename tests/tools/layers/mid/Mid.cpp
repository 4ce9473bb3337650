// SPDX-License-Identifier: GPL-3.0-or-later
#include "mid/Mid.h"

#include "low/Low.h"

// Builds on Low(): 42 there gives 43 here.
int Mid() { return Low() + 1; }
