// The two backup rows (the History list's and an item's backups list's) with a
// fixed locale, clock and time zone: what each shows for a backup, reused for
// one backup after another; what each press tells the delegate; where the
// layouts place the views in a 36-point row and a 20-point day header; and
// the broken preconditions that stop the program.
#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Support/FakeClock.hpp"
#include "Support/FaultingCore.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/History/SectionHeaderView.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui {
namespace {

using Core::Monitor::BackupItem;

// Real items; every other node is a test fault.
class ItemsCore final : public Main::Testing::FaultingInstance, public Core::PlacesCnodeDelegate {
 public:
  static std::shared_ptr<ItemsCore> Make() {
    auto core = std::make_shared<ItemsCore>();
    core->places = Core::MakePlacesCnode(core);
    return core;
  }

  std::shared_ptr<Core::PlacesCnode> places;

  CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }
  int64_t AddPlace(std::string const& title) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Core::Place place{Main::String(std::string(title)), FileSystem::MakePath(scratch_ / "source"),
                      FileSystem::MakePath(scratch_ / "destination"), Core::BackupKind::Encrypted};
    return places->Create(*context, std::move(place), places->GetPlaceCount());
  }

  FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }

 private:
  Main::Testing::ScratchFolder scratch_;
  FileSystem::Path dataFolder_ = FileSystem::MakePath(scratch_.Get());
};

// Sunday 15 March 2026, 12:00 UTC, in British English.
struct FixedTexts {
  FixedTexts() { Core::SetTextLocaleForTesting(&locale); }
  ~FixedTexts() { Core::SetTextLocaleForTesting(nullptr); }
  FixedTexts(FixedTexts const&) = delete;
  FixedTexts& operator=(FixedTexts const&) = delete;

  TestSupport::ScopedTimeZone zone{"UTC"};
  TestSupport::FakeClock clock{1773576000.0};
  QLocale locale{QLocale::English, QLocale::UnitedKingdom};
};

BackupItem Backup(Core::BackupKind kind, long long day, long long hour, long long minute,
                  std::optional<std::string> suffix, long long size, std::string const& path) {
  BackupItem item;
  item.path = FileSystem::MakePath(path);
  item.kind = kind;
  item.year = 2026;
  item.month = 3;
  item.day = day;
  item.hour = hour;
  item.minute = minute;
  if (suffix) {
    item.suffix = Main::String(std::string(*suffix));
  }
  item.size = size;
  return item;
}

struct RecordingHistoryDelegate final : History::DefaultRowViewDelegate {
  std::vector<std::string> calls;
  void HistoryDefaultRowView_ShowBackup(BackupItem const& item) override {
    calls.push_back("show " + item.path->GetStdString());
  }
  void HistoryDefaultRowView_ExtractBackup(Core::PlaceId placeId, BackupItem const& item) override {
    calls.push_back("extract " + std::to_string(placeId) + " " + item.path->GetStdString());
  }
};

struct RecordingBackupDelegate final : ExistingPlace::BackupRowViewDelegate {
  std::vector<std::string> calls;
  void BackupRowView_ShowBackup(BackupItem const& item) override { calls.push_back("show " + item.path->GetStdString()); }
  void BackupRowView_ExtractBackup(BackupItem const& item) override {
    calls.push_back("extract " + item.path->GetStdString());
  }
};

struct Rows {
  FixedTexts texts;
  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  std::shared_ptr<ItemsCore> core = ItemsCore::Make();
  std::shared_ptr<RecordingHistoryDelegate> historyDelegate = std::make_shared<RecordingHistoryDelegate>();
  std::shared_ptr<RecordingBackupDelegate> backupDelegate = std::make_shared<RecordingBackupDelegate>();
  std::shared_ptr<View> historyView = History::DefaultRowViewImp::Make(core->Getter());
  std::shared_ptr<View> backupView = ExistingPlace::BackupRowViewImp::Make();
  History::DefaultRowViewImp& historyRow = dynamic_cast<History::DefaultRowViewImp&>(*historyView);
  ExistingPlace::BackupRowViewImp& backupRow = dynamic_cast<ExistingPlace::BackupRowViewImp&>(*backupView);
};

std::string AccessibleDescription(View* view) {
  return QAccessible::queryAccessibleInterface(Testing::WidgetOf(view))->text(QAccessible::Description).toStdString();
}

TEST(BackupRowTest, BothRowsShowTheKindTextSizeAndButtonsOfEachBackupTheyAreGiven) {
  struct Case {
    char const* name;
    BackupItem item;
    bool inProgress;
    char const* historyText;
    char const* backupText;
    char const* sizeText;
    char const* toolTip;
    // The extract buttons' descriptions: the rest of what the row shows.
    char const* historyDescription;
    char const* backupDescription;
  };
  using Core::BackupKind;
  std::vector<Case> const cases = {
      {"Zip, today, a suffix", Backup(BackupKind::Zip, 15, 10, 5, "2", 1'234'567, "/d/a.zip"), false,
       "Title, 10:05 (2)", "Today, 10:05 (2)", "1.23 MB", "Zip Archive", "Today, Zip Archive, 1.23 MB",
       "Zip Archive, 1.23 MB"},
      {"encrypted, yesterday, no suffix", Backup(BackupKind::Encrypted, 14, 0, 0, {}, 999, "/d/b.encrypted"), false,
       "Title, 00:00", "Yesterday, 00:00", "999 bytes", "Encrypted", "Yesterday, Encrypted, 999 bytes",
       "Encrypted, 999 bytes"},
      {"being written: no size, no extraction", Backup(BackupKind::Encrypted, 1, 23, 59, {}, 5, "/d/c.encrypted"),
       true, "Title, 23:59", "1 March 2026, 23:59", "In progress\xE2\x80\xA6", "Encrypted",
       "1 March 2026, Encrypted, In progress\xE2\x80\xA6", "Encrypted, In progress\xE2\x80\xA6"},
      {"an empty suffix still shows its brackets", Backup(BackupKind::Zip, 15, 9, 0, "", 0, "/d/d.zip"), false,
       "Title, 09:00 ()", "Today, 09:00 ()", "0 bytes", "Zip Archive", "Today, Zip Archive, 0 bytes",
       "Zip Archive, 0 bytes"},
  };
  // One row of each kind for every case: a reused row keeps nothing of the
  // backup it showed before.
  Rows rows;
  int64_t const id = rows.core->AddPlace("Title");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    rows.historyRow.Configure(id, c.item, c.inProgress, rows.historyDelegate);
    rows.backupRow.Configure(id, c.item, c.inProgress, rows.backupDelegate);
    EXPECT_EQ(rows.historyRow.GetTextLabel()->GetText().GetStdString(), c.historyText);
    EXPECT_EQ(rows.backupRow.GetTextLabel()->GetText().GetStdString(), c.backupText);
    EXPECT_EQ(AccessibleDescription(rows.historyRow.GetExtractButton()), c.historyDescription);
    EXPECT_EQ(AccessibleDescription(rows.backupRow.GetExtractButton()), c.backupDescription);
    Image const& kindImage =
        c.item.kind == BackupKind::Zip ? Theme::BackupKindZipImage() : Theme::BackupKindEncryptedImage();
    for (BackupRowViewBase* row : {static_cast<BackupRowViewBase*>(&rows.historyRow),
                                   static_cast<BackupRowViewBase*>(&rows.backupRow)}) {
      EXPECT_EQ(row->GetSizeLabel()->GetText().GetStdString(), c.sizeText);
      EXPECT_EQ(row->GetKindImage()->GetToolTipQ(), Main::String(c.toolTip));
      ASSERT_TRUE(row->GetKindImage()->GetImageQ().has_value());
      EXPECT_EQ(row->GetKindImage()->GetImageQ()->GetCore(), kindImage.GetCore());
      EXPECT_EQ(row->GetExtractButton()->GetEnabled(), !c.inProgress);
      EXPECT_TRUE(row->GetShowButton()->GetEnabled());
      EXPECT_EQ(row->GetExtractButton()->GetTextQ(), Main::String("Extract\xE2\x80\xA6"));
      EXPECT_EQ(row->GetShowButton()->GetTextQ(), Main::String("Show"));
    }
  }
}

TEST(BackupRowTest, EachPressReportsTheBackupShownLast) {
  Rows rows;
  int64_t const first = rows.core->AddPlace("a");
  int64_t const second = rows.core->AddPlace("b");
  BackupItem const older = Backup(Core::BackupKind::Zip, 14, 8, 0, {}, 10, "/d/older.zip");
  BackupItem const newer = Backup(Core::BackupKind::Zip, 15, 8, 0, {}, 10, "/d/newer.zip");

  rows.historyRow.Configure(first, older, false, rows.historyDelegate);
  rows.backupRow.Configure(first, older, false, rows.backupDelegate);
  rows.historyRow.Configure(second, newer, false, rows.historyDelegate);
  rows.backupRow.Configure(second, newer, false, rows.backupDelegate);
  for (BackupRowViewBase* row : {static_cast<BackupRowViewBase*>(&rows.historyRow),
                                 static_cast<BackupRowViewBase*>(&rows.backupRow)}) {
    row->HandleCustomButtonViewPress(row->GetExtractButton());
    row->HandleCustomButtonViewPress(row->GetShowButton());
  }
  EXPECT_EQ(rows.historyDelegate->calls,
            (std::vector<std::string>{"extract " + std::to_string(second) + " /d/newer.zip", "show /d/newer.zip"}));
  EXPECT_EQ(rows.backupDelegate->calls, (std::vector<std::string>{"extract /d/newer.zip", "show /d/newer.zip"}));
}

// The views of a laid-out view, left to right, each within its bounds.
void ExpectPlacedLeftToRight(View& view, std::vector<View*> const& order) {
  Rect const bounds{{0, 0}, view.GetFramePt().size};
  double previousMaxX = bounds.origin.x;
  for (View* subview : order) {
    Rect const frame = subview->GetFramePt();
    EXPECT_GE(frame.origin.x, previousMaxX);
    EXPECT_GT(frame.size.width, 0);
    EXPECT_GE(frame.origin.y, bounds.origin.y);
    EXPECT_LE(frame.origin.y + frame.size.height, bounds.origin.y + bounds.size.height);
    previousMaxX = frame.origin.x + frame.size.width;
  }
  EXPECT_LE(previousMaxX, bounds.origin.x + bounds.size.width);
}

TEST(BackupRowTest, TheLayoutsPlaceEveryViewInsideTheRowAndTheHeader) {
  Rows rows;
  int64_t const id = rows.core->AddPlace("A title long enough to need more room than the label is given here");
  BackupItem const item = Backup(Core::BackupKind::Zip, 15, 8, 0, "a suffix", 1'000'000'000, "/d/a.zip");
  rows.historyRow.Configure(id, item, false, rows.historyDelegate);
  rows.backupRow.Configure(id, item, false, rows.backupDelegate);
  std::shared_ptr<View> const headerView = History::DefaultSectionHeaderViewImp::Make();
  auto& header = dynamic_cast<History::DefaultSectionHeaderViewImp&>(*headerView);
  header.Configure(Core::History::Date{2026, 3, 15});
  EXPECT_EQ(header.GetLabel()->GetText().GetStdString(), "Today");

  std::shared_ptr<WindowImp> const window = WindowImp::Make();
  std::shared_ptr<BoxView::Instance> const root = BoxView::Make();
  root->SetFramePt({{0, 0}, {500, 100}});
  window->SetContentSizePt({500, 100});
  window->SetRootViewQ(root);
  for (View* view : {rows.historyView.get(), rows.backupView.get()}) {
    view->SetFramePt({{0, 0}, {500, kBackupRowHeightPt}});
    root->AddSubviewPtr(view);
  }
  headerView->SetFramePt({{0, 0}, {500, History::kSectionHeaderHeightPt}});
  root->AddSubviewPtr(headerView.get());
  window->GetNativeWindow()->show();
  root->LayoutSubtreeIfNeeded();

  for (BackupRowViewBase* row : {static_cast<BackupRowViewBase*>(&rows.historyRow),
                                 static_cast<BackupRowViewBase*>(&rows.backupRow)}) {
    ExpectPlacedLeftToRight(*row, {row->GetKindImage(), row->GetTextLabel(), row->GetSizeLabel(),
                                   row->GetExtractButton(), row->GetShowButton()});
  }
  EXPECT_EQ(header.GetBg()->GetFramePt(), (Rect{{0, 0}, {500, History::kSectionHeaderHeightPt}}));
  ExpectPlacedLeftToRight(header, {header.GetLabel()});
  window->GetNativeWindow()->hide();
}

TEST(BackupRowDeathTest, BrokenPreconditionsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BackupItem const zip = Backup(Core::BackupKind::Zip, 15, 8, 0, {}, 10, "/d/a.zip");
  struct DeathCase {
    char const* name;
    std::function<void()> run;
  };
  std::vector<DeathCase> const cases = {
      {"an empty History row delegate", [&] { Rows().historyRow.Configure(0, zip, false, nullptr); }},
      {"an empty backup row delegate", [&] { Rows().backupRow.Configure(0, zip, false, nullptr); }},
      {"an item the items node does not hold",
       [&] {
         Rows rows;
         rows.historyRow.Configure(42, zip, false, rows.historyDelegate);
       }},
      {"another backup kind",
       [&] {
         Rows rows;
         BackupItem other = zip;
         other.kind = Core::BackupKind::EndMarker;
         rows.backupRow.Configure(0, other, false, rows.backupDelegate);
       }},
      {"a gone delegate at a press",
       [&] {
         Rows rows;
         rows.backupRow.Configure(0, zip, false, rows.backupDelegate);
         rows.backupDelegate.reset();
         rows.backupRow.HandleCustomButtonViewPress(rows.backupRow.GetShowButton());
       }},
      {"a press from another button",
       [&] {
         Rows rows;
         rows.backupRow.Configure(0, zip, false, rows.backupDelegate);
         rows.backupRow.HandleCustomButtonViewPress(rows.historyRow.GetShowButton());
       }},
  };
  for (DeathCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui
