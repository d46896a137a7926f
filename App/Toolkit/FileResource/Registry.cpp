#include "Toolkit/FileResource/Registry.hpp"

#include <fstream>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/FileResource/ImageCatalogue.hpp"

namespace Main::Ui::FileResource {

Main::UniquePtr<Registry> Registry::Make(RegistryDelegate* delegate) {
  CHECK(delegate != nullptr);
  return Main::MakeUnique<RegistryImp>(delegate);
}

RegistryImp::RegistryImp(RegistryDelegate* delegate) : delegate_(delegate) { CHECK(delegate_ != nullptr); }

FileSystem::Path RegistryImp::GetResourcePath(Main::String const& name) { return delegate_->ResolveResourcePath(name); }

void RegistryImp::AddImageEntry(Main::String const& name) { catalogue_[name] = ImageCatalogueEntry{}; }

void RegistryImp::AddImageEntryWithInsets(Main::String const& name, Inset const& insets) {
  catalogue_[name] = ImageCatalogueEntry{
      .insets = insets,
      .kind = kStretchableImageKind,
      .axisMask = AxisMaskFromInsets(insets.left, insets.right, insets.top, insets.bottom),
  };
}

void RegistryImp::LoadImageCatalogue() {
  FileSystem::Path const path = delegate_->ResolveResourcePath(GetImageCatalogueFileName());
  // A stream that fails to open fails its first read, which stops the program.
  std::ifstream stream = FileSystem::MakeInputFileStream(path, std::ios_base::binary);
  ReadImageCatalogue(stream, *this);
  stream.close();
}

Main::String RegistryImp::FileNameFromResourceName(Main::String const& name) {
  CHECK(catalogue_.contains(name));
  return Main::ReplaceAll(name, Main::MakeStringFromLiteral("/"), Main::MakeStringFromLiteral("--"));
}

uint8_t RegistryImp::GetImageEntryKind(Main::String const& name) { return GetEntry(name).kind; }

Inset RegistryImp::GetImageInsets(Main::String const& name) {
  ImageCatalogueEntry const& entry = GetEntry(name);
  CHECK(entry.kind == kStretchableImageKind);
  return entry.insets;
}

AxisMask RegistryImp::GetImageAxisMask(Main::String const& name) { return GetEntry(name).axisMask; }

ImageCatalogueEntry const& RegistryImp::GetEntry(Main::String const& name) const {
  // Callers ask only for images the application ships; any other name is a
  // programming error that ends the program.
  auto const found = catalogue_.find(name);
  CHECK(found != catalogue_.end());
  return found->second;
}

BundleRegistryDelegate::BundleRegistryDelegate(FileSystem::BundleRef bundle) : bundle_(std::move(bundle)) {
  CHECK(bundle_);
}

FileSystem::Path BundleRegistryDelegate::GetResourceFolderPath() {
  return FileSystem::GetBundleResourceFolder(bundle_);
}

FileSystem::Path BundleRegistryDelegate::ResolveResourcePath(Main::String const& name) {
  return FileSystem::GetBundleResourceForFileName(bundle_, FileSystem::MakePath(name));
}

namespace {

Registry*& ApplicationRegistrySlot() {
  static Registry* registry = nullptr;
  return registry;
}

}  // namespace

void SetApplicationRegistry(Registry* registry) { ApplicationRegistrySlot() = registry; }

Registry& GetApplicationRegistry() {
  Registry* const registry = ApplicationRegistrySlot();
  CHECK(registry != nullptr);
  return *registry;
}

Inset ImageInsetsForResourceName(Main::String const& name) {
  Registry& registry = GetApplicationRegistry();
  if (registry.GetImageEntryKind(name) == kStretchableImageKind) {
    return registry.GetImageInsets(name);
  }
  return Inset{};
}

}  // namespace Main::Ui::FileResource
