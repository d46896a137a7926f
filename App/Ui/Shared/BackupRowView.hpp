// The two rows that show one backup file each: the History list's row (the
// item's title and the time of day, since the list groups backups by day) and
// an item's backups list row (the day and the time). Both show the backup's
// kind, its text with the file name's suffix in brackets, its size (or "In
// progress…" while it is being written, with the extract button disabled), an
// extract button and a "Show" button. The extract button is named by the main
// text and described by what else the row shows: the day when the main text
// leaves it out, the kind and the size. The buttons only tell the row's
// delegate (the list node). A row keeps a copy of the backup it shows, so a
// press reports that backup even when the list has changed since. Placed by
// "History-DefaultRow.layout" and "ExistingPlace-BackupRowView.layout" (36
// points high). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Monitor/Scanner.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui {

// The rows' height, in points.
inline constexpr double kBackupRowHeightPt = 36;

// What both rows share: the five views, the stored backup and the texts. The
// two rows differ in the text label's name, its text, the layout and whom
// they tell of a press.
class BackupRowViewBase : public List::RowViewImp,
                          public Framer::ViewMixin,
                          public virtual CustomButtonView::Delegate {
 public:
  void PostInit() override;
  // The background shows the hover highlight.
  void HandleStateChanged() override;
  // The extract button and the show button; any other sender stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;

  // For the program's checks of what the row shows.
  Core::PlaceId GetPlaceId() const { return placeId_; }
  Core::Monitor::BackupItem const& GetBackupItem() const { return item_; }
  ImageView::Instance* GetKindImage() const { return kindImage_.get(); }
  LabelView::Instance* GetTextLabel() const { return textLabel_.get(); }
  LabelView::Instance* GetSizeLabel() const { return sizeLabel_.get(); }
  CustomButtonView::Instance* GetExtractButton() const { return extractButton_.get(); }
  CustomButtonView::Instance* GetShowButton() const { return showButton_.get(); }

 protected:
  explicit BackupRowViewBase(Main::String textLabelName);

  // Sets everything the row shows; the text comes from the row kind's
  // MakeMainText. A kind other than Encrypted and Zip stops the program.
  void ShowBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress);
  virtual Main::String MakeMainText(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) = 0;
  // The day the row stands under when its main text leaves it out, for the
  // extract button's description.
  virtual std::optional<Main::String> MakeDayTextQ(Core::Monitor::BackupItem const& item) = 0;
  virtual void HandleExtractPressed() = 0;
  virtual void HandleShowPressed() = 0;

 private:
  void AddNamedSubview(Main::String const& name, View* view);
  std::shared_ptr<CustomButtonView::Instance> MakeListButton(Main::String const& title);

  Main::String textLabelName_;
  std::shared_ptr<ImageView::Instance> kindImage_;
  std::shared_ptr<LabelView::Instance> textLabel_;
  std::shared_ptr<LabelView::Instance> sizeLabel_;
  std::shared_ptr<CustomButtonView::Instance> extractButton_;
  std::shared_ptr<CustomButtonView::Instance> showButton_;
  Core::PlaceId placeId_ = 0;
  Core::Monitor::BackupItem item_;
};

// The text the row shows: the main text, then " (suffix)" when the backup's
// file name has a suffix.
Main::String AppendBackupSuffix(Main::String const& text, Core::Monitor::BackupItem const& item);
// "In progress…" while the backup is being written, else its size.
Main::String MakeBackupSizeText(Core::Monitor::BackupItem const& item, bool inProgress);

}  // namespace Main::Ui

namespace Main::Ui::History {

class DefaultRowViewDelegate : public virtual Interface {
 public:
  virtual void HistoryDefaultRowView_ShowBackup(Core::Monitor::BackupItem const& item) = 0;
  virtual void HistoryDefaultRowView_ExtractBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) = 0;
};

class DefaultRowView : public virtual List::RowView {
 public:
  // Shows the backup of the item; an empty delegate, or an item the items
  // node does not hold, stops the program.
  virtual void Configure(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress,
                         std::shared_ptr<DefaultRowViewDelegate> const& delegate) = 0;
};

// How "Show" reveals a backup file (the file manager by default).
using PathRevealer = std::function<void(FileSystem::Path const& path)>;

// "MainLabel": the item's title, ", ", the time of day.
class DefaultRowViewImp final : public BackupRowViewBase, public virtual DefaultRowView {
 public:
  // A row that reads the items through getCore (the application's by default).
  static std::shared_ptr<View> Make(CoreGetter getCore = GetCoreOfTheApp());

  explicit DefaultRowViewImp(CoreGetter getCore);

  void HandleLayout(double pixelsPerPoint) override;
  void Configure(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress,
                 std::shared_ptr<DefaultRowViewDelegate> const& delegate) override;

 protected:
  Main::String MakeMainText(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) override;
  std::optional<Main::String> MakeDayTextQ(Core::Monitor::BackupItem const& item) override;
  void HandleExtractPressed() override;
  void HandleShowPressed() override;

 private:
  CoreGetter getCore_;
  std::weak_ptr<DefaultRowViewDelegate> delegate_;
};

}  // namespace Main::Ui::History

namespace Main::Ui::ExistingPlace {

class BackupRowViewDelegate : public virtual Interface {
 public:
  virtual void BackupRowView_ShowBackup(Core::Monitor::BackupItem const& item) = 0;
  virtual void BackupRowView_ExtractBackup(Core::Monitor::BackupItem const& item) = 0;
};

class BackupRowView : public virtual List::RowView {
 public:
  // Shows the backup; an empty delegate stops the program.
  virtual void Configure(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress,
                         std::shared_ptr<BackupRowViewDelegate> const& delegate) = 0;
};

// "DatetimePlusLabel": the day ("Today", "Yesterday" or the date), ", ", the time.
class BackupRowViewImp final : public BackupRowViewBase, public virtual BackupRowView {
 public:
  static std::shared_ptr<View> Make();

  BackupRowViewImp();

  void HandleLayout(double pixelsPerPoint) override;
  void Configure(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress,
                 std::shared_ptr<BackupRowViewDelegate> const& delegate) override;

 protected:
  Main::String MakeMainText(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) override;
  std::optional<Main::String> MakeDayTextQ(Core::Monitor::BackupItem const& item) override;
  void HandleExtractPressed() override;
  void HandleShowPressed() override;

 private:
  std::weak_ptr<BackupRowViewDelegate> delegate_;
};

}  // namespace Main::Ui::ExistingPlace
