// The Settings screen as the primary window uses it: made and engaged on its
// first display, kept engaged while hidden, refreshed each time it is shown
// again.
//
// Until the Settings screen lands, Create gives a stand-in with the same
// interface: a top bar and "Settings". Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controller/FramerController.hpp"

namespace Main::Ui::Settings {

// Nothing is asked of the primary window yet.
class ControllerDelegate : public virtual Interface {};

class Controller : public virtual Framer::PlainController {
 public:
  // A null delegate stops the program.
  static std::shared_ptr<Controller> Create(std::shared_ptr<ControllerDelegate> const& delegate);

  virtual void Engage() = 0;
  virtual void Refresh() = 0;
};

}  // namespace Main::Ui::Settings
