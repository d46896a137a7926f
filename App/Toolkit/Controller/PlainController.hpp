// The bases of concrete controllers: a plain controller with an ordered list
// of subcontrollers, whose root views it nests in its own root view and whose
// native controllers it nests in its own; and a scroll controller, a plain
// controller whose root view is a scroll view and which lays its document out
// for the width left beside the vertical scroller only when the document
// needs one. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "Toolkit/Controller/Controller.hpp"
#include "Toolkit/Controls/ScrollView.hpp"

namespace Main::Ui {

class PlainController : public virtual Controller {
 public:
  // A bare plain controller, initialised (the placeholder a modal window
  // holds once its subcontroller is hidden).
  static std::shared_ptr<PlainController> Make();

  virtual std::vector<std::shared_ptr<Controller>> const& GetSubcontrollers() = 0;
  // Appends the child, its root view as the last subview of this root view
  // and its native controller as the last native child, then invalidates this
  // layout. A null child or one already added stops the program.
  virtual void AddSubcontroller(Controller* child) = 0;
  // Undoes AddSubcontroller, keeping the others' order. A null child or one
  // that is not a subcontroller stops the program.
  virtual void RemoveSubcontroller(Controller* child) = 0;
};

class PlainControllerCore : public virtual ControllerCore {
 public:
  virtual std::vector<std::shared_ptr<Controller>> const& GetSubcontrollers() = 0;
  virtual void AddSubcontroller(Controller* child) = 0;
  virtual void RemoveSubcontroller(Controller* child) = 0;
};

class PlainControllerCoreImp : public ControllerCoreImp, public virtual PlainControllerCore {
 public:
  explicit PlainControllerCoreImp(ControllerCoreDelegate* delegate);

  std::vector<std::shared_ptr<Controller>> const& GetSubcontrollers() override;
  void AddSubcontroller(Controller* child) override;
  void RemoveSubcontroller(Controller* child) override;

 private:
  std::vector<std::shared_ptr<Controller>> subcontrollers_;
};

class PlainControllerImp : public ControllerImp, public virtual PlainController {
 public:
  // Itself, then each subcontroller's link in list order.
  void ForEachMainMenuChainLink(MainMenuChainLinkVisitor const& visitor) override;
  // The minimum of its own and its subcontrollers' interactivity.
  Interactivity ResolveInteractivity() override;
  // Full without subcontrollers, else the least of theirs.
  virtual Interactivity ResolveSubcontrollersInteractivity();
  bool HandleKeyboardInputInTree(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;

  std::vector<std::shared_ptr<Controller>> const& GetSubcontrollers() override;
  void AddSubcontroller(Controller* child) override;
  void RemoveSubcontroller(Controller* child) override;

 protected:
  UniquePtr<ControllerCore> MakeCore() override;

 private:
  PlainControllerCore* PlainCoreOrDie() const;
};

class ScrollController : public virtual PlainController {
 public:
  // Stops the program before the root view is made.
  virtual ScrollView::Instance* GetScrollView() = 0;
};

class ScrollControllerImp : public PlainControllerImp,
                            public virtual ScrollController,
                            public virtual ScrollView::Delegate {
 public:
  void Deinit() override;
  // A scroll view that does not scroll while its document fits.
  std::shared_ptr<View> MakeRootView() override;
  // Runs the function, then scrolls the document to its start.
  void EngageBase(std::function<void()> const& function) override;
  // Lays the document out for rect's width (x and y 0, height 0). Empty here.
  virtual void LayoutDocument(double pixelsPerPoint, Rect rect);
  // The height the last LayoutDocument produced; 0 here.
  virtual double GetDocumentHeight();

  ScrollView::Instance* GetScrollView() override;

  // Lays the document out (at most twice) and sets the scroll view's document height.
  void HandleScrollViewLayout(ScrollView::Instance* scrollView, double pixelsPerPoint) override;

 private:
  double LayoutDocumentForScroller(ScrollView::Instance* scrollView, bool scrollerShown, double pixelsPerPoint);

  std::shared_ptr<ScrollView::Instance> scrollView_;
};

}  // namespace Main::Ui
