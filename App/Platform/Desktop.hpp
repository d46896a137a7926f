// Opening files and web addresses in the user's default applications. The
// desktop is asked through `xdg-open`, started directly (no shell) with one
// address argument that always begins with "https:" or "file:".
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace Main::Platform {

// The address to hand to the desktop for a web address: only a well-formed
// https address with a host qualifies (fully percent-encoded); none otherwise.
std::optional<QString> MakeWebAddressToOpenQ(const QString& text);

// The file: address of a local file; a relative path is taken from the current
// folder. None for an empty path.
std::optional<QString> MakeFileAddressToOpenQ(const std::string& path);

// Starts the desktop's opener for the address, detached; false when it could
// not be started. The address must come from one of the two functions above.
bool OpenAddressWithDesktop(const QString& address);

}  // namespace Main::Platform
