// Main::Ui::StackController: shows one child controller at a time out of a
// stack: a root child that stays at the bottom for the stack's life, and
// children pushed on top of it and popped off again. Only the top child is a
// subcontroller (its root view fills the stack's root view); the children
// below stay in the stack, engaged but detached. The owner hears of every
// push and pop through the delegate. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/PlainController.hpp"

namespace Main::Ui {

class StackController;

class StackControllerDelegate : public virtual Interface {
 public:
  // After a push, a pop or a pop to the root; nothing here.
  virtual void HandleStackChanged(StackController* stack);
  // The user asked to close the modal window presenting the stack. The
  // default stops the program: the delegate of a stack presented modally overrides it.
  virtual void HandleStackCloseRequest(StackController* stack);
};

class StackController : public virtual PlainController {
 public:
  // A stack holding its root child (null stops the program), initialised.
  static std::shared_ptr<StackController> Make(Controller* rootChild);

  virtual Controller* GetRootController() = 0;
  // Empty when none was set; a set delegate that has gone stops the program.
  virtual std::shared_ptr<StackControllerDelegate> GetDelegate() = 0;
  // Held weakly.
  virtual void SetDelegate(std::shared_ptr<StackControllerDelegate> const& delegate) = 0;
  // Engages the stack with a function that typically engages the root child.
  virtual void Engage(std::function<void()> const& function) = 0;
  // The stack must be engaged.
  virtual Controller* GetTopController() = 0;
  // Detaches the top child (it stays engaged), puts the child on top, runs
  // the function (which engages the child) and attaches the child.
  virtual void Push(Controller* child, std::function<void()> const& function) = 0;
  // Detaches and disengages the top child; the root child cannot be popped.
  virtual void Pop() = 0;
  // Disengages every child above the root, from the top down.
  virtual void PopToRoot() = 0;
  // PopToRoot when there is more than the root child; otherwise nothing.
  virtual void PopToRootIfNeeded() = 0;
  virtual std::optional<String> GetTitleQ() = 0;
  virtual void SetTitleQ(std::optional<String> const& title) = 0;
};

class StackControllerImp : public PlainControllerImp, public virtual StackController {
 public:
  // A null root child stops the program.
  explicit StackControllerImp(Controller* rootChild);

  void PostInit() override;
  // The stack must hold only its root child by now.
  void Deinit() override;
  // Frames the top child's root view on the stack's bounds.
  void Layout(double pixelsPerPoint) override;
  // Only the top child's link: the stack itself answers no command.
  void ForEachMainMenuChainLink(MainMenuChainLinkVisitor const& visitor) override;
  // Disengages the children from the top down (no delegate report), then the stack.
  void Disengage() override;
  // The title; none stops the program.
  String GetTitle() override;
  std::optional<String> GetSheetNameQ() override { return title_; }
  // Passed to the delegate; without one the program stops.
  void HandleCloseRequest() override;
  Interactivity ResolveSubcontrollersInteractivity() override;

  Controller* GetRootController() override;
  std::shared_ptr<StackControllerDelegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<StackControllerDelegate> const& delegate) override;
  void Engage(std::function<void()> const& function) override;
  Controller* GetTopController() override;
  void Push(Controller* child, std::function<void()> const& function) override;
  void Pop() override;
  void PopToRoot() override;
  void PopToRootIfNeeded() override;
  std::optional<String> GetTitleQ() override;
  void SetTitleQ(std::optional<String> const& title) override;

 private:
  void NotifyStackChanged();
  // Drops every child above the root, top first: the top one leaves the
  // subcontroller list, each is disengaged. Answers whether any was dropped.
  bool DropChildrenAboveRoot();

  std::vector<std::shared_ptr<Controller>> stack_;
  OptionalWeakDelegate<StackControllerDelegate> delegate_;
  std::optional<String> title_;
};

}  // namespace Main::Ui
