#include "Ui/Places/ListCnode.hpp"

#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Ui/Places/PlacesRowView.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Places {

bool CanTogglePlaceDuringRun(bool selected, Core::Backuper::PlaceStatus runState, int64_t runPlaceCount) {
  if (!selected) {
    return true;
  }
  switch (runState) {
    case Core::Backuper::PlaceStatus::WaitingForMeasurement:
    case Core::Backuper::PlaceStatus::Measuring:
    case Core::Backuper::PlaceStatus::WaitingForArchiving:
      // The only item of a run cannot leave it.
      return runPlaceCount != 1;
    case Core::Backuper::PlaceStatus::Archiving:
    case Core::Backuper::PlaceStatus::Succeeded:
    case Core::Backuper::PlaceStatus::Failed:
      return false;
    case Core::Backuper::PlaceStatus::None:
      // Selected after a cancel request: the run ignores it, so may the user.
      return true;
  }
  CHECK(false);
  return false;
}

std::shared_ptr<ListCnode> ListCnodeImp::Make(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore) {
  return MakeShared<ListCnodeImp>(std::move(delegate), std::move(getCore));
}

ListCnodeImp::ListCnodeImp(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void ListCnodeImp::PostInit() {
  Initable::PostInit();
  dropTarget_ = PathsDropTarget::Make(this);

  emptyBg_ = MakeShared<EmptyBgView>(dropTarget_.get());
  emptyBg_->SetBgColorQ(Theme::ListBgColor());
  LockDelegate()->ListCnode_AddView(emptyBg_, Main::String("EmptyBg"));

  emptyImage_ = ImageView::Make();
  emptyImage_->SetImageQ(Theme::EmptyPlacesImage());
  LockDelegate()->ListCnode_AddView(emptyImage_, Main::String("EmptyImage"));

  emptyTitle_ = LabelView::Make();
  emptyTitle_->SetFont(Theme::EmptyListTitleFont());
  emptyTitle_->SetText(Main::String("Welcome"));
  emptyTitle_->SetTextColor(Theme::EmptyListTitleColor());
  LockDelegate()->ListCnode_AddView(emptyTitle_, Main::String("EmptyTitle"));

  emptySubtitle_ = LabelView::Make();
  emptySubtitle_->SetFont(Theme::EmptyListSubtitleFont());
  emptySubtitle_->SetMaxLineCountQ(std::nullopt);
  emptySubtitle_->SetText(Main::String("Start by dragging a file or folder you would like to back up into this area."));
  emptySubtitle_->SetHalignment(Halignment::Center);
  emptySubtitle_->SetTextColor(Theme::EmptyListSubtitleColor());
  LockDelegate()->ListCnode_AddView(emptySubtitle_, Main::String("EmptySubtitle"));

  source_ = ListSourceImp::Make(this, getCore_);

  listView_ = MakeShared<ListView>(dropTarget_.get());
  listView_->SetBgColorQ(Theme::ListBgColor());
  listView_->SetHandlesKeyboardInput(true);
  SetAccessibleName(listView_.get(), Main::String("Items"));
  listView_->SetSource(source_.get());
  LockDelegate()->ListCnode_AddView(listView_, Main::String("List"));
}

void ListCnodeImp::Deinit() {
  if (listView_ != nullptr) {
    listView_->SetSource(nullptr);
  }
  Initable::Deinit();
}

Core::Instance* ListCnodeImp::GetCore() const {
  return RequireCore(getCore_);
}

std::shared_ptr<ListCnodeDelegate> ListCnodeImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

void ListCnodeImp::Engage() {
  Core::Instance* const core = GetCore();
  std::shared_ptr<SettingsCnode> const screenSettings = LockDelegate()->ListCnode_GetSettingsCnode();
  CHECK(screenSettings != nullptr);
  std::shared_ptr<NodeBase> const self = shared_from_this();
  core->GetPlacesCnode()->AddListener(self, Changeflow::AnySignalName());
  core->GetSelectedPlacesCnode()->AddListener(self, Changeflow::AnySignalName());
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
  for (Main::String const& name : {
           Core::Backuper::Cnode::Signal_BackingUpWillBegin(),
           Core::Backuper::Cnode::Signal_BackingUpDidEnd(),
           Core::Backuper::Cnode::Signal_PlaceMeasurementWillBegin(),
           Core::Backuper::Cnode::Signal_PlaceMeasurementDidEnd(),
           Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin(),
           Core::Backuper::Cnode::Signal_PlaceArchivingDidEnd(),
           Core::Backuper::Cnode::Signal_IrregularPlacesChange(),
           Core::Backuper::Cnode::Signal_BackingUpFinalized(),
       }) {
    backuper->AddListener(self, name);
  }
  core->GetMonitorCnode()->AddListener(self, Core::Monitor::Cnode::Signal_Statuses());
  core->GetSettingsCnode()->AddListener(self, Core::Settings::Cnode::Signal_Setting());
  screenSettings->AddListener(self, SettingsCnode::Signal_FilterMode());

  // Rows computed before stay until a signal marks them stale.
  listView_->ReloadData();
  listView_->LayoutSubtreeIfNeeded();
  listView_->FlashScrollers();
  UpdateEmptyState();
}

void ListCnodeImp::Disengage() {
  archivingPlaceIdQ_.reset();
  Core::Instance* const core = GetCore();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  LockDelegate()->ListCnode_GetSettingsCnode()->RemoveListener(self);
  core->GetSettingsCnode()->RemoveListener(self);
  core->GetMonitorCnode()->RemoveListener(self);
  core->GetBackuperCnode()->RemoveListener(self);
  core->GetSelectedPlacesCnode()->RemoveListener(self);
  core->GetPlacesCnode()->RemoveListener(self);
}

void ListCnodeImp::ScrollToPlace(Core::PlaceId placeId) {
  std::optional<List::RowPosition> const positionQ = source_->GetRowPositionOfPlaceQ(placeId);
  if (!positionQ) {
    return;
  }
  listView_->ScrollToRow(positionQ->section, positionQ->row, List::ScrollToRowMode::Visible);
}

void ListCnodeImp::FlashScrollers() { listView_->FlashScrollers(); }

bool ListCnodeImp::IsEmpty() { return source_->GetPlaceIds().empty(); }

void ListCnodeImp::FocusDetailsButtonSoon(Core::PlaceId placeId) {
  // Where the item's row is now: the row that takes its place if the item goes first.
  std::optional<List::RowPosition> const positionQ = source_->GetRowPositionOfPlaceQ(placeId);
  FocusSoon(placeId, positionQ ? std::optional<int64_t>(positionQ->row) : std::nullopt);
}

void ListCnodeImp::FocusFirstControlSoon() { FocusSoon(std::nullopt, std::nullopt); }

void ListCnodeImp::FocusSoon(std::optional<Core::PlaceId> placeIdQ, std::optional<int64_t> rowQ) {
  std::weak_ptr<Changeflow::NodeBase> const weak = shared_from_this();
  QTimer::singleShot(0, ViewCoreImp::FromView(listView_.get())->GetNativeView(), [weak, placeIdQ, rowQ] {
    auto const self = std::dynamic_pointer_cast<ListCnodeImp>(weak.lock());
    if (self == nullptr) {
      return;
    }
    self->firstControlFocusedQ_ = nullptr;
    // The rows of the list's current content: a reload waiting for the next
    // layout would take the focused row's view away.
    self->listView_->LayoutSubtreeIfNeeded();
    if (!placeIdQ) {
      QWidget* const list = ViewCoreImp::FromView(self->listView_.get())->GetNativeView();
      if (FocusFirstControlIfUnfocused(list)) {
        self->firstControlFocusedQ_ = list->window()->focusWidget();
      }
      return;
    }
    if (self->source_->GetRowPositionOfPlaceQ(*placeIdQ)) {
      self->FocusDetailsButtonOfShownRow(*placeIdQ);
      return;
    }
    // The item has gone (removed from its own screen): the row that took its
    // place, the next one, or the one before it when it was the last. With no
    // row left nothing here takes it, and the window gives it to the screen's
    // first control.
    std::vector<Core::PlaceId> const& placeIds = self->source_->GetPlaceIds();
    if (rowQ && !placeIds.empty()) {
      auto const row = std::min(static_cast<size_t>(*rowQ), placeIds.size() - 1);
      self->FocusDetailsButtonOfShownRow(placeIds[row]);
    }
  });
}

void ListCnodeImp::FocusDetailsButtonOfShownRow(Core::PlaceId placeId) {
  for (auto const& [position, entry] : listView_->GetListState().rowViews) {
    auto* const row = dynamic_cast<DefaultRowViewImp*>(entry.view.get());
    if (row != nullptr && row->GetPlaceId() == placeId) {
      FocusFirstControlIfUnfocused(ViewCoreImp::FromView(row->GetDetailsButton())->GetNativeView());
      return;
    }
  }
}

void ListCnodeImp::FollowFirstControlSoon() {
  std::weak_ptr<Changeflow::NodeBase> const weak = shared_from_this();
  QTimer::singleShot(0, ViewCoreImp::FromView(listView_.get())->GetNativeView(), [weak] {
    auto const self = std::dynamic_pointer_cast<ListCnodeImp>(weak.lock());
    if (self == nullptr) {
      return;
    }
    QPointer<QWidget> const focused = std::exchange(self->firstControlFocusedQ_, nullptr);
    // The user has moved it on meanwhile, or it went with its row.
    if (focused == nullptr || focused->window()->focusWidget() != focused.data() || !focused->isVisible()) {
      return;
    }
    self->listView_->LayoutSubtreeIfNeeded();
    QWidget* const first = FirstControlInQ(ViewCoreImp::FromView(self->listView_.get())->GetNativeView());
    if (first != nullptr && first != focused.data()) {
      first->setFocus(Qt::OtherFocusReason);
    }
  });
}

void ListCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                           std::shared_ptr<Changeflow::NodeBase> const& source,
                                           Main::String const& signal, Main::String const& matchedKey,
                                           Changeflow::SignalData const& data) {
  // Its own changes: it reloaded the list itself.
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance* const core = GetCore();
  auto const is = [&source](std::shared_ptr<Changeflow::NodeBase> const& node) { return source == node; };
  if (is(core->GetPlacesCnode())) {
    CHECK(matchedKey == Changeflow::AnySignalName());
    source_->InvalidatePlaceIds();
    Reload();
  } else if (is(core->GetSelectedPlacesCnode())) {
    // The row set stays: a deselected row remains until the next stale mark.
    CHECK(matchedKey == Changeflow::AnySignalName());
    Reload();
  } else if (is(core->GetBackuperCnode())) {
    Reload();
    AnnounceFinishedRow();
  } else if (is(core->GetMonitorCnode())) {
    Reload();
  } else if (is(core->GetSettingsCnode())) {
    CHECK(signal == Core::Settings::Cnode::Signal_Setting());
    auto const found = data.find(Core::Settings::Cnode::DataKey_Setting());
    CHECK(found != data.end() && found->second != nullptr);
    auto const setting = *static_cast<Core::Settings::Setting const*>(found->second);
    if (setting != Core::Settings::Setting::PlaceSortingMode) {
      return;
    }
    source_->InvalidatePlaceIds();
    Reload();
  } else {
    CHECK(is(LockDelegate()->ListCnode_GetSettingsCnode()));
    CHECK(signal == SettingsCnode::Signal_FilterMode());
    source_->InvalidatePlaceIds();
    Reload();
    listView_->LayoutSubtreeIfNeeded();
  }
}

void ListCnodeImp::Reload() {
  listView_->ReloadData();
  UpdateEmptyState();
}

// The backuper finishes an item and moves on to the next one (or ends the
// run) before it says so: the item's row shows its outcome from the next
// signal on. A run of one item has its outcome said by the result line, and a
// cancelled run ends with no outcomes.
void ListCnodeImp::AnnounceFinishedRow() {
  Core::Instance* const core = GetCore();
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
  if (backuper->GetPhase() == Core::Backuper::Phase::Idle) {
    archivingPlaceIdQ_.reset();
    return;
  }
  std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
  if (archivingPlaceIdQ_ && places->HasPlace(*archivingPlaceIdQ_)) {
    Core::Backuper::PlaceStatus const status = backuper->GetPlaceStatus(*archivingPlaceIdQ_);
    if (status == Core::Backuper::PlaceStatus::Succeeded || status == Core::Backuper::PlaceStatus::Failed) {
      if (backuper->GetPlaceCount() > 1) {
        AnnounceStatus(listView_.get(), Main::Format(Main::String("%$1$*%: %$2$*%"),
                                                     places->GetPlace(*archivingPlaceIdQ_).title, StatusNameOf(status)));
      }
      archivingPlaceIdQ_.reset();
    }
  }
  if (backuper->GetPhase() == Core::Backuper::Phase::BackingUp && backuper->IsArchivingPlace()) {
    archivingPlaceIdQ_ = backuper->GetArchivingPlaceId();
  }
}

void ListCnodeImp::UpdateEmptyState() {
  bool const empty = source_->GetPlaceIds().empty();
  emptyBg_->SetVisible(empty);
  emptyImage_->SetVisible(empty);
  emptyTitle_->SetVisible(empty);
  emptySubtitle_->SetVisible(empty);
  listView_->SetVisible(!empty);
  std::shared_ptr<ToolbarButtonView::Holder> const refresh = LockDelegate()->ListCnode_GetRefreshButtonHolder();
  CHECK(refresh != nullptr);
  refresh->SetEnabled(!empty);
}

// ---------------------------------------------------------------------------
// The source's questions

std::shared_ptr<SettingsCnode> ListCnodeImp::PlacesListSource_GetSettingsCnode() {
  return LockDelegate()->ListCnode_GetSettingsCnode();
}

std::shared_ptr<DefaultRowViewDelegate> ListCnodeImp::PlacesListSource_GetDefaultRowViewDelegate() {
  std::shared_ptr<NodeBase> const self = weak_from_this().lock();
  return std::dynamic_pointer_cast<DefaultRowViewDelegate>(self);
}

bool ListCnodeImp::CanTogglePlaceWhileBackingUp(Core::PlaceId placeId) {
  Core::Instance* const core = GetCore();
  bool const selected = core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(placeId);
  if (!selected) {
    return true;
  }
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
  Core::Backuper::PlaceStatus const runState = backuper->GetPlaceStatus(placeId);
  return CanTogglePlaceDuringRun(true, runState, backuper->GetPlaceCount());
}

void ListCnodeImp::PlacesListSource_HandleRowClicked(Core::PlaceId placeId) {
  Core::Instance* const core = GetCore();
  std::shared_ptr<Core::SelectedPlacesCnode> const selection = core->GetSelectedPlacesCnode();
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
  Changeflow::ContextPtr const context = Changeflow::MakeContext(shared_from_this());
  switch (backuper->GetPhase()) {
    case Core::Backuper::Phase::BackingUp:
      if (!CanTogglePlaceWhileBackingUp(placeId)) {
        return;
      }
      break;
    case Core::Backuper::Phase::Finalizing:
      // The finished run's results go before the selection changes.
      LockDelegate()->ListCnode_FinalizeBackingUp(*context);
      break;
    case Core::Backuper::Phase::Idle:
      break;
  }
  if (selection->GetSelectedPlaceIds().Contains(placeId)) {
    selection->Deselect(*context, placeId);
  } else {
    selection->Select(*context, placeId);
  }
  Reload();
}

// ---------------------------------------------------------------------------
// The rows' questions

bool ListCnodeImp::PlacesDefaultRowView_HandleCheckboxChanged(Core::PlaceId placeId, bool newState) {
  Core::Instance* const core = GetCore();
  std::shared_ptr<Core::SelectedPlacesCnode> const selection = core->GetSelectedPlacesCnode();
  bool const selected = selection->GetSelectedPlaceIds().Contains(placeId);
  if (selected == newState) {
    return newState;
  }
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
  Changeflow::ContextPtr const context = Changeflow::MakeContext(shared_from_this());
  bool finalized = false;
  switch (backuper->GetPhase()) {
    case Core::Backuper::Phase::BackingUp:
      if (!CanTogglePlaceWhileBackingUp(placeId)) {
        return selected;
      }
      break;
    case Core::Backuper::Phase::Finalizing:
      LockDelegate()->ListCnode_FinalizeBackingUp(*context);
      finalized = true;
      break;
    case Core::Backuper::Phase::Idle:
      break;
  }
  if (newState) {
    selection->Select(*context, placeId);
  } else {
    selection->Deselect(*context, placeId);
  }
  // The run's images and texts went with the finalising: every row changes.
  if (finalized) {
    Reload();
  }
  return newState;
}

void ListCnodeImp::PlacesDefaultRowView_HandleDetailsPressed(Core::PlaceId placeId) {
  LockDelegate()->ListCnode_ShowPlaceDetails(placeId);
}

double ListCnodeImp::PlacesDefaultRowView_GetPermanentVscrollerWidthPt() {
  return listView_->GetVisibleContentExternalPermanentVscrollerWidthPtQz();
}

// ---------------------------------------------------------------------------
// Drops

Window* ListCnodeImp::GetWindowQ() { return listView_->GetWindowQ(); }

bool ListCnodeImp::ShouldAcceptPaths(std::vector<FileSystem::Path> const& paths) { return paths.size() == 1; }

void ListCnodeImp::HandleDroppedPaths(std::vector<FileSystem::Path> const& paths) {
  CHECK(!paths.empty());
  LockDelegate()->ListCnode_AddNewPlace(paths.front());
}

}  // namespace Main::Ui::Places
