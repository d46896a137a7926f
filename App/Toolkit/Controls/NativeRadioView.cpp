#include "Toolkit/Controls/NativeRadioView.hpp"

#include <QAccessibleWidget>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

namespace {

// Qt announces a button that is not auto-exclusive as a check box; this one
// is a radio button whatever keeps its group exclusive.
class NativeRadioAccessible : public QAccessibleWidget {
 public:
  explicit NativeRadioAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    auto const* const button = static_cast<QAbstractButton const*>(widget());
    state.checkable = true;
    state.checked = button->isChecked();
    state.pressed = button->isDown();
    return state;
  }

  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }

  void doAction(QString const& actionName) override {
    auto* const button = static_cast<QAbstractButton*>(widget());
    if (actionName == pressAction() && button->isEnabled()) {
      button->click();
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }
};

}  // namespace

NativeRadioView::NativeRadioView(NativeRadioViewDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate != nullptr);
  setAutoExclusive(false);
  InstallAccessibleFactoryOnce<NativeRadioView, NativeRadioAccessible>();
  // Qt's clicked is the user's alone (a click or Space), never setChecked.
  QObject::connect(this, &QAbstractButton::clicked, this, [this] { delegate_->HandleNativeRadioViewPressed(); });
}

void NativeRadioView::nextCheckState() {
  // A click selects; only the program deselects.
  if (!isChecked()) {
    setChecked(true);
  }
}

NativeRadioContainerView::NativeRadioContainerView(NativeRadioViewDelegate* delegate)
    : NativeChoiceContainerView(new NativeRadioView(delegate), 3.0) {
  radioView_ = static_cast<NativeRadioView*>(GetChoiceButton());
}

bool NativeRadioContainerView::IsSelected() const { return radioView_->isChecked(); }

void NativeRadioContainerView::SetSelected(bool selected) { radioView_->setChecked(selected); }

}  // namespace Main::Ui
