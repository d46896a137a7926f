// Main::Ui::TextFieldView: the single-line editable text field, plain or
// secure (password). The facade (InstanceImp, made by Make) forwards every
// property to the core (CoreImp), which keeps the values, owns the native
// field (Toolkit/Controls/NativeTextFieldView.hpp), swaps it in place when the
// secure flag changes, remembers a focus request made before the field is in
// a window, and turns the user's editing into Delegate calls. The program's
// own changes (SetText, SetSecure...) never reach the delegate.
#pragma once

#include <Qt>

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeTextFieldView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui {

// Back from Qt's horizontal alignment (the inverse of
// HalignmentToCoreTextAlignment): right, centre, else left; justified
// stops the program.
Halignment HalignmentFromNativeTextAlignment(Qt::Alignment alignment);

namespace TextFieldView {

class Instance;

enum class BorderKind : int32_t {
  // The standard grey border.
  Standard = 0,
  // No border colour of its own: the border takes the background colour.
  Borderless = 1,
};

// The field's text colour unless set: 0x262626 light, 0xE2E2E2 dark, made once.
Color const& GetDefaultTextColor();
// The background every field starts with: 0xFFFFFF light, 0x3B3C3E dark.
Color const& GetDefaultBackgroundColor();
// The border of BorderKind::Standard: 0xBDBDBD light, 0x4D4D4D dark.
Color const& GetStandardBorderColor();

// What a screen hears from its field; every operation has a default.
class Delegate : public virtual Interface {
 public:
  // The field took the keyboard focus.
  virtual void TextFieldView_HandleFocused(Instance* field);
  // The user changed the text.
  virtual void TextFieldView_HandleTextChanged(Instance* field);
  // The user pressed Return or Enter (only while the field handles Enter).
  virtual void TextFieldView_HandleEnter(Instance* field);
  // The mouse went down in another view of the window while the field has
  // the focus; true (the default) lets the focus go.
  virtual bool TextFieldView_ShouldUnfocusOnMouseDown(Instance* field, View* clickedView);
  // The field lost the keyboard focus.
  virtual void TextFieldView_HandleUnfocused(Instance* field);
  // Tab or Back-tab with no other field to go to: the field keeps the focus
  // with its text selected.
  virtual void TextFieldView_HandleRefocused(Instance* field);
};

// The 24 operations of the field, shared by the facade and the core.
class Operations : public virtual Interface {
 public:
  virtual BorderKind GetBorderKind() = 0;
  virtual void SetBorderKind(BorderKind kind) = 0;
  // Empty when none was set; a set delegate that has gone stops the program.
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  // Held weakly; null clears it.
  virtual void SetDelegate(std::shared_ptr<Delegate> const& delegate) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual Font GetFont() = 0;
  virtual void SetFont(Font const& font) = 0;
  // Whether Return is taken and reported (true) or left to Qt.
  virtual bool GetHandlesEnter() = 0;
  virtual void SetHandlesEnter(bool handlesEnter) = 0;
  virtual String GetPlaceholder() = 0;
  virtual void SetPlaceholder(String const& placeholder) = 0;
  virtual bool GetSecure() = 0;
  // Swaps the native field, keeping text, focus and selection, unreported.
  virtual void SetSecure(bool secure) = 0;
  virtual String GetText() = 0;
  // Line feeds and tabs become spaces, other control characters go.
  virtual void SetText(String const& text) = 0;
  virtual Color GetTextColor() = 0;
  virtual void SetTextColor(Color const& color) = 0;
  virtual double ComputeNaturalHeightPt(double pixelsPerPoint) = 0;
  // The baseline of the text from the field's top.
  virtual double ComputeBaselineYPt(double pixelsPerPoint) = 0;
  // From the field's left (and right) edge to its text.
  virtual double ComputeHpaddingPt(double pixelsPerPoint) = 0;
  virtual bool IsFocused() = 0;
  // Takes the focus when the field can; a field not yet in a window takes it
  // once it reaches one.
  virtual void FocusIfPossible() = 0;
  virtual void UnfocusIfNeeded() = 0;
};

class Core : public virtual ViewCore, public virtual Operations {
 public:
  using Operations::SetDelegate;
  using ViewCore::SetDelegate;
};

class Instance : public virtual View, public virtual Operations {
 public:
  using Operations::SetDelegate;
  using View::SetDelegate;
};

class CoreImp final : public ViewCoreImp, public virtual Core, public virtual NativeTextFieldView::Delegate {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);
  ~CoreImp() override;

  using ViewCoreImp::SetDelegate;

  void PostInit() override;
  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeBgColor(std::optional<Color> const& colorQ) override;
  void ApplyNativeViewState() override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  bool ShouldResignFirstResponderOnMouseDown(View* clickedView) override;

  // Operations
  BorderKind GetBorderKind() override;
  void SetBorderKind(BorderKind kind) override;
  std::shared_ptr<TextFieldView::Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<TextFieldView::Delegate> const& delegate) override;
  bool GetEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  bool GetHandlesEnter() override;
  void SetHandlesEnter(bool handlesEnter) override;
  String GetPlaceholder() override;
  void SetPlaceholder(String const& placeholder) override;
  bool GetSecure() override;
  void SetSecure(bool secure) override;
  String GetText() override;
  void SetText(String const& text) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  double ComputeNaturalHeightPt(double pixelsPerPoint) override;
  double ComputeBaselineYPt(double pixelsPerPoint) override;
  double ComputeHpaddingPt(double pixelsPerPoint) override;
  bool IsFocused() override;
  void FocusIfPossible() override;
  void UnfocusIfNeeded() override;

  // The native field (null before PostInit and after Deinit).
  NativeTextFieldView* GetNativeTextField() const;

  // NativeTextFieldView::Delegate
  void NativeTextFieldView_HandleEditingBegan() override;
  void NativeTextFieldView_HandleTextChanged() override;
  bool NativeTextFieldView_HandleEnter() override;
  void NativeTextFieldView_HandleEditingEnded() override;
  void NativeTextFieldView_HandleTabOut() override;

 private:
  Instance* GetInstance();
  void ApplyBorderKind();

  BorderKind borderKind_ = BorderKind::Standard;
  OptionalWeakDelegate<TextFieldView::Delegate> delegate_;
  bool enabled_ = true;
  Font font_;
  bool handlesEnter_ = true;
  String placeholder_;
  bool secure_ = false;
  std::optional<String> cachedText_;
  Color textColor_;
  bool pendingFocus_ = false;
  bool replacingNativeView_ = false;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  InstanceImp() = default;

  using ViewImp::SetDelegate;

  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // "nh", "nbaselineInt" and "textHpadding", cached per pixels per point;
  // any other name stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  BorderKind GetBorderKind() override;
  void SetBorderKind(BorderKind kind) override;
  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> const& delegate) override;
  bool GetEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  bool GetHandlesEnter() override;
  void SetHandlesEnter(bool handlesEnter) override;
  String GetPlaceholder() override;
  void SetPlaceholder(String const& placeholder) override;
  bool GetSecure() override;
  void SetSecure(bool secure) override;
  String GetText() override;
  void SetText(String const& text) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  double ComputeNaturalHeightPt(double pixelsPerPoint) override;
  double ComputeBaselineYPt(double pixelsPerPoint) override;
  double ComputeHpaddingPt(double pixelsPerPoint) override;
  bool IsFocused() override;
  void FocusIfPossible() override;
  void UnfocusIfNeeded() override;

  // The core, or the program stops.
  CoreImp* GetTextFieldCore() const { return CoreAs<CoreImp>(); }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;

 private:
  struct LayoutValues {
    double pixelsPerPoint = 0;
    std::optional<double> naturalHeightPtQ;
    std::optional<double> baselineYPtQ;
    std::optional<double> hpaddingPtQ;
  };

  std::optional<LayoutValues> layoutValuesQ_;
};

// A new plain field (enabled, empty, standard border, handles Enter).
std::shared_ptr<Instance> Make();

}  // namespace TextFieldView
}  // namespace Main::Ui
