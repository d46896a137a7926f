// What the list fixtures of the benchmarks, the scenes and the list tests
// share: real items in a private data folder, destination statuses that are
// fixed answers, and stand-ins for a toolbar button. Free of the test
// framework.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"

namespace Main::Testing {

// Statuses that never change: an item's own, else everyItem's; an item with
// neither stays without. "Statuses" goes out only when asked.
class FixedMonitor final : public Core::Monitor::Cnode {
 public:
  std::map<int64_t, Core::Monitor::PlaceStatus> statuses;
  std::optional<Core::Monitor::PlaceStatus> everyItem;

  void Attach() override {}
  void Detach() override {}
  bool HasPlaceStatus(int64_t placeId) override { return everyItem.has_value() || statuses.contains(placeId); }
  void RequestPlaceStatus(int64_t) override {}
  Core::Monitor::PlaceStatus const& GetPlaceStatus(int64_t placeId) override {
    auto const found = statuses.find(placeId);
    return found != statuses.end() ? found->second : everyItem.value();
  }
  void RefreshAllPlaceStatuses() override {}
  void RefreshPlaceStatus(int64_t) override {}
  void HandleApplicationDidBecomeActive() override {}
  void HandleApplicationDidResignActive() override {}

  void EmitStatuses() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, Signal_Statuses());
  }
};

// A toolbar button's place, with no button in it.
class NoButton final : public Ui::ToolbarButtonView::Holder {
 public:
  Ui::CustomButtonView::Instance* GetButtonView() override { return nullptr; }
  std::shared_ptr<Ui::LabelView::Instance> GetLabelView() override { return nullptr; }
  void Configure(Ui::FileResource::ImageName, Main::String const&,
                 std::shared_ptr<Ui::CustomButtonView::Delegate> const&,
                 Ui::ToolbarButtonView::ButtonConfigurer const&) override {}
  bool IsEnabled() override { return true; }
  void SetEnabled(bool) override {}
  bool IsVisible() override { return true; }
  void SetVisible(bool) override {}
};

// A toolbar button's holder reduced to its enabled flag, for a list node's
// tests: configuring it or hiding it stops the program.
class FlagOnlyButton final : public Ui::ToolbarButtonView::Holder {
 public:
  bool enabled = true;
  Ui::CustomButtonView::Instance* GetButtonView() override { return nullptr; }
  std::shared_ptr<Ui::LabelView::Instance> GetLabelView() override { return nullptr; }
  void Configure(Ui::FileResource::ImageName, Main::String const&,
                 std::shared_ptr<Ui::CustomButtonView::Delegate> const&,
                 Ui::ToolbarButtonView::ButtonConfigurer const&) override {
    CHECK(false);
  }
  bool IsEnabled() override { return enabled; }
  void SetEnabled(bool value) override { enabled = value; }
  bool IsVisible() override { return true; }
  void SetVisible(bool) override { CHECK(false); }
};

// Real items in a private data folder. A fixture's core derives from it, makes
// `places` with itself as the items node's delegate and answers the data
// folder from DataFolder().
class ItemsFolder {
  // First, so that it goes last, after the items node.
  QTemporaryDir folder_;
  FileSystem::Path dataFolder_ = FileSystem::MakePath(folder_.path().toStdString());

 public:
  std::shared_ptr<Core::PlacesCnode> places;

  FileSystem::Path const& DataFolder() const { return dataFolder_; }

  // Items titled out of id order, written as one file and loaded at once
  // (creating them one by one would write the file each time).
  void LoadItems(int64_t itemCount) {
    std::string const folder = folder_.path().toStdString();
    {
      std::ofstream file(folder + "/Places.json");
      file << "{\"Version\": 1, \"Places\": [";
      for (int64_t i = 0; i < itemCount; ++i) {
        int64_t const key = (i * 7919) % itemCount;
        file << (i == 0 ? "" : ",") << "{\"Title\": \"Item " << key << "\", \"SourcePath\": \"" << folder << "/s" << i
             << "\", \"DestinationPath\": \"" << folder << "/d\", \"BackupKind\": \"Zip\"}";
      }
      file << "]}";
    }
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    CHECK(!places->Load(*context).has_value());
    CHECK(places->GetPlaceCount() == itemCount);
  }

  // An item at the end, its source in the folder and its backups in
  // "Backups" there.
  int64_t Add(char const* title, Core::BackupKind kind) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::string const home = folder_.path().toStdString();
    Core::Place place{Main::String(title), FileSystem::MakePath(home + "/" + title),
                      FileSystem::MakePath(home + "/Backups"), kind};
    return places->Create(*context, std::move(place), places->GetPlaceCount());
  }
};

}  // namespace Main::Testing
