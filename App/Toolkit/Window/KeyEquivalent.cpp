#include "Toolkit/Window/KeyEquivalent.hpp"

namespace Main::Ui {

namespace {
// The record's own equality already follows the shortcut rules.
bool RecordsEqual(KeyboardInput const& a, KeyboardInput const& b) { return a == b; }
}  // namespace

namespace KeyEquivalent {

bool operator==(KeyboardInput const& a, KeyboardInput const& b) { return RecordsEqual(a, b); }

}  // namespace KeyEquivalent

}  // namespace Main::Ui
