// Questions put to the system, and requests to open files and web addresses in
// the user's default applications.
#pragma once

#include <optional>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"

namespace Main::System {

// Whether the running system predates macOS 11; never on this system.
bool IsOsVersionBelow11();

// The executable's file name without its extension; asked once per process.
std::optional<String> GetExecutableNameQ();

// The program's short version ("1.0.0"); asked once per process.
std::optional<String> GetBundleShortVersionStringQ();

// Opens the file with its default application. Main thread; the outcome is
// not reported.
void OpenFile(const FileSystem::Path& path);

// Opens a well-formed https address in the default browser; any other text
// (not an address, another scheme) does nothing. Main thread.
void OpenUrl(const String& text);

// The last component of an executable path without its extension; empty when
// the path has no last component or is not UTF-8.
std::optional<String> MakeExecutableNameQ(const std::string& executablePath);

}  // namespace Main::System
