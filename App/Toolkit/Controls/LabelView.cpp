#include "Toolkit/Controls/LabelView.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui::LabelView {

namespace {

using Name = StandardLayoutAttributeName;

}  // namespace

// Core

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate)
    : ViewCoreImp(coreDelegate), font_(StandardRegularFont()), textColor_(StandardLabelColor()) {}

UniquePtr<ViewCoreImp> CoreImp::Make(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

void CoreImp::PostInit() {
  ViewCoreImp::PostInit();
  SetHitTestingMode(1);
}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeLabelView(); }

NativeLabelView* CoreImp::GetNativeLabelQ() const {
  return dynamic_cast<NativeLabelView*>(GetNativeViewProtocol());
}

NativeLabelView* CoreImp::NativeOrDie() const {
  NativeLabelView* const native = GetNativeLabelQ();
  CHECK(native != nullptr);
  return native;
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  NativeLabelView* const native = NativeOrDie();
  native->SetEllipsisize(ellipsisize_);
  native->SetFont(font_);
  native->SetHalignment(halignment_);
  native->SetMaxLineCountQ(maxLineCountQ_);
  native->SetText(text_);
  native->SetTextColor(textColor_);
  PushToolTip();
  native->SetUnderline(underline_);
}

void CoreImp::PushToolTip() {
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->setToolTip(toolTipQ_ ? MakeQString(*toolTipQ_) : QString());
  }
}

bool CoreImp::GetEllipsisize() { return ellipsisize_; }

void CoreImp::SetEllipsisize(bool ellipsisize) {
  if (ellipsisize == ellipsisize_) {
    return;
  }
  ellipsisize_ = ellipsisize;
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->SetEllipsisize(ellipsisize);
  }
}

Font CoreImp::GetFont() { return font_; }

void CoreImp::SetFont(Font const& font) {
  if (SameFont(font, font_)) {
    return;
  }
  font_ = font;
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->SetFont(font);
  }
}

Halignment CoreImp::GetHalignment() { return halignment_; }

void CoreImp::SetHalignment(Halignment halignment) {
  if (halignment == halignment_) {
    return;
  }
  halignment_ = halignment;
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->SetHalignment(halignment);
  }
}

std::optional<int64_t> CoreImp::GetMaxLineCountQ() { return maxLineCountQ_; }

void CoreImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  CheckMaxLineCountQ(maxLineCountQ);
  if (maxLineCountQ == maxLineCountQ_) {
    return;
  }
  maxLineCountQ_ = maxLineCountQ;
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->SetMaxLineCountQ(maxLineCountQ);
  }
}

String CoreImp::GetText() { return text_; }

void CoreImp::SetText(String const& text) {
  if (text == text_) {
    return;
  }
  text_ = text;
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->SetText(text);
  }
}

Color CoreImp::GetTextColor() { return textColor_; }

void CoreImp::SetTextColor(Color const& color) {
  // Cached colour factories share one core per colour: the same core is the
  // same colour.
  if (color.GetCore() == textColor_.GetCore()) {
    return;
  }
  textColor_ = color;
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->SetTextColor(color);
  }
}

std::optional<String> CoreImp::GetToolTipQ() { return toolTipQ_; }

void CoreImp::SetToolTipQ(std::optional<String> const& toolTipQ) {
  if (toolTipQ == toolTipQ_) {
    return;
  }
  toolTipQ_ = toolTipQ;
  PushToolTip();
}

bool CoreImp::GetUnderline() { return underline_; }

void CoreImp::SetUnderline(bool underline) {
  if (underline == underline_) {
    return;
  }
  underline_ = underline;
  if (NativeLabelView* const native = GetNativeLabelQ()) {
    native->SetUnderline(underline);
  }
}

void CoreImp::ComputeUnboundedGeometry(double pixelsPerPoint, Size* sizePtQ, Inset* visibleTextInsetPtQ) {
  NativeOrDie()->ComputeUnboundedGeometry(pixelsPerPoint, sizePtQ, visibleTextInsetPtQ);
}

void CoreImp::ComputeWidthBoundedGeometry(double widthPt, double pixelsPerPoint, double* heightPtQ,
                                          Inset* visibleTextInsetPtQ) {
  NativeOrDie()->ComputeWidthBoundedGeometry(widthPt, pixelsPerPoint, heightPtQ, visibleTextInsetPtQ);
}

Inset CoreImp::ComputeVisibleTextInsetPt(double pixelsPerPoint) {
  NativeLabelView* const native = GetNativeLabelQ();
  return native != nullptr ? native->ComputeVisibleTextInsetPt(pixelsPerPoint) : Inset{};
}

double CoreImp::ComputeFirstBaselineYPt(double pixelsPerPoint) {
  return NativeOrDie()->ComputeFirstBaselineYPt(pixelsPerPoint);
}

double CoreImp::ComputeFirstCenterlineYPt(double pixelsPerPoint) {
  return NativeOrDie()->ComputeFirstCenterlineYPt(pixelsPerPoint);
}

// Facade

std::shared_ptr<LayoutAttributes> InstanceImp::MakeUnilineLayoutAttributes() {
  return LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes& set) {
    set.AddBaselineAttributes();
    set.AddCenterlineAttributes();
    set.AddProvidedAttribute(Name::ActualNw);
    set.AddProvidedAttribute(Name::ActualNh);
  });
}

std::shared_ptr<LayoutAttributes> InstanceImp::MakeMultilineLayoutAttributes() {
  return LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes& set) {
    set.AddBaselineAttributes();
    set.AddCenterlineAttributes();
    set.AddComputedAttribute(Name::ActualNh, {set.MakeName(Name::ActualWidth)});
  });
}

bool InstanceImp::IsUniline() const { return IsSingleLineQ(CoreAs<Core>()->GetMaxLineCountQ()); }

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  if (IsUniline()) {
    static std::shared_ptr<LayoutAttributes> const uniline = MakeUnilineLayoutAttributes();
    return uniline;
  }
  static std::shared_ptr<LayoutAttributes> const multiline = MakeMultilineLayoutAttributes();
  return multiline;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                            double pixelsPerPoint) {
  if (!geometryCacheQ_ || !IsNearlyEqual(geometryCacheQ_->pixelsPerPoint, pixelsPerPoint)) {
    geometryCacheQ_ = GeometryCache{};
    geometryCacheQ_->pixelsPerPoint = pixelsPerPoint;
  }
  GeometryCache& cache = *geometryCacheQ_;
  auto const provideUnboundedSize = [&]() -> Size const& {
    CHECK(IsUniline());
    if (!cache.unboundedSizeQ) {
      Size size{0, 0};
      CoreAs<Core>()->ComputeUnboundedGeometry(pixelsPerPoint, &size, nullptr);
      cache.unboundedSizeQ = size;
    }
    return *cache.unboundedSizeQ;
  };
  switch (name.GetStandardOrDie()) {
    case Name::ActualNw:
      return provideUnboundedSize().width;
    case Name::ActualNh: {
      if (IsUniline()) {
        return provideUnboundedSize().height;
      }
      double const widthPt = knownValues.at(LayoutAttributeName::MakeStandard(
          Name::ActualWidth,
          GetStandardLayoutAttributeNameToStringDmap(StandardLayoutAttributeNameSetVisibleMode::ActualHidden)));
      if (cache.widthBoundedQ && !IsNearlyEqual(cache.widthBoundedQ->widthPt, widthPt)) {
        cache.widthBoundedQ.reset();
      }
      if (!cache.widthBoundedQ) {
        cache.widthBoundedQ = GeometryCache::WidthBounded{widthPt, 0};
        CoreAs<Core>()->ComputeWidthBoundedGeometry(widthPt, pixelsPerPoint, &cache.widthBoundedQ->heightPt, nullptr);
      }
      return cache.widthBoundedQ->heightPt;
    }
    case Name::NBaselineInt:
      if (!cache.firstBaselineYPtQ) {
        cache.firstBaselineYPtQ = CoreAs<Core>()->ComputeFirstBaselineYPt(pixelsPerPoint);
      }
      return *cache.firstBaselineYPtQ;
    case Name::NCenterlineInt:
      if (!cache.firstCenterlineYPtQ) {
        cache.firstCenterlineYPtQ = CoreAs<Core>()->ComputeFirstCenterlineYPt(pixelsPerPoint);
      }
      return *cache.firstCenterlineYPtQ;
    default:
      CHECK(false);
      return 0;
  }
}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) { return CoreImp::Make(coreDelegate); }

bool InstanceImp::GetEllipsisize() { return CoreAs<Core>()->GetEllipsisize(); }
void InstanceImp::SetEllipsisize(bool ellipsisize) {
  CoreAs<Core>()->SetEllipsisize(ellipsisize);
  geometryCacheQ_.reset();
}
Font InstanceImp::GetFont() { return CoreAs<Core>()->GetFont(); }
void InstanceImp::SetFont(Font const& font) {
  CoreAs<Core>()->SetFont(font);
  geometryCacheQ_.reset();
}
Halignment InstanceImp::GetHalignment() { return CoreAs<Core>()->GetHalignment(); }
void InstanceImp::SetHalignment(Halignment halignment) {
  CoreAs<Core>()->SetHalignment(halignment);
  geometryCacheQ_.reset();
}
std::optional<int64_t> InstanceImp::GetMaxLineCountQ() { return CoreAs<Core>()->GetMaxLineCountQ(); }
void InstanceImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  CoreAs<Core>()->SetMaxLineCountQ(maxLineCountQ);
  geometryCacheQ_.reset();
}
String InstanceImp::GetText() { return CoreAs<Core>()->GetText(); }
void InstanceImp::SetText(String const& text) {
  CoreAs<Core>()->SetText(text);
  geometryCacheQ_.reset();
}
Color InstanceImp::GetTextColor() { return CoreAs<Core>()->GetTextColor(); }
void InstanceImp::SetTextColor(Color const& color) { CoreAs<Core>()->SetTextColor(color); }
std::optional<String> InstanceImp::GetToolTipQ() { return CoreAs<Core>()->GetToolTipQ(); }
void InstanceImp::SetToolTipQ(std::optional<String> const& toolTipQ) { CoreAs<Core>()->SetToolTipQ(toolTipQ); }
bool InstanceImp::GetUnderline() { return CoreAs<Core>()->GetUnderline(); }
void InstanceImp::SetUnderline(bool underline) { CoreAs<Core>()->SetUnderline(underline); }

void InstanceImp::ComputeUnboundedGeometry(double pixelsPerPoint, Size* sizePtQ, Inset* visibleTextInsetPtQ) {
  CoreAs<Core>()->ComputeUnboundedGeometry(pixelsPerPoint, sizePtQ, visibleTextInsetPtQ);
}
void InstanceImp::ComputeWidthBoundedGeometry(double widthPt, double pixelsPerPoint, double* heightPtQ,
                                              Inset* visibleTextInsetPtQ) {
  CoreAs<Core>()->ComputeWidthBoundedGeometry(widthPt, pixelsPerPoint, heightPtQ, visibleTextInsetPtQ);
}
Inset InstanceImp::ComputeVisibleTextInsetPt(double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeVisibleTextInsetPt(pixelsPerPoint);
}
double InstanceImp::ComputeFirstBaselineYPt(double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeFirstBaselineYPt(pixelsPerPoint);
}
double InstanceImp::ComputeFirstCenterlineYPt(double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeFirstCenterlineYPt(pixelsPerPoint);
}

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::LabelView
