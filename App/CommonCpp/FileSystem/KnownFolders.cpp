/*
 * Finds the folders the program relies on and turns the platform's strings into Paths. The
 * Application Support folder goes through MakePathQFromBytes, so it must be valid UTF-8. The
 * temporary folder is the system private folder plus the application's folder name, which is
 * worked out once. The main bundle is built once from the platform's resource folder, and every
 * resource lookup forms "name.type" under a bundle's resource folder. The lookup then checks that
 * the entry exists.
 */
#include "CommonCpp/FileSystem/KnownFolders.hpp"

#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Platform/Folders.hpp"
#include "Platform/PathQueries.hpp"

namespace Main::FileSystem {

std::optional<Path> GetApplicationSupportFolderQ() {
  auto text = Platform::GetApplicationSupportFolderQ();
  if (!text) {
    return std::nullopt;
  }
  return MakePathQFromBytes(std::move(*text));
}

Path GetSystemTemporaryFolder() {
  return MakePathWithoutTrailingSeparator(MakePath(Platform::GetPrivateTemporaryFolder()));
}

Path GetTemporaryFolder() {
  // Computed once per process. The application name is used only when it makes a valid Path that
  // is a single plain component, so a name containing a separator falls back to the system folder
  // alone.
  static std::optional<Path> const name = []() -> std::optional<Path> {
    auto const& text = Platform::GetApplicationFolderNameQ();
    if (!text) {
      return std::nullopt;
    }
    auto path = MakePathQ(*text);
    if (!path || !IsPlainComponentName(*path)) {
      return std::nullopt;
    }
    return path;
  }();
  // The system folder is asked for again on every call; only the name is cached.
  Path system = GetSystemTemporaryFolder();
  if (!name) {
    return system;
  }
  return AppendPathComponent(system, *name);
}

BundleRef const& GetMainBundle() {
  // Built on the first call and kept for the life of the program. Without a resource folder the
  // CHECK stops the program, so every caller gets a non-null bundle.
  static BundleRef const bundle = [] {
    auto folder = Platform::GetMainResourceFolderQ();
    CHECK(folder);
    return std::make_shared<Bundle const>(MakePath(std::move(*folder)));
  }();
  return bundle;
}

std::optional<Path> FindBundleResourceQ(BundleRef const& bundle, Main::String const& name, Main::String const& type) {
  CHECK(bundle);
  if (name.IsEmpty()) {
    return std::nullopt;
  }
  // The file name is name, or name.type when a type is given: name "icon" with type "png" gives
  // "icon.png", and with an empty type just "icon".
  std::string fileName = name.GetStdString();
  if (!type.IsEmpty()) {
    fileName += '.';
    fileName += type.GetStdString();
  }
  auto const path = MakePathQ(MakeDirectoryPrefix(bundle->GetResourceFolder()).GetStdString() + fileName);
  // The entry is looked up without following links, so a symbolic link counts as present whatever
  // its target. Text that cannot be a Path also gives none.
  if (!path || Platform::GetItemTypeWithoutFollowing(path->GetStdString()) == Platform::ItemType::Missing) {
    return std::nullopt;
  }
  return path;
}

std::optional<Path> FindBundleResourceQ(BundleRef const& bundle, Path const& fileName) {
  auto const extension = GetPathExtensionQ(fileName);
  // A file name without an extension is searched with an empty type, so it is looked up under its
  // full name.
  return FindBundleResourceQ(bundle, MakePathWithoutExtension(fileName).GetString(),
                             extension ? extension->GetString() : Main::String());
}

Path GetBundleResource(BundleRef const& bundle, Main::String const& name, Main::String const& type) {
  auto path = FindBundleResourceQ(bundle, name, type);
  // The resource must exist here; a missing one stops the program instead of returning none.
  CHECK(path);
  return std::move(*path);
}

Path GetBundleResourceForFileName(BundleRef const& bundle, Path const& fileName) {
  auto path = FindBundleResourceQ(bundle, fileName);
  CHECK(path);
  return std::move(*path);
}

std::optional<Path> FindMainBundleResourceQ(Main::String const& name, Main::String const& type) {
  return FindBundleResourceQ(GetMainBundle(), name, type);
}

Path GetMainBundleResource(Main::String const& name, Main::String const& type) {
  return GetBundleResource(GetMainBundle(), name, type);
}

std::optional<Path> FindMainBundleResourceForFileNameQ(Path const& fileName) {
  return FindBundleResourceQ(GetMainBundle(), fileName);
}

Path GetMainBundleResourceForFileName(Path const& fileName) {
  return GetBundleResourceForFileName(GetMainBundle(), fileName);
}

Path GetBundleResourceFolder(BundleRef const& bundle) {
  CHECK(bundle);
  return bundle->GetResourceFolder();
}

Path GetMainBundleResourceFolder() {
  return GetBundleResourceFolder(GetMainBundle());
}

}  // namespace Main::FileSystem
