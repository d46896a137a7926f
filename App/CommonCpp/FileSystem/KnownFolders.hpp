// The folders the program uses: the user's Application Support folder, the
// application's temporary folder and the resources shipped beside the
// executable (the bundle's "Resources" folder).
#pragma once

#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"

namespace Main::FileSystem {

// $XDG_DATA_HOME, or ~/.local/share; none when neither is known.
std::optional<Path> GetApplicationSupportFolderQ();

// The user's private temporary folder (mode 0700, owned by the user) under
// $TMPDIR or /tmp, without a trailing separator.
Path GetSystemTemporaryFolder();
// The private temporary folder followed by the application's folder name (the
// executable's name). Not created here: callers create it when they need it.
Path GetTemporaryFolder();

// A bundle: the folder its resources are found in.
class Bundle {
 public:
  explicit Bundle(Path resourceFolder) : resourceFolder_(std::move(resourceFolder)) {}
  Path const& GetResourceFolder() const { return resourceFolder_; }

 private:
  Path resourceFolder_;
};
using BundleRef = std::shared_ptr<Bundle const>;

// The bundle of the running program: the "Resources" folder beside the
// executable. Stops the program when the executable's folder cannot be read.
BundleRef const& GetMainBundle();

// A resource named name.type (or name alone for an empty type) in the
// bundle's resource folder; none when it does not exist. A null bundle stops
// the program.
std::optional<Path> FindBundleResourceQ(BundleRef const& bundle, Main::String const& name, Main::String const& type);
// The same, split from a file name (name without extension, and extension).
std::optional<Path> FindBundleResourceQ(BundleRef const& bundle, Path const& fileName);
// The forms below stop the program when the resource is missing.
Path GetBundleResource(BundleRef const& bundle, Main::String const& name, Main::String const& type);
Path GetBundleResourceForFileName(BundleRef const& bundle, Path const& fileName);
std::optional<Path> FindMainBundleResourceQ(Main::String const& name, Main::String const& type);
Path GetMainBundleResource(Main::String const& name, Main::String const& type);
std::optional<Path> FindMainBundleResourceForFileNameQ(Path const& fileName);
Path GetMainBundleResourceForFileName(Path const& fileName);
Path GetBundleResourceFolder(BundleRef const& bundle);
Path GetMainBundleResourceFolder();

}  // namespace Main::FileSystem
