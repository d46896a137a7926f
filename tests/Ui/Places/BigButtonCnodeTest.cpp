/*
 * Checks the big button node: the view it hands to its owner, the three faces that set the
 * button's kind and title, and presses that reach the owner. While engaged, the node's enabled
 * state follows the selection in the test core, and CanBackUp is true only under the "Back Up"
 * face of an enabled button. RecordingDelegate records each press's context origin and whether it
 * is real, and it can run a hook inside that context. Death tests cover a missing delegate, a
 * delegate gone at a press and signals from an unexpected source or with an unexpected name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "PlacesViewNodesTestSupport.hpp"
#include "Ui/Places/BigButtonCnode.hpp"
#include "Ui/Toolbar/BigButtonView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Places {
namespace {

using PlacesTesting::TestCore;

// The onPress hook runs inside the press's own context, so a test can change the selection from
// within it.
class RecordingDelegate final : public BigButtonCnodeDelegate {
 public:
  void BigButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    views.push_back(view);
    names.push_back(name.GetStdString());
  }
  // The origin and reality are recorded before the hook runs, so they are kept even when the hook
  // changes the selection.
  void BigButtonCnode_HandlePressed(Changeflow::Context& context) override {
    origins.push_back(context.GetOrigin());
    real.push_back(context.IsReal());
    if (onPress) {
      onPress(context);
    }
  }

  std::vector<std::shared_ptr<View>> views;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<Changeflow::NodeBase>> origins;
  std::vector<bool> real;
  std::function<void(Changeflow::Context&)> onPress;
};

struct Button {
  Button() {
    node = BigButtonCnodeImp::Make(delegate, core->Getter());
    imp = dynamic_cast<BigButtonCnodeImp*>(node.get());
  }
  BigButtonView::Instance& View() const { return *imp->GetButton(); }
  std::optional<std::string> Title() const { return PlacesTesting::StdStringQ(View().GetTextQ()); }

  // Declared first, so the built resources exist before Make creates the button and while every
  // later member lives.
  ToolbarTesting::BuiltResourcesScope resources;
  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<BigButtonCnode> node;
  BigButtonCnodeImp* imp = nullptr;
};

TEST(BigButtonCnode, HandsOverTheButtonWithoutAFace) {
  Button button;
  ASSERT_EQ(button.delegate->names, std::vector<std::string>{"BigButton"});
  EXPECT_EQ(button.delegate->views[0].get(), static_cast<View*>(button.imp->GetButton()));
  EXPECT_EQ(button.node->GetView(), button.delegate->views[0]);
  EXPECT_EQ(button.Title(), std::nullopt);
  // Before any face is shown there is no title, and "Back Up" from the menu is not possible.
  EXPECT_FALSE(button.node->CanBackUp());
}

// Each face sets the kind and the title; the enabled state stays what the
// selection made it, and the main menu's "Back Up" is possible only under
// the "Back Up" face of an enabled button.
TEST(BigButtonCnode, FacesKeepTheEnabledStateOfTheSelection) {
  struct Face {
    char const* title;
    void (BigButtonCnode::*show)();
    BigButtonView::Kind kind;
    bool canBackUpWhenEnabled;
  };
  Face const faces[] = {
      {"Back Up", &BigButtonCnode::ShowBackUp, BigButtonView::kPrimary, true},
      {"Cancel", &BigButtonCnode::ShowCancel, BigButtonView::kSecondary, false},
      {"Done", &BigButtonCnode::ShowDone, BigButtonView::kPrimary, false},
  };
  Button button;
  int64_t const id = button.core->AddPlace("Documents");
  button.node->Engage();
  // Engaged with nothing selected, the button is disabled.
  EXPECT_FALSE(button.View().GetEnabled());
  for (bool selected : {true, false}) {
    for (Face const& face : faces) {
      SCOPED_TRACE(std::string(face.title) + (selected ? ", selected first" : ", deselected first"));
      if (selected) {
        button.core->Select(id);
      } else {
        button.core->DeselectAll();
      }
      EXPECT_EQ(button.View().GetEnabled(), selected);
      (button.node.get()->*face.show)();
      EXPECT_EQ(button.View().GetKind(), face.kind);
      EXPECT_EQ(button.Title(), std::optional<std::string>(face.title));
      EXPECT_EQ(button.View().GetEnabled(), selected);
      EXPECT_EQ(button.node->CanBackUp(), selected && face.canBackUpWhenEnabled);
      // The selection changes under the face too.
      button.core->DeselectAll();
      EXPECT_FALSE(button.View().GetEnabled());
      EXPECT_FALSE(button.node->CanBackUp());
      button.core->Select(id);
      EXPECT_TRUE(button.View().GetEnabled());
      EXPECT_EQ(button.node->CanBackUp(), face.canBackUpWhenEnabled);
    }
  }

  button.node->Disengage();
  button.core->DeselectAll();
  // Disengaged, the node misses the DeselectAll and stays enabled; engaging again reads the empty
  // selection.
  EXPECT_TRUE(button.View().GetEnabled());
  button.node->Engage();
  EXPECT_FALSE(button.View().GetEnabled());
  button.node->Disengage();
}

// A click and the menu's "Back Up" each reach the delegate once, inside a real
// context of their own whose origin is the node: a selection change made in
// it does not reach the node itself.
TEST(BigButtonCnode, EveryPressRunsInAContextOfItsOwn) {
  Button button;
  int64_t const id = button.core->AddPlace("Documents");
  button.node->Engage();
  button.node->ShowCancel();
  // The hook selects inside the press's context, whose origin is the node, so the node does not
  // hear it and stays disabled.
  button.delegate->onPress = [&](Changeflow::Context& context) { button.core->selection->Select(context, id); };
  button.imp->HandleCustomButtonViewPress(button.imp->GetButton());
  EXPECT_FALSE(button.View().GetEnabled());
  button.delegate->onPress = [&](Changeflow::Context& context) { button.core->selection->DeselectAll(context); };
  button.core->DeselectAll();
  button.core->Select(id);
  ASSERT_TRUE(button.View().GetEnabled());
  // Press deselects everything inside its own context, so the button keeps the enabled state from
  // before.
  button.node->Press();
  EXPECT_TRUE(button.View().GetEnabled());

  std::shared_ptr<Changeflow::NodeBase> const self = button.node;
  EXPECT_EQ(button.delegate->origins, (std::vector<std::shared_ptr<Changeflow::NodeBase>>{self, self}));
  EXPECT_EQ(button.delegate->real, (std::vector<bool>{true, true}));
  // The sender is not examined.
  button.delegate->onPress = nullptr;
  // A null sender still reaches the delegate, which grows origins to 3.
  button.imp->HandleCustomButtonViewPress(nullptr);
  EXPECT_EQ(button.delegate->origins.size(), 3u);
  button.node->Disengage();
}

TEST(BigButtonCnodeDeathTest, BrokenPreconditionsStopTheProgram) {
  PlacesTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         ToolbarTesting::BuiltResourcesScope resources;
         auto core = TestCore::Make();
         BigButtonCnodeImp::Make(std::weak_ptr<BigButtonCnodeDelegate>(), core->Getter());
       }},
      {"delegate gone at a press",
       [] {
         Button button;
         button.delegate.reset();
         button.node->Press();
       }},
      {"signal from another node",
       [] {
         Button button;
         // A signal whose source is not a node this one listens to stops the program.
         PlacesTesting::HandSignalFromOtherNode(*button.imp, Changeflow::GenericSignalName(),
                                                Changeflow::AnySignalName());
       }},
      {"selection signal not matched by .Any",
       [] {
         // The node listens to the selection only through .Any, so a .Generic name from the
         // selection stops the program.
         Button button;
         PlacesTesting::HandSignal(*button.imp, button.core->selection, Changeflow::GenericSignalName(),
                                   Changeflow::GenericSignalName());
       }},
  });
}

}  // namespace
}  // namespace Main::Ui::Places
