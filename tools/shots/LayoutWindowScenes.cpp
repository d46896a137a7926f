// Scene of a window whose root controller places a small form from a layout
// text: a labelled text field, a checkbox under the field and two buttons at
// the bottom right.
#include "Scenes.hpp"

#include <QWidget>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

// The label sits on the field's line, the checkbox under the field's left
// edge, and the buttons in one row in the bottom right corner.
Main::String const kFormLayout(
    "VIEWS\n"
    "    label\n"
    "    field\n"
    "    checkbox\n"
    "    cancel\n"
    "    ok\n"
    "LAYOUT\n"
    "    field\n"
    "        .x = 110\n"
    "        .y = 20\n"
    "        .width = Bounds.width - 130\n"
    "        .height = 22\n"
    "    label\n"
    "        .x = 20\n"
    "        .y = field.y + 3\n"
    "        .width = field.x - 28\n"
    "        .height = 20\n"
    "    checkbox\n"
    "        .x = field.x\n"
    "        .y = field.maxY + 12\n"
    "        .width = field.width\n"
    "        .height = 22\n"
    "    ok\n"
    "        .width = 90\n"
    "        .height = 30\n"
    "        .x = Bounds.width - 20 - 90\n"
    "        .y = Bounds.height - 20 - 30\n"
    "    cancel\n"
    "        .width = 90\n"
    "        .height = 30\n"
    "        .x = ok.x - 12 - 90\n"
    "        .y = ok.y\n");

class FormController : public Framer::PlainControllerImp {
 public:
  void Engage() {
    EngageBase([] {});
    label_->SetText(Main::String("Name:"));
    field_->SetText(Main::String("Documents"));
    checkbox_->SetTextQ(Main::String("Back up automatically"));
    cancel_->SetTitle(Main::String("Cancel"));
    ok_->SetTitle(Main::String("Save"));
    View* root = GetRootView();
    root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
    root->SetSubviews({label_, field_, checkbox_, cancel_, ok_});
    SetView("label", label_.get());
    SetView("field", field_.get());
    SetView("checkbox", checkbox_.get());
    SetView("cancel", cancel_.get());
    SetView("ok", ok_.get());
  }
  void Layout(double pixelsPerPoint) override {
    Framer::PlainControllerImp::Layout(pixelsPerPoint);
    static Framer::LayoutResource resource(Main::String("LayoutWindow.layout"), kFormLayout);
    FrameViewsOnRootBounds(resource, pixelsPerPoint);
  }

 private:
  std::shared_ptr<LabelView::Instance> label_ = LabelView::Make();
  std::shared_ptr<TextFieldView::Instance> field_ = TextFieldView::Make();
  std::shared_ptr<CheckboxView::Instance> checkbox_ = CheckboxView::Make();
  std::shared_ptr<SystemButtonView::Instance> cancel_ = SystemButtonView::Make();
  std::shared_ptr<SystemButtonView::Instance> ok_ = SystemButtonView::Make();
};

class FormWindow : public SimpleWindowImp {
 public:
  explicit FormWindow(std::shared_ptr<Controller> controller) : controller_(std::move(controller)) {}

 protected:
  std::optional<Size> GetInitialContentSizeQ() override { return Size{420, 200}; }
  std::shared_ptr<Controller> MakeRootController() override { return controller_; }

 private:
  std::shared_ptr<Controller> controller_;
};

struct Holder {
  std::shared_ptr<Controller> controller;
  std::shared_ptr<WindowImp> window;
};

Built BuildLayoutWindow() {
  auto holder = std::make_shared<Holder>();
  auto controller = Main::MakeShared<FormController>();
  controller->Engage();
  holder->controller = controller;
  holder->window = Main::MakeShared<FormWindow>(controller);
  holder->window->SetTitleQ(Main::String("Quorvane"));
  holder->window->Show();
  QWidget* widget = holder->window->GetNativeWindow();
  return Built{holder, widget};
}

QVSHOTS_SCENE("layout-window", false, BuildLayoutWindow);

}  // namespace
}  // namespace Qvshots
