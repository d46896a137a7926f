// The resource registry: the one place through which the user interface finds
// its resource files (layouts, images) and the holder of the image catalogue,
// which tells for every image name whether the image is plain or stretchable
// with cap insets. Where the files physically are is the delegate's business.
//
// Main thread only: made, loaded and queried there, without locks.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui::FileResource {

// Kinds of catalogue entries, as stored in "Images.cat".
inline constexpr uint8_t kPlainImageKind = 0;
inline constexpr uint8_t kStretchableImageKind = 1;

struct ImageCatalogueEntry {
  // Cap insets in points (left, right, top, bottom): the borders that keep
  // their size while the middle stretches. Meaningful for stretchable entries only.
  Inset insets;
  uint8_t kind = kPlainImageKind;
  // None for plain entries; for stretchable ones, AxisMaskFromInsets of the insets.
  AxisMask axisMask = AxisMask::None;
  friend bool operator==(ImageCatalogueEntry const&, ImageCatalogueEntry const&) = default;
};

using ImageCatalogue = std::unordered_map<Main::String, ImageCatalogueEntry>;

// What the registry needs from its owner (the application object).
class RegistryDelegate : public virtual Main::Interface {
 public:
  // The folder that holds the application's resources.
  virtual FileSystem::Path GetResourceFolderPath() = 0;
  // The file of the resource with that name ("base.extension" or a base name
  // alone). A name that resolves to nothing stops the program.
  virtual FileSystem::Path ResolveResourcePath(Main::String const& name) = 0;
};

class Registry : public virtual Main::Interface {
 public:
  // The delegate must outlive the registry; null stops the program.
  static Main::UniquePtr<Registry> Make(RegistryDelegate* delegate);

  // The delegate's path for the resource, unchanged.
  virtual FileSystem::Path GetResourcePath(Main::String const& name) = 0;
  // Sets the name's entry (added or replaced) to a plain image.
  virtual void AddImageEntry(Main::String const& name) = 0;
  // Sets the name's entry (added or replaced) to a stretchable image with these insets.
  virtual void AddImageEntryWithInsets(Main::String const& name, Inset const& insets) = 0;
  // Reads "Images.cat" into the catalogue, once, right after the registry is
  // made. A missing, unreadable or malformed catalogue stops the program.
  virtual void LoadImageCatalogue() = 0;
  // The image's file name: every "/" of the name replaced by "--". The name
  // must be catalogued.
  virtual Main::String FileNameFromResourceName(Main::String const& name) = 0;
  // The entry's kind, insets (stretchable entries only) and axis mask. The
  // name must be catalogued: asking for any other stops the program.
  virtual uint8_t GetImageEntryKind(Main::String const& name) = 0;
  virtual Inset GetImageInsets(Main::String const& name) = 0;
  virtual AxisMask GetImageAxisMask(Main::String const& name) = 0;
};

class RegistryImp final : public virtual Registry {
 public:
  explicit RegistryImp(RegistryDelegate* delegate);

  FileSystem::Path GetResourcePath(Main::String const& name) override;
  void AddImageEntry(Main::String const& name) override;
  void AddImageEntryWithInsets(Main::String const& name, Inset const& insets) override;
  void LoadImageCatalogue() override;
  Main::String FileNameFromResourceName(Main::String const& name) override;
  uint8_t GetImageEntryKind(Main::String const& name) override;
  Inset GetImageInsets(Main::String const& name) override;
  AxisMask GetImageAxisMask(Main::String const& name) override;

  // The whole catalogue, for checks that every image the code names is there.
  ImageCatalogue const& GetImageCatalogue() const { return catalogue_; }

 private:
  ImageCatalogueEntry const& GetEntry(Main::String const& name) const;

  RegistryDelegate* const delegate_;
  ImageCatalogue catalogue_;
};

// A delegate that finds resources in a bundle's resource folder: for the
// program FileSystem::GetMainBundle(), the "Resources" folder beside the
// executable; for tests, a bundle over any folder.
class BundleRegistryDelegate final : public RegistryDelegate {
 public:
  // A null bundle stops the program.
  explicit BundleRegistryDelegate(FileSystem::BundleRef bundle);

  FileSystem::Path GetResourceFolderPath() override;
  // The file of that name in the resource folder (the name may hold "/" for
  // subfolders). An empty name, one with a NUL byte, and a resource that does
  // not exist stop the program.
  FileSystem::Path ResolveResourcePath(Main::String const& name) override;

 private:
  FileSystem::BundleRef bundle_;
};

// The application's registry, for readers that have no registry at hand. The
// owner of the registry installs it for the run and clears it (null) before
// releasing it. Getting it while none is installed stops the program.
void SetApplicationRegistry(Registry* registry);
Registry& GetApplicationRegistry();

// The insets of the application registry's entry for the name: the cap insets
// of a stretchable image, four zeros for a plain one.
Inset ImageInsetsForResourceName(Main::String const& name);

}  // namespace Main::Ui::FileResource
