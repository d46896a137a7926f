#include "Ui/About/AboutController.hpp"

#include <string>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "CommonCpp/SystemInfo.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::About {

namespace {

constexpr char kCopyright[] = "Copyright \u00A9 2026 The Quorvane developers.\nFree software under the MIT licence.";

}  // namespace

String MakeLinkText(String const& address) {
  std::string text = address.GetStdString();
  for (char const* scheme : {"https://", "http://"}) {
    if (text.rfind(scheme, 0) == 0) {
      text.erase(0, std::string(scheme).size());
      break;
    }
  }
  return String(std::move(text));
}

// With no version the subtitle is left empty; otherwise the version fills the format's
// placeholder.
String MakeVersionText(std::optional<String> const& version) {
  if (!version.has_value()) {
    return String();
  }
  return Format(String(std::string("Version %*%")), *version);
}

std::shared_ptr<Controller> MakeController(std::weak_ptr<ControllerDelegate> delegate) {
  // The delegate must be alive when the controller is made, but it is held weakly, so the
  // controller does not keep it alive.
  CHECK(!delegate.expired());
  return MakeShared<ControllerImp>(std::move(delegate));
}

ControllerImp::ControllerImp(std::weak_ptr<ControllerDelegate> delegate)
    : delegate_(std::move(delegate)), openUrl_([](String const& address) { System::OpenUrl(address); }) {}

// Each name and each view may be registered only once; a repeated name or view stops the program.
// Registering also adds the view to the root view.
void ControllerImp::RegisterNamedView(char const* name, View* view) {
  String const key{std::string(name)};
  CHECK(GetViews().find(key) == GetViews().end());
  for (auto const& entry : GetViews()) {
    CHECK(entry.second != view);
  }
  SetView(key, view);
  GetRootView()->AddSubviewPtr(view);
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  // A shared pointer to this controller is needed so the link button can be given it as its
  // delegate.
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  View* root = GetRootView();
  root->SetBgColorQ(Theme::WindowBgColor());
  // The root view must be a BoxView, or the program stops.
  auto* rootBox = dynamic_cast<BoxView::Instance*>(root);
  CHECK(rootBox != nullptr);
  rootBox->SetWindowMovingEnabled(true);
  // What is told of the window waits for it to come to the front.
  root->BeginObservingWindowFrontness();

  logo_ = ImageView::Make();
  logo_->SetImageQ(ImageNs::MakeCachedImage(FileResource::ImageName("AppIcon64x64")));
  logo_->SetWindowMovingEnabled(true);

  title_ = LabelView::Make();
  title_->SetFont(Font::MakeMediumSystem(20));
  title_->SetText(String(std::string("Quorvane")));

  subtitle_ = LabelView::Make();
  // No line limit, so the version text wraps instead of being cut.
  subtitle_->SetMaxLineCountQ(std::nullopt);
  subtitle_->SetText(MakeVersionText(System::GetBundleShortVersionStringQ()));

  link_ = CustomButtonView::Make();
  link_->SetDelegate(std::static_pointer_cast<CustomButtonView::Delegate>(self));
  link_->SetFont(Font::MakeNamed(String(std::string("Helvetica")), 12));
  link_->SetLinkLike(true);
  link_->SetTextQ(MakeLinkText(String(std::string(kWebsiteAddress))));
  link_->SetTextColor(Theme::LinkColor());

  copyright_ = LabelView::Make();
  copyright_->SetFont(Font::MakeSystem(11));
  copyright_->SetMaxLineCountQ(std::nullopt);
  copyright_->SetText(String(std::string(kCopyright)));

  end_ = BoxView::Make();

  RegisterNamedView("LogoImage", logo_.get());
  RegisterNamedView("TitleLabel", title_.get());
  RegisterNamedView("SubtitleLabel", subtitle_.get());
  RegisterNamedView("Link", link_.get());
  RegisterNamedView("Copyright", copyright_.get());
  RegisterNamedView("End", end_.get());
  SetFlag(String(std::string("WindowHasTitlebar")), false);
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  // The layout resource is loaded on the first layout and shared by every later one.
  static Framer::LayoutResource resource(FileResource::LayoutName("About.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Engage() {
  // Engaging sizes the root at the root view's current pixel density.
  EngageBase([this] { SizeForPixelsPerPoint(GetRootView()->GetPixelsPerPoint()); });
}

Size ControllerImp::GetSizeForPixelsPerPoint(double pixelsPerPoint) {
  CHECK(IsEngaged());
  SizeForPixelsPerPoint(pixelsPerPoint);
  return GetRootView()->GetFramePt().size;
}

// Width first, because layout depends on it; the height is read only after layout. For example, an
// end marker framed at y 180 with height 0 gives a root height of 180.
void ControllerImp::SizeForPixelsPerPoint(double pixelsPerPoint) {
  View* root = GetRootView();
  Rect frame = root->GetFramePt();
  frame.size.width = RoundPtToPixels(kContentWidthPt, pixelsPerPoint);
  root->SetFramePt(frame);
  Layout(pixelsPerPoint);
  Rect const end = end_->GetFramePt();
  frame = root->GetFramePt();
  frame.size.height = end.origin.y + end.size.height;
  root->SetFramePt(frame);
}

void ControllerImp::AnnounceShown() {
  Window* const window = GetRootView()->GetWindowQ();
  // Announcing waits while the view has no window or its window is not main.
  if (window != nullptr && window->GetFrontness() == WindowFrontness::Main) {
    Announce();
    return;
  }
  announceInFront_ = true;
}

void ControllerImp::HandleWindowFrontnessChanged(WindowFrontness frontness) {
  Framer::PlainControllerImp::HandleWindowFrontnessChanged(frontness);
  // The exchange clears the pending flag, so a deferred announcement is made only once per
  // AnnounceShown.
  if (frontness == WindowFrontness::Main && std::exchange(announceInFront_, false)) {
    Announce();
  }
}

void ControllerImp::Announce() {
  AnnounceStatus(subtitle_.get(), subtitle_->GetText());
  AnnounceStatus(copyright_.get(), copyright_->GetText());
}

bool ControllerImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  // Only Escape with no modifiers closes the window; every other key goes to the base handler.
  if (input == KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {})) {
    Window* window = GetRootView()->GetWindowQ();
    CHECK(window != nullptr);
    window->Close();
    return true;
  }
  return Framer::PlainControllerImp::HandleKeyboardInput(input, extraState);
}

void ControllerImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  // The link is the only button given this controller as its delegate.
  CHECK(button == link_.get());
  openUrl_(String(std::string(kWebsiteAddress)));
}

}  // namespace Main::Ui::About
