// The native half of the box view: a plain flipped container that draws only
// its background colour and, with window moving on, lets a left drag on it
// move the window. It never takes the focus. NativeScrollDocumentView is the
// box that a scroll view's content sits in.
//
// Background: a box without a delegate resolves its colour at each paint, so
// it follows light and dark by itself. A box with a delegate (the box view
// core's) paints the colour as resolved when it was set, or the frame an
// animation of it shows; when the appearance changed since, the next paint
// asks the delegate to apply the colour again, unless the colour is being
// animated.
#pragma once

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Animator/Backend.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

// What the native box asks of its core about the background colour.
class NativeBoxViewDelegate : public virtual Interface {
 public:
  virtual bool IsBgColorAnimating() = 0;
  // The appearance changed since the colour was applied: apply it again.
  virtual void HandleBgColorAppearanceChange() = 0;
};

class NativeBoxView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  // The key path under which the background takes animation frames (a QColor each).
  static String const& BgColorKeyPath();  // "backgroundColor"

  // Window moving off, no colour. The delegate may be null; it is not owned.
  explicit NativeBoxView(NativeBoxViewDelegate* delegateQ = nullptr);
  ~NativeBoxView() override;
  NativeBoxView(NativeBoxView const&) = delete;
  NativeBoxView& operator=(NativeBoxView const&) = delete;

  bool IsWindowMovingEnabled() const { return windowMovingEnabled_; }
  virtual void SetWindowMovingEnabled(bool enabled);
  bool IsWindowMovingPossibleAndEnabled() override { return windowMovingEnabled_; }

  std::optional<Color> const& GetBgColorQ() const { return bgColorQ_; }
  // Records the appearance in force; repaints. Ends a frame an animation showed.
  void SetBgColorQ(std::optional<Color> const& color) override;
  // Whether the background colour covers what lies behind (none: no).
  bool IsOpaque() const;
  // The colour the next paint fills with, after any appearance change was
  // handled; empty for none.
  std::optional<QColor> ComputeShownBgColorQ();

  // What the animator animates for the background colour.
  std::shared_ptr<Animator::Layer> GetBgColorLayer();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class BgColorLayer;

  void ShowBgColorPresentation(QColor const& color);

  NativeBoxViewDelegate* delegateQ_;
  bool windowMovingEnabled_ = false;
  std::optional<Color> bgColorQ_;
  // With a delegate: the colour painted, resolved when set or shown by a frame.
  std::optional<QColor> layerColorQ_;
  std::optional<Appearance> lastBgColorAppearanceQ_;
  std::shared_ptr<BgColorLayer> bgColorLayer_;
  bool painting_ = false;
};

// The default document view of a scroll view: the widget the content's
// widgets are placed in, moved inside the clip view by the content offset.
// Its content may draw outside its bounds.
class NativeScrollDocumentView : public NativeBoxView {
 public:
  NativeScrollDocumentView();
};

}  // namespace Main::Ui
