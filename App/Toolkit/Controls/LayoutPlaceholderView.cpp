#include "Toolkit/Controls/LayoutPlaceholderView.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui::LayoutPlaceholderView {

using Name = StandardLayoutAttributeName;

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes& set) {
        set.AddProvidedAttribute(Name::ActualNw);
        set.AddProvidedAttribute(Name::ActualNh);
      });
  return attributes;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const&, double) {
  switch (name.GetStandardOrDie()) {
    case Name::ActualNw:
      return naturalSizePt_.width;
    case Name::ActualNh:
      return naturalSizePt_.height;
    default:
      CHECK(false);
      return 0;
  }
}

Size InstanceImp::GetNaturalSizePt() { return naturalSizePt_; }
void InstanceImp::SetNaturalSizePt(double width, double height) { naturalSizePt_ = Size{width, height}; }
double InstanceImp::GetNaturalWidthPt() { return naturalSizePt_.width; }
double InstanceImp::GetNaturalHeightPt() { return naturalSizePt_.height; }
void InstanceImp::SetNaturalWidthPt(double width) { SetNaturalSizePt(width, naturalSizePt_.height); }
void InstanceImp::SetNaturalHeightPt(double height) { SetNaturalSizePt(naturalSizePt_.width, height); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::LayoutPlaceholderView
