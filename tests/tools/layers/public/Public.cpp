// SPDX-License-Identifier: GPL-3.0-or-later
#include "public/Public.h"

int Public() { return Low() + 3; }
