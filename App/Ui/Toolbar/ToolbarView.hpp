// Main::Ui::ToolbarView: the bar along the top or the bottom edge of a
// screen: a background box ("Main") and a one-pixel border box ("Border"),
// placed by "ToolbarView-Top.layout" or "ToolbarView-Bottom.layout" and
// coloured by the theme for the window's frontness. A top bar's background
// moves the window when dragged; a bottom bar's does not. The screen places
// the bar and its buttons with its own layout. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Toolkit/Controls/BoxView.hpp"
#include "Ui/Toolbar/NamedSubviews.hpp"

namespace Main::Ui::ToolbarView {

// 32-bit; other values are kept, and leave the bar without layout of its own.
enum class Kind : uint32_t {
  Top = 0,
  Bottom = 1,
};

class Instance : public virtual BoxView::Instance {
 public:
  virtual Kind GetKind() = 0;
  virtual void SetKind(Kind kind) = 0;
};

class InstanceImp : public BoxView::InstanceImp, public NamedSubviewsMixin, public virtual Instance {
 public:
  // A new bar, set up, of kind Top.
  static std::shared_ptr<Instance> Make();

  void PostInit() override;
  void HandleLayout(double pixelsPerPoint) override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;

  Kind GetKind() override;
  void SetKind(Kind kind) override;

 private:
  void UpdateColors();

  std::shared_ptr<BoxView::Instance> main_;
  std::shared_ptr<BoxView::Instance> border_;
  Kind kind_ = Kind::Top;
};

}  // namespace Main::Ui::ToolbarView
