// Scenes of the text controls: plain fields (empty with a placeholder, with
// text, focused, disabled, right-aligned), a secure field and a text area.
#include "Scenes.hpp"

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/NativeTextAreaView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

std::shared_ptr<LayoutAttributes> NoAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes&) {});
  return attributes;
}

// The text area has no view of its own yet: a plain core that makes one.
class TextAreaCore final : public PlainViewCoreImp, public NativeTextAreaView::Delegate {
 public:
  using PlainViewCoreImp::PlainViewCoreImp;
  NativeViewProtocol* MakeNativeView() override { return new NativeTextAreaView(this); }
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
  NativeTextAreaView* GetNative() const { return dynamic_cast<NativeTextAreaView*>(CoreOrDie()->GetNativeView()); }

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

  std::shared_ptr<TextArea> area = Main::MakeShared<TextArea>();
  area->SetBgColorQ(TextFieldView::GetDefaultBackgroundColor());
  area->SetFramePt({{kLeft, y}, {kWidth, 84}});
  area->GetNative()->SetAreaText(
      "A text area holds several lines.\nIt wraps long lines at the edge of the view, as this one does.\n"
      "Third line.\nFourth line.");
  root->AddSubviewPtr(area.get());
  y += 84 + 16;

  window->SetContentSizePt({kWidth + 2 * kLeft, y});
  window->SetRootViewQ(root);
  // Taken when the window is shown and active.
  focused->FocusIfPossible();

  struct Owner {
    std::shared_ptr<WindowImp> window;
    std::vector<std::shared_ptr<TextFieldView::Instance>> fields;
    std::shared_ptr<TextArea> area;
    ~Owner() { window->SetRootViewQ(nullptr); }
  };
  auto owner = std::make_shared<Owner>();
  owner->window = window;
  owner->fields = fields;
  owner->area = area;
  return Built{owner, window->GetNativeWindow()};
}

QVSHOTS_SCENE("text-field", false, BuildTextFields);

}  // namespace
}  // namespace Qvshots
