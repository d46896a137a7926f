// The native half of an image: a widget that paints one optional Image over
// its bounds, either as drawn or as a template (the image's shape filled with
// one colour). The bitmap painted is the image's representation that suits the
// density painted at (@2x, @3x), stretchable images are stretched between
// their cap insets, and the appearance and template colour are resolved at
// each paint, so the view follows light and dark and a change of screen with
// no notification.
//
// The image view core drives one; the custom button creates and drives its
// own. Main thread only. Mouse presses pass through it (hit-testing mode 1)
// until its core sets a mode; it never takes focus.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "Toolkit/Animator/Backend.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/View/NativeView.hpp"


namespace Main::Ui {

class NativeImageView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  // Rendering modes.
  static constexpr int32_t kRenderingAsDrawn = 0;  // the image decides (a tinted image is a template)
  static constexpr int32_t kRenderingTemplate = 1;

  // The key path under which the template colour layer takes animation frames
  // (a QColor each).
  static String const& TemplateColorKeyPath();  // "backgroundColor"

  // No image, rendering 0, no colours, window moving off, hit-testing mode 1.
  NativeImageView();
  ~NativeImageView() override;
  NativeImageView(NativeImageView const&) = delete;
  NativeImageView& operator=(NativeImageView const&) = delete;

  std::optional<Image> const& GetImageQ() const { return imageQ_; }
  // Stored without comparison; repaints.
  void SetImageQ(std::optional<Image> const& imageQ);
  int32_t GetImageRenderingMode() const { return nominalRenderingMode_; }
  // An unchanged value does nothing.
  void SetImageRenderingMode(int32_t mode);
  std::optional<Color> const& GetTemplateNativeColorQ() const { return nominalTemplateColorQ_; }
  // Also ends a presentation colour shown by an animation.
  void SetTemplateNativeColorQ(std::optional<Color> const& colorQ);
  // The background under the image (the same as SetBgColorQ).
  void SetBgNativeColorQ(std::optional<Color> const& colorQ) { SetBgColorQ(colorQ); }

  // The rendering in force for an appearance: 1 when asked for, or when the
  // image's record for that appearance carries a tint; else 0.
  int32_t ComputeEffectiveRenderingMode(Appearance appearance) const;
  // The colour a template is filled with for the appearance: the animation's
  // frame while one shows, else the asked colour (mode 1) or the image's tint
  // (mode 0), black when none. Empty under rendering 0.
  std::optional<QColor> ComputeTemplateFillQ(Appearance appearance) const;

  // What the animator animates for the template colour: frames shown through
  // it fill the template until the next SetTemplateNativeColorQ. Asking under
  // rendering 0 (for the appearance in force) stops the program.
  std::shared_ptr<Animator::Layer> GetTemplateColorQLayer();

  // A left press on the view moves its window instead of reaching the view.
  bool IsWindowMovingEnabled() const { return windowMovingEnabled_; }
  void SetWindowMovingEnabled(bool enabled) { windowMovingEnabled_ = enabled; }
  bool IsWindowMovingPossibleAndEnabled() override { return windowMovingEnabled_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class TemplateColorLayer;

  void ShowTemplateColorPresentation(QColor const& color);

  std::optional<Image> imageQ_;
  int32_t nominalRenderingMode_ = kRenderingAsDrawn;
  std::optional<Color> nominalTemplateColorQ_;
  std::optional<QColor> presentationTemplateColorQ_;
  bool windowMovingEnabled_ = false;
  std::shared_ptr<TemplateColorLayer> templateColorLayer_;
};

// Paints the image over the target rectangle (in the painter's coordinates)
// with the bitmap that suits the painter's device density, filled with the
// template colour when one is given, stretched between its cap insets when it
// is stretchable. Shared by every widget that shows an Image.
void DrawImageInRect(QPainter& painter, QRectF const& target, Image const& image, Appearance appearance,
                     std::optional<QColor> const& templateFillQ);

}  // namespace Main::Ui
