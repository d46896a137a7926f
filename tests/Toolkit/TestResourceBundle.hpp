// A bundle over a "Resources" folder made for one test, with a registry over
// it on request. The folder lives in the test's private home, so that the
// copies a death test's child makes are removed with that home too.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/FileResource/Registry.hpp"

namespace Main::Ui::Testing {

class TestResourceBundle {
 public:
  TestResourceBundle() {
    std::string pattern = std::string(std::getenv("HOME")) + "/bundle-XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) {
      std::abort();
    }
    root_ = made;
    resources_ = root_ + "/Resources";
    std::filesystem::create_directories(resources_);
    bundle_ = std::make_shared<FileSystem::Bundle const>(FileSystem::MakePath(resources_));
  }
  ~TestResourceBundle() {
    if (isApplicationRegistry_) {
      FileResource::SetApplicationRegistry(nullptr);
    }
    Main::Testing::RemoveTree(root_);
  }
  TestResourceBundle(TestResourceBundle const&) = delete;
  TestResourceBundle& operator=(TestResourceBundle const&) = delete;

  std::string const& GetResources() const { return resources_; }
  std::string operator/(std::string const& relative) const { return resources_ + "/" + relative; }
  FileSystem::BundleRef const& GetBundle() const { return bundle_; }

  // An image file of one color in the folder.
  void WritePng(std::string const& name, int width, int height, QColor const& color) const {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(*this / name)));
  }

  // A fresh registry over this bundle (replacing any made before), with
  // nothing loaded yet.
  FileResource::RegistryImp& MakeRegistry() {
    delegate_ = std::make_unique<FileResource::BundleRegistryDelegate>(bundle_);
    registry_ = FileResource::Registry::Make(delegate_.get());
    return dynamic_cast<FileResource::RegistryImp&>(*registry_);
  }

  // A fresh registry that is also the application's until this bundle goes.
  FileResource::RegistryImp& MakeApplicationRegistry() {
    FileResource::RegistryImp& registry = MakeRegistry();
    FileResource::SetApplicationRegistry(&registry);
    isApplicationRegistry_ = true;
    return registry;
  }

 private:
  std::string root_;
  std::string resources_;
  FileSystem::BundleRef bundle_;
  std::unique_ptr<FileResource::BundleRegistryDelegate> delegate_;
  Main::UniquePtr<FileResource::Registry> registry_;
  bool isApplicationRegistry_ = false;
};

}  // namespace Main::Ui::Testing
