// A person in front of the program's private display: a small client of the
// remote framebuffer protocol (version 3.3, no authentication, raw pixels)
// that Qt's "vnc" platform serves on a loopback port. It reads what the screen
// shows and types keys on it; nothing in the program knows it is there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Main::Testing {

// X keysyms of the keys the tests type.
inline constexpr uint32_t kKeyControl = 0xffe3;  // Control_L
inline constexpr uint32_t kKeyEscape = 0xff1b;

// What the screen shows: 0xRRGGBB pixels, row by row from the top left.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The smallest rectangle holding every pixel that is not the screen's empty
// black, and how many different colours are inside it.
struct PaintedArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  size_t colours = 0;
};
PaintedArea FindPaintedArea(Screen const& screen);

class DisplayClient {
 public:
  // Connects to the display served on the loopback port; empty (with the
  // reason in failure) when it does not answer as the protocol says.
  static std::unique_ptr<DisplayClient> ConnectQ(int port, std::string& failure);
  ~DisplayClient();
  DisplayClient(DisplayClient const&) = delete;
  DisplayClient& operator=(DisplayClient const&) = delete;

  // The whole screen as it is now; empty when the display stops answering.
  std::optional<Screen> GrabScreenQ();

  // Presses the key with the modifier keys held, and lets all of them go.
  bool TypeKey(uint32_t keysym, std::vector<uint32_t> const& modifiers = {});

 private:
  explicit DisplayClient(int socket) : socket_(socket) {}
  bool Send(void const* data, size_t size);
  bool Receive(void* data, size_t size);
  bool SendKey(uint32_t keysym, bool down);

  int socket_ = -1;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace Main::Testing
