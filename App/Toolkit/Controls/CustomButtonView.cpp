/*
 * Implements a custom button view in two layers: CoreImp holds the button's properties and mirrors
 * each change into its NativeCustomButtonView, and InstanceImp is the facade callers use,
 * forwarding each property getter and setter to the core. ApplyNativeViewState pushes the whole
 * stored state to the native button at once, so the core's fields are the source of truth and a
 * native view can be made afresh. The facade also answers layout queries. EnsureMeasurement
 * computes a natural width and height from the background image, image, text and margins and
 * caches them per pixels-per-point value, and GetLayoutAttributeValue adds the rounded padding.
 * Facade setters that change the reported size invalidate the cached measurement.
 */
#include "Toolkit/Controls/CustomButtonView.hpp"

#include <QString>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Appearance.hpp"

namespace Main::Ui::CustomButtonView {

namespace {

using Name = StandardLayoutAttributeName;

// The system font at the system font size, made once for every button.
Font const& InitialFont() {
  // Built on the first call only and copied into each new core's font_ at construction.
  static Font const font = Font::MakeDefaultSystem();
  return font;
}

// True when mask has any bit of axis set.
bool HasAxis(AxisMask mask, AxisMask axis) { return (static_cast<uint32_t>(mask) & static_cast<uint32_t>(axis)) != 0; }

}  // namespace

// Core ----------------------------------------------------------------------------

UniquePtr<ViewCoreImp> CoreImp::Make(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

// font_ starts as a copy of the system font; every other field takes its declared default.
CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate), font_(InitialFont()) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeCustomButtonView(this); }

// Null when no native view exists yet or when it is not a NativeCustomButtonView; the callers that
// may run without one test the result.
NativeCustomButtonView* CoreImp::GetNativeButtonQ() const {
  return dynamic_cast<NativeCustomButtonView*>(GetNativeViewProtocol());
}

void CoreImp::ApplyNativeBgColor(std::optional<Color> const& colorQ) {
  // The background colour goes only to an existing native button; with none, the call does
  // nothing.
  if (NativeCustomButtonView* button = GetNativeButtonQ()) {
    button->SetBgColorQ(colorQ);
  }
}

void CoreImp::ApplyNativeViewState() {
  // The base state goes first, then every stored field of this core; the CHECK requires the native
  // button to exist at this point.
  ViewCoreImp::ApplyNativeViewState();
  NativeCustomButtonView* button = GetNativeButtonQ();
  CHECK(button != nullptr);
  button->SetBgImageQ(bgImageQ_);
  button->SetPressedBgImageQ(pressedBgImageQ_);
  button->SetHoveringBgImageQ(hoveringBgImageQ_);
  button->SetDisabledBgImageQ(disabledBgImageQ_);
  button->SetEnabled(enabled_);
  button->SetFont(font_);
  button->SetImageQ(imageQ_);
  button->SetPressedImageQ(pressedImageQ_);
  button->SetHoveringImageQ(hoveringImageQ_);
  button->SetDisabledImageQ(disabledImageQ_);
  button->SetKeyboardInputQ(keyboardInputQ_);
  button->SetLinkLike(linkLike_);
  button->SetPressReportedOnStart(pressReportedOnStart_);
  button->SetOpensMenu(opensMenu_);
  button->SetTextQ(textQ_);
  button->SetTextColor(textColor_);
  button->SetPressedTextColorQ(pressedTextColorQ_);
  button->SetHoveringTextColorQ(hoveringTextColorQ_);
  button->SetDisabledTextColorQ(disabledTextColorQ_);
  button->SetToolTipQ(toolTipQ_);
  button->SetLayoutKind(layoutKind_);
  button->SetImageTextSpaceRoughPt(imageTextSpaceRoughPt_);
  button->SetContentHmarginRoughPt(contentHmarginRoughPt_);
  button->SetPaddingRoughPt(paddingRoughPt_);
}

void CoreImp::HandleWindowChanged(Window* newWindowOrNull) {
  ViewCoreImp::HandleWindowChanged(newWindowOrNull);
  // Forwarded only when a native button exists, after the base class has handled the change.
  if (NativeCustomButtonView* button = GetNativeButtonQ()) {
    button->HandleWindowChanged(newWindowOrNull);
  }
}

void CoreImp::HandleFrontnessChanged(WindowFrontness frontness) {
  ViewCoreImp::HandleFrontnessChanged(frontness);
  // Frontness reaches the native button only while observingWindowFrontness_ is set, which
  // HandleHandlesHoveringFlagChanged keeps equal to the handles-hovering flag.
  if (observingWindowFrontness_) {
    if (NativeCustomButtonView* button = GetNativeButtonQ()) {
      button->HandleWindowFrontnessChanged(frontness);
    }
  }
}

std::optional<Image> CoreImp::GetBgImageQ() { return bgImageQ_; }
// Setters store the value first and then push it. They dereference GetNativeButtonQ() without a
// test, so they require the native button to exist. The image, colour and font setters push even
// an unchanged value.
void CoreImp::SetBgImageQ(std::optional<Image> const& imageQ) {
  bgImageQ_ = imageQ;
  GetNativeButtonQ()->SetBgImageQ(bgImageQ_);
}

std::optional<Image> CoreImp::GetPressedBgImageQ() { return pressedBgImageQ_; }
void CoreImp::SetPressedBgImageQ(std::optional<Image> const& imageQ) {
  pressedBgImageQ_ = imageQ;
  GetNativeButtonQ()->SetPressedBgImageQ(pressedBgImageQ_);
}

std::optional<Image> CoreImp::GetHoveringBgImageQ() { return hoveringBgImageQ_; }
void CoreImp::SetHoveringBgImageQ(std::optional<Image> const& imageQ) {
  hoveringBgImageQ_ = imageQ;
  GetNativeButtonQ()->SetHoveringBgImageQ(hoveringBgImageQ_);
}

std::optional<Image> CoreImp::GetDisabledBgImageQ() { return disabledBgImageQ_; }
void CoreImp::SetDisabledBgImageQ(std::optional<Image> const& imageQ) {
  disabledBgImageQ_ = imageQ;
  GetNativeButtonQ()->SetDisabledBgImageQ(disabledBgImageQ_);
}

// HandlePress reads this and treats a null delegate as no one to tell.
std::shared_ptr<Delegate> CoreImp::GetDelegate() { return delegate_.GetQ(); }

void CoreImp::SetDelegate(std::shared_ptr<Delegate> const& delegate) { delegate_.Set(delegate); }

bool CoreImp::IsEnabled() { return enabled_; }
void CoreImp::SetEnabled(bool enabled) {
  // Equal values return early here and in the other guarded setters, so the native button hears
  // only of real changes.
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  GetNativeButtonQ()->SetEnabled(enabled_);
}

Font CoreImp::GetFont() { return font_; }
void CoreImp::SetFont(Font const& font) {
  font_ = font;
  GetNativeButtonQ()->SetFont(font_);
}

std::optional<Image> CoreImp::GetImageQ() { return imageQ_; }
void CoreImp::SetImageQ(std::optional<Image> const& imageQ) {
  imageQ_ = imageQ;
  GetNativeButtonQ()->SetImageQ(imageQ_);
}

std::optional<Image> CoreImp::GetPressedImageQ() { return pressedImageQ_; }
void CoreImp::SetPressedImageQ(std::optional<Image> const& imageQ) {
  pressedImageQ_ = imageQ;
  GetNativeButtonQ()->SetPressedImageQ(pressedImageQ_);
}

std::optional<Image> CoreImp::GetHoveringImageQ() { return hoveringImageQ_; }
void CoreImp::SetHoveringImageQ(std::optional<Image> const& imageQ) {
  hoveringImageQ_ = imageQ;
  GetNativeButtonQ()->SetHoveringImageQ(hoveringImageQ_);
}

std::optional<Image> CoreImp::GetDisabledImageQ() { return disabledImageQ_; }
void CoreImp::SetDisabledImageQ(std::optional<Image> const& imageQ) {
  disabledImageQ_ = imageQ;
  GetNativeButtonQ()->SetDisabledImageQ(disabledImageQ_);
}

std::optional<KeyboardInput> CoreImp::GetKeyboardInputQ() { return keyboardInputQ_; }
void CoreImp::SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) {
  if (inputQ == keyboardInputQ_) {
    return;
  }
  keyboardInputQ_ = inputQ;
  GetNativeButtonQ()->SetKeyboardInputQ(keyboardInputQ_);
}

bool CoreImp::IsLinkLike() { return linkLike_; }
void CoreImp::SetLinkLike(bool linkLike) {
  if (linkLike == linkLike_) {
    return;
  }
  linkLike_ = linkLike;
  GetNativeButtonQ()->SetLinkLike(linkLike_);
}

bool CoreImp::IsPressReportedOnStart() { return pressReportedOnStart_; }
void CoreImp::SetPressReportedOnStart(bool reportedOnStart) {
  if (reportedOnStart == pressReportedOnStart_) {
    return;
  }
  pressReportedOnStart_ = reportedOnStart;
  GetNativeButtonQ()->SetPressReportedOnStart(pressReportedOnStart_);
}

bool CoreImp::IsOpeningMenu() { return opensMenu_; }
void CoreImp::SetOpensMenu(bool opensMenu) {
  if (opensMenu == opensMenu_) {
    return;
  }
  opensMenu_ = opensMenu;
  GetNativeButtonQ()->SetOpensMenu(opensMenu_);
}

std::optional<String> CoreImp::GetTextQ() { return textQ_; }
void CoreImp::SetTextQ(std::optional<String> const& textQ) {
  // Compared with OptionalStringEquals rather than ==; an equal text returns without touching the
  // native button.
  if (OptionalStringEquals(textQ, textQ_)) {
    return;
  }
  textQ_ = textQ;
  GetNativeButtonQ()->SetTextQ(textQ_);
}

Color CoreImp::GetTextColor() { return textColor_; }
void CoreImp::SetTextColor(Color const& color) {
  textColor_ = color;
  GetNativeButtonQ()->SetTextColor(textColor_);
}

std::optional<Color> CoreImp::GetPressedTextColorQ() { return pressedTextColorQ_; }
void CoreImp::SetPressedTextColorQ(std::optional<Color> const& colorQ) {
  pressedTextColorQ_ = colorQ;
  GetNativeButtonQ()->SetPressedTextColorQ(pressedTextColorQ_);
}

std::optional<Color> CoreImp::GetHoveringTextColorQ() { return hoveringTextColorQ_; }
void CoreImp::SetHoveringTextColorQ(std::optional<Color> const& colorQ) {
  hoveringTextColorQ_ = colorQ;
  GetNativeButtonQ()->SetHoveringTextColorQ(hoveringTextColorQ_);
}

std::optional<Color> CoreImp::GetDisabledTextColorQ() { return disabledTextColorQ_; }
void CoreImp::SetDisabledTextColorQ(std::optional<Color> const& colorQ) {
  disabledTextColorQ_ = colorQ;
  GetNativeButtonQ()->SetDisabledTextColorQ(disabledTextColorQ_);
}

std::optional<String> CoreImp::GetToolTipQ() { return toolTipQ_; }
void CoreImp::SetToolTipQ(std::optional<String> const& toolTipQ) {
  if (OptionalStringEquals(toolTipQ, toolTipQ_)) {
    return;
  }
  toolTipQ_ = toolTipQ;
  GetNativeButtonQ()->SetToolTipQ(toolTipQ_);
}

int32_t CoreImp::GetLayoutKind() { return layoutKind_; }
void CoreImp::SetLayoutKind(int32_t layoutKind) {
  if (layoutKind == layoutKind_) {
    return;
  }
  layoutKind_ = layoutKind;
  GetNativeButtonQ()->SetLayoutKind(layoutKind_);
}

double CoreImp::GetImageTextSpaceRoughPt() { return imageTextSpaceRoughPt_; }
void CoreImp::SetImageTextSpaceRoughPt(double space) {
  // Rough-point spacings compare with IsNearlyEqual, so a tiny floating-point difference counts as
  // no change and is not pushed.
  if (IsNearlyEqual(space, imageTextSpaceRoughPt_)) {
    return;
  }
  imageTextSpaceRoughPt_ = space;
  GetNativeButtonQ()->SetImageTextSpaceRoughPt(imageTextSpaceRoughPt_);
}

double CoreImp::GetContentHmarginRoughPt() { return contentHmarginRoughPt_; }
void CoreImp::SetContentHmarginRoughPt(double margin) {
  if (IsNearlyEqual(margin, contentHmarginRoughPt_)) {
    return;
  }
  contentHmarginRoughPt_ = margin;
  GetNativeButtonQ()->SetContentHmarginRoughPt(contentHmarginRoughPt_);
}

Inset CoreImp::GetPaddingRoughPt() { return paddingRoughPt_; }
void CoreImp::SetPaddingRoughPt(Inset padding) {
  if (IsNearlyEqual(padding, paddingRoughPt_)) {
    return;
  }
  paddingRoughPt_ = padding;
  GetNativeButtonQ()->SetPaddingRoughPt(paddingRoughPt_);
}

// Text measurement is delegated to the native button, so one must exist; EnsureMeasurement calls
// this only when text is present.
Size CoreImp::ComputeTextSizePt(double pixelsPerPoint) { return GetNativeButtonQ()->ComputeTextSizePt(pixelsPerPoint); }

Window* CoreImp::GetWindowQ() { return ViewCoreImp::GetWindowQ(); }

void CoreImp::HandlePress() {
  // Without a delegate the press is dropped; otherwise the view must be this module's Instance,
  // which the CHECK enforces before the delegate is told.
  std::shared_ptr<Delegate> const delegate = CoreImp::GetDelegate();
  if (delegate == nullptr) {
    return;
  }
  auto* button = dynamic_cast<Instance*>(GetView());
  CHECK(button != nullptr);
  delegate->HandleCustomButtonViewPress(button);
}

void CoreImp::HandleHandlesHoveringFlagChanged(bool handlesHovering) {
  // Begin and End run only on a real change, so they stay paired: the flag turning true twice in a
  // row starts observation once.
  if (handlesHovering == observingWindowFrontness_) {
    return;
  }
  observingWindowFrontness_ = handlesHovering;
  if (handlesHovering) {
    BeginObservingWindowFrontness();
  } else {
    EndObservingWindowFrontness();
  }
}

// Facade --------------------------------------------------------------------------

std::shared_ptr<Instance> Make() {
  // Made as InstanceImp and returned as the public Instance; its core comes from MakeCore.
  std::shared_ptr<InstanceImp> button = MakeShared<InstanceImp>();
  return button;
}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) { return CoreImp::Make(coreDelegate); }

// Both axes: the button provides its own width and height.
AxisMask InstanceImp::GetLayoutAxisMask() { return AxisMask::Both; }

std::shared_ptr<LayoutAttributes> InstanceImp::MakeLayoutAttributes(AxisMask mask) {
  return LayoutAttributes::Make(
      StandardLayoutAttributeNameSetVisibleMode::ActualVisible, [mask](LayoutAttributes& set) {
        bool const horizontal = HasAxis(mask, AxisMask::Horizontal);
        bool const vertical = HasAxis(mask, AxisMask::Vertical);
        if (horizontal) {
          set.AddProvidedAttribute(Name::ActualNw);
        }
        if (vertical) {
          set.AddProvidedAttribute(Name::ActualNh);
        }
        set.AddPaddingAttributes();
        if (horizontal) {
          set.AddComputedAttribute(Name::Nw, {set.MakeName(Name::ActualNw), set.MakeName(Name::NPaddingLeftInt),
                                              set.MakeName(Name::NPaddingRightInt)});
        }
        if (vertical) {
          set.AddComputedAttribute(Name::Nh, {set.MakeName(Name::ActualNh), set.MakeName(Name::NPaddingTopInt),
                                              set.MakeName(Name::NPaddingBottomInt)});
        }
      });
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  // Every kind offers the same set; the big button shares it too.
  static std::shared_ptr<LayoutAttributes> const attributes = MakeLayoutAttributes(GetLayoutAxisMask());
  return attributes;
}

InstanceImp::Measurement const& InstanceImp::EnsureMeasurement(double pixelsPerPoint) {
  // Cache hit: a stored measurement for a nearly equal pixelsPerPoint is returned as is. The
  // reference points into measurementQ_ and stays valid until that is next reassigned.
  if (measurementQ_ && IsNearlyEqual(measurementQ_->pixelsPerPoint, pixelsPerPoint)) {
    return *measurementQ_;
  }
  // Otherwise the measurement is rebuilt from scratch with both extents unset, then filled from
  // the core's current values and the current appearance.
  measurementQ_ = Measurement{pixelsPerPoint, std::nullopt, std::nullopt};
  Measurement& measurement = *measurementQ_;
  Core* core = CoreAs<Core>();
  std::optional<Image> const bgImageQ = core->GetBgImageQ();
  std::optional<Image> const imageQ = core->GetImageQ();
  bool const hasText = core->GetTextQ().has_value();
  int32_t const layoutKind = core->GetLayoutKind();
  Appearance const appearance = GetCurrentAppearance();

  // A background image fixes the extents along which it does not stretch.
  if (bgImageQ) {
    Size const size = ImageNs::SizePtForPixelsPerPoint(*bgImageQ, appearance, pixelsPerPoint);
    AxisMask const stretch = bgImageQ->StretchAxisMaskFor(appearance);
    // Example: a non-stretching 80 × 24 background fixes width 80 and height 24 regardless of
    // image or text. One that stretches horizontally fixes only the height and leaves the width to
    // be computed below.
    if (!HasAxis(stretch, AxisMask::Horizontal)) {
      measurement.naturalWidthQ = size.width;
    }
    if (!HasAxis(stretch, AxisMask::Vertical)) {
      measurement.naturalHeightQ = size.height;
    }
  }
  Size const imageSize = imageQ ? ImageNs::SizePtForPixelsPerPoint(*imageQ, appearance, pixelsPerPoint) : Size{};
  Size const textSize = hasText ? core->ComputeTextSizePt(pixelsPerPoint) : Size{};
  // A layoutKind other than 0 keeps only what the background image fixed. With no such image both
  // extents stay unset, and a later size query stops the program at its CHECK.
  if (layoutKind != 0) {
    return measurement;
  }
  if (!measurement.naturalWidthQ) {
    // Example: margin 6, text 40 wide, image 16 wide, space 4, if rounding leaves them unchanged:
    // 2 × 6 + 40 + 16 + 4 = 72. With neither image nor text, the width is the two margins alone.
    double const margins = 2 * RoundPtToPixels(core->GetContentHmarginRoughPt(), pixelsPerPoint);
    double content = 0;
    if (imageQ && hasText) {
      content = textSize.width + (imageSize.width + RoundPtToPixels(core->GetImageTextSpaceRoughPt(), pixelsPerPoint));
    } else if (imageQ) {
      content = imageSize.width;
    } else if (hasText) {
      content = textSize.width;
    }
    measurement.naturalWidthQ = margins + content;
  }
  if (!measurement.naturalHeightQ) {
    // Height has no margins: it is the taller of image and text, or the one present; with neither,
    // it stays unset.
    if (imageQ && hasText) {
      measurement.naturalHeightQ = std::max(textSize.height, imageSize.height);
    } else if (imageQ) {
      measurement.naturalHeightQ = imageSize.height;
    } else if (hasText) {
      measurement.naturalHeightQ = textSize.height;
    }
  }
  return measurement;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const&,
                                            double pixelsPerPoint) {
  // Padding is read and rounded on every query instead of being cached; only the natural size
  // comes from the measurement.
  Measurement const& measurement = EnsureMeasurement(pixelsPerPoint);
  Inset const padding = CoreAs<Core>()->GetPaddingRoughPt();
  double const left = RoundPtToPixels(padding.left, pixelsPerPoint);
  double const right = RoundPtToPixels(padding.right, pixelsPerPoint);
  double const top = RoundPtToPixels(padding.top, pixelsPerPoint);
  double const bottom = RoundPtToPixels(padding.bottom, pixelsPerPoint);
  // Actual extents include padding and the plain ones do not. Example: natural width 72 with
  // padding 3 and 3 gives ActualNw 78 and Nw 72.
  if (name.IsStandard(Name::ActualNw)) {
    CHECK(measurement.naturalWidthQ.has_value());
    return (left + *measurement.naturalWidthQ) + right;
  }
  if (name.IsStandard(Name::ActualNh)) {
    CHECK(measurement.naturalHeightQ.has_value());
    return (top + *measurement.naturalHeightQ) + bottom;
  }
  if (name.IsStandard(Name::NPaddingLeftInt)) {
    return left;
  }
  if (name.IsStandard(Name::NPaddingRightInt)) {
    return right;
  }
  if (name.IsStandard(Name::NPaddingTopInt)) {
    return top;
  }
  if (name.IsStandard(Name::NPaddingBottomInt)) {
    return bottom;
  }
  if (name.IsStandard(Name::Nw)) {
    CHECK(measurement.naturalWidthQ.has_value());
    return *measurement.naturalWidthQ;
  }
  if (name.IsStandard(Name::Nh)) {
    CHECK(measurement.naturalHeightQ.has_value());
    return *measurement.naturalHeightQ;
  }
  // A name outside the set built by MakeLayoutAttributes stops the program; the return only
  // satisfies the compiler.
  CHECK(false);
  return 0;
}

std::optional<Image> InstanceImp::GetBgImageQ() { return CoreAs<Core>()->GetBgImageQ(); }
// The setters of the normal background image, font, image, text, layout kind, spacing, margin and
// padding are followed by InvalidateMeasurement, since these change the size reported. The
// pressed, hovering and disabled variants, colours and flags only forward.
void InstanceImp::SetBgImageQ(std::optional<Image> const& imageQ) {
  CoreAs<Core>()->SetBgImageQ(imageQ);
  InvalidateMeasurement();
}
std::optional<Image> InstanceImp::GetPressedBgImageQ() { return CoreAs<Core>()->GetPressedBgImageQ(); }
void InstanceImp::SetPressedBgImageQ(std::optional<Image> const& imageQ) { CoreAs<Core>()->SetPressedBgImageQ(imageQ); }
std::optional<Image> InstanceImp::GetHoveringBgImageQ() { return CoreAs<Core>()->GetHoveringBgImageQ(); }
void InstanceImp::SetHoveringBgImageQ(std::optional<Image> const& imageQ) {
  CoreAs<Core>()->SetHoveringBgImageQ(imageQ);
}
std::optional<Image> InstanceImp::GetDisabledBgImageQ() { return CoreAs<Core>()->GetDisabledBgImageQ(); }
void InstanceImp::SetDisabledBgImageQ(std::optional<Image> const& imageQ) {
  CoreAs<Core>()->SetDisabledBgImageQ(imageQ);
}
std::shared_ptr<Delegate> InstanceImp::GetDelegate() { return CoreAs<Core>()->GetDelegate(); }
// The facade keeps no copy of any property; each getter reads the core through CoreAs<Core>(), so
// facade and core cannot disagree.
void InstanceImp::SetDelegate(std::shared_ptr<Delegate> const& delegate) { CoreAs<Core>()->SetDelegate(delegate); }
bool InstanceImp::GetEnabled() { return CoreAs<Core>()->IsEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { CoreAs<Core>()->SetEnabled(enabled); }
Font InstanceImp::GetFont() { return CoreAs<Core>()->GetFont(); }
void InstanceImp::SetFont(Font const& font) {
  // A font change alters what ComputeTextSizePt returns, which is why the measurement is
  // invalidated.
  CoreAs<Core>()->SetFont(font);
  InvalidateMeasurement();
}
std::optional<Image> InstanceImp::GetImageQ() { return CoreAs<Core>()->GetImageQ(); }
void InstanceImp::SetImageQ(std::optional<Image> const& imageQ) {
  CoreAs<Core>()->SetImageQ(imageQ);
  InvalidateMeasurement();
}
std::optional<Image> InstanceImp::GetPressedImageQ() { return CoreAs<Core>()->GetPressedImageQ(); }
void InstanceImp::SetPressedImageQ(std::optional<Image> const& imageQ) { CoreAs<Core>()->SetPressedImageQ(imageQ); }
std::optional<Image> InstanceImp::GetHoveringImageQ() { return CoreAs<Core>()->GetHoveringImageQ(); }
void InstanceImp::SetHoveringImageQ(std::optional<Image> const& imageQ) { CoreAs<Core>()->SetHoveringImageQ(imageQ); }
std::optional<Image> InstanceImp::GetDisabledImageQ() { return CoreAs<Core>()->GetDisabledImageQ(); }
void InstanceImp::SetDisabledImageQ(std::optional<Image> const& imageQ) { CoreAs<Core>()->SetDisabledImageQ(imageQ); }
std::optional<KeyboardInput> InstanceImp::GetKeyboardInputQ() { return CoreAs<Core>()->GetKeyboardInputQ(); }
void InstanceImp::SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) {
  CoreAs<Core>()->SetKeyboardInputQ(inputQ);
}
bool InstanceImp::GetLinkLike() { return CoreAs<Core>()->IsLinkLike(); }
void InstanceImp::SetLinkLike(bool linkLike) { CoreAs<Core>()->SetLinkLike(linkLike); }
bool InstanceImp::GetPressReportedOnStart() { return CoreAs<Core>()->IsPressReportedOnStart(); }
void InstanceImp::SetPressReportedOnStart(bool reportedOnStart) {
  CoreAs<Core>()->SetPressReportedOnStart(reportedOnStart);
}
bool InstanceImp::GetOpensMenu() { return CoreAs<Core>()->IsOpeningMenu(); }
void InstanceImp::SetOpensMenu(bool opensMenu) { CoreAs<Core>()->SetOpensMenu(opensMenu); }
std::optional<String> InstanceImp::GetTextQ() { return CoreAs<Core>()->GetTextQ(); }
void InstanceImp::SetTextQ(std::optional<String> const& textQ) {
  CoreAs<Core>()->SetTextQ(textQ);
  InvalidateMeasurement();
}
Color InstanceImp::GetTextColor() { return CoreAs<Core>()->GetTextColor(); }
void InstanceImp::SetTextColor(Color const& color) { CoreAs<Core>()->SetTextColor(color); }
std::optional<Color> InstanceImp::GetPressedTextColorQ() { return CoreAs<Core>()->GetPressedTextColorQ(); }
void InstanceImp::SetPressedTextColorQ(std::optional<Color> const& colorQ) {
  CoreAs<Core>()->SetPressedTextColorQ(colorQ);
}
std::optional<Color> InstanceImp::GetHoveringTextColorQ() { return CoreAs<Core>()->GetHoveringTextColorQ(); }
void InstanceImp::SetHoveringTextColorQ(std::optional<Color> const& colorQ) {
  CoreAs<Core>()->SetHoveringTextColorQ(colorQ);
}
std::optional<Color> InstanceImp::GetDisabledTextColorQ() { return CoreAs<Core>()->GetDisabledTextColorQ(); }
void InstanceImp::SetDisabledTextColorQ(std::optional<Color> const& colorQ) {
  CoreAs<Core>()->SetDisabledTextColorQ(colorQ);
}
std::optional<String> InstanceImp::GetToolTipQ() { return CoreAs<Core>()->GetToolTipQ(); }
void InstanceImp::SetToolTipQ(std::optional<String> const& toolTipQ) { CoreAs<Core>()->SetToolTipQ(toolTipQ); }
int32_t InstanceImp::GetLayoutKind() { return CoreAs<Core>()->GetLayoutKind(); }
void InstanceImp::SetLayoutKind(int32_t layoutKind) {
  // Changing layoutKind switches EnsureMeasurement between measuring content and keeping only the
  // background image's extents.
  CoreAs<Core>()->SetLayoutKind(layoutKind);
  InvalidateMeasurement();
}
double InstanceImp::GetImageTextSpaceRoughPt() { return CoreAs<Core>()->GetImageTextSpaceRoughPt(); }
void InstanceImp::SetImageTextSpaceRoughPt(double space) {
  CoreAs<Core>()->SetImageTextSpaceRoughPt(space);
  InvalidateMeasurement();
}
double InstanceImp::GetContentHmarginRoughPt() { return CoreAs<Core>()->GetContentHmarginRoughPt(); }
void InstanceImp::SetContentHmarginRoughPt(double margin) {
  CoreAs<Core>()->SetContentHmarginRoughPt(margin);
  InvalidateMeasurement();
}
Inset InstanceImp::GetPaddingRoughPt() { return CoreAs<Core>()->GetPaddingRoughPt(); }
void InstanceImp::SetPaddingRoughPt(Inset padding) {
  CoreAs<Core>()->SetPaddingRoughPt(padding);
  InvalidateMeasurement();
}

}  // namespace Main::Ui::CustomButtonView
