// Scenes of the toolbars: a screen's top and bottom bars with button and
// label holders (enabled and disabled), and the toolbar controls (the split
// pop-up in both modes, the checkbox in its three states, each enabled and
// disabled). Each has an "-inactive" variant: the window is not in front.
// They draw with the program's own images, read from the Resources folder
// beside qvshots, as the program reads them.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFocusEvent>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/Interface.hpp"
#include "KeyboardFocusMark.hpp"
#include "Scenes.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarCheckboxView.hpp"
#include "Ui/Toolbar/ToolbarLabelView.hpp"
#include "Ui/Toolbar/ToolbarSplitPopUpView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
using FileResource::ImageName;

// A screen as the holders see it: it adds what they make to its root view.
class SceneScreen : public ToolbarButtonView::HolderDelegate, public ToolbarLabelView::HolderDelegate {
 public:
  explicit SceneScreen(View* root) : root_(root) {}
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const&) override {
    root_->AddSubviewPtr(view.get());
  }
  void ToolbarLabelViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const&) override {
    root_->AddSubviewPtr(view.get());
  }

 private:
  View* root_;
};

struct ToolbarScene {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  std::shared_ptr<SceneScreen> screen = std::make_shared<SceneScreen>(root.get());
  std::vector<std::shared_ptr<void>> keep;
};

std::shared_ptr<ToolbarView::Instance> AddBar(ToolbarScene& scene, ToolbarView::Kind kind, Rect frame) {
  std::shared_ptr<ToolbarView::Instance> bar = ToolbarView::InstanceImp::Make();
  bar->SetKind(kind);
  scene.root->AddSubviewPtr(bar.get());
  bar->SetFramePt(frame);
  scene.keep.push_back(bar);
  return bar;
}

// A label centred under a control, in the strip below its 28-point background.
void PlaceLabelUnder(LabelView::Instance& label, double midX, double y) {
  label.SetHalignment(Halignment::Center);
  label.SetFramePt({{midX - 40, y}, {80, 14}});
}

// A toolbar button: its background 28 points high and its label in the 20
// points of padding below, over which the label is placed.
std::shared_ptr<ToolbarButtonView::Holder> AddButton(ToolbarScene& scene, ImageName image, char const* title, double x,
                                                     double y, bool enabled = true, bool labelShown = true) {
  std::shared_ptr<ToolbarButtonView::Holder> holder =
      ToolbarButtonView::HolderImp::Make(scene.screen, Main::String(title), Main::String(std::string(title) + "Label"));
  holder->Configure(image, Main::String(title), nullptr, nullptr);
  holder->SetEnabled(enabled);
  double const width = 36;
  holder->GetButtonView()->SetFramePt({{x, y}, {width, 48}});
  PlaceLabelUnder(*holder->GetLabelView(), x + width / 2, y + 31);
  holder->GetLabelView()->SetVisible(labelShown);
  scene.keep.push_back(holder);
  return holder;
}

Built Finish(std::shared_ptr<ToolbarScene> scene, Main::Ui::Size size) {
  scene->root->SetBgColorQ(Theme::ListBgColor());
  scene->window->SetContentSizePt(size);
  scene->window->SetTitleQ(Main::String("Quorvane"));
  scene->window->SetRootViewQ(scene->root);
  QWidget* const widget = scene->window->GetNativeWindow();
  return Built{std::move(scene), widget};
}

// An item's screen: back, its title and three buttons (one disabled) on the
// top bar; on the bottom bar of the Places screen "Add" and "Refresh", and a
// disabled "Prune".
Built BuildToolbars() {
  InstallProgramResources();
  auto scene = std::make_shared<ToolbarScene>();
  double const width = 520;
  double const height = 240;
  AddBar(*scene, ToolbarView::Kind::Top, {{0, 0}, {width, 58}});
  AddButton(*scene, ImageName("ToolbarBack"), "Back", 12, 5, true, false);
  std::shared_ptr<ToolbarLabelView::Holder> title =
      ToolbarLabelView::HolderImp::Make(scene->screen, Main::String("TopTitleLabel"));
  title->Configure([](std::shared_ptr<LabelView::Instance> const& label) {
    label->SetText(Main::String("Documents"));
    label->SetFont(Font::MakeMediumSystem(13));
  });
  title->GetLabelView()->SetFramePt({{58, 11}, {200, 18}});
  scene->keep.push_back(title);
  AddButton(*scene, ImageName("ToolbarRemove"), "Remove", width - 156, 5, false);
  AddButton(*scene, ImageName("ToolbarFilter"), "Prune", width - 108, 5);
  AddButton(*scene, ImageName("ToolbarRefresh"), "Refresh", width - 60, 5);

  AddBar(*scene, ToolbarView::Kind::Bottom, {{0, height - 58}, {width, 58}});
  AddButton(*scene, ImageName("ToolbarAdd"), "Add", 12, height - 53);
  AddButton(*scene, ImageName("ToolbarFilter"), "Prune", width - 108, height - 53, false);
  std::shared_ptr<ToolbarButtonView::Holder> refresh =
      AddButton(*scene, ImageName("ToolbarRefresh"), "Refresh", width - 60, height - 53);
  // "Refresh" focused as by Tab: the ring goes round the button, not through its label.
  QWidget* const focused = ViewCoreImp::FromView(refresh->GetButtonView())->GetNativeView();
  focused->installEventFilter(new KeyboardFocusMark(focused));
  focused->setFocus(Qt::TabFocusReason);
  // The window is not shown yet, so Qt tells the button nothing: as Tab would.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(focused, &focusIn);
  return Finish(scene, {width, height});
}

QVSHOTS_SCENE("toolbar", true, BuildToolbars);

// Two bars of controls, enabled above and disabled below: split pop-ups in
// mode 0 and 1, checkboxes off, on and mixed.
Built BuildToolbarControls() {
  InstallProgramResources();
  auto scene = std::make_shared<ToolbarScene>();
  double const width = 420;
  for (bool const enabled : {true, false}) {
    double const y = enabled ? 0 : 70;
    AddBar(*scene, ToolbarView::Kind::Top, {{0, y}, {width, 58}});
    double x = 16;
    for (uint32_t const mode : {0u, 1u}) {
      std::shared_ptr<ToolbarSplitPopUpView> split = ToolbarSplitPopUpViewImp::Make();
      split->SetItemTitle(0, Main::String("Show All"));
      split->SetItemTitle(1, Main::String("Show Selected Only"));
      split->Setup(ImageName("ToolbarFilter"), Theme::ToolbarFilterOnImage());
      split->SetMode(mode);
      split->SetEnabled(enabled);
      scene->root->AddSubviewPtr(split.get());
      split->SetFramePt({{x, y + 5}, {56, 28}});
      std::shared_ptr<LabelView::Instance> label = split->GetLabelView();
      label->SetText(Main::String("Filter"));
      scene->root->AddSubviewPtr(label.get());
      PlaceLabelUnder(*label, x + 28, y + 36);
      scene->keep.push_back(split);
      x += 76;
    }
    for (CheckboxView::State const state :
         {CheckboxView::State::Off, CheckboxView::State::On, CheckboxView::State::Mixed}) {
      std::shared_ptr<ToolbarCheckboxView> checkbox = ToolbarCheckboxViewImp::Make();
      checkbox->SetState(state);
      checkbox->SetEnabled(enabled);
      scene->root->AddSubviewPtr(checkbox.get());
      checkbox->SetFramePt({{x, y + 5}, {46, 28}});
      std::shared_ptr<LabelView::Instance> label = checkbox->GetLabelView();
      label->SetText(Main::String("Select"));
      scene->root->AddSubviewPtr(label.get());
      PlaceLabelUnder(*label, x + 23, y + 36);
      scene->keep.push_back(checkbox);
      x += 66;
    }
  }
  return Finish(scene, {width, 128});
}

QVSHOTS_SCENE("toolbar-controls", true, BuildToolbarControls);

}  // namespace
}  // namespace Qvshots
