// Main::Ui::EngagementGuard: what an answer that comes later holds of the
// controller it answers for. A panel's answer, an alert's button or a step
// posted to a later turn of the event loop goes on with the controller's
// flow (pushes a page, shows a sheet, ends the flow); by the time it runs the
// user may have ended that flow another way, or a new run of it may show.
// The answer takes a guard while the controller shows and acts only while
// the guard holds, so that it never ends, pushes onto or closes a flow that
// is gone or another one. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace Main::Ui {

class Controller;

class EngagementGuard {
 public:
  // Taken from an engaged controller; a null controller or one not engaged
  // stops the program. The controller is held weakly.
  explicit EngagementGuard(Controller* controller);

  // Whether the controller still shows as it did when the guard was taken:
  // it is alive, engaged without a break since (not disengaged, even when
  // engaged again), its root view is in a window, and neither it nor any
  // controller it is nested in presents a modal subcontroller: no page was
  // pushed over it, and no sheet stands in front of it.
  bool Holds() const;

 private:
  std::weak_ptr<Controller> controller_;
  uint64_t engagement_;
};

}  // namespace Main::Ui
