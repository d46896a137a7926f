// The native half of the box view: a plain flipped container that draws only
// its background colour (resolved at each paint, so it follows light and
// dark) and, with window moving on, lets a left drag on it move the window.
// It never takes the focus. NativeScrollDocumentView is the box that a scroll
// view's content sits in.
#pragma once

#include <QWidget>

#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

class NativeBoxView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  // Window moving off.
  NativeBoxView();
  ~NativeBoxView() override;
  NativeBoxView(NativeBoxView const&) = delete;
  NativeBoxView& operator=(NativeBoxView const&) = delete;

  bool IsWindowMovingEnabled() const { return windowMovingEnabled_; }
  virtual void SetWindowMovingEnabled(bool enabled);
  bool IsWindowMovingPossibleAndEnabled() override { return windowMovingEnabled_; }

 private:
  bool windowMovingEnabled_ = false;
};

// The default document view of a scroll view: the widget the content's
// widgets are placed in, moved inside the clip view by the content offset.
class NativeScrollDocumentView : public NativeBoxView {
 public:
  NativeScrollDocumentView();
};

}  // namespace Main::Ui
