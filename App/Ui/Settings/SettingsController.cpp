#include "Ui/Settings/SettingsController.hpp"

#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Settings {
namespace {

String const& ContentsName() {
  static String const name("Contents");
  return name;
}

String const& SecretKeyTitle() {
  static String const title("Secret Key");
  return title;
}

}  // namespace

std::shared_ptr<Controller> Controller::Create(std::shared_ptr<ControllerDelegate> const& delegate,
                                               std::shared_ptr<KeySetup::CoreAccess> core) {
  CHECK(delegate != nullptr);
  CHECK(core != nullptr);
  return MakeShared<ControllerImp>(delegate, std::move(core));
}

ControllerImp::ControllerImp(std::weak_ptr<Ui::Settings::ControllerDelegate> delegate,
                             std::shared_ptr<KeySetup::CoreAccess> core)
    : delegate_(std::move(delegate)), core_(std::move(core)) {
  CHECK(!delegate_.expired());
  CHECK(core_ != nullptr);
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  GetRootView()->SetBgColorQ(Theme::WindowBgColor());

  toolbar_ = ToolbarView::InstanceImp::Make();
  toolbar_->SetKind(ToolbarView::Kind::Top);
  CHECK(!GetViews().contains(String("TopToolbar")));
  SetView(String("TopToolbar"), toolbar_.get());
  GetRootView()->AddSubviewPtr(toolbar_.get());

  segmentor_ = SegmentorView::Make();
  segmentor_->SetDelegate(std::dynamic_pointer_cast<SegmentorView::Delegate>(shared_from_this()));
  segmentor_->SetTitles(std::vector<String>{SecretKeyTitle()});
  // Named for what it switches, not by the tab it shows.
  SetAccessibleName(segmentor_.get(), String("Settings Sections"));
  CHECK(!GetViews().contains(String("Segmentor")));
  SetView(String("Segmentor"), segmentor_.get());
  GetRootView()->AddSubviewPtr(segmentor_.get());
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("Settings.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Disengage() {
  if (installed_ != nullptr) {
    RemoveInstalledSegment();
  }
  Framer::PlainControllerImp::Disengage();
}

void ControllerImp::Engage() {
  EngageBase([this] {
    selected_ = Segment::SecretKey;
    segmentor_->SetSelectedItemIndexQ(static_cast<int64_t>(selected_));
    // The section's title, then what the section says as it opens.
    AnnounceStatus(segmentor_.get(), SecretKeyTitle());
    InstallSelectedSegment();
  });
}

void ControllerImp::Refresh() {
  switch (selected_) {
    case Segment::SecretKey:
      GetOrMakeKeySettingsSection()->Refresh();
      break;
    default:
      CHECK(false);
  }
}

KeySetup::Settings::Controller* ControllerImp::GetOrMakeKeySettingsSection() {
  if (keySettingsSection_ == nullptr) {
    keySettingsSection_ = KeySetup::Settings::Controller::Create(
        std::dynamic_pointer_cast<KeySetup::Settings::ControllerDelegate>(shared_from_this()), core_);
  }
  return keySettingsSection_.get();
}

void ControllerImp::InstallSelectedSegment() {
  CHECK(installed_ == nullptr);
  Ui::Controller* segment = nullptr;
  switch (selected_) {
    case Segment::SecretKey: {
      KeySetup::Settings::Controller* section = GetOrMakeKeySettingsSection();
      section->Engage();
      segment = section;
      break;
    }
    default:
      CHECK(false);
  }
  installed_ = segment;
  AddSubcontroller(segment);
  CHECK(!GetViews().contains(ContentsName()));
  SetView(ContentsName(), segment->GetRootView());
  GetRootView()->InvalidateLayout();
}

void ControllerImp::RemoveInstalledSegment() {
  CHECK(installed_ != nullptr);
  Ui::Controller* const segment = installed_;
  auto const found = GetViews().find(ContentsName());
  CHECK(found != GetViews().end() && found->second == segment->GetRootView());
  GetViews().erase(found);
  RemoveSubcontroller(segment);
  segment->Disengage();
  installed_ = nullptr;
}

void ControllerImp::HandleSegmentorViewSelectionChange(SegmentorView::Instance* segmentor) {
  CHECK(segmentor == segmentor_.get());
  std::optional<int64_t> const index = segmentor_->GetSelectedItemIndexQ();
  CHECK(index.has_value() && *index == static_cast<int64_t>(Segment::SecretKey));
  RemoveInstalledSegment();
  selected_ = static_cast<Segment>(*index);
  InstallSelectedSegment();
}

}  // namespace Main::Ui::Settings
