// What scenes of the program's screens share: a core of their own, a
// keyring item store that answers a fixed outcome, and a plain window that
// hosts a sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"

namespace Qvshots {

namespace Keychain = Main::Core::Keychain;

// Reads back a fixed outcome: a key (as its text), nothing, or a failure.
class FixedItemStore final : public Keychain::ItemStore {
 public:
  FixedItemStore(std::optional<Keychain::Result> failure, bool present) : failure_(failure), present_(present) {}
  Keychain::Result Read(Reader const& reader) override {
    if (failure_) {
      return *failure_;
    }
    if (!present_) {
      return {Keychain::NotFound, 0};
    }
    std::string const text(64, 'a');
    reader(true, reinterpret_cast<unsigned char const*>(text.data()), text.size());
    return {};
  }
  Keychain::Result Write(void const* /*bytes*/, size_t /*length*/) override {
    return failure_.value_or(Keychain::Result{});
  }
  Keychain::Result Remove() override { return failure_.value_or(Keychain::Result{}); }

 private:
  std::optional<Keychain::Result> failure_;
  bool present_;
};

// An empty screen that a sheet scene shows its sheet over.
class SheetHostController : public Main::Ui::Framer::PlainControllerImp {
 public:
  void Engage() {
    EngageBase([] {});
  }
};

// The window of a sheet scene, at the given first content size.
class SheetHostWindow : public Main::Ui::SimpleWindowImp {
 public:
  SheetHostWindow(std::shared_ptr<Main::Ui::Controller> controller, Main::Ui::Size size)
      : controller_(std::move(controller)), size_(size) {}

 protected:
  std::optional<Main::Ui::Size> GetInitialContentSizeQ() override { return size_; }
  std::shared_ptr<Main::Ui::Controller> MakeRootController() override { return controller_; }

 private:
  std::shared_ptr<Main::Ui::Controller> controller_;
  Main::Ui::Size size_;
};

// One core for every scene, started in a folder of its own and shut down at exit.
Main::Core::InstanceImp* SceneCore();

// Deselects and removes every item, so a scene starts from none whatever the
// scene before it left.
void RemoveAllItems(Main::Core::InstanceImp* core);

// A file that reads as `size` bytes without holding them (sparse), for
// backups whose sizes look real.
void MakeSparseFile(std::string const& path, int64_t size);

}  // namespace Qvshots
