// The native half of the radio button: the radio button proper, a
// QRadioButton that draws only the style's indicator, inside its container
// with an optional caption 3 points away (the container is the checkbox's
// twin, NativeChoiceContainerView). A click on an unselected radio button
// selects it and tells the delegate; a click on a selected one changes
// nothing. Qt's exclusivity is off: the program's radio group keeps one
// member selected. Main thread only.
#pragma once

#include <QRadioButton>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controls/NativeCheckboxView.hpp"

namespace Main::Ui {

class NativeRadioViewDelegate : public virtual Interface {
 public:
  // The user clicked the radio button (or pressed Space on it); it shows
  // itself selected already.
  virtual void HandleNativeRadioViewPressed() = 0;
};

class NativeRadioView : public NativeChoiceButtonOf<QRadioButton> {
 public:
  // A null delegate stops the program. Not selected, enabled.
  explicit NativeRadioView(NativeRadioViewDelegate* delegate);

 protected:
  void nextCheckState() override;

 private:
  NativeRadioViewDelegate* delegate_;
};

class NativeRadioContainerView : public NativeChoiceContainerView {
 public:
  // A null delegate stops the program.
  explicit NativeRadioContainerView(NativeRadioViewDelegate* delegate);

  NativeRadioView* GetRadioView() const { return radioView_; }
  bool IsSelected() const;
  // Shows the selection; the delegate hears nothing.
  virtual void SetSelected(bool selected);

 private:
  NativeRadioView* radioView_;
};

}  // namespace Main::Ui
