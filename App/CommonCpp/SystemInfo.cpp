/*
 * Reports facts about the running program and asks the desktop to open files and web addresses.
 * The executable name and the short version are each worked out once and kept in a function-local
 * static for the rest of the process. The name comes from the platform's executable path through
 * plain string handling in MakeExecutableNameQ. Opening builds a platform address first, and does
 * nothing when no address can be made.
 */
#include "CommonCpp/SystemInfo.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"
#include "Platform/Desktop.hpp"
#include "Platform/Folders.hpp"

namespace Main::System {

bool IsOsVersionBelow11() {
  return false;
}

std::optional<String> MakeExecutableNameQ(const std::string& executablePath) {
  std::string_view text = executablePath;
  // Trailing slashes are dropped first, so "/opt/app/" yields the component "app" rather than an
  // empty name.
  while (!text.empty() && text.back() == '/') {
    text.remove_suffix(1);
  }
  const size_t slash = text.rfind('/');
  // For "/usr/bin/tool.bin" the component is "tool.bin", and the extension step turns it into
  // "tool".
  std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name.empty()) {
    return std::nullopt;
  }
  // The extension starts at the last dot, unless that dot is the name's first
  // byte (a hidden file) or the name is "..".
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0 && name != "..") {
    name = name.substr(0, dot);
  }
  return MakeStringQ(std::string(name));
}

std::optional<String> GetExecutableNameQ() {
  // The lambda runs once, on first use. A failed lookup is cached too, so the name stays empty for
  // the whole process.
  static const std::optional<String> name = []() -> std::optional<String> {
    const std::optional<std::string> path = Platform::GetExecutablePathQ();
    if (!path) {
      return std::nullopt;
    }
    return MakeExecutableNameQ(*path);
  }();
  return name;
}

std::optional<String> GetBundleShortVersionStringQ() {
  static const std::optional<String> version = MakeStringQ(std::string(QUORVANE_VERSION));
  return version;
}

void OpenFile(const FileSystem::Path& path) {
  if (const std::optional<QString> address = Platform::MakeFileAddressToOpenQ(path.GetStdString())) {
    Platform::OpenAddressWithDesktop(*address);
  }
}

void OpenUrl(const String& text) {
  // When the text cannot become a QString, nothing is opened.
  const std::optional<QString> native = MakeQStringFromStdString(text.GetStdString());
  if (!native) {
    return;
  }
  if (const std::optional<QString> address = Platform::MakeWebAddressToOpenQ(*native)) {
    Platform::OpenAddressWithDesktop(*address);
  }
}

}  // namespace Main::System
