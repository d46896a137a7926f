// One record for a key the user pressed and for a keyboard shortcut the
// program defines (a default or cancel button's key, a menu item's, an
// alert's cancel action): character text, one of the fixed non-character keys
// (arrows, Return, Escape, function keys...), or one of forty modifiable
// character keys (letters, digits and four punctuation marks) with modifiers.
//
// Modifiers keep the program's own names: cmd is the primary shortcut
// modifier, which is Control on this desktop; alt is Alt; ctrl is the Meta
// (Super) key; shift is Shift. Key equivalents are kept as texts (the
// private-use characters of the arrow and function keys among them) with a
// modifier mask (alt bit 19, cmd 20, ctrl 18, shift 17), and are turned into
// Qt key sequences only where a button or a menu item takes them.
#pragma once

#include <cstdint>
#include <optional>

#include "CommonCpp/String.hpp"

class QAbstractButton;
class QAction;
class QKeyEvent;
class QKeySequence;

namespace Main::Ui {

// 0 to 26: down, left, right, up, delete, forward delete, end, return,
// escape, home, insert, menu, page down, page up, tab, F1 to F12.
using NoncharKey = int;
inline constexpr NoncharKey kNoncharKeyDown = 0;
inline constexpr NoncharKey kNoncharKeyUp = 3;
inline constexpr NoncharKey kNoncharKeyReturn = 7;
inline constexpr NoncharKey kNoncharKeyEscape = 8;
// 0 to 39: "a" to "z", "0" to "9", ":", ",", ".", ";".
using ModifiableCharKey = int64_t;

struct KeyboardModifiers {
  bool alt = false;    // value 1
  bool cmd = false;    // value 2
  bool ctrl = false;   // value 4
  bool shift = false;  // value 8
  friend bool operator==(KeyboardModifiers const&, KeyboardModifiers const&) = default;
};

struct KeyboardInputExtraState {
  bool capsLock = false;

  // A key-press event (anything else stops the program).
  static KeyboardInputExtraState FromNativeEvent(QKeyEvent const* event);
};

class KeyboardInput {
 public:
  static KeyboardInput MakeCharText(Main::String text);
  static KeyboardInput MakeNoncharKey(NoncharKey key, KeyboardModifiers modifiers);
  static KeyboardInput MakeModifiableCharKey(ModifiableCharKey key, KeyboardModifiers modifiers);

  // A key-press event (anything else stops the program); empty when the key
  // produced no text that can be read.
  static std::optional<KeyboardInput> FromNativeEvent(QKeyEvent const* event);

  int GetKind() const { return _kind; }
  // Each stops the program when the field is empty.
  Main::String const& GetCharTextOrDie() const;
  NoncharKey GetNoncharKeyOrDie() const;
  ModifiableCharKey GetModifiableCharKeyOrDie() const;
  KeyboardModifiers GetModifiersOrDie() const;

  // Same kind and: the same text; or the same key and modifiers.
  friend bool operator==(KeyboardInput const& a, KeyboardInput const& b);

 private:
  int _kind = 0;
  std::optional<Main::String> _charTextX;
  std::optional<NoncharKey> _noncharKeyX;
  std::optional<ModifiableCharKey> _modifiableCharKeyX;
  std::optional<KeyboardModifiers> _modifiersX;
};

namespace KeyboardShortcut {

// Native modifier-mask bits of a key equivalent.
inline constexpr uint64_t kShiftMask = uint64_t{1} << 17;
inline constexpr uint64_t kCtrlMask = uint64_t{1} << 18;
inline constexpr uint64_t kAltMask = uint64_t{1} << 19;
inline constexpr uint64_t kCmdMask = uint64_t{1} << 20;

// The key equivalent (text) and modifier mask of an input; either out pointer
// may be null.
void GetKeyEquivalent(KeyboardInput const& input, Main::String* keyEquivalent, uint64_t* modifierMask);
// The Qt shortcut of an input; empty for no input.
QKeySequence MakeKeySequence(std::optional<KeyboardInput> const& input);
// Gives the button or the menu item the input as its shortcut (none for an
// empty input); a null target stops the program.
void ApplyToButton(std::optional<KeyboardInput> const& input, QAbstractButton* button);
void ApplyToMenuItem(std::optional<KeyboardInput> const& input, QAction* item);
// The shortcut as the program shows it: modifier glyphs in the order ⌃ ⌥ ⇧ ⌘,
// then the key.
Main::String MakeDisplayText(KeyboardInput const& input);
// Whether a typed key matches a shortcut, with Caps Lock taken into account.
bool InputsMatch(KeyboardInput const& first, KeyboardInput const& second, KeyboardInputExtraState const& extra);

}  // namespace KeyboardShortcut

}  // namespace Main::Ui
