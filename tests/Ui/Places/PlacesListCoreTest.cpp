// The Files screen's list in a shown window over the real core, in a data
// home and keyring of the test's own: drops as a file manager sends them,
// items and selection changed through the core, clicks on rows, the filter,
// and a real Zip run as the rows show it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FileContents.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/PlacesListTestSupport.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Places {
namespace {

namespace fs = std::filesystem;
using Phase = Core::Backuper::Phase;

// The screen over the real core: the views fill a root view; finalising
// finalises the core's run.
class CoreScreen final : public ListCnodeDelegate {
 public:
  explicit CoreScreen(Core::Instance* core) : core_(core) {}

  std::shared_ptr<SettingsCnode> settings = SettingsCnodeImp::Make();
  std::shared_ptr<PlacesListTesting::FakeRefreshHolder> refresh =
      std::make_shared<PlacesListTesting::FakeRefreshHolder>();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  std::vector<std::shared_ptr<View>> views;
  std::vector<std::string> calls;

  std::shared_ptr<SettingsCnode> ListCnode_GetSettingsCnode() override { return settings; }
  void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const&) override {
    views.push_back(view);
    root->AddSubviewPtr(view.get());
  }
  void ListCnode_FinalizeBackingUp(Changeflow::Context& context) override {
    calls.push_back("finalize");
    core_->GetBackuperCnode()->Finalize(context);
  }
  void ListCnode_ShowPlaceDetails(Core::PlaceId placeId) override { calls.push_back("details " + std::to_string(placeId)); }
  void ListCnode_AddNewPlace(FileSystem::Path const& path) override { calls.push_back("add " + path.GetStdString()); }
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return refresh; }

 private:
  Core::Instance* core_;
};

// Listens to the backuper after the list node and runs a check at one signal.
class SignalProbe final : public Changeflow::NodeBase, public virtual Interface {
 public:
  std::function<void(Main::String const&)> onSignal;
  void Changeflow_HandleSignal(Changeflow::Context&, std::shared_ptr<Changeflow::NodeBase> const&,
                               Main::String const& signal, Main::String const&,
                               Changeflow::SignalData const&) override {
    if (onSignal) {
      onSignal(signal);
    }
  }
};

class PlacesListCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Core::Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
    core = Core::MakeInstance();
    ASSERT_FALSE(core->StartUp().has_value());
    screen = std::make_shared<CoreScreen>(core.get());
    screen->settings->Engage();
    Core::Instance* const raw = core.get();
    node = ListCnodeImp::Make(screen, [raw] { return raw; });
    imp = dynamic_cast<ListCnodeImp*>(node.get());
    for (std::shared_ptr<View> const& view : screen->views) {
      view->SetFramePt({{0, 0}, {500, 300}});
    }
    screen->root->SetFramePt({{0, 0}, {500, 300}});
    window->SetContentSizePt({500, 300});
    window->SetRootViewQ(screen->root);
    window->GetNativeWindow()->show();
    node->Engage();
    Settle();
  }
  void TearDown() override {
    node->Disengage();
    screen->settings->Disengage();
    window->GetNativeWindow()->hide();
    window->SetRootViewQ(nullptr);
    App::WaitForBackgroundWork(30000);
    core->ShutDown();
    Core::Keychain::SetItemStore(nullptr);
  }

  void Settle() {
    screen->root->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
    imp->GetListView()->LayoutSubtreeIfNeeded();
  }
  int64_t AddPlace(std::string const& title, std::string const& source, Core::BackupKind kind) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Core::Place place{Main::String(std::string(title)), FileSystem::MakePath(source), FileSystem::MakePath(destination),
                      kind};
    return core->GetPlacesCnode()->Create(*context, std::move(place), core->GetPlacesCnode()->GetPlaceCount());
  }
  bool IsSelected(int64_t id) { return core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(id); }
  DefaultRowViewImp* Row(int64_t row) {
    auto const& rows = imp->GetListView()->GetListState().rowViews;
    auto const found = rows.find(List::RowPosition{0, row});
    return found == rows.end() ? nullptr : dynamic_cast<DefaultRowViewImp*>(found->second.view.get());
  }
  void ClickRow(int64_t row) {
    Point const at{40, kPlacesRowHeightPt * static_cast<double>(row) + kPlacesRowHeightPt / 2};
    imp->GetListView()->HandleMousePressBegan(at, 1);
    imp->GetListView()->HandleMousePressEnded(at, 1);
    Settle();
  }
  // Delivered as Qt delivers a drag: to the widget under the pointer, or the
  // nearest of its ancestors that takes drops.
  bool Drop(View* view, QMimeData const* data) {
    QWidget* const native = window->GetNativeWindow();
    Rect const frame = view->GetFramePt();
    QPoint const inWindow(static_cast<int>(frame.origin.x + 20), static_cast<int>(frame.origin.y + 20));
    return Testing::DropInWindow(native, inWindow, *data);
  }

  App::Testing::PrivateHomeScope home;
  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  std::string const destination = home.Scratch() / "backups";
  std::shared_ptr<Core::InstanceImp> core;
  std::shared_ptr<CoreScreen> screen;
  std::shared_ptr<ListCnode> node;
  ListCnodeImp* imp = nullptr;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
};

std::unique_ptr<QMimeData> UriList(std::vector<std::string> const& lines) {
  QByteArray bytes;
  for (std::string const& line : lines) {
    bytes += QByteArray::fromStdString(line);
    bytes += "\r\n";
  }
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("text/uri-list"), bytes);
  return data;
}

TEST_F(PlacesListCoreTest, OneDroppedLocalPathReachesTheScreenOnlyWhileTheWindowTakesInput) {
  std::string const folder = home.Scratch() / "My Caf\xC3\xA9";
  fs::create_directories(folder);
  View* const emptyBg = imp->GetEmptyBg();
  ASSERT_TRUE(emptyBg->IsVisible());

  // As a file manager drops a folder: its URL from Qt.
  auto dragged = std::make_unique<QMimeData>();
  dragged->setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
  EXPECT_TRUE(Drop(emptyBg, dragged.get()));
  EXPECT_EQ(screen->calls, std::vector<std::string>{"add " + folder});

  screen->calls.clear();
  struct Case {
    char const* name;
    std::unique_ptr<QMimeData> data;
  };
  std::vector<Case> refused;
  refused.push_back({"two paths", UriList({"file:///home/ann/a", "file:///home/ann/b"})});
  refused.push_back({"a name that is not UTF-8", UriList({"file:///home/ann/caf%E9"})});
  refused.push_back({"a remote file", UriList({"https://example.org/a"})});
  for (Case const& c : refused) {
    EXPECT_FALSE(Drop(emptyBg, c.data.get())) << c.name;
  }
  // A sheet on the window.
  {
    QDialog sheet(window->GetNativeWindow());
    sheet.setWindowModality(Qt::WindowModal);
    window->BeginAttachedSheet(nullptr);
    sheet.show();
    QApplication::processEvents();
    EXPECT_FALSE(Drop(emptyBg, dragged.get())) << "under a sheet";
    sheet.hide();
    window->EndAttachedSheet(nullptr);
  }
  EXPECT_TRUE(screen->calls.empty());

  // The list takes drops as well once it shows.
  AddPlace("Tree", folder, Core::BackupKind::Zip);
  Settle();
  ASSERT_TRUE(imp->GetListView()->IsVisible());
  EXPECT_TRUE(Drop(imp->GetListView(), dragged.get()));
  EXPECT_EQ(screen->calls, std::vector<std::string>{"add " + folder});
}

TEST_F(PlacesListCoreTest, ItemsClicksAndTheFilterAsTheUserSeesThem) {
  std::string const source = home.Scratch() / "source";
  fs::create_directories(source);
  EXPECT_FALSE(screen->refresh->IsEnabled());
  int64_t const b = AddPlace("b", source, Core::BackupKind::Zip);
  int64_t const a = AddPlace("a", source + "/missing", Core::BackupKind::Encrypted);
  Settle();
  EXPECT_FALSE(imp->GetEmptyBg()->IsVisible());
  EXPECT_TRUE(imp->GetListView()->IsVisible());
  EXPECT_TRUE(screen->refresh->IsEnabled());
  ASSERT_NE(Row(0), nullptr);
  ASSERT_NE(Row(1), nullptr);
  EXPECT_EQ(Row(0)->GetPlaceId(), a);
  EXPECT_EQ(Row(1)->GetPlaceId(), b);

  // Clicks toggle the rows.
  ClickRow(1);
  EXPECT_TRUE(IsSelected(b));
  EXPECT_TRUE(Row(1)->GetCheckbox()->IsOn());
  ClickRow(0);
  ClickRow(0);
  EXPECT_FALSE(IsSelected(a));
  EXPECT_FALSE(Row(0)->GetCheckbox()->IsOn());

  // The monitor's scan reaches the rows: the missing source shows its warning.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
    Settle();
    return Row(0) != nullptr && Row(0)->HasWarningFlag();
  }));
  EXPECT_EQ(Row(0)->GetWarningImage()->GetToolTipQ(), Main::String("Source file does not exist"));
  EXPECT_FALSE(Row(1)->HasWarningFlag());

  // "Show Selected Only" shows the selection alone.
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  screen->settings->SetFilterMode(*context, kFilterModeSelected);
  Settle();
  EXPECT_EQ(imp->GetSource()->GetPlaceIds(), std::vector<Core::PlaceId>{b});
  ASSERT_NE(Row(0), nullptr);
  EXPECT_EQ(Row(0)->GetPlaceId(), b);
  EXPECT_EQ(Row(1), nullptr);
}

TEST_F(PlacesListCoreTest, ARealZipRunShowsOnTheRows) {
  std::string const source = home.Scratch() / "source";
  fs::create_directories(source);
  Main::Testing::WriteFileText(source + "/notes.txt", std::string(4096, 'x'));
  ASSERT_EQ(core->GetKeyManagerCnode()->CreateKey().code, 0u);
  int64_t const id = AddPlace("Tree", source, Core::BackupKind::Zip);
  Settle();
  ClickRow(0);
  ASSERT_TRUE(IsSelected(id));

  // While the only item is being archived: the current image, and unticking
  // it is refused.
  bool checked = false;
  auto probe = std::make_shared<SignalProbe>();
  probe->onSignal = [&](Main::String const& signal) {
    if (signal != Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin()) {
      return;
    }
    checked = true;
    Settle();
    DefaultRowViewImp* const row = Row(0);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetCheckbox()->IsVisible());
    ASSERT_TRUE(row->GetStatusImage()->GetImageQ().has_value());
    EXPECT_EQ(row->GetStatusImage()->GetImageQ()->GetCore(), Theme::PlacesPlaceCurrentImage().GetCore());
    // The user unticks the one item of the run: it stays.
    row->GetCheckbox()->SetOn(false);
    row->HandleCheckboxViewStateChange(row->GetCheckbox());
    EXPECT_TRUE(row->GetCheckbox()->IsOn());
    EXPECT_TRUE(IsSelected(id));
  };
  core->GetBackuperCnode()->AddListener(probe, Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin());
  core->GetBackuperCnode()->BackUp(*Changeflow::MakeContext(nullptr));
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return core->GetBackuperCnode()->GetPhase() == Phase::Finalizing; },
                                           std::chrono::seconds(30)));
  core->GetBackuperCnode()->RemoveListener(probe);
  EXPECT_TRUE(checked);

  // Done: the row shows the new backup once the monitor has looked.
  Settle();
  ASSERT_NE(Row(0), nullptr);
  ASSERT_TRUE(Row(0)->GetStatusImage()->GetImageQ().has_value());
  EXPECT_EQ(Row(0)->GetStatusImage()->GetImageQ()->GetCore(), Theme::PlacesPlaceSucceededImage().GetCore());
  // A click while the run waits for "Done" finalises it first.
  ClickRow(0);
  EXPECT_EQ(screen->calls, std::vector<std::string>{"finalize"});
  EXPECT_EQ(core->GetBackuperCnode()->GetPhase(), Phase::Idle);
  EXPECT_FALSE(IsSelected(id));
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
    Settle();
    return Row(0) != nullptr && Row(0)->GetLastBackupDateLabel()->IsVisible();
  }));
  EXPECT_TRUE(Row(0)->GetCheckbox()->IsVisible());
  EXPECT_FALSE(Row(0)->GetNoBackupInfoLabel()->IsVisible());
  EXPECT_FALSE(Row(0)->GetLastBackupSizeLabel()->GetText().IsEmpty());
}

}  // namespace
}  // namespace Main::Ui::Places
