// Scenes of the text controls: plain fields (empty with a placeholder, with
// text, focused, disabled, right-aligned), a secure field and two text areas
// in their scroll views, one whose text fits and one whose text overflows.
#include "Scenes.hpp"

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/NativeTextAreaView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

std::shared_ptr<LayoutAttributes> NoAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes&) {});
  return attributes;
}

// The text area has no view of its own: a plain core that makes its scroll
// view and takes no notice of what it reports.
class TextAreaCore final : public PlainViewCoreImp, public NativeTextAreaView::TextAreaScrollViewDelegate {
 public:
  using PlainViewCoreImp::PlainViewCoreImp;
  NativeViewProtocol* MakeNativeView() override { return new NativeTextAreaScrollView(this); }
  Window* GetWindowQ() override { return PlainViewCoreImp::GetWindowQ(); }
  void HandleScrollerStyleChanged() override {}
  void HandleContentViewBoundsChanged(double) override {}
  void HandleLiveScrollWillStart() override {}
  void HandleLiveScrollDidEnd() override {}
  void ScrollToTop() override {}
  void ScrollToBottom() override {}
  void ScrollPageUp() override {}
  void ScrollPageDown() override {}
  void HandleMouseDown(Point, double) override {}
  void HandleMouseDragged(Point, double) override {}
  void HandleMouseUp(Point, double) override {}
  void HandleHoveringStarted(Point, double) override {}
  void HandleHoveringFinished(double) override {}
  void HandleHoveringUpdated(Point, double) override {}
  void HandleHoveringEnabledChanged(bool) override {}
  void HandleTextAreaEditingBegan() override {}
  void HandleTextAreaTextChanged() override {}
  void HandleTextAreaEditingEnded() override {}
};

class TextArea final : public ViewImp {
 public:
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override { return NoAttributes(); }
  double GetLayoutAttributeValue(LayoutAttributeName const&, std::unordered_map<LayoutAttributeName, double> const&,
                                 double) override {
    return 0;
  }
  NativeTextAreaView* GetNative() const {
    return dynamic_cast<NativeTextAreaScrollView*>(CoreOrDie()->GetNativeView())->GetTextAreaView();
  }

 protected:
  Main::UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<TextAreaCore>(coreDelegate);
  }
};

NativeTextFieldView* NativeOf(TextFieldView::Instance* field) {
  return dynamic_cast<TextFieldView::InstanceImp*>(field)->GetTextFieldCore()->GetNativeTextField();
}

Built BuildTextFields() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemCached(6, 1));  // window background

  constexpr double kLeft = 16;
  constexpr double kWidth = 248;
  double y = 16;
  std::vector<std::shared_ptr<TextFieldView::Instance>> fields;
  auto addField = [&](char const* text, char const* placeholder) {
    std::shared_ptr<TextFieldView::Instance> field = TextFieldView::Make();
    field->SetText(text);
    field->SetPlaceholder(placeholder);
    double const height = field->ComputeNaturalHeightPt(2.0);
    field->SetFramePt({{kLeft, y}, {kWidth, height}});
    y += height + 12;
    root->AddSubviewPtr(field.get());
    fields.push_back(field);
    return field.get();
  };
  addField("", "Name of the item");
  addField("Quarterly report", "Name of the item");
  TextFieldView::Instance* focused = addField("Focused field", "");
  addField("Disabled field", "")->SetEnabled(false);
  addField("correct horse battery", "Passphrase")->SetSecure(true);
  NativeOf(addField("1,024 items", ""))->SetHalignment(Halignment::Right);

  std::vector<std::shared_ptr<TextArea>> areas;
  auto addArea = [&](char const* text, double height) {
    std::shared_ptr<TextArea> area = Main::MakeShared<TextArea>();
    area->SetBgColorQ(TextFieldView::GetDefaultBackgroundColor());
    area->SetFramePt({{kLeft, y}, {kWidth, height}});
    area->GetNative()->SetAreaText(text);
    root->AddSubviewPtr(area.get());
    areas.push_back(area);
    y += height + 12;
  };
  addArea("A text area holds several lines.\nIt wraps long lines at the edge of the view, as this one does.", 64);
  addArea(
      "This text is longer than its area.\nIt wraps long lines at the edge of the view, as this one does.\n"
      "Third line.\nFourth line.\nFifth line.\nSixth line.\nSeventh line.",
      84);
  y += 4;

  window->SetContentSizePt({kWidth + 2 * kLeft, y});
  window->SetRootViewQ(root);
  // Taken when the window is shown and active.
  focused->FocusIfPossible();

  struct Owner {
    std::shared_ptr<WindowImp> window;
    std::vector<std::shared_ptr<TextFieldView::Instance>> fields;
    std::vector<std::shared_ptr<TextArea>> areas;
    ~Owner() { window->SetRootViewQ(nullptr); }
  };
  auto owner = std::make_shared<Owner>();
  owner->window = window;
  owner->fields = fields;
  owner->areas = areas;
  return Built{owner, window->GetNativeWindow()};
}

QVSHOTS_SCENE("text-field", false, BuildTextFields);

}  // namespace
}  // namespace Qvshots
