// SPDX-License-Identifier: GPL-3.0-or-later
// The one reset of the program state that every fixture starts from, so that no test sees
// what an earlier one left behind.
#pragma once

namespace qm52::test {

// Puts every variable of the program state back to the value it has when the program
// starts. The measurement is an object each test makes for itself.
void ResetProgramState();

}  // namespace qm52::test
