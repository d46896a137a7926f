#include "DisplayClient.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace Main::Testing {

namespace {

// How long one read or write may wait for the display.
constexpr int kWaitMilliseconds = 10000;

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

uint16_t GetU16(uint8_t const* in) { return static_cast<uint16_t>((in[0] << 8) | in[1]); }

uint32_t GetU32(uint8_t const* in) {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | uint32_t{in[3]};
}

}  // namespace

PaintedArea FindPaintedArea(Screen const& screen) {
  int left = screen.width;
  int top = screen.height;
  int right = -1;
  int bottom = -1;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if ((screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xffffff) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  PaintedArea area;
  if (right < 0) {
    return area;
  }
  area = PaintedArea{left, top, right - left + 1, bottom - top + 1, 0};
  std::unordered_set<uint32_t> colours;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      colours.insert(screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xffffff);
    }
  }
  area.colours = colours.size();
  return area;
}

std::unique_ptr<DisplayClient> DisplayClient::ConnectQ(int port, std::string& failure) {
  int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    failure = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
    failure = std::string("connect: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<DisplayClient> client(new DisplayClient(fd));

  // The server names its version; the client answers with 3.3, where the
  // server chooses the security type (1: none) and names it in four bytes.
  std::array<char, 12> version{};
  if (!client->Receive(version.data(), version.size()) || std::memcmp(version.data(), "RFB 003.", 8) != 0) {
    failure = "the display did not name the protocol";
    return nullptr;
  }
  static constexpr char kAnswer[] = "RFB 003.003\n";
  std::array<uint8_t, 4> security{};
  if (!client->Send(kAnswer, 12) || !client->Receive(security.data(), security.size()) ||
      GetU32(security.data()) != 1) {
    failure = "the display asks for authentication";
    return nullptr;
  }
  // ClientInit (shared), then ServerInit: size, pixel format and name.
  uint8_t const shared = 1;
  std::array<uint8_t, 24> init{};
  if (!client->Send(&shared, 1) || !client->Receive(init.data(), init.size())) {
    failure = "the display did not describe its screen";
    return nullptr;
  }
  client->width_ = GetU16(&init[0]);
  client->height_ = GetU16(&init[2]);
  std::string name(GetU32(&init[20]), '\0');
  if (!client->Receive(name.data(), name.size())) {
    failure = "the display did not name itself";
    return nullptr;
  }

  // Pixels as 32-bit little-endian 0x00RRGGBB, raw encoding only.
  std::vector<uint8_t> setup = {0, 0, 0, 0, 32, 24, 0, 1};
  PutU16(setup, 255);
  PutU16(setup, 255);
  PutU16(setup, 255);
  setup.insert(setup.end(), {16, 8, 0, 0, 0, 0});
  setup.insert(setup.end(), {2, 0});
  PutU16(setup, 1);
  PutU32(setup, 0);
  if (!client->Send(setup.data(), setup.size())) {
    failure = "the display did not take the pixel format";
    return nullptr;
  }
  return client;
}

DisplayClient::~DisplayClient() {
  if (socket_ >= 0) {
    ::close(socket_);
  }
}

bool DisplayClient::Send(void const* data, size_t size) {
  auto const* bytes = static_cast<uint8_t const*>(data);
  while (size > 0) {
    pollfd waiting{socket_, POLLOUT, 0};
    if (::poll(&waiting, 1, kWaitMilliseconds) <= 0) {
      return false;
    }
    ssize_t const sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool DisplayClient::Receive(void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    pollfd waiting{socket_, POLLIN, 0};
    if (::poll(&waiting, 1, kWaitMilliseconds) <= 0) {
      return false;
    }
    ssize_t const got = ::recv(socket_, bytes, size, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

std::optional<Screen> DisplayClient::GrabScreenQ() {
  std::vector<uint8_t> request = {3, 0};
  PutU16(request, 0);
  PutU16(request, 0);
  PutU16(request, static_cast<uint16_t>(width_));
  PutU16(request, static_cast<uint16_t>(height_));
  if (!Send(request.data(), request.size())) {
    return std::nullopt;
  }
  Screen screen{width_, height_, std::vector<uint32_t>(static_cast<size_t>(width_) * height_, 0)};
  // Messages other than the update may come first: skip them.
  while (true) {
    uint8_t type = 0;
    if (!Receive(&type, 1)) {
      return std::nullopt;
    }
    if (type == 2) {  // bell
      continue;
    }
    if (type == 1) {  // colour map entries: padding, first colour, count, 6 bytes each
      std::array<uint8_t, 5> head{};
      if (!Receive(head.data(), head.size())) {
        return std::nullopt;
      }
      std::vector<uint8_t> entries(static_cast<size_t>(GetU16(&head[3])) * 6);
      if (!Receive(entries.data(), entries.size())) {
        return std::nullopt;
      }
      continue;
    }
    if (type == 3) {  // cut text: padding, length, text
      std::array<uint8_t, 7> head{};
      if (!Receive(head.data(), head.size())) {
        return std::nullopt;
      }
      std::vector<uint8_t> text(GetU32(&head[3]));
      if (!Receive(text.data(), text.size())) {
        return std::nullopt;
      }
      continue;
    }
    if (type != 0) {
      return std::nullopt;
    }
    break;
  }
  std::array<uint8_t, 3> head{};
  if (!Receive(head.data(), head.size())) {
    return std::nullopt;
  }
  int const rectangles = GetU16(&head[1]);
  for (int i = 0; i < rectangles; ++i) {
    std::array<uint8_t, 12> rect{};
    if (!Receive(rect.data(), rect.size()) || GetU32(&rect[8]) != 0) {
      return std::nullopt;
    }
    int const x = GetU16(&rect[0]);
    int const y = GetU16(&rect[2]);
    int const w = GetU16(&rect[4]);
    int const h = GetU16(&rect[6]);
    if (x + w > width_ || y + h > height_) {
      return std::nullopt;
    }
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    for (int line = 0; line < h; ++line) {
      if (!Receive(row.data(), row.size())) {
        return std::nullopt;
      }
      for (int column = 0; column < w; ++column) {
        uint8_t const* p = &row[static_cast<size_t>(column) * 4];
        screen.pixels[static_cast<size_t>(y + line) * width_ + x + column] =
            uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
      }
    }
  }
  return screen;
}

bool DisplayClient::SendKey(uint32_t keysym, bool down) {
  std::vector<uint8_t> event = {4, static_cast<uint8_t>(down ? 1 : 0), 0, 0};
  PutU32(event, keysym);
  return Send(event.data(), event.size());
}

bool DisplayClient::TypeKey(uint32_t keysym, std::vector<uint32_t> const& modifiers) {
  bool sent = true;
  for (uint32_t const modifier : modifiers) {
    sent = sent && SendKey(modifier, true);
  }
  sent = sent && SendKey(keysym, true) && SendKey(keysym, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    sent = SendKey(*it, false) && sent;
  }
  return sent;
}

}  // namespace Main::Testing
