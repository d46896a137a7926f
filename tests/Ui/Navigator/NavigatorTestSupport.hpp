// What the navigator and primary window tests share: a core whose backuper
// and extractor are fakes (the tests drive their signals and answers), a
// navigator delegate that records its calls, and the tables of the three
// layouts for the whole-program layout check.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Support/FaultingCore.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Navigator/NavigatorList.hpp"
#include "Ui/Primary/PrimaryController.hpp"

namespace Main::Ui::NavigatorTesting {

// Only the phase and the signals are used; anything else is a test fault.
class FakeBackuper final : public Main::Testing::FaultingBackuper {
 public:
  Core::Backuper::Phase GetPhase() override { return Core::Backuper::Phase::Idle; }
};

// Answers whether it extracts and for which item; the place id may be asked
// only while it extracts, as the real extractor's.
class FakeExtractor final : public Core::Extractor::Cnode {
 public:
  bool extracting = false;
  std::optional<int64_t> placeId;
  int64_t placeIdQuestions = 0;

  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  bool IsExtracting() const override { return extracting; }
  std::optional<int64_t> GetPlaceIdQ() const override {
    CHECK(extracting);
    ++const_cast<FakeExtractor*>(this)->placeIdQuestions;
    return placeId;
  }
  // The navigator's strip reads a measuring extraction of one backup.
  FileSystem::Path const& GetBackupName() const override {
    CHECK(extracting);
    static FileSystem::Path const path = FileSystem::MakePath(std::string("Backup.zip"));
    return path;
  }
  Core::Extractor::Phase GetPhase() const override {
    CHECK(extracting);
    return Core::Extractor::Phase::Measuring;
  }
  int64_t GetMeasuredByteCount() const override {
    CHECK(extracting);
    return 0;
  }
  int64_t GetUnarchivedByteCount() const override { return Unused(); }
  int64_t GetTotalByteCount() const override { return Unused(); }
  std::optional<int64_t> GetRemainingSecondsQ() const override { return Unused(); }
  void Extract(std::optional<int64_t>, Core::BackupKind, FileSystem::Path const&, FileSystem::Path const&) override {
    Unused();
  }
  void Cancel() override { Unused(); }
  bool IsErrorReported() const override { return Unused() != 0; }
  void MarkErrorReported() override { Unused(); }

 private:
  static int64_t Unused() {
    CHECK(false);
    return 0;
  }
};

// A core of the two fake nodes; every other node is a test fault.
class FakeCore final : public Main::Testing::FaultingInstance {
 public:
  std::shared_ptr<FakeBackuper> backuper = std::make_shared<FakeBackuper>();
  std::shared_ptr<FakeExtractor> extractor = std::make_shared<FakeExtractor>();

  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  bool HasExtractorCnode() override { return true; }
  std::shared_ptr<Core::Extractor::Cnode> GetExtractorCnode() override { return extractor; }

  Ui::CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  // The four activity signals, each in a context of a node of the test's own.
  void Signal(bool backuperSource, Main::String const& signal) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(origin_);
    if (backuperSource) {
      backuper->EmitWithoutData(*context, signal);
    } else {
      extractor->EmitWithoutData(*context, signal);
    }
  }
  void BackingUpWillBegin() { Signal(true, Core::Backuper::Cnode::Signal_BackingUpWillBegin()); }
  void BackingUpDidEnd() { Signal(true, Core::Backuper::Cnode::Signal_BackingUpDidEnd()); }
  void ExtractionWillBegin() {
    extractor->extracting = true;
    Signal(false, Core::Extractor::Cnode::Signal_ExtractionWillBegin());
  }
  // As the real extractor: it stops running before it reports the end.
  void ExtractionDidEnd() {
    extractor->extracting = false;
    std::optional<Core::Extractor::Error> const errorQ;
    bool const canceled = true;
    std::vector<FileSystem::Path> const paths;
    Changeflow::SignalData const data{{Core::Extractor::Cnode::DataKey_ErrorQ(), &errorQ},
                                      {Core::Extractor::Cnode::DataKey_Canceled(), &canceled},
                                      {Core::Extractor::Cnode::DataKey_DestinationPaths(), &paths}};
    extractor->Emit(*Changeflow::MakeContext(origin_), Core::Extractor::Cnode::Signal_ExtractionDidEnd(), data);
  }

 private:
  class Origin final : public Changeflow::NodeBase {};

  std::shared_ptr<Changeflow::NodeBase> origin_ = std::make_shared<Origin>();
};

// Records the navigator's calls and answers its two questions as told.
class RecordingDelegate final : public Navigator::ControllerDelegate {
 public:
  std::vector<std::string> calls;
  bool filesStackAtRoot = true;
  std::optional<long long> backupsShownOfPlace;

  void NavigatorController_HandleDetailSelectionChanged() override { calls.push_back("changed"); }
  void NavigatorController_HandleDetailReselected() override { calls.push_back("reselected"); }
  bool NavigatorController_IsFilesStackAtRoot() override { return filesStackAtRoot; }
  bool NavigatorController_IsShowingBackupsOfPlace(Core::PlaceId placeId) override {
    return backupsShownOfPlace == placeId;
  }
};

// ---------------------------------------------------------------------------
// The layouts' tables, as the classes make them.

inline ResourceChecks::LayoutTables NavigatorLayoutTables() {
  struct Owner {
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<Navigator::Controller> navigator;
  };
  auto owner = std::make_shared<Owner>();
  owner->navigator = Navigator::ControllerImp::Make(owner->delegate, owner->core->Getter());
  auto* imp = dynamic_cast<Navigator::ControllerImp*>(owner->navigator.get());
  return ResourceChecks::LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// The controller with a detail installed: "Detail" is framed only then.
inline ResourceChecks::LayoutTables PrimaryLayoutTables() {
  struct Owner {
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<Primary::ControllerImp> controller;
    std::shared_ptr<BoxView::Instance> detail = BoxView::Make();
  };
  auto owner = std::make_shared<Owner>();
  owner->controller = Primary::ControllerImp::Make(owner->core->Getter());
  Framer::ViewsMap views = owner->controller->GetViews();
  views[Main::String("Detail")] = owner->detail.get();
  Framer::Parser::Flags flags = owner->controller->GetFlags();
  flags[Main::String("HasDetail")] = true;
  return ResourceChecks::LayoutTables{owner, views, flags};
}

inline ResourceChecks::LayoutTables RowLayoutTables() {
  std::shared_ptr<Navigator::DefaultRowView> row = Navigator::DefaultRowViewImp::Make();
  auto* imp = dynamic_cast<Navigator::DefaultRowViewImp*>(row.get());
  return ResourceChecks::LayoutTables{row, imp->GetViews(), imp->GetFlags()};
}

}  // namespace Main::Ui::NavigatorTesting
