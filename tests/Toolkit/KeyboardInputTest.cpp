/*
 * Turns Qt key events into KeyboardInput values and checks their key equivalents and modifier
 * masks, their display text, how they become shortcuts on buttons and menu items, and how a typed
 * key is matched against a shortcut when Caps Lock is on. Qt's Control modifier maps to cmd and
 * Meta to ctrl, so the expected modifier sets and masks follow that mapping. Inputs are either
 * modifiable char keys, nonchar keys or plain char text, and each test compares against values
 * built directly through those three factories. The death test gathers the precondition checks
 * that stop the process.
 */
#include "Toolkit/KeyboardInput.hpp"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Main::Ui {
namespace {

using namespace KeyboardShortcut;

// kNone has every modifier off, kShift only shift, and kAll all four.
KeyboardModifiers const kNone;
KeyboardModifiers const kShift{.shift = true};
KeyboardModifiers const kAll{.alt = true, .cmd = true, .ctrl = true, .shift = true};

// If the event yields no input, the failed EXPECT marks the test and a placeholder text input is
// returned, so the remaining checks still run instead of crashing on an empty optional.
KeyboardInput FromKey(int key, Qt::KeyboardModifiers modifiers, QString const& text) {
  QKeyEvent const event(QEvent::KeyPress, key, modifiers, text);
  std::optional<KeyboardInput> input = KeyboardInput::FromNativeEvent(&event);
  EXPECT_TRUE(input.has_value());
  return input.value_or(KeyboardInput::MakeCharText(Main::String("?")));
}

// The mask is optional, so a caller that only needs the key string can leave it null.
std::string KeyEquivalent(KeyboardInput const& input, uint64_t* mask = nullptr) {
  Main::String key;
  GetKeyEquivalent(input, &key, mask);
  return key.GetStdString();
}

TEST(KeyboardInputTest, KeysBecomeInputsWithTheirEquivalentsAndTexts) {
  uint64_t mask = 0;
  // The equivalent is the lowercase letter, with shift moved into the mask rather than into the
  // letter.
  KeyboardInput const s = FromKey(Qt::Key_S, Qt::ShiftModifier, "S");
  EXPECT_EQ(s, KeyboardInput::MakeModifiableCharKey(18, kShift));
  EXPECT_EQ(KeyEquivalent(s, &mask), "s");
  EXPECT_EQ(mask, kShiftMask);
  EXPECT_EQ(MakeDisplayText(s).GetStdString(), "\u21E7S");

  // Command is Control here, Control is Meta.
  KeyboardInput const k = FromKey(
      Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier, "\x0b");
  EXPECT_EQ(k, KeyboardInput::MakeModifiableCharKey(10, kAll));
  EXPECT_EQ(MakeDisplayText(k).GetStdString(), "\u2303\u2325\u21E7\u2318K");
  EXPECT_EQ(KeyEquivalent(k, &mask), "k");
  EXPECT_EQ(mask, kShiftMask | kCtrlMask | kAltMask | kCmdMask);

  // Backspace is a nonchar key whose equivalent is its control character and whose display text is
  // a symbol rather than a name.
  KeyboardInput const backspace = FromKey(Qt::Key_Backspace, Qt::NoModifier, "\x08");
  EXPECT_EQ(backspace, KeyboardInput::MakeNoncharKey(4, kNone));
  EXPECT_EQ(KeyEquivalent(backspace), "\x08");
  EXPECT_EQ(MakeDisplayText(backspace).GetStdString(), "\u232B");

  // Shift and Control together with "!" give char text, and the modifiers are dropped: the mask
  // comes back zero.
  KeyboardInput const bang = FromKey(Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, "!");
  EXPECT_EQ(bang, KeyboardInput::MakeCharText(Main::String("!")));
  EXPECT_EQ(KeyEquivalent(bang, &mask), "!");
  EXPECT_EQ(mask, 0u);

  KeyboardInput const space = FromKey(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(MakeDisplayText(space).GetStdString(), "Space");

  EXPECT_EQ(FromKey(Qt::Key_Escape, Qt::NoModifier, "\x1b"), KeyboardInput::MakeNoncharKey(8, kNone));
  // An event with empty text still gives a modifiable char key, here with only cmd, from Qt's
  // Control.
  EXPECT_EQ(FromKey(Qt::Key_Period, Qt::ControlModifier, ""),
            KeyboardInput::MakeModifiableCharKey(38, KeyboardModifiers{.cmd = true}));
  EXPECT_EQ(FromKey(Qt::Key_F12, Qt::NoModifier, ""), KeyboardInput::MakeNoncharKey(26, kNone));
  EXPECT_EQ(KeyEquivalent(KeyboardInput::MakeNoncharKey(26, kNone)), "\uF70F");

  KeyboardInput const a = KeyboardInput::MakeModifiableCharKey(0, kNone);
  EXPECT_EQ(KeyEquivalent(a), "a");
  EXPECT_EQ(MakeDisplayText(a).GetStdString(), "A");
  EXPECT_EQ(MakeDisplayText(KeyboardInput::MakeNoncharKey(10, kNone)).GetStdString(), "Insert");
  EXPECT_EQ(MakeDisplayText(KeyboardInput::MakeNoncharKey(10, KeyboardModifiers{.alt = true})).GetStdString(),
            "\u2325Insert");

  // A modifier key pressed by itself gives no input at all.
  QKeyEvent const shiftAlone(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_FALSE(KeyboardInput::FromNativeEvent(&shiftAlone).has_value());
}

TEST(KeyboardInputTest, ShortcutsGoOntoButtonsAndMenuItems) {
  QPushButton button;
  QAction item(nullptr);
  // The cmd flag becomes Qt's CTRL in the key sequence, and passing nullopt afterwards clears the
  // shortcut.
  ApplyToButton(KeyboardInput::MakeModifiableCharKey(38, KeyboardModifiers{.cmd = true}), &button);
  EXPECT_EQ(button.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Period));
  ApplyToButton(std::nullopt, &button);
  EXPECT_TRUE(button.shortcut().isEmpty());
  ApplyToMenuItem(KeyboardInput::MakeNoncharKey(7, kNone), &item);
  EXPECT_EQ(item.shortcut(), QKeySequence(Qt::Key_Return));
  // Shift and cmd both reach the menu item's sequence, as SHIFT and CTRL.
  ApplyToMenuItem(KeyboardInput::MakeModifiableCharKey(13, KeyboardModifiers{.cmd = true, .shift = true}), &item);
  EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
}

TEST(KeyboardInputTest, TypedKeysMatchShortcutsWithCapsLock) {
  KeyboardInputExtraState const off;
  KeyboardInputExtraState const on{.capsLock = true};
  KeyboardInput const a = KeyboardInput::MakeModifiableCharKey(0, kNone);
  KeyboardInput const upperA = KeyboardInput::MakeCharText(Main::String("A"));
  KeyboardInput const lowerA = KeyboardInput::MakeCharText(Main::String("a"));
  // A shortcut key matches typed uppercase "A" only while Caps Lock is on. Matching is not
  // symmetric: typed text used as the shortcut never matches a key input.
  EXPECT_FALSE(InputsMatch(a, upperA, off));
  EXPECT_TRUE(InputsMatch(a, upperA, on));
  EXPECT_FALSE(InputsMatch(upperA, a, off));
  EXPECT_FALSE(InputsMatch(upperA, a, on));
  // With Caps Lock on, uppercase and lowercase text match each other; a digit matches itself
  // either way.
  EXPECT_TRUE(InputsMatch(upperA, lowerA, on));
  EXPECT_FALSE(InputsMatch(upperA, lowerA, off));
  KeyboardInput const one = KeyboardInput::MakeCharText(Main::String("1"));
  EXPECT_TRUE(InputsMatch(one, one, off));
  EXPECT_TRUE(InputsMatch(one, one, on));
  // A key that needs cmd does not match plain typed text.
  EXPECT_FALSE(InputsMatch(KeyboardInput::MakeModifiableCharKey(0, KeyboardModifiers{.cmd = true}), lowerA, off));
  EXPECT_TRUE(InputsMatch(KeyboardInput::MakeNoncharKey(8, kNone), KeyboardInput::MakeNoncharKey(8, kNone), off));

  // The Caps Lock state is read from the event's native modifiers, not from whether its text is
  // uppercase.
  QKeyEvent const withLock(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 0, 0, 0x2, "A");
  EXPECT_TRUE(KeyboardInputExtraState::FromNativeEvent(&withLock).capsLock);
  QKeyEvent const withoutLock(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_FALSE(KeyboardInputExtraState::FromNativeEvent(&withoutLock).capsLock);
}

TEST(KeyboardInputDeathTest, BrokenPreconditionsStop) {
  QMouseEvent const click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
  // Stops on an event that is not a key event, on a null event, on asking char text for its
  // modifiers, and on a null button.
  EXPECT_DEATH(KeyboardInput::FromNativeEvent(reinterpret_cast<QKeyEvent const*>(&click)), "");
  EXPECT_DEATH(KeyboardInput::FromNativeEvent(nullptr), "");
  EXPECT_DEATH(KeyboardInput::MakeCharText(Main::String("x")).GetModifiersOrDie(), "");
  EXPECT_DEATH(ApplyToButton(std::nullopt, nullptr), "");
}

}  // namespace
}  // namespace Main::Ui
