/*
 * Drives an X display for the tests: opens the named display, tells whether a window manager has
 * announced itself, fakes key presses through the XTest extension and copies the root window into
 * an image. PressKey parses a chord such as "ctrl+comma" into modifier bits and a key symbol, and
 * TypeText maps each character to a key symbol and works out whether it needs Shift. Both end in
 * Press, which holds the modifiers around the key and then syncs. PressKey, TypeText,
 * HasWindowManager and GrabScreen give false or an empty image when the display could not be
 * opened.
 */
#include "Desktop/XDisplay.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <vector>

namespace Main::Testing {

namespace {

// Bits of a chord's modifiers, gathered by PressKey and read by Press.
constexpr unsigned kControl = 1;
constexpr unsigned kShift = 2;
constexpr unsigned kAlt = 4;

// The key symbol of a character typed as text.
KeySym KeysymOfCharacter(char c) {
  switch (c) {
    case ' ':
      return XK_space;
    case '\n':
      return XK_Return;
    case '\t':
      return XK_Tab;
    default:
      // Printable Latin-1 characters are their own key symbols.
      return static_cast<unsigned char>(c);
  }
}

}  // namespace

// XOpenDisplay gives null on failure; display_ then stays null, and the methods check for it.
XDisplay::XDisplay(std::string const& name) : display_(XOpenDisplay(name.c_str())) {}

XDisplay::~XDisplay() {
  if (display_) {
    XCloseDisplay(display_);
  }
}

bool XDisplay::HasWindowManager() const {
  if (!display_) {
    return false;
  }
  // With True the atom is looked up, not created, so None means no client has named it and no
  // window manager can have set it.
  Atom const check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) {
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Reads one window id from the root window's property; the answer is yes only if exactly one
  // window is there.
  int const status = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  bool const announced = status == Success && type == XA_WINDOW && count == 1;
  if (data) {
    XFree(data);
  }
  return announced;
}

bool XDisplay::Press(unsigned long keysym, bool withShift, unsigned modifiers) {
  // Code 0 means no key of the current keymap carries the symbol, so nothing is pressed.
  KeyCode const code = XKeysymToKeycode(display_, keysym);
  if (code == 0) {
    return false;
  }
  std::vector<KeyCode> held;
  if (modifiers & kControl) {
    held.push_back(XKeysymToKeycode(display_, XK_Control_L));
  }
  if ((modifiers & kShift) || withShift) {
    held.push_back(XKeysymToKeycode(display_, XK_Shift_L));
  }
  if (modifiers & kAlt) {
    held.push_back(XKeysymToKeycode(display_, XK_Alt_L));
  }
  // Modifiers go down before the key and come up in reverse order after it: "ctrl+shift+x" presses
  // Control, Shift, x, then releases x, Shift, Control.
  for (KeyCode const modifier : held) {
    XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
  }
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    XTestFakeKeyEvent(display_, *it, False, CurrentTime);
  }
  // Sends the queued fake events and waits for the server to take them before returning.
  XSync(display_, False);
  return true;
}

bool XDisplay::PressKey(std::string const& chord) {
  if (!display_) {
    return false;
  }
  unsigned modifiers = 0;
  std::string rest = chord;
  for (;;) {
    size_t const plus = rest.find('+');
    // A name such as "ctrl" is peeled off before each '+', leaving "comma" as the key name; any
    // other modifier name fails the whole chord.
    if (plus == std::string::npos || plus == 0) {
      break;
    }
    std::string const modifier = rest.substr(0, plus);
    if (modifier == "ctrl") {
      modifiers |= kControl;
    } else if (modifier == "shift") {
      modifiers |= kShift;
    } else if (modifier == "alt") {
      modifiers |= kAlt;
    } else {
      return false;
    }
    rest = rest.substr(plus + 1);
  }
  KeySym const keysym = XStringToKeysym(rest.c_str());
  return keysym != NoSymbol && Press(keysym, false, modifiers);
}

bool XDisplay::TypeText(std::string const& text) {
  if (!display_) {
    return false;
  }
  for (char const c : text) {
    KeySym const keysym = KeysymOfCharacter(c);
    KeyCode const code = XKeysymToKeycode(display_, keysym);
    if (code == 0) {
      return false;
    }
    // A character on the key's second level needs Shift.
    bool const shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym &&
                         XkbKeycodeToKeysym(display_, code, 0, 1) == keysym;
    if (!Press(keysym, shifted, 0)) {
      return false;
    }
  }
  return true;
}

QImage XDisplay::GrabScreen() const {
  if (!display_) {
    return {};
  }
  Window const root = DefaultRootWindow(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, root, &attributes);
  XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) {
    return {};
  }
  QImage screen(attributes.width, attributes.height, QImage::Format_RGB32);
  for (int y = 0; y < attributes.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(screen.scanLine(y));
    for (int x = 0; x < attributes.width; ++x) {
      unsigned long const pixel = XGetPixel(image, x, y);
      // Each channel is masked out of the server's pixel and shifted down by 16, 8 or 0 into the
      // RGB32 line.
      line[x] = qRgb(static_cast<int>((pixel & image->red_mask) >> 16), static_cast<int>((pixel & image->green_mask) >> 8),
                     static_cast<int>(pixel & image->blue_mask));
    }
  }
  XDestroyImage(image);
  return screen;
}

}  // namespace Main::Testing
