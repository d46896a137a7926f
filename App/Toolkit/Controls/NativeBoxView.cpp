#include "Toolkit/Controls/NativeBoxView.hpp"

#include <QPainter>
#include <QPointer>

namespace Main::Ui {

class NativeBoxView::BgColorLayer final : public Animator::Layer {
 public:
  explicit BgColorLayer(NativeBoxView* view) : view_(view) {}
  Animator::LayerDelegate* GetLayerDelegateQ() override { return nullptr; }
  void ShowPresentationValue(String const& keyPath, QVariant const& value) override {
    if (view_ != nullptr && keyPath == BgColorKeyPath()) {
      view_->ShowBgColorPresentation(value.value<QColor>());
    }
  }

 private:
  QPointer<NativeBoxView> view_;
};

String const& NativeBoxView::BgColorKeyPath() {
  static String const keyPath = MakeStringFromLiteral("backgroundColor");
  return keyPath;
}

NativeBoxView::NativeBoxView(NativeBoxViewDelegate* delegateQ) : delegateQ_(delegateQ) {
  setFocusPolicy(Qt::NoFocus);
}

NativeBoxView::~NativeBoxView() = default;

void NativeBoxView::SetWindowMovingEnabled(bool enabled) { windowMovingEnabled_ = enabled; }

void NativeBoxView::SetBgColorQ(std::optional<Color> const& color) {
  bgColorQ_ = color;
  Appearance const appearance = GetCurrentAppearance();
  lastBgColorAppearanceQ_ = appearance;
  if (delegateQ_ != nullptr) {
    layerColorQ_.reset();
    if (bgColorQ_) {
      layerColorQ_ = bgColorQ_->GetNativeColorForAppearance(appearance);
    }
  }
  // A colour applied again while painting shows in this very paint.
  if (!painting_) {
    update();
  }
}

bool NativeBoxView::IsOpaque() const {
  return bgColorQ_ && IsNativeColorOpaque(bgColorQ_->GetNativeColorForAppearance(GetCurrentAppearance()));
}

std::optional<QColor> NativeBoxView::ComputeShownBgColorQ() {
  if (delegateQ_ == nullptr) {
    if (!bgColorQ_) {
      return std::nullopt;
    }
    return bgColorQ_->GetNativeColorForAppearance(GetCurrentAppearance());
  }
  if (bgColorQ_ && !delegateQ_->IsBgColorAnimating() && lastBgColorAppearanceQ_ != GetCurrentAppearance()) {
    delegateQ_->HandleBgColorAppearanceChange();
  }
  return layerColorQ_;
}

std::shared_ptr<Animator::Layer> NativeBoxView::GetBgColorLayer() {
  if (bgColorLayer_ == nullptr) {
    bgColorLayer_ = std::make_shared<BgColorLayer>(this);
  }
  return bgColorLayer_;
}

void NativeBoxView::ShowBgColorPresentation(QColor const& color) {
  layerColorQ_ = color;
  update();
}

void NativeBoxView::paintEvent(QPaintEvent* event) {
  painting_ = true;
  std::optional<QColor> const colorQ = ComputeShownBgColorQ();
  painting_ = false;
  if (colorQ && colorQ->isValid() && colorQ->alpha() > 0) {
    QPainter painter(this);
    painter.fillRect(rect(), *colorQ);
  }
  Base::paintEvent(event);
}

NativeScrollDocumentView::NativeScrollDocumentView() = default;

}  // namespace Main::Ui
