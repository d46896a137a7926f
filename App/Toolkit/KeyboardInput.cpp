#include "Toolkit/KeyboardInput.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>

#include <array>
#include <sstream>
#include <string>
#include <unordered_map>

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

namespace {

struct NoncharRow {
  char32_t keyEquivalent;
  char const* displayText;
  Qt::Key qtKey;
};

// Indexed by NoncharKey.
std::array<NoncharRow, 27> const kNoncharRows = {{
    {0xF701, "\u2193", Qt::Key_Down},
    {0xF702, "\u2190", Qt::Key_Left},
    {0xF703, "\u2192", Qt::Key_Right},
    {0xF700, "\u2191", Qt::Key_Up},
    {0x0008, "\u232B", Qt::Key_Backspace},
    {0xF728, "\u2326", Qt::Key_Delete},
    {0xF72B, "\u2198", Qt::Key_End},
    {0x000D, "\u21A9", Qt::Key_Return},
    {0x001B, "\u238B", Qt::Key_Escape},
    {0xF729, "\u2196", Qt::Key_Home},
    {0xF727, "Insert", Qt::Key_Insert},
    {0x0010, "Menu", Qt::Key_Menu},
    {0xF72D, "\u21DF", Qt::Key_PageDown},
    {0xF72C, "\u21DE", Qt::Key_PageUp},
    {0x0009, "\u21E5", Qt::Key_Tab},
    {0xF704, "F1", Qt::Key_F1},
    {0xF705, "F2", Qt::Key_F2},
    {0xF706, "F3", Qt::Key_F3},
    {0xF707, "F4", Qt::Key_F4},
    {0xF708, "F5", Qt::Key_F5},
    {0xF709, "F6", Qt::Key_F6},
    {0xF70A, "F7", Qt::Key_F7},
    {0xF70B, "F8", Qt::Key_F8},
    {0xF70C, "F9", Qt::Key_F9},
    {0xF70D, "F10", Qt::Key_F10},
    {0xF70E, "F11", Qt::Key_F11},
    {0xF70F, "F12", Qt::Key_F12},
}};

// Indexed by ModifiableCharKey: the lower-case character (the key equivalent).
constexpr char kModifiableChars[] = "abcdefghijklmnopqrstuvwxyz0123456789:,.;";
constexpr int64_t kModifiableCharCount = 40;

std::string Utf8Of(char32_t codePoint) {
  QString const text = QString::fromUcs4(&codePoint, 1);
  return text.toStdString();
}

// The keys Qt reports for the non-character keys, to their values.
std::unordered_map<int, NoncharKey> const& QtKeyToNonchar() {
  static std::unordered_map<int, NoncharKey> const table = [] {
    std::unordered_map<int, NoncharKey> made;
    for (NoncharKey value = 0; value < static_cast<NoncharKey>(kNoncharRows.size()); ++value) {
      made.emplace(kNoncharRows[static_cast<size_t>(value)].qtKey, value);
    }
    made.emplace(Qt::Key_Enter, 7);    // the keypad's Enter is Return
    made.emplace(Qt::Key_Backtab, 14);  // Shift+Tab arrives as its own key
    return made;
  }();
  return table;
}

// Qt reports a character key by its upper-case character.
std::optional<ModifiableCharKey> ModifiableCharOfQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    return key - Qt::Key_A;
  }
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    return 26 + (key - Qt::Key_0);
  }
  switch (key) {
    case Qt::Key_Colon:
      return 36;
    case Qt::Key_Comma:
      return 37;
    case Qt::Key_Period:
      return 38;
    case Qt::Key_Semicolon:
      return 39;
    default:
      return std::nullopt;
  }
}

KeyboardModifiers ModifiersOf(Qt::KeyboardModifiers modifiers) {
  KeyboardModifiers result;
  result.alt = modifiers.testFlag(Qt::AltModifier);
  result.cmd = modifiers.testFlag(Qt::ControlModifier);
  result.ctrl = modifiers.testFlag(Qt::MetaModifier);
  result.shift = modifiers.testFlag(Qt::ShiftModifier);
  return result;
}

Qt::KeyboardModifiers QtModifiersOf(KeyboardModifiers modifiers) {
  Qt::KeyboardModifiers result;
  result.setFlag(Qt::AltModifier, modifiers.alt);
  result.setFlag(Qt::ControlModifier, modifiers.cmd);
  result.setFlag(Qt::MetaModifier, modifiers.ctrl);
  result.setFlag(Qt::ShiftModifier, modifiers.shift);
  return result;
}

bool HasControlCharacter(QString const& text) {
  for (QChar const c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      return true;
    }
  }
  return false;
}

// The characters of a key as without modifiers: the text it typed, or, when a
// modifier turned that into a control character, the key's own character.
QString CharactersOf(QKeyEvent const& event) {
  QString const text = event.text();
  if (!text.isEmpty() && !HasControlCharacter(text)) {
    return text;
  }
  int const key = event.key();
  if (key > 0 && key < 0x01000000) {
    char32_t const codePoint = static_cast<char32_t>(key);
    return QString::fromUcs4(&codePoint, 1);
  }
  return {};
}

char CharOfModifiableCharKey(ModifiableCharKey key, bool upperCase) {
  char const c = key >= 1 && key < kModifiableCharCount ? kModifiableChars[key] : 'a';
  return upperCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<char> PrintableCharOfText(Main::String const& text) {
  std::string const& bytes = text.GetStdString();
  if (bytes.size() == 1 && bytes[0] >= 32 && bytes[0] <= 126) {
    return bytes[0];
  }
  return std::nullopt;
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

KeyboardInputExtraState KeyboardInputExtraState::FromNativeEvent(QKeyEvent const* event) {
  CHECK(event != nullptr && event->type() == QEvent::KeyPress);
  // Qt keeps Caps Lock out of its modifiers; the X11 state of the event has it
  // as its Lock bit.
  constexpr quint32 kX11LockMask = 0x2;
  KeyboardInputExtraState state;
  state.capsLock = (event->nativeModifiers() & kX11LockMask) != 0;
  return state;
}

KeyboardInput KeyboardInput::MakeCharText(Main::String text) {
  KeyboardInput input;
  input._kind = 0;
  input._charTextX = std::move(text);
  return input;
}

KeyboardInput KeyboardInput::MakeNoncharKey(NoncharKey key, KeyboardModifiers modifiers) {
  KeyboardInput input;
  input._kind = 1;
  input._noncharKeyX = key;
  input._modifiersX = modifiers;
  return input;
}

KeyboardInput KeyboardInput::MakeModifiableCharKey(ModifiableCharKey key, KeyboardModifiers modifiers) {
  KeyboardInput input;
  input._kind = 2;
  input._modifiableCharKeyX = key;
  input._modifiersX = modifiers;
  return input;
}

std::optional<KeyboardInput> KeyboardInput::FromNativeEvent(QKeyEvent const* event) {
  CHECK(event != nullptr && event->type() == QEvent::KeyPress);
  auto const& nonchar = QtKeyToNonchar();
  if (auto const found = nonchar.find(event->key()); found != nonchar.end()) {
    return MakeNoncharKey(found->second, ModifiersOf(event->modifiers()));
  }
  if (std::optional<ModifiableCharKey> const key = ModifiableCharOfQtKey(event->key())) {
    return MakeModifiableCharKey(*key, ModifiersOf(event->modifiers()));
  }
  // Any other key is its text, without modifiers; a key that typed nothing
  // (a modifier alone) gives nothing.
  QString const characters = CharactersOf(*event);
  if (characters.isEmpty()) {
    return std::nullopt;
  }
  std::optional<Main::String> text = Main::MakeStringQ(characters);
  if (!text) {
    return std::nullopt;
  }
  return MakeCharText(std::move(*text));
}

Main::String const& KeyboardInput::GetCharTextOrDie() const {
  CHECK(_charTextX.has_value());
  return *_charTextX;
}

NoncharKey KeyboardInput::GetNoncharKeyOrDie() const {
  CHECK(_noncharKeyX.has_value());
  return *_noncharKeyX;
}

ModifiableCharKey KeyboardInput::GetModifiableCharKeyOrDie() const {
  CHECK(_modifiableCharKeyX.has_value());
  return *_modifiableCharKeyX;
}

KeyboardModifiers KeyboardInput::GetModifiersOrDie() const {
  CHECK(_modifiersX.has_value());
  return *_modifiersX;
}

bool operator==(KeyboardInput const& a, KeyboardInput const& b) {
  if (a._kind != b._kind) {
    return false;
  }
  switch (a._kind) {
    case 0:
      return a.GetCharTextOrDie().GetStdString() == b.GetCharTextOrDie().GetStdString();
    case 1:
      return a.GetModifiersOrDie() == b.GetModifiersOrDie() && a.GetNoncharKeyOrDie() == b.GetNoncharKeyOrDie();
    case 2:
      return a.GetModifiersOrDie() == b.GetModifiersOrDie() &&
             a.GetModifiableCharKeyOrDie() == b.GetModifiableCharKeyOrDie();
    default:
      return false;
  }
}

namespace KeyboardShortcut {

void GetKeyEquivalent(KeyboardInput const& input, Main::String* keyEquivalent, uint64_t* modifierMask) {
  std::string key;
  uint64_t mask = 0;
  if (input.GetKind() == 0) {
    key = input.GetCharTextOrDie().GetStdString();
  } else {
    if (input.GetKind() == 1) {
      NoncharKey const value = input.GetNoncharKeyOrDie();
      key = Utf8Of(value >= 1 && value <= 26 ? kNoncharRows[static_cast<size_t>(value)].keyEquivalent : 0xF701);
    } else {
      key = std::string(1, CharOfModifiableCharKey(input.GetModifiableCharKeyOrDie(), false));
    }
    KeyboardModifiers const modifiers = input.GetModifiersOrDie();
    mask = (modifiers.alt ? kAltMask : 0) | (modifiers.cmd ? kCmdMask : 0) | (modifiers.ctrl ? kCtrlMask : 0) |
           (modifiers.shift ? kShiftMask : 0);
  }
  if (keyEquivalent != nullptr) {
    *keyEquivalent = Main::String(std::move(key));
  }
  if (modifierMask != nullptr) {
    *modifierMask = mask;
  }
}

QKeySequence MakeKeySequence(std::optional<KeyboardInput> const& input) {
  if (!input) {
    return {};
  }
  if (input->GetKind() == 0) {
    QString const text = MakeQString(input->GetCharTextOrDie());
    if (text.isEmpty()) {
      return {};
    }
    return QKeySequence(QKeyCombination(static_cast<Qt::Key>(text.toUpper().toUcs4().value(0))));
  }
  Qt::KeyboardModifiers const modifiers = QtModifiersOf(input->GetModifiersOrDie());
  if (input->GetKind() == 1) {
    NoncharKey const value = input->GetNoncharKeyOrDie();
    Qt::Key const key = value >= 1 && value <= 26 ? kNoncharRows[static_cast<size_t>(value)].qtKey : Qt::Key_Down;
    return QKeySequence(QKeyCombination(modifiers, key));
  }
  char const c = CharOfModifiableCharKey(input->GetModifiableCharKeyOrDie(), true);
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(c)));
}

void ApplyToButton(std::optional<KeyboardInput> const& input, QAbstractButton* button) {
  CHECK(button != nullptr);
  button->setShortcut(MakeKeySequence(input));
}

void ApplyToMenuItem(std::optional<KeyboardInput> const& input, QAction* item) {
  CHECK(item != nullptr);
  item->setShortcut(MakeKeySequence(input));
}

Main::String MakeDisplayText(KeyboardInput const& input) {
  std::ostringstream text;
  auto const appendModifierGlyphs = [&text](KeyboardModifiers const& modifiers) {
    if (modifiers.ctrl) {
      text << "\u2303";
    }
    if (modifiers.alt) {
      text << "\u2325";
    }
    if (modifiers.shift) {
      text << "\u21E7";
    }
    if (modifiers.cmd) {
      text << "\u2318";
    }
  };
  switch (input.GetKind()) {
    case 0: {
      std::string const& characters = input.GetCharTextOrDie().GetStdString();
      text << (characters == " " ? std::string("Space") : characters);
      break;
    }
    case 1: {
      appendModifierGlyphs(input.GetModifiersOrDie());
      NoncharKey const value = input.GetNoncharKeyOrDie();
      if (value >= 0 && value <= 26) {
        text << kNoncharRows[static_cast<size_t>(value)].displayText;
      }
      break;
    }
    case 2: {
      appendModifierGlyphs(input.GetModifiersOrDie());
      ModifiableCharKey const value = input.GetModifiableCharKeyOrDie();
      if (value >= 0 && value < kModifiableCharCount) {
        char const c = kModifiableChars[value];
        text << static_cast<char>(IsLower(c) ? c - 'a' + 'A' : c);
      }
      break;
    }
    default:
      break;
  }
  return Main::String(text.str());
}

bool InputsMatch(KeyboardInput const& first, KeyboardInput const& second, KeyboardInputExtraState const& extra) {
  auto const hasCommandKeys = [](KeyboardModifiers const& m) { return m.alt || m.cmd || m.ctrl; };
  if (first.GetKind() == 2 && second.GetKind() == 0) {
    KeyboardModifiers const modifiers = first.GetModifiersOrDie();
    std::optional<char> const typed = PrintableCharOfText(second.GetCharTextOrDie());
    if (hasCommandKeys(modifiers) || !typed) {
      return false;
    }
    return CharOfModifiableCharKey(first.GetModifiableCharKeyOrDie(), modifiers.shift != extra.capsLock) == *typed;
  }
  if (first.GetKind() == 0 && second.GetKind() == 2) {
    KeyboardModifiers const modifiers = second.GetModifiersOrDie();
    std::optional<char> const typed = PrintableCharOfText(first.GetCharTextOrDie());
    if (hasCommandKeys(modifiers) || !typed) {
      return false;
    }
    return CharOfModifiableCharKey(second.GetModifiableCharKeyOrDie(), modifiers.shift) == *typed;
  }
  if (first.GetKind() == 0 && second.GetKind() == 0) {
    std::optional<char> const a = PrintableCharOfText(first.GetCharTextOrDie());
    std::optional<char> const b = PrintableCharOfText(second.GetCharTextOrDie());
    if (a && b) {
      if (!extra.capsLock) {
        return *a == *b;
      }
      if (IsLower(*b)) {
        return *a == *b - 'a' + 'A';
      }
      if (IsUpper(*b)) {
        return *a == *b - 'A' + 'a';
      }
      return *a == *b;
    }
  }
  return first == second;
}

}  // namespace KeyboardShortcut

}  // namespace Main::Ui
