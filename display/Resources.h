// The embedded assets (alarm sound, thermometer scale, About pictures). They live in a static
// library, which the linker would drop unless something refers to them: the program and
// the tests call InitResources once before they use one.
#pragma once

namespace qm52::display {

void InitResources();  // any number of calls; only the first registers

}  // namespace qm52::display
