#include "Toolkit/Controls/TextFieldView.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/TextInputFilter.hpp"

namespace Main::Ui {

Halignment HalignmentFromNativeTextAlignment(Qt::Alignment alignment) {
  Qt::Alignment const horizontal = alignment & Qt::AlignHorizontal_Mask;
  CHECK((horizontal & Qt::AlignJustify) == 0);
  if ((horizontal & Qt::AlignRight) != 0) {
    return Halignment::Right;
  }
  if ((horizontal & Qt::AlignHCenter) != 0) {
    return Halignment::Center;
  }
  return Halignment::Left;
}

namespace TextFieldView {

namespace {

Color MakeDynamic(uint32_t light, uint32_t dark) {
  return Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbHexCached(light, 1.0)},
                                   {Appearance::Dark, Color::MakeRgbHexCached(dark, 1.0)}});
}

bool SameColor(Color const& a, Color const& b) { return a.GetCore() == b.GetCore(); }

}  // namespace

Color const& GetDefaultTextColor() {
  static Color const color = MakeDynamic(0x262626, 0xE2E2E2);
  return color;
}

Color const& GetDefaultBackgroundColor() {
  static Color const color = MakeDynamic(0xFFFFFF, 0x3B3C3E);
  return color;
}

Color const& GetStandardBorderColor() {
  static Color const color = MakeDynamic(0xBDBDBD, 0x4D4D4D);
  return color;
}

// Delegate defaults

void Delegate::TextFieldView_HandleFocused(Instance* /*field*/) {}
void Delegate::TextFieldView_HandleTextChanged(Instance* /*field*/) {}
void Delegate::TextFieldView_HandleEnter(Instance* /*field*/) {}
bool Delegate::TextFieldView_ShouldUnfocusOnMouseDown(Instance* /*field*/, View* /*clickedView*/) { return true; }
void Delegate::TextFieldView_HandleUnfocused(Instance* /*field*/) {}
void Delegate::TextFieldView_HandleRefocused(Instance* /*field*/) {}

// Core

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate), textColor_(GetDefaultTextColor()) {}

CoreImp::~CoreImp() = default;

void CoreImp::PostInit() {
  ViewCoreImp::PostInit();
  SetBgColorQ(GetDefaultBackgroundColor());
}

NativeViewProtocol* CoreImp::MakeNativeView() {
  if (secure_) {
    return new NativeSecureTextFieldView(this);
  }
  return new NativeTextFieldView(this);
}

NativeTextFieldView* CoreImp::GetNativeTextField() const {
  return dynamic_cast<NativeTextFieldView*>(GetNativeViewProtocol());
}

void CoreImp::ApplyNativeBgColor(std::optional<Color> const& colorQ) { GetNativeTextField()->SetBgColorQ(colorQ); }

void CoreImp::ApplyBorderKind() {
  switch (borderKind_) {
    case BorderKind::Standard:
      GetNativeTextField()->SetBorderColorQ(GetStandardBorderColor());
      break;
    case BorderKind::Borderless:
      GetNativeTextField()->SetBorderColorQ(std::nullopt);
      break;
  }
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  NativeTextFieldView* field = GetNativeTextField();
  ApplyBorderKind();
  field->setEnabled(enabled_);
  field->SetFieldFont(font_);
  field->SetPlaceholder(MakeQString(placeholder_));
  field->SetFieldText(MakeQString(GetText()));
  field->SetTextColor(textColor_);
}

void CoreImp::HandleWindowChanged(Window* newWindowOrNull) {
  ViewCoreImp::HandleWindowChanged(newWindowOrNull);
  if (newWindowOrNull != nullptr && pendingFocus_) {
    // One retry: a second failure is not remembered.
    pendingFocus_ = false;
    GetNativeTextField()->FocusIfPossible(nullptr, nullptr);
  }
}

bool CoreImp::ShouldResignFirstResponderOnMouseDown(View* clickedView) {
  if (std::shared_ptr<TextFieldView::Delegate> delegate = delegate_.GetQ()) {
    return delegate->TextFieldView_ShouldUnfocusOnMouseDown(GetInstance(), clickedView);
  }
  return true;
}

Instance* CoreImp::GetInstance() {
  auto* instance = dynamic_cast<Instance*>(GetView());
  CHECK(instance != nullptr);
  return instance;
}

BorderKind CoreImp::GetBorderKind() { return borderKind_; }

void CoreImp::SetBorderKind(BorderKind kind) {
  if (kind == borderKind_) {
    return;
  }
  borderKind_ = kind;
  ApplyBorderKind();
}

std::shared_ptr<TextFieldView::Delegate> CoreImp::GetDelegate() { return delegate_.GetQ(); }

void CoreImp::SetDelegate(std::shared_ptr<TextFieldView::Delegate> const& delegate) { delegate_.Set(delegate); }

bool CoreImp::GetEnabled() { return enabled_; }

void CoreImp::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  GetNativeTextField()->setEnabled(enabled);
}

Font CoreImp::GetFont() { return font_; }

void CoreImp::SetFont(Font const& font) {
  if (SameFont(font, font_)) {
    return;
  }
  font_ = font;
  GetNativeTextField()->SetFieldFont(font);
}

bool CoreImp::GetHandlesEnter() { return handlesEnter_; }

void CoreImp::SetHandlesEnter(bool handlesEnter) { handlesEnter_ = handlesEnter; }

String CoreImp::GetPlaceholder() { return placeholder_; }

void CoreImp::SetPlaceholder(String const& placeholder) {
  if (placeholder == placeholder_) {
    return;
  }
  placeholder_ = placeholder;
  GetNativeTextField()->SetPlaceholder(MakeQString(placeholder));
}

bool CoreImp::GetSecure() { return secure_; }

void CoreImp::SetSecure(bool secure) {
  if (secure == secure_) {
    return;
  }
  GetText();
  NativeTextFieldView* old = GetNativeTextField();
  bool const focused = old->IsFocused();
  TextRange const selection = focused ? old->GetFocusedSelectedRange() : TextRange{};
  secure_ = secure;
  CHECK(!replacingNativeView_);
  replacingNativeView_ = true;
  if (focused) {
    // Given up before the swap, so that Qt does not hand it to a neighbour.
    old->clearFocus();
  }
  ReplaceNativeViewInSuperview();
  if (focused) {
    bool nowFocused = false;
    GetNativeTextField()->FocusIfPossible(&nowFocused, nullptr);
    CHECK(nowFocused);
    GetNativeTextField()->SetFocusedSelectedRangeIfPossible(selection);
  }
  CHECK(replacingNativeView_);
  replacingNativeView_ = false;
}

String CoreImp::GetText() {
  if (!cachedText_) {
    std::optional<String> text = MakeStringQ(GetNativeTextField()->text());
    CHECK(text.has_value());
    cachedText_ = std::move(text);
  }
  return *cachedText_;
}

void CoreImp::SetText(String const& text) {
  if (text == GetText()) {
    return;
  }
  std::optional<String> cleaned = FilterTextInputQ(kSingleLineTextInput, text);
  cachedText_ = std::move(cleaned).value_or(text);
  GetNativeTextField()->SetFieldText(MakeQString(*cachedText_));
}

Color CoreImp::GetTextColor() { return textColor_; }

void CoreImp::SetTextColor(Color const& color) {
  if (SameColor(color, textColor_)) {
    return;
  }
  textColor_ = color;
  GetNativeTextField()->SetTextColor(color);
}

double CoreImp::ComputeNaturalHeightPt(double /*pixelsPerPoint*/) {
  return GetNativeTextField()->ComputeNaturalHeightPt();
}

double CoreImp::ComputeBaselineYPt(double pixelsPerPoint) {
  return GetNativeTextField()->ComputeBaselineYPt(pixelsPerPoint);
}

double CoreImp::ComputeHpaddingPt(double pixelsPerPoint) {
  return GetNativeTextField()->ComputeHpaddingPt(pixelsPerPoint);
}

bool CoreImp::IsFocused() { return GetNativeTextField()->IsFocused(); }

void CoreImp::FocusIfPossible() {
  bool focused = false;
  bool temporaryFailure = false;
  GetNativeTextField()->FocusIfPossible(&focused, &temporaryFailure);
  pendingFocus_ = !focused && temporaryFailure;
}

void CoreImp::UnfocusIfNeeded() {
  pendingFocus_ = false;
  GetNativeTextField()->UnfocusIfNeeded();
}

void CoreImp::NativeTextFieldView_HandleEditingBegan() {
  if (replacingNativeView_) {
    return;
  }
  if (std::shared_ptr<TextFieldView::Delegate> delegate = delegate_.GetQ()) {
    delegate->TextFieldView_HandleFocused(GetInstance());
  }
}

void CoreImp::NativeTextFieldView_HandleTextChanged() {
  if (replacingNativeView_) {
    return;
  }
  cachedText_.reset();
  if (std::shared_ptr<TextFieldView::Delegate> delegate = delegate_.GetQ()) {
    delegate->TextFieldView_HandleTextChanged(GetInstance());
  }
}

bool CoreImp::NativeTextFieldView_HandleEnter() {
  if (replacingNativeView_) {
    return true;
  }
  if (!handlesEnter_) {
    return false;
  }
  if (std::shared_ptr<TextFieldView::Delegate> delegate = delegate_.GetQ()) {
    delegate->TextFieldView_HandleEnter(GetInstance());
  }
  return true;
}

void CoreImp::NativeTextFieldView_HandleEditingEnded() {
  if (replacingNativeView_) {
    return;
  }
  if (std::shared_ptr<TextFieldView::Delegate> delegate = delegate_.GetQ()) {
    delegate->TextFieldView_HandleUnfocused(GetInstance());
  }
}

void CoreImp::NativeTextFieldView_HandleTabOut() {
  if (replacingNativeView_) {
    return;
  }
  if (std::shared_ptr<TextFieldView::Delegate> delegate = delegate_.GetQ()) {
    delegate->TextFieldView_HandleRefocused(GetInstance());
  }
}

// Facade

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return MakeViewCore<CoreImp>(coreDelegate);
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes& set) {
        set.AddProvidedAttribute(StandardLayoutAttributeName::ActualNh);
        set.AddBaselineAttributes();
        set.AddProvidedCustomAttribute("textHpadding", Axis::Horizontal, LayoutAttributeExtent::Size);
      });
  return attributes;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const& /*knownValues*/,
                                            double pixelsPerPoint) {
  if (layoutValuesQ_ && !IsNearlyEqual(layoutValuesQ_->pixelsPerPoint, pixelsPerPoint)) {
    layoutValuesQ_.reset();
  }
  if (!layoutValuesQ_) {
    layoutValuesQ_ = LayoutValues{pixelsPerPoint, std::nullopt, std::nullopt, std::nullopt};
  }
  LayoutValues& values = *layoutValuesQ_;
  if (name.IsStandard(StandardLayoutAttributeName::ActualNh)) {
    if (!values.naturalHeightPtQ) {
      values.naturalHeightPtQ = ComputeNaturalHeightPt(pixelsPerPoint);
    }
    return *values.naturalHeightPtQ;
  }
  if (name.IsStandard(StandardLayoutAttributeName::NBaselineInt)) {
    if (!values.baselineYPtQ) {
      values.baselineYPtQ = ComputeBaselineYPt(pixelsPerPoint);
    }
    return *values.baselineYPtQ;
  }
  CHECK(name.IsCustom("textHpadding"));
  if (!values.hpaddingPtQ) {
    values.hpaddingPtQ = ComputeHpaddingPt(pixelsPerPoint);
  }
  return *values.hpaddingPtQ;
}

BorderKind InstanceImp::GetBorderKind() { return GetTextFieldCore()->GetBorderKind(); }
void InstanceImp::SetBorderKind(BorderKind kind) {
  GetTextFieldCore()->SetBorderKind(kind);
  layoutValuesQ_.reset();
}
std::shared_ptr<TextFieldView::Delegate> InstanceImp::GetDelegate() { return GetTextFieldCore()->GetDelegate(); }
void InstanceImp::SetDelegate(std::shared_ptr<TextFieldView::Delegate> const& delegate) {
  GetTextFieldCore()->SetDelegate(delegate);
}
bool InstanceImp::GetEnabled() { return GetTextFieldCore()->GetEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { GetTextFieldCore()->SetEnabled(enabled); }
Font InstanceImp::GetFont() { return GetTextFieldCore()->GetFont(); }
void InstanceImp::SetFont(Font const& font) {
  GetTextFieldCore()->SetFont(font);
  layoutValuesQ_.reset();
}
bool InstanceImp::GetHandlesEnter() { return GetTextFieldCore()->GetHandlesEnter(); }
void InstanceImp::SetHandlesEnter(bool handlesEnter) { GetTextFieldCore()->SetHandlesEnter(handlesEnter); }
String InstanceImp::GetPlaceholder() { return GetTextFieldCore()->GetPlaceholder(); }
void InstanceImp::SetPlaceholder(String const& placeholder) { GetTextFieldCore()->SetPlaceholder(placeholder); }
bool InstanceImp::GetSecure() { return GetTextFieldCore()->GetSecure(); }
void InstanceImp::SetSecure(bool secure) { GetTextFieldCore()->SetSecure(secure); }
String InstanceImp::GetText() { return GetTextFieldCore()->GetText(); }
void InstanceImp::SetText(String const& text) { GetTextFieldCore()->SetText(text); }
Color InstanceImp::GetTextColor() { return GetTextFieldCore()->GetTextColor(); }
void InstanceImp::SetTextColor(Color const& color) { GetTextFieldCore()->SetTextColor(color); }
double InstanceImp::ComputeNaturalHeightPt(double pixelsPerPoint) {
  return GetTextFieldCore()->ComputeNaturalHeightPt(pixelsPerPoint);
}
double InstanceImp::ComputeBaselineYPt(double pixelsPerPoint) {
  return GetTextFieldCore()->ComputeBaselineYPt(pixelsPerPoint);
}
double InstanceImp::ComputeHpaddingPt(double pixelsPerPoint) {
  return GetTextFieldCore()->ComputeHpaddingPt(pixelsPerPoint);
}
bool InstanceImp::IsFocused() { return GetTextFieldCore()->IsFocused(); }
void InstanceImp::FocusIfPossible() { GetTextFieldCore()->FocusIfPossible(); }
void InstanceImp::UnfocusIfNeeded() { GetTextFieldCore()->UnfocusIfNeeded(); }

std::shared_ptr<Instance> Make() {
  std::shared_ptr<InstanceImp> field = MakeShared<InstanceImp>();
  return field;
}

}  // namespace TextFieldView
}  // namespace Main::Ui
