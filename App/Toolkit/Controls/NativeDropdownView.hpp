// The native half of the drop-down: a QComboBox (not editable) showing one
// title out of a list, whose pop-up lets the user pick another.
//
// Only the user's choices are reported: a pick with the mouse or the keyboard
// (Qt's activated), and only when it changes the selected index as the view
// last knew it. The program's own changes (ApplyTitles, SelectItemAtIndex)
// never reach the delegate; after each of them the core sends
// ResetOldSelectedItemIndexQmo, so that the remembered index is the one the
// program set. Indices are −1 for no selection.
//
// It takes the focus by Tab and by click; Space, F4 or Alt+Down open the
// pop-up, Up and Down pick the neighbouring title. The mouse wheel is left to
// whatever scrolls behind it, so that scrolling a page never changes a choice.
// Return or Enter that picks a title in the open pop-up does only that: the
// key press that Qt still sends on is used up, so that it never reaches the
// window's default button. While the keyboard put the focus here
// (KeyboardFocusRing), a clear ring goes round the drop-down, outside it, also
// after the pop-up opened by the keyboard closes again.
//
// Assistive technology sees a combo box named by the name given to the view
// (the label in front of it), else by the title shown, whose value and text
// are the title shown and whose one child is the list of entries, the shown
// one selected in it; selecting an entry of that list through accessibility is
// a pick. Every change of the shown entry, by any road, is told: the text
// changes, and while the drop-down has the focus and its pop-up is closed, the
// shown entry of the list takes the accessible focus, as screen readers of
// this desktop follow a combo box's choice to the entry chosen (the pop-up
// open, its list has the focus anyway, and the drop-down's own focus comes
// back with the pick).
#pragma once

#include <QComboBox>
#include <QFocusEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/KeyboardFocusFrame.hpp"
#include "Toolkit/View/NativeView.hpp"

class QStyleOptionComboBox;
class QWheelEvent;

namespace Main::Ui {

class NativeDropdownView : public NativeViewOf<QComboBox> {
 public:
  using Base = NativeViewOf<QComboBox>;

  class Delegate : public virtual Interface {
   public:
    // The user's choice changed the selected index; read it from the view.
    virtual void HandleNativeSelection() = 0;
  };

  // A null delegate stops the program. No titles, nothing selected, enabled.
  explicit NativeDropdownView(Delegate* delegate);
  ~NativeDropdownView() override;

  // Replaces the titles, in order; selects nothing itself, keeps the
  // remembered index and reports nothing.
  virtual void ApplyTitles(std::vector<String> const& titles);
  // −1 selects nothing; reports nothing.
  virtual void SelectItemAtIndex(int64_t index);
  int64_t GetIndexOfSelectedItem() const;
  int64_t GetNumberOfItems() const;
  // Remembers the current selection as known, without a report.
  virtual void ResetOldSelectedItemIndexQmo();
  int64_t GetOldSelectedItemIndexQmo() const { return oldSelectedItemIndexQmo_; }
  virtual void SetEnabled(bool enabled);
  // An enabled drop-down tracks its presses itself (its pop-up).
  bool TracksMousePresses() override { return isEnabled(); }

  // The pop-up closed: a press on the drop-down ends there.
  void hidePopup() override;

  // The height the style wants for the drop-down (its size hint), in points.
  virtual double ComputeIntrinsicHeightPt();
  // The baseline of the shown title below the top of a drop-down of that
  // height, on the pixel grid of that scale.
  virtual double ComputeBaselineYPt(double heightPt, double pixelsPerPoint);

 protected:
  // A title longer than the field is cut with "…" (the style would clip it).
  void initStyleOption(QStyleOptionComboBox* option) const override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void HandleEntrySelectedFromOutside();
  void HandleActivated();
  void HandleShownEntryChanged();
  void UpdateFocusFrame();

  Delegate* delegate_;
  int64_t oldSelectedItemIndexQmo_ = 0;
  // The key that picked in the pop-up, while its key press is still to come.
  std::optional<QKeyCombination> pickingKeyQ_;
  // Set from the pop-up's closing to the next pass of the event loop.
  bool closingPopUp_ = false;
  // The title shown as assistive technology was last told it.
  QString toldTitle_;
  KeyboardFocusRing keyboardFocusRing_;
  // Whether the ring showed when the pop-up took the focus.
  bool ringedBeforePopUp_ = false;
  // Beside the drop-down while the ring shows.
  QPointer<KeyboardFocusFrame> focusFrameQ_;
};

}  // namespace Main::Ui
