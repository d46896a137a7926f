// One row of the Files screen's list: what it shows by the item's run state,
// selection, kind and monitor status, what a toggle and the details button
// do, its background, and its layout with the views and flag it makes.
#include <QAbstractButton>
#include <QAccessible>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Texts/CoreTexts.hpp"
#include "Support/FileContents.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Places/PlacesListTestSupport.hpp"
#include "Ui/Places/PlacesRowView.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Places {
namespace {

using PlacesListTesting::RunState;
using PlacesListTesting::TestCore;
using Phase = Core::Backuper::Phase;

class FakeRowDelegate final : public DefaultRowViewDelegate {
 public:
  // What the toggles end with; empty: what the user asked.
  std::optional<bool> answer;
  double vscrollerWidth = 0;
  std::vector<std::string> calls;

  bool PlacesDefaultRowView_HandleCheckboxChanged(Core::PlaceId placeId, bool newState) override {
    calls.push_back("toggle " + std::to_string(placeId) + (newState ? " on" : " off"));
    return answer.value_or(newState);
  }
  void PlacesDefaultRowView_HandleDetailsPressed(Core::PlaceId placeId) override {
    calls.push_back("details " + std::to_string(placeId));
  }
  double PlacesDefaultRowView_GetPermanentVscrollerWidthPt() override { return vscrollerWidth; }
};

struct RowFixture {
  RowFixture() { row = std::dynamic_pointer_cast<DefaultRowViewImp>(DefaultRowViewImp::Make(core->Getter())); }
  void Configure(int64_t id) { row->Configure(id, delegate); }

  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<FakeRowDelegate> delegate = std::make_shared<FakeRowDelegate>();
  std::shared_ptr<DefaultRowViewImp> row;
};

void const* ImageCoreQ(std::optional<Image> const& image) { return image ? image->GetCore() : nullptr; }

Core::Monitor::BackupItem Backup(long long day, long long hour, long long size) {
  Core::Monitor::BackupItem item;
  item.kind = Core::BackupKind::Zip;
  item.year = 2026;
  item.month = 3;
  item.day = day;
  item.hour = hour;
  item.minute = 5;
  item.size = size;
  return item;
}

// What assistive technology reads as the row checkbox's description.
std::string CheckboxDescription(DefaultRowViewImp& row) {
  auto* const button = Testing::WidgetOf(row.GetCheckbox())->findChild<QAbstractButton*>();
  return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description).toStdString();
}

Main::String DateText(long long day, long long hour) {
  return Core::FormatDateTimeText(Core::BackupDateTime{2026, 3, day, hour, 5});
}

TEST(PlacesRowTest, CheckboxStatusImageAndTitleFollowTheRunStateAndTheSelection) {
  RowFixture f;
  struct Case {
    RunState state;
    bool selected;
    bool checked;
    Image const* statusImage;  // null: the checkbox shows
  };
  std::vector<Case> const cases = {
      {RunState::None, false, false, nullptr},
      {RunState::None, true, true, nullptr},
      {RunState::WaitingForMeasurement, true, true, nullptr},
      {RunState::Measuring, true, true, nullptr},
      {RunState::WaitingForArchiving, true, true, nullptr},
      {RunState::Archiving, true, true, &Theme::PlacesPlaceCurrentImage()},
      {RunState::Succeeded, true, true, &Theme::PlacesPlaceSucceededImage()},
      {RunState::Failed, true, true, &Theme::PlacesPlaceFailedImage()},
      // Deselected after it finished: the run's state still shows.
      {RunState::Succeeded, false, true, &Theme::PlacesPlaceSucceededImage()},
  };
  int64_t const id = f.core->AddPlace("Photos");
  for (Case const& c : cases) {
    std::string const name = std::to_string(static_cast<int>(c.state)) + (c.selected ? " selected" : "");
    if (c.selected != f.core->IsSelected(id)) {
      c.selected ? f.core->Select(id) : f.core->Deselect(id);
    }
    f.core->backuper->StartRun({{id, c.state}});
    f.core->backuper->phase = c.state == RunState::None ? Phase::Idle : Phase::BackingUp;
    // The same row, reused: everything is set again.
    f.Configure(id);
    EXPECT_EQ(f.row->GetCheckbox()->IsOn(), c.checked) << name;
    EXPECT_EQ(f.row->GetCheckbox()->IsVisible(), c.statusImage == nullptr) << name;
    EXPECT_EQ(f.row->GetStatusImage()->IsVisible(), c.statusImage != nullptr) << name;
    EXPECT_EQ(ImageCoreQ(f.row->GetStatusImage()->GetImageQ()),
              c.statusImage != nullptr ? c.statusImage->GetCore() : nullptr)
        << name;
    EXPECT_EQ(f.row->GetTitleLabel()->GetText(), Main::String("Photos")) << name;
    EXPECT_EQ(f.row->GetTitleLabel()->GetFont().GetCore(),
              (c.checked ? Font::MakeBoldSystem(13) : Font::MakeSystem(13)).GetCore())
        << name;
    EXPECT_EQ(f.row->GetTitleLabel()->GetTextColor().GetCore(),
              (c.checked ? Theme::PlacesRowTitleColor() : StandardLabelColor()).GetCore())
        << name;
  }
}

TEST(PlacesRowTest, BackupInfoAndWarningsFollowTheMonitorStatus) {
  using Source = Core::Monitor::SourceState;
  using Destination = Core::Monitor::DestinationState;
  struct Case {
    char const* name;
    std::optional<Core::Monitor::PlaceStatus> status;
    // Empty: the date and size show with these texts.
    std::optional<std::string> note;
    bool red;
    Main::String date;
    Main::String size;
    std::optional<std::string> warning;
  };
  auto const status = [](std::vector<Core::Monitor::BackupItem> items, std::optional<long long> inProgress = {},
                         Source source = Source::Present, Destination destination = Destination::Usable) {
    Core::Monitor::PlaceStatus s;
    s.sourceState = source;
    s.destinationState = destination;
    s.scan.items = std::move(items);
    s.scan.inProgressIndex = inProgress;
    return s;
  };
  auto const scanError = [](uint32_t kind) {
    Core::Monitor::PlaceStatus s;
    s.scan.error = Core::Monitor::ScanError{static_cast<Core::Monitor::ScanErrorKind>(kind), FileSystem::MakePath(std::string("/backups"))};
    return s;
  };
  std::vector<Case> const cases = {
      {"no status yet", std::nullopt, "No backups yet", false, {}, {}, std::nullopt},
      {"no backups", status({}), "No backups yet", false, {}, {}, std::nullopt},
      {"the newest", status({Backup(9, 14, 1234567), Backup(8, 10, 5)}), std::nullopt, false, DateText(9, 14),
       Main::String("1.23 MB"), std::nullopt},
      {"the only one is being written", status({Backup(9, 14, 10)}, 0), "No backups yet", false, {}, {}, std::nullopt},
      {"an older one beside the one being written", status({Backup(9, 14, 10), Backup(8, 10, 999)}, 0), std::nullopt,
       false, DateText(8, 10), Main::String("999 bytes"), std::nullopt},
      {"in progress further down", status({Backup(9, 14, 10), Backup(8, 10, 999)}, 1), std::nullopt, false,
       DateText(9, 14), Main::String("10 bytes"), std::nullopt},
      {"destination missing", scanError(0), "No backups yet", false, {}, {}, std::nullopt},
      {"scan error 1", scanError(1), "Could not find backups", true, {}, {}, std::nullopt},
      {"scan error 3", scanError(3), "Could not find backups", true, {}, {}, std::nullopt},
      {"scan error 4", scanError(4), "Could not find backups", true, {}, {}, std::nullopt},
      {"scan error of an unknown kind", scanError(7), "", false, {}, {}, std::nullopt},
      {"source missing",
       status({}, {}, Source::Missing),
       "No backups yet",
       false,
       {},
       {},
       "Source file does not exist"},
      {"destination inside source",
       status({}, {}, Source::Present, Destination::InsideSource),
       "No backups yet",
       false,
       {},
       {},
       "Destination path is inside source path"},
      {"both: the source's first",
       status({}, {}, Source::NotAbsolute, Destination::NotADirectory),
       "No backups yet",
       false,
       {},
       {},
       "Source path is not absolute"},
      {"destination tilde",
       status({}, {}, Source::Present, Destination::TildeExpansionFailed),
       "No backups yet",
       false,
       {},
       {},
       "Tilde expansion failed for destination path"},
  };
  RowFixture f;
  int64_t const id = f.core->AddPlace("Photos");
  for (Case const& c : cases) {
    f.core->monitor->statuses.clear();
    f.core->monitor->requested.clear();
    if (c.status) {
      f.core->monitor->statuses[id] = *c.status;
    }
    f.Configure(id);
    // A row without a status asks for a scan; the list configures it again
    // when the statuses come.
    EXPECT_EQ(f.core->monitor->requested, c.status ? std::vector<int64_t>{} : std::vector<int64_t>{id}) << c.name;
    EXPECT_EQ(f.row->GetNoBackupInfoLabel()->IsVisible(), c.note.has_value()) << c.name;
    EXPECT_EQ(f.row->GetLastBackupDateLabel()->IsVisible(), !c.note.has_value()) << c.name;
    EXPECT_EQ(f.row->GetLastBackupSizeLabel()->IsVisible(), !c.note.has_value()) << c.name;
    if (c.note) {
      EXPECT_EQ(f.row->GetNoBackupInfoLabel()->GetText().GetStdString(), *c.note) << c.name;
      EXPECT_EQ(f.row->GetNoBackupInfoLabel()->GetTextColor().GetCore() == Theme::ListWarningTextColor().GetCore(),
                c.red)
          << c.name;
    } else {
      EXPECT_EQ(f.row->GetLastBackupDateLabel()->GetText(), c.date) << c.name;
      EXPECT_EQ(f.row->GetLastBackupSizeLabel()->GetText(), c.size) << c.name;
    }
    EXPECT_EQ(f.row->HasWarningFlag(), c.warning.has_value()) << c.name;
    EXPECT_EQ(PlacesTesting::StdStringQ(f.row->GetWarningImage()->GetToolTipQ()), c.warning) << c.name;
    // The checkbox, named by the title, is described by the rest of the row.
    std::string expected = c.warning ? *c.warning + ", Zip Archive" : "Zip Archive";
    if (!c.note) {
      expected += ", " + c.date.GetStdString() + ", " + c.size.GetStdString();
    } else if (!c.note->empty()) {
      expected += ", " + *c.note;
    }
    EXPECT_EQ(CheckboxDescription(*f.row), expected) << c.name;
  }
}

// A row the list takes for another item describes that item's kind and backups.
TEST(PlacesRowTest, AReusedRowsCheckboxDescribesItsNewItem) {
  RowFixture f;
  int64_t const photos = f.core->AddPlace("Photos", Core::BackupKind::Zip);
  int64_t const mail = f.core->AddPlace("Mail", Core::BackupKind::Encrypted);
  Core::Monitor::PlaceStatus withBackup;
  withBackup.scan.items = {Backup(9, 14, 1234567)};
  f.core->monitor->statuses[photos] = withBackup;
  f.core->monitor->statuses[mail] = Core::Monitor::PlaceStatus{};
  std::string const photosText = "Zip Archive, " + DateText(9, 14).GetStdString() + ", 1.23 MB";
  f.Configure(photos);
  EXPECT_EQ(CheckboxDescription(*f.row), photosText);
  f.Configure(mail);
  EXPECT_EQ(CheckboxDescription(*f.row), "Encrypted, No backups yet");
  f.Configure(photos);
  EXPECT_EQ(CheckboxDescription(*f.row), photosText);
}

// What assistive technology reads as the details button's description.
std::string DetailsDescription(DefaultRowViewImp& row) {
  return QAccessible::queryAccessibleInterface(Testing::WidgetOf(row.GetDetailsButton()))
      ->text(QAccessible::Description)
      .toStdString();
}

// While a status image stands in for the checkbox, the details button is the
// row's one control the keyboard reaches: it says what the row shows, the
// item's state in the run first. With the checkbox shown, the checkbox says it.
TEST(PlacesRowTest, TheRowsFocusableControlIsDescribedByWhatTheRowShowsInARunAsOutside) {
  RowFixture f;
  int64_t const id = f.core->AddPlace("Photos");
  Core::Monitor::PlaceStatus withBackup;
  withBackup.scan.items = {Backup(9, 14, 206)};
  f.core->monitor->statuses[id] = withBackup;
  f.core->Select(id);
  std::string const shown = "Zip Archive, " + DateText(9, 14).GetStdString() + ", 206 bytes";
  struct Case {
    RunState state;
    // Empty: the checkbox shows and says what the row shows.
    std::optional<std::string> status;
  };
  for (Case const& c : {Case{RunState::None, std::nullopt}, Case{RunState::WaitingForArchiving, std::nullopt},
                        Case{RunState::Archiving, "Backing up"}, Case{RunState::Succeeded, "Backed up"},
                        Case{RunState::Failed, "Failed to back up"}, Case{RunState::None, std::nullopt}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    f.core->backuper->StartRun({{id, c.state}});
    f.core->backuper->phase = c.state == RunState::None ? Phase::Idle : Phase::BackingUp;
    f.Configure(id);
    ASSERT_EQ(f.row->GetCheckbox()->IsVisible(), !c.status.has_value());
    if (c.status) {
      EXPECT_EQ(DetailsDescription(*f.row), *c.status + ", " + shown);
    } else {
      EXPECT_EQ(CheckboxDescription(*f.row), shown);
      EXPECT_EQ(DetailsDescription(*f.row).find(shown), std::string::npos) << "said once, by the checkbox";
    }
  }
}

TEST(PlacesRowTest, TheKindShowsItsImageAndTooltip) {
  RowFixture f;
  int64_t const encrypted = f.core->AddPlace("E", Core::BackupKind::Encrypted);
  int64_t const zip = f.core->AddPlace("Z", Core::BackupKind::Zip);
  f.Configure(encrypted);
  EXPECT_EQ(ImageCoreQ(f.row->GetBackupKindImage()->GetImageQ()), Theme::BackupKindEncryptedImage().GetCore());
  EXPECT_EQ(f.row->GetBackupKindImage()->GetToolTipQ(), Main::String("Back up as an encrypted file"));
  f.Configure(zip);
  EXPECT_EQ(ImageCoreQ(f.row->GetBackupKindImage()->GetImageQ()), Theme::BackupKindZipImage().GetCore());
  EXPECT_EQ(f.row->GetBackupKindImage()->GetToolTipQ(), Main::String("Back up as a Zip archive"));
  EXPECT_EQ(f.row->GetDetailsButton()->GetToolTipQ(), Main::String("Edit"));
}

TEST(PlacesRowTest, ARefusedToggleFlipsTheCheckboxBackAndKeepsTheFont) {
  RowFixture f;
  int64_t const id = f.core->AddPlace("Photos");
  f.Configure(id);
  ASSERT_FALSE(f.row->GetCheckbox()->IsOn());
  Font const plain = f.row->GetTitleLabel()->GetFont();

  // The user ticks; the node refuses.
  f.delegate->answer = false;
  f.row->GetCheckbox()->SetOn(true);
  f.row->HandleCheckboxViewStateChange(f.row->GetCheckbox());
  EXPECT_FALSE(f.row->GetCheckbox()->IsOn());
  EXPECT_EQ(f.row->GetTitleLabel()->GetFont().GetCore(), plain.GetCore());

  // The node agrees: bold at once.
  f.delegate->answer.reset();
  f.row->GetCheckbox()->SetOn(true);
  f.row->HandleCheckboxViewStateChange(f.row->GetCheckbox());
  EXPECT_TRUE(f.row->GetCheckbox()->IsOn());
  EXPECT_EQ(f.row->GetTitleLabel()->GetFont().GetCore(), Font::MakeBoldSystem(13).GetCore());

  f.row->HandleCustomButtonViewPress(f.row->GetDetailsButton());
  std::string const tag = std::to_string(id);
  EXPECT_EQ(f.delegate->calls,
            (std::vector<std::string>{"toggle " + tag + " on", "toggle " + tag + " on", "details " + tag}));
}

TEST(PlacesRowTest, TheBackgroundFollowsTheListsFlags) {
  RowFixture f;
  struct Case {
    bool selected;
    bool hovered;
    Color const* color;
  };
  std::vector<Case> const cases = {
      {false, false, &Theme::ListBgColor()},
      {false, true, &Theme::ListRowBgColor()},
      {true, false, &Theme::PlacesRowSecondaryBgColor()},
      {true, true, &Theme::PlacesRowSecondaryBgColor()},
  };
  for (Case const& c : cases) {
    f.row->SetSelected(c.selected);
    f.row->SetHovered(c.hovered);
    ASSERT_TRUE(f.row->GetBgColorQ().has_value());
    EXPECT_EQ(f.row->GetBgColorQ()->GetCore(), c.color->GetCore()) << c.selected << c.hovered;
  }
}

// The shipped layout with the row's own views and flag, under both values of
// "Warning"; and the right placeholder takes the list's permanent scroll bar.
TEST(PlacesRowTest, TheLayoutPlacesEveryViewAndKeepsClearOfAPermanentScrollBar) {
  RowFixture f;
  std::string const text =
      Main::Testing::ReadFileText(std::string(QUORVANE_RESOURCE_SOURCES) + "/Layouts/Places-DefaultRow.layout");
  ResourceChecks::ShippedLayout const entry{
      FileResource::LayoutName("Places-DefaultRow.layout"),
      [&f] {
        return ResourceChecks::LayoutTables{f.row, f.row->GetViews(), f.row->GetFlags()};
      },
      {"Warning"},
      {},
      {}};
  EXPECT_EQ(ResourceChecks::CheckShippedLayout(entry, Main::String(std::string(text))), std::vector<std::string>{});

  int64_t const id = f.core->AddPlace("Photos");
  for (double const width : {0.0, 15.0}) {
    f.delegate->vscrollerWidth = width;
    f.Configure(id);
    f.row->SetFramePt({{0, 0}, {600, kPlacesRowHeightPt}});
    f.row->HandleLayout(1);
    EXPECT_DOUBLE_EQ(f.row->GetRightPlaceholder()->GetFramePt().size.width, width);
    EXPECT_DOUBLE_EQ(f.row->GetRightPlaceholder()->GetFramePt().origin.x, 600 - width);
    Rect const details = f.row->GetDetailsButton()->GetFramePt();
    EXPECT_LE(details.origin.x + details.size.width, 600 - width) << width;
  }
}

TEST(PlacesRowDeathTest, BrokenPreconditionsStopTheProgram) {
  struct Case {
    char const* name;
    std::function<void(RowFixture&)> run;
  };
  Case const cases[] = {
      {"an empty delegate", [](RowFixture& f) { f.row->Configure(f.core->AddPlace("a"), nullptr); }},
      {"an item the items node does not hold", [](RowFixture& f) { f.Configure(99); }},
      {"a press of another button",
       [](RowFixture& f) {
         f.Configure(f.core->AddPlace("a"));
         std::shared_ptr<CustomButtonView::Instance> const other = CustomButtonView::Make();
         f.row->HandleCustomButtonViewPress(other.get());
       }},
      {"the delegate gone at a layout pass",
       [](RowFixture& f) {
         f.Configure(f.core->AddPlace("a"));
         f.delegate.reset();
         f.row->HandleLayout(1);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          RowFixture f;
          c.run(f);
        },
        "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::Places
