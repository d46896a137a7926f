// Equality of two keyboard shortcuts: the same kind and, for character text,
// the same text; for a key, the same key and the same four modifiers.
#pragma once

#include "Toolkit/KeyboardInput.hpp"

namespace Main::Ui::KeyEquivalent {

bool operator==(KeyboardInput const& a, KeyboardInput const& b);

}  // namespace Main::Ui::KeyEquivalent
