// What all tests of the Files screen share: the core they build on (real
// items and selection nodes in a scratch data folder, with helpers that change
// them from outside the screen's nodes; every node it does not hold is a test
// fault, and a test's core adds the fakes its nodes read), signals handed
// straight to a node, and the tables of broken preconditions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Support/FaultingCore.hpp"
#include "Support/ScratchFolder.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::PlacesTesting {

// Real items and selection; every other node is a test fault until a test's
// core answers it.
class ItemsCore : public Main::Testing::FaultingInstance,
                  public Core::PlacesCnodeDelegate,
                  public Core::SelectedPlacesCnodeDelegate {
 public:
  std::shared_ptr<Core::PlacesCnode> places;
  std::shared_ptr<Core::SelectedPlacesCnode> selection;

  CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  int64_t AddPlace(std::string const& title, Core::BackupKind kind = Core::BackupKind::Zip) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Core::Place place{Main::String(std::string(title)), FileSystem::MakePath(scratch_ / "source"),
                      FileSystem::MakePath(scratch_ / "destination"), kind};
    return places->Create(*context, std::move(place), places->GetPlaceCount());
  }
  void DeletePlace(int64_t id) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    places->Delete(*context, id);
  }
  void Select(int64_t id) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    selection->Select(*context, id);
  }
  void Deselect(int64_t id) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    selection->Deselect(*context, id);
  }
  void DeselectAll() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    selection->DeselectAll(*context);
  }
  bool IsSelected(int64_t id) { return selection->GetSelectedPlaceIds().Contains(id); }

  // Core::PlacesCnodeDelegate
  FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  // Core::SelectedPlacesCnodeDelegate and Core::Instance
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override { return selection; }

 protected:
  // The nodes take the core as their delegate, so they are made once it is
  // owned.
  static void MakeItems(std::shared_ptr<ItemsCore> const& core) {
    core->places = Core::MakePlacesCnode(core);
    core->selection = Core::MakeSelectedPlacesCnode(core);
    core->selection->Attach();
  }

 private:
  Main::Testing::ScratchFolder scratch_;
  FileSystem::Path dataFolder_ = FileSystem::MakePath(scratch_.Get());
};

// A text or tool tip as a std::string for comparisons; none stays none.
inline std::optional<std::string> StdStringQ(std::optional<Main::String> const& text) {
  return text ? std::optional<std::string>(text->GetStdString()) : std::nullopt;
}

// A node of the test's own, to make a context whose origin is not the tested
// node.
class OtherNode final : public Changeflow::NodeBase, public virtual Interface {};

// The signal handed to the node as if the source had emitted it and the node
// had matched it by `matched`, in a context of no node.
inline void HandSignal(Changeflow::NodeBase& node, std::shared_ptr<Changeflow::NodeBase> const& source,
                       Main::String const& signal, Main::String const& matched) {
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  node.Changeflow_HandleSignal(*context, source, signal, matched, {});
}

// The same from a node the tested node does not follow, in that node's context.
inline void HandSignalFromOtherNode(Changeflow::NodeBase& node, Main::String const& signal,
                                    Main::String const& matched) {
  auto const other = std::make_shared<OtherNode>();
  Changeflow::ContextPtr const context = Changeflow::MakeContext(other);
  node.Changeflow_HandleSignal(*context, other, signal, matched, {});
}

// One broken precondition, named for the failure's trace.
struct DeathCase {
  char const* name;
  std::function<void()> run;
};

// Each case must stop the program at a failed check.
inline void ExpectEachStopsTheProgram(std::initializer_list<DeathCase> cases) {
  for (DeathCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace Main::Ui::PlacesTesting
