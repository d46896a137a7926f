// The X display of a real desktop as a person at the keyboard meets it: keys
// typed as a keyboard types them (XTest), and the screen as it is shown.
#pragma once

#include <QImage>

#include <string>

typedef struct _XDisplay Display;

namespace Main::Testing {

class XDisplay {
 public:
  // Connects to the display named (":5"); IsOpen() says whether it could.
  explicit XDisplay(std::string const& name);
  ~XDisplay();
  XDisplay(XDisplay const&) = delete;
  XDisplay& operator=(XDisplay const&) = delete;

  bool IsOpen() const { return display_ != nullptr; }

  // Whether a window manager runs on the display (it announces itself on the
  // root window).
  bool HasWindowManager() const;

  // Presses and releases one key with its modifiers, as "Tab", "shift+Tab",
  // "ctrl+comma" or "alt+Down" (X key names, modifiers ctrl, shift and alt).
  // False when a name is unknown.
  bool PressKey(std::string const& chord);
  // Types the text a character at a time (characters of the display's
  // keyboard, with Shift where they need it).
  bool TypeText(std::string const& text);

  // The whole screen as it is shown now.
  QImage GrabScreen() const;

 private:
  bool Press(unsigned long keysym, bool withShift, unsigned modifiers);

  Display* display_ = nullptr;
};

}  // namespace Main::Testing
