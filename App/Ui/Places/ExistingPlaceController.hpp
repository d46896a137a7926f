// What the shell asks of an item's screen (its settings and its backups),
// which the Files screen pushes onto its stack. The screen itself lands with
// the items screens. Main thread only.
#pragma once

#include "Toolkit/Controller/Controller.hpp"

namespace Main::Ui::ExistingPlace {

class Controller : public virtual Ui::Controller {
 public:
  // Both stop the program unless the screen is engaged.
  virtual long long GetPlaceId() = 0;
  // Its second segment, "Backups", is selected.
  virtual bool IsShowingBackups() = 0;
};

}  // namespace Main::Ui::ExistingPlace
