// Scene of a window with a sheet over it: the window shows a few controls,
// the sheet (a window-modal dialog hosting its controller's root view) sits
// centred just below the window's top, as the desktop places it.
#include "Scenes.hpp"

#include <QPainter>
#include <QPen>
#include <QWidget>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/ModalWindow.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

class SceneController : public PlainControllerImp {
 public:
  void Engage() { EngageBase([] {}); }
};

class SceneWindow : public SimpleWindowImp {
 public:
  explicit SceneWindow(std::shared_ptr<Controller> controller) : controller_(std::move(controller)) {}

 protected:
  std::optional<Size> GetInitialContentSizeQ() override { return Size{460, 260}; }
  std::shared_ptr<Controller> MakeRootController() override { return controller_; }

 private:
  std::shared_ptr<Controller> controller_;
};

std::shared_ptr<LabelView::Instance> MakeLabel(char const* text, Rect frame) {
  std::shared_ptr<LabelView::Instance> label = LabelView::Make();
  label->SetText(Main::MakeString(QString::fromUtf8(text)));
  label->SetFramePt(frame);
  return label;
}

std::shared_ptr<SystemButtonView::Instance> MakeButton(char const* title, Rect frame) {
  std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
  button->SetTitle(Main::MakeString(QString::fromUtf8(title)));
  button->SetFramePt(frame);
  return button;
}

// Paints the window whole and, over it, the sheet as the desktop shows a
// window-modal dialog: centred across the window just below its top, with a
// hairline edge and a soft shadow, the window's content dimmed behind it.
class Composite : public QWidget {
 public:
  Composite(QWidget* window, QWidget* sheet) : window_(window), sheet_(sheet) { resize(window->size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    bool const dark = GetCurrentAppearance() == Appearance::Dark;
    QPainter painter(this);
    window_->render(&painter);
    painter.fillRect(rect(), QColor(0, 0, 0, dark ? 70 : 40));

    QRect const sheetRect(QPoint((window_->width() - sheet_->width()) / 2, kSheetTopPt), sheet_->size());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The shadow: rings of faint black that overlap more towards the sheet,
    // cast a little downward.
    for (int spread = kShadowRadiusPt; spread > 0; --spread) {
      painter.setBrush(QColor(0, 0, 0, dark ? 12 : 6));
      painter.drawRoundedRect(QRectF(sheetRect.translated(0, kShadowOffsetPt))
                                  .adjusted(-spread, -spread, spread, spread),
                              spread, spread);
    }
    sheet_->render(&painter, sheetRect.topLeft());
    painter.setBrush(Qt::NoBrush);
    // A hairline just outside the sheet: one device pixel at the scenes' scale of 2.
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 90), 0.5));
    painter.drawRect(QRectF(sheetRect).adjusted(-0.25, -0.25, 0.25, 0.25));
  }

 private:
  static constexpr int kSheetTopPt = 10;
  static constexpr int kShadowRadiusPt = 14;
  static constexpr int kShadowOffsetPt = 3;

  QWidget* window_;
  QWidget* sheet_;
};

struct Holder {
  std::shared_ptr<Controller> controller;
  std::shared_ptr<Controller> subcontroller;
  std::shared_ptr<WindowImp> window;
  std::shared_ptr<ModalWindow> sheet;
  std::unique_ptr<Composite> composite;
};

Built BuildWindowSheet() {
  auto holder = std::make_shared<Holder>();
  auto controller = Main::MakeShared<SceneController>();
  controller->Engage();
  View* root = controller->GetRootView();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
  std::shared_ptr<CheckboxView::Instance> checkbox = CheckboxView::Make();
  checkbox->SetTextQ(Main::MakeString(QStringLiteral("Back up automatically")));
  checkbox->SetFramePt({{20, 60}, {220, 22}});
  root->SetSubviews({MakeLabel("Documents", {{20, 20}, {300, 20}}), checkbox,
                     MakeButton("Back Up", {{340, 214}, {100, 30}})});
  holder->controller = controller;
  holder->window = Main::MakeShared<SceneWindow>(controller);
  holder->window->SetTitleQ(Main::String("Quorvane"));
  holder->window->Show();

  auto subcontroller = Main::MakeShared<SceneController>();
  subcontroller->Engage();
  View* sheetRoot = subcontroller->GetRootView();
  sheetRoot->SetBgColorQ(Color::MakeSystemWindowBackground(1));
  sheetRoot->SetFramePt({{0, 0}, {320, 130}});
  sheetRoot->SetSubviews({MakeLabel("Remove the item \"Documents\"?", {{20, 20}, {280, 20}}),
                          MakeButton("Cancel", {{110, 84}, {90, 30}}), MakeButton("Remove", {{210, 84}, {90, 30}})});
  holder->subcontroller = subcontroller;
  holder->sheet = ModalWindow::Make(controller.get(), subcontroller.get(), 0);
  holder->sheet->Show();

  holder->composite = std::make_unique<Composite>(holder->window->GetNativeWindow(),
                                                  NativeWindowFromWindow(holder->sheet.get()));
  QWidget* widget = holder->composite.get();
  return Built{holder, widget};
}

QVSHOTS_SCENE("window-sheet", false, BuildWindowSheet);

}  // namespace
}  // namespace Qvshots
