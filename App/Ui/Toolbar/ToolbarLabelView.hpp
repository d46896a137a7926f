// Main::Ui::ToolbarLabelView::Holder: a label on a screen's toolbar (an item's
// title). The holder makes the label, hands it to its delegate (the screen)
// to register under the given name, and keeps its colour the toolbar label
// colour of the window's frontness, whatever a configurer sets. It sets no
// font. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::ToolbarLabelView {

// The screen: registers the label under its name and adds it to its root view.
class HolderDelegate : public virtual Interface {
 public:
  virtual void ToolbarLabelViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
};

using LabelConfigurer = std::function<void(std::shared_ptr<LabelView::Instance> const& label)>;

class Holder : public virtual Interface {
 public:
  virtual std::shared_ptr<LabelView::Instance> GetLabelView() = 0;
  // Runs the configurer on the label (an empty one stops the program), then
  // sets the toolbar label colour again.
  virtual void Configure(LabelConfigurer const& configurer) = 0;
};

class HolderImp : public std::enable_shared_from_this<HolderImp>,
                  public Initable,
                  public virtual Holder,
                  public virtual ViewDelegate {
 public:
  // A delegate reference that is empty (or already gone) stops the program.
  static std::shared_ptr<Holder> Make(std::weak_ptr<HolderDelegate> delegate, Main::String labelName);

  HolderImp(std::weak_ptr<HolderDelegate> delegate, Main::String labelName);

  void PostInit() override;
  void Deinit() override;

  std::shared_ptr<LabelView::Instance> GetLabelView() override;
  void Configure(LabelConfigurer const& configurer) override;

  // ViewDelegate of the label.
  void HandleLayout(View* view, double pixelsPerPoint) override;
  void HandleWindowChanged(View* view, Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(View* view, WindowFrontness frontness) override;

 private:
  void UpdateTextColor();

  std::weak_ptr<HolderDelegate> delegate_;
  Main::String labelName_;
  std::shared_ptr<LabelView::Instance> label_;
};

}  // namespace Main::Ui::ToolbarLabelView
