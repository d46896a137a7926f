// Guard flags: a bool that marks "inside one of my own operations". Setting it
// requires it to be clear and clearing it requires it to be set, so a nested or
// repeated entry is caught as a failed check.
#pragma once

namespace Main {

// Stores `value` in `*flag`. The pointer must not be null and the flag must not
// already hold `value`.
void SetGuardFlag(bool* flag, bool value);

}  // namespace Main
