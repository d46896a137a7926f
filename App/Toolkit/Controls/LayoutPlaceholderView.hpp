// Main::Ui::LayoutPlaceholderView: a box that shows nothing itself and offers
// a natural width and height to the layout engine, where a layout needs a
// named rectangle of a given size (for a view swapped in later, or spacing).
// Changing the natural size does not ask for a layout pass: the next pass
// reads the new values.
#pragma once

#include <memory>
#include <unordered_map>

#include "Toolkit/Controls/BoxView.hpp"

namespace Main::Ui::LayoutPlaceholderView {

class Instance : public virtual BoxView::Instance {
 public:
  virtual Size GetNaturalSizePt() = 0;
  virtual void SetNaturalSizePt(double width, double height) = 0;
  virtual double GetNaturalWidthPt() = 0;
  virtual double GetNaturalHeightPt() = 0;
  virtual void SetNaturalWidthPt(double width) = 0;
  virtual void SetNaturalHeightPt(double height) = 0;
};

class InstanceImp : public BoxView::InstanceImp, public virtual Instance {
 public:
  // Natural width (nw) and natural height (nh).
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // The natural width or height whatever the scale; any other attribute stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  Size GetNaturalSizePt() override;
  void SetNaturalSizePt(double width, double height) override;
  double GetNaturalWidthPt() override;
  double GetNaturalHeightPt() override;
  void SetNaturalWidthPt(double width) override;
  void SetNaturalHeightPt(double height) override;

 private:
  Size naturalSizePt_{};
};

std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::LayoutPlaceholderView
