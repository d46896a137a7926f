#include "Ui/ExistingPlace/ExistingPlaceController.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/Toolbar/ScreenToolbar.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

Main::String const& SegmentContentName() {
  static Main::String const name("SegmentContent");
  return name;
}

}  // namespace

// Tells its owner of every change of the backuper and of the selection, the
// two things "Remove" depends on.
class RemovalListenerCnode final : public Changeflow::NodeBase, public virtual Interface {
 public:
  RemovalListenerCnode(CoreGetter getCore, std::function<void()> changed)
      : getCore_(std::move(getCore)), changed_(std::move(changed)) {}

  void Engage() {
    Core::Instance* const core = RequireCore(getCore_);
    std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
    core->GetBackuperCnode()->AddListener(self, Changeflow::AnySignalName());
    core->GetSelectedPlacesCnode()->AddListener(self, Changeflow::AnySignalName());
  }

  void Disengage() {
    Core::Instance* const core = RequireCore(getCore_);
    std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
    core->GetSelectedPlacesCnode()->RemoveListener(self);
    core->GetBackuperCnode()->RemoveListener(self);
  }

  void Changeflow_HandleSignal(Changeflow::Context& /*context*/, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& /*signal*/, Main::String const& /*matchedKey*/,
                               Changeflow::SignalData const& /*data*/) override {
    Core::Instance* const core = RequireCore(getCore_);
    CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(core->GetBackuperCnode()) ||
          source == std::static_pointer_cast<Changeflow::NodeBase>(core->GetSelectedPlacesCnode()));
    changed_();
  }

 private:
  CoreGetter getCore_;
  std::function<void()> changed_;
};

bool CanRemovePlace(Core::Instance& core, Core::PlaceId placeId) {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core.GetBackuperCnode();
  if (backuper->GetPhase() == Core::Backuper::Phase::Idle) {
    return true;
  }
  if (core.GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(placeId)) {
    return false;
  }
  bool inRun = false;
  backuper->EnumeratePlaceIds([&inRun, placeId](Core::PlaceId id) { inRun = inRun || id == placeId; });
  return !inRun;
}

// ---------------------------------------------------------------------------
// Making and the base's operations

std::shared_ptr<Controller> Controller::Create(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore) {
  return ControllerImp::Make(std::move(delegate), std::move(getCore));
}

std::shared_ptr<Controller> ControllerImp::Make(std::weak_ptr<ExistingPlace::ControllerDelegate> delegate,
                                                CoreGetter getCore) {
  CHECK(!delegate.expired());
  return MakeShared<ControllerImp>(std::move(delegate), std::move(getCore));
}

ControllerImp::ControllerImp(std::weak_ptr<ExistingPlace::ControllerDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<ControllerImp> ControllerImp::GetSelf() {
  auto self = std::dynamic_pointer_cast<ControllerImp>(GetSharedPtr());
  CHECK(self != nullptr);
  return self;
}

std::shared_ptr<ExistingPlace::ControllerDelegate> ControllerImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

Core::Instance& ControllerImp::GetCore() const {
  Core::Instance* const core = RequireCore(getCore_);
  return *core;
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  std::shared_ptr<ControllerImp> const self = GetSelf();
  topToolbar_ = MakeScreenToolbar(ToolbarView::Kind::Top,
                                  [this](View* view, Main::String const& name) { AddNamedView(view, name); });

  std::weak_ptr<ToolbarButtonView::HolderDelegate> const holderDelegate =
      std::static_pointer_cast<ToolbarButtonView::HolderDelegate>(self);
  std::shared_ptr<CustomButtonView::Delegate> const buttonDelegate =
      std::static_pointer_cast<CustomButtonView::Delegate>(self);

  // "Back" carries its word beside the arrow; its label stays empty.
  backHolder_ = ToolbarButtonView::HolderImp::Make(holderDelegate, Main::String("BackButton"),
                                                   Main::String("UnusedBackButtonLabel"));
  backHolder_->Configure(FileResource::ImageName("ToolbarBack"), Main::String(), buttonDelegate,
                         [](std::shared_ptr<CustomButtonView::Instance> const& button) {
                           button->SetFont(Font::MakeSystem(13));
                           button->SetTextQ(Main::String("Back"));
                           button->SetImageTextSpaceRoughPt(5);
                           button->SetContentHmarginRoughPt(10);
                           button->SetPaddingRoughPt(Inset{15, 15, 15, 15});
                         });

  segmentor_ = SegmentorView::Make();
  segmentor_->SetDelegate(std::static_pointer_cast<SegmentorView::Delegate>(self));
  segmentor_->SetTitles({Main::String("Settings"), Main::String("Backups")});
  // Named for what it switches, not by the tab it shows.
  SetAccessibleName(segmentor_.get(), Main::String("Item Sections"));
  AddNamedView(segmentor_.get(), Main::String("Segmentor"));

  removeHolder_ = MakeTitledToolbarButton(holderDelegate, buttonDelegate, Main::String("RemoveButton"),
                                          Main::String("RemoveButtonLabel"), FileResource::ImageName("ToolbarRemove"),
                                          Main::String("Remove"));
  pruneHolder_ = MakeTitledToolbarButton(holderDelegate, buttonDelegate, Main::String("PruneButton"),
                                         Main::String("PruneButtonLabel"), FileResource::ImageName("ToolbarRemove"),
                                         Main::String("Prune"));
  refreshHolder_ = MakeTitledToolbarButton(holderDelegate, buttonDelegate, Main::String("RefreshButton"),
                                           Main::String("RefreshButtonLabel"),
                                           FileResource::ImageName("ToolbarRefresh"), Main::String("Refresh"));

  topCnode_ = TopCnode::Create(std::static_pointer_cast<TopCnodeDelegate>(self), getCore_);

  std::weak_ptr<ControllerImp> const weak = self;
  removalListener_ = std::make_shared<RemovalListenerCnode>(getCore_, [weak] {
    if (std::shared_ptr<ControllerImp> const screen = weak.lock()) {
      screen->UpdateRemoveButton();
    }
  });
  UpdateToolbarButtonsForSegment();
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  // The layout places the shown segment: a disengaged screen, off its stack,
  // has nothing to place.
  if (currentSegmentController_ == nullptr) {
    return;
  }
  static Framer::LayoutResource resource(FileResource::LayoutName("ExistingPlace.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Engage(Core::PlaceId placeId) {
  EngageBase([this, placeId] {
    placeId_ = placeId;
    topCnode_->Engage();
    // The screen opens with the focus left where it was: a screen reader is
    // told whose screen it is by the title it shows.
    LabelView::Instance* const title = topCnode_->GetLabelView();
    AnnounceStatus(title, title->GetText());
    removalListener_->Engage();
    selectedSegment_ = Segment::Settings;
    // The program's choice: the control tells no one.
    segmentor_->SetSelectedItemIndexQ(static_cast<int64_t>(Segment::Settings));
    ShowSegmentContent();
    UpdateToolbarButtonsForSegment();
    UpdateRemoveButton();
  });
}

void ControllerImp::Disengage() {
  if (currentSegmentController_ != nullptr) {
    RemoveSegmentController();
  }
  removalListener_->Disengage();
  topCnode_->Disengage();
  Framer::PlainControllerImp::Disengage();
}

Core::PlaceId ControllerImp::GetPlaceId() {
  CHECK(IsEngaged());
  return placeId_;
}

bool ControllerImp::IsShowingBackups() {
  CHECK(IsEngaged());
  return selectedSegment_ == Segment::Backups;
}

// ---------------------------------------------------------------------------
// The main menu

std::optional<bool> ControllerImp::ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* /*menu*/) {
  switch (itemId) {
    case MenuItemId::kPrune:
      return IsFullyInteractive() && pruneHolder_->IsVisible() && pruneHolder_->IsEnabled();
    case MenuItemId::kRefresh:
      return IsFullyInteractive() && refreshHolder_->IsVisible();
    default:
      return std::nullopt;
  }
}

bool ControllerImp::HandleMainMenuItemSelected(long long itemId) {
  switch (itemId) {
    case MenuItemId::kPrune:
      ShowPruningSheet();
      return true;
    case MenuItemId::kRefresh:
      Refresh();
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Segments

void ControllerImp::ShowSegmentContent() {
  CHECK(currentSegmentController_ == nullptr);
  std::shared_ptr<Ui::Controller> segment;
  switch (selectedSegment_) {
    case Segment::Settings: {
      std::shared_ptr<SettingsController> const settings = GetOrMakeSettingsController();
      settings->Engage(placeId_);
      segment = settings;
      break;
    }
    case Segment::Backups: {
      std::shared_ptr<BackupsController> const backups = GetOrMakeBackupsController();
      backups->Engage(placeId_);
      segment = backups;
      break;
    }
  }
  CHECK(segment != nullptr);
  currentSegmentController_ = segment;
  AddSubcontroller(segment.get());
  SetView(SegmentContentName(), segment->GetRootView());
}

void ControllerImp::RemoveSegmentController() {
  CHECK(currentSegmentController_ != nullptr);
  std::shared_ptr<Ui::Controller> const segment = std::move(currentSegmentController_);
  currentSegmentController_ = nullptr;
  GetViews().erase(SegmentContentName());
  RemoveSubcontroller(segment.get());
  segment->Disengage();
}

std::shared_ptr<SettingsController> ControllerImp::GetOrMakeSettingsController() {
  if (settingsController_ == nullptr) {
    settingsController_ =
        SettingsController::Create(std::static_pointer_cast<SettingsControllerDelegate>(GetSelf()), getCore_);
  }
  return settingsController_;
}

std::shared_ptr<BackupsController> ControllerImp::GetOrMakeBackupsController() {
  if (backupsController_ == nullptr) {
    backupsController_ =
        BackupsController::Create(std::static_pointer_cast<BackupsControllerDelegate>(GetSelf()), getCore_);
  }
  return backupsController_;
}

std::shared_ptr<Pruning::Controller> ControllerImp::GetOrMakePruningController() {
  if (pruningController_ == nullptr) {
    pruningController_ =
        Pruning::ControllerImp::Make(std::static_pointer_cast<Pruning::ControllerDelegate>(GetSelf()), getCore_);
  }
  return pruningController_;
}

void ControllerImp::UpdateToolbarButtonsForSegment() {
  bool const backups = selectedSegment_ == Segment::Backups;
  removeHolder_->SetVisible(!backups);
  pruneHolder_->SetVisible(backups);
  refreshHolder_->SetVisible(backups);
}

void ControllerImp::UpdateRemoveButton() {
  removeHolder_->SetEnabled(IsEngaged() && CanRemovePlace(GetCore(), placeId_));
}

void ControllerImp::HandleSegmentorViewSelectionChange(SegmentorView::Instance* segmentor) {
  CHECK(segmentor == segmentor_.get());
  std::optional<int64_t> const index = segmentor_->GetSelectedItemIndexQ();
  CHECK(index.has_value() && (*index == 0 || *index == 1));
  RemoveSegmentController();
  selectedSegment_ = static_cast<Segment>(*index);
  ShowSegmentContent();
  UpdateToolbarButtonsForSegment();
  LockDelegate()->ExistingPlaceController_HandleSegmentChanged();
}

// ---------------------------------------------------------------------------
// The buttons

void ControllerImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  if (button == backHolder_->GetButtonView()) {
    GoBack();
  } else if (button == removeHolder_->GetButtonView()) {
    ShowRemovePlaceAlert();
  } else if (button == pruneHolder_->GetButtonView()) {
    ShowPruningSheet();
  } else if (button == refreshHolder_->GetButtonView()) {
    Refresh();
  } else {
    CHECK(false);
  }
}

void ControllerImp::GoBack() { LockDelegate()->ExistingPlaceController_GetStackController()->Pop(); }

void ControllerImp::Refresh() { GetCore().GetMonitorCnode()->RefreshPlaceStatus(placeId_); }

void ControllerImp::ShowPruningSheet() {
  Pruning::ShowAsSheet(*GetOrMakePruningController(), *this, Pruning::Mode::OnePlace, placeId_);
}

void ControllerImp::PruningController_HandleFinished() {
  std::shared_ptr<Pruning::Controller> const pruning = GetOrMakePruningController();
  HideModalSubcontroller();
  pruning->Disengage();
}

// "Cancel" answers Return and Escape; only a click on "Remove" removes.
void ControllerImp::ShowRemovePlaceAlert() {
  std::weak_ptr<ControllerImp> const weak = GetSelf();
  Core::PlaceId const placeId = placeId_;
  ShowMessageBoxWithCancelFirst(GetRootView()->GetWindowQ(), kAlertStyleWarning, Main::String("Remove item?"),
                                Main::String("No files or backups will be removed."), Main::String("Cancel"), {},
                                Main::String("Remove"), [weak, placeId] {
                                  if (std::shared_ptr<ControllerImp> const self = weak.lock()) {
                                    self->RemovePlace(placeId);
                                  }
                                });
}

// Back to the list first, then the item goes for every listener. A run that
// took the item up while the alert was open keeps it.
void ControllerImp::RemovePlace(Core::PlaceId placeId) {
  if (!IsEngaged() || placeId_ != placeId || !CanRemovePlace(GetCore(), placeId)) {
    return;
  }
  StackController* const stack = LockDelegate()->ExistingPlaceController_GetStackController();
  stack->Pop();
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  GetCore().GetPlacesCnode()->Delete(*context, placeId);
  // The list shows one row less, which is all that changes: a screen reader
  // is told, once the focus has found its new place.
  AnnounceStatus(stack->GetRootView(), Main::String("Item removed."));
}

// ---------------------------------------------------------------------------
// Views and nodes

void ControllerImp::ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::TopCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

Core::PlaceId ControllerImp::TopCnode_GetPlaceId() { return placeId_; }

void ControllerImp::SettingsController_SetIntermediateTitle(Main::String const& title) {
  topCnode_->SetIntermediateTopTitle(title);
}

std::shared_ptr<ToolbarButtonView::Holder> ControllerImp::BackupsController_GetPruneButtonHolder() {
  return pruneHolder_;
}

}  // namespace Main::Ui::ExistingPlace
