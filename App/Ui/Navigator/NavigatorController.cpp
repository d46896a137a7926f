#include "Ui/Navigator/NavigatorController.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Navigator {

std::shared_ptr<Controller> ControllerImp::Make(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore) {
  return MakeShared<ControllerImp>(std::move(delegate), std::move(getCore));
}

ControllerImp::ControllerImp(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<ControllerDelegate> ControllerImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

void ControllerImp::AddNamedSubview(View* view, Main::String const& name) {
  CHECK(view != nullptr);
  CHECK(!GetViews().contains(name));
  SetView(name, view);
  GetRootView()->AddSubviewPtr(view);
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  listBg_ = VisualEffectView::Make();
  listBg_->SetMaterial(VisualEffectView::Material::Sidebar);
  AddNamedSubview(listBg_.get(), Main::String("ListBg"));
  SetFlag(Main::String("ListBg"), true);

  listSource_ = ListSourceImp::Make(this);
  list_ = List::ViewImp::Make();
  list_->SetSource(listSource_.get());
  list_->SetScrollingDisabledIfContentFitsViewport(true);
  // Reached with Tab; Up and Down move through the entries.
  list_->SetHandlesKeyboardInput(true);
  SetAccessibleName(list_.get(), Main::String("Sidebar"));
  AddNamedSubview(list_.get(), Main::String("List"));

  rightUnderborder_ = VisualEffectView::Make();
  rightUnderborder_->SetMaterial(VisualEffectView::Material::Sidebar);
  AddNamedSubview(rightUnderborder_.get(), Main::String("RightUnderborder"));
  rightBorder_ = BoxView::Make();
  rightBorder_->SetBgColorQ(Theme::NavigatorRightBorderColor());
  AddNamedSubview(rightBorder_.get(), Main::String("RightBorder"));
  topCover_ = VisualEffectView::Make();
  topCover_->SetMaterial(VisualEffectView::Material::Sidebar);
  topCover_->SetWindowMovingEnabled(true);
  AddNamedSubview(topCover_.get(), Main::String("TopCover"));
  bottomUndercover_ = VisualEffectView::Make();
  bottomUndercover_->SetMaterial(VisualEffectView::Material::Sidebar);
  bottomUndercover_->SetWindowMovingEnabled(true);
  AddNamedSubview(bottomUndercover_.get(), Main::String("BottomUndercover"));
  bottomCover_ = BoxView::Make();
  bottomCover_->SetBgColorQ(Theme::NavigatorBottomCoverColor());
  AddNamedSubview(bottomCover_.get(), Main::String("BottomCover"));

  auto const self = std::dynamic_pointer_cast<ControllerImp>(GetSharedPtr());
  backupProgressViews_ = BackupProgressViewsCnodeImp::Make(self, getCore_);
  extractionProgressViews_ = ExtractionProgressViewsCnode::Create(self, getCore_);
  extraListener_ = ExtraListenerCnodeImp::Make(self, getCore_);

  SetFlag(Main::String("BackingUp"), false);
  SetFlag(Main::String("Extracting"), false);
  bottomUndercover_->SetVisible(false);
  bottomCover_->SetVisible(false);
}

void ControllerImp::Deinit() {
  if (list_ != nullptr) {
    list_->SetSource(nullptr);
  }
  Framer::PlainControllerImp::Deinit();
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("Navigator.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Engage() {
  EngageBase([this] {
    selection_ = DetailSelection::Files;
    list_->ReloadData();
    list_->LayoutSubtreeIfNeeded();
    backupProgressViews_->Engage();
    extractionProgressViews_->Engage();
    extraListener_->Engage();
    backingUp_ = false;
    extracting_ = false;
    UpdateActivityFlags();
  });
}

void ControllerImp::Disengage() {
  extraListener_->Disengage();
  extractionProgressViews_->Disengage();
  backupProgressViews_->Disengage();
  Framer::PlainControllerImp::Disengage();
}

DetailSelection ControllerImp::GetDetailSelection() { return selection_; }

void ControllerImp::SelectDetail(DetailSelection selection) { ChangeDetailSelection(selection, true); }

void ControllerImp::HandleFilesStackChanged() { UpdateActivityFlags(); }

void ControllerImp::HandleFilesContentChanged() { UpdateActivityFlags(); }

void ControllerImp::ChangeDetailSelection(DetailSelection selection, bool updateList) {
  if (selection == selection_) {
    return;
  }
  selection_ = selection;
  if (updateList) {
    list_->RefreshSelection();
  }
  LockDelegate()->NavigatorController_HandleDetailSelectionChanged();
  UpdateActivityFlags();
}

bool ControllerImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  bool const up = input == KeyboardInput::MakeNoncharKey(kNoncharKeyUp, {});
  bool const down = input == KeyboardInput::MakeNoncharKey(kNoncharKeyDown, {});
  if ((up || down) && HasKeyboardFocus(list_.get())) {
    auto const index = static_cast<uint32_t>(selection_);
    if ((up && index > 0) || (down && index < static_cast<uint32_t>(DetailSelection::Settings))) {
      ChangeDetailSelection(static_cast<DetailSelection>(up ? index - 1 : index + 1), true);
    }
    return true;
  }
  return Framer::PlainControllerImp::HandleKeyboardInput(input, extraState);
}

DetailSelection ControllerImp::ListSource_GetDetailSelection() { return selection_; }

void ControllerImp::ListSource_HandleRowClicked(DetailSelection selection, bool wasSelected) {
  if (wasSelected) {
    LockDelegate()->NavigatorController_HandleDetailReselected();
  } else {
    // The list shows the clicked row as selected already.
    ChangeDetailSelection(selection, false);
  }
}

uint32_t ControllerImp::BackupProgressViewsCnode_GetAppearance() { return 1; }

void ControllerImp::BackupProgressViewsCnode_AddView(View* view, Main::String const& name) {
  AddNamedSubview(view, name);
}

ExtractionProgressPlacement ControllerImp::ExtractionProgressViewsCnode_GetPlacement() {
  return kExtractionProgressInNavigator;
}

void ControllerImp::ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) {
  AddNamedSubview(view, name);
}

void ControllerImp::ExtraListenerCnode_HandleBackingUpWillBegin() {
  backingUp_ = true;
  UpdateActivityFlags();
}

void ControllerImp::ExtraListenerCnode_HandleBackingUpDidEnd() {
  backingUp_ = false;
  UpdateActivityFlags();
}

void ControllerImp::ExtraListenerCnode_HandleExtractionWillBegin() {
  extracting_ = true;
  UpdateActivityFlags();
}

void ControllerImp::ExtraListenerCnode_HandleExtractionDidEnd() {
  extracting_ = false;
  UpdateActivityFlags();
}

bool ControllerImp::ResolveExtractingShown() {
  if (!extracting_) {
    return false;
  }
  switch (selection_) {
    case DetailSelection::History:
      return false;
    case DetailSelection::Settings:
      return true;
    case DetailSelection::Files: {
      // The extractor stops before it reports "ExtractionDidEnd": in between,
      // the flag is still set but there is no place id to ask for.
      Core::Instance* core = getCore_();
      CHECK(core != nullptr);
      std::shared_ptr<Core::Extractor::Cnode> const extractor = core->GetExtractorCnode();
      if (!extractor->IsExtracting()) {
        return false;
      }
      std::optional<Core::PlaceId> const placeId = extractor->GetPlaceIdQ();
      if (!placeId) {
        return true;
      }
      return !LockDelegate()->NavigatorController_IsShowingBackupsOfPlace(*placeId);
    }
  }
  CHECK(false);
  return false;
}

void ControllerImp::UpdateActivityFlags() {
  bool backingUpShown = false;
  if (backingUp_) {
    switch (selection_) {
      case DetailSelection::Files:
        backingUpShown = !LockDelegate()->NavigatorController_IsFilesStackAtRoot();
        break;
      case DetailSelection::History:
      case DetailSelection::Settings:
        backingUpShown = true;
        break;
      default:
        CHECK(false);
    }
  }
  bool const extractingShown = ResolveExtractingShown();
  SetFlag(Main::String("BackingUp"), backingUpShown);
  SetFlag(Main::String("Extracting"), extractingShown);
  bool const strip = backingUpShown || extractingShown;
  bottomUndercover_->SetVisible(strip);
  bottomCover_->SetVisible(strip);
  GetRootView()->InvalidateLayout();
}

bool ControllerImp::IsStripShown() const { return bottomCover_->IsVisible(); }

}  // namespace Main::Ui::Navigator
