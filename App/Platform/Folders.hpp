// The folders the program uses on this system.
//
// - Application Support: $XDG_DATA_HOME when it is set to an absolute path,
//   otherwise ~/.local/share.
// - Temporary: a private folder of the current user (mode 0700, owned by the
//   user) under $TMPDIR or /tmp. An existing folder of that name is used only
//   when its owner and mode say it is ours and private.
// - Resources: the "Resources" folder beside the executable.
#pragma once

#include <optional>
#include <string>

namespace Main::Platform {

// The user's Application Support folder; none when neither XDG_DATA_HOME nor
// a home folder is known.
std::optional<std::string> GetApplicationSupportFolderQ();

// The private temporary folder of this user, created when missing. Made once
// per process. When no private folder can be had, the text names a place
// under which nothing can be created, so callers fail instead of writing into
// a folder somebody else controls.
std::string const& GetPrivateTemporaryFolder();

// The work behind GetPrivateTemporaryFolder for a given base folder: the
// folder "quorvane-<uid>" in it when that is (or can be made) private to this
// user, else a fresh "quorvane-<uid>-XXXXXX" folder made for this process.
std::string MakePrivateTemporaryFolderIn(std::string const& base);

// Whether a folder is a directory (not a link) owned by the current user and
// closed to group and others.
bool IsPrivateFolderOfCurrentUser(std::string const& path);

// The full path of the running executable; none when it cannot be read.
std::optional<std::string> GetExecutablePathQ();

// The last component of the executable's path; none when unknown.
std::optional<std::string> const& GetApplicationFolderNameQ();

// The "Resources" folder beside the executable; none when the executable's
// path is unknown.
std::optional<std::string> GetMainResourceFolderQ();

}  // namespace Main::Platform
