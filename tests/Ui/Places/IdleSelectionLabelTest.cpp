#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "PlacesViewNodesTestSupport.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Places/IdleSelectionLabelCnode.hpp"

namespace Main::Ui::Places {
namespace {

using PlacesTesting::TestCore;

class RecordingDelegate final : public IdleSelectionLabelCnodeDelegate {
 public:
  void IdleSelectionLabelCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    views.push_back(view);
    names.push_back(name.GetStdString());
  }
  void IdleSelectionLabelCnode_InvalidateLayout() override { ++layoutRequests; }

  std::vector<std::shared_ptr<View>> views;
  std::vector<std::string> names;
  int layoutRequests = 0;
};

struct Label {
  Label() {
    node = IdleSelectionLabelCnodeImp::Make(delegate, core->Getter());
    imp = dynamic_cast<IdleSelectionLabelCnodeImp*>(node.get());
  }
  std::string Text() const { return imp->GetLabel()->GetText().GetStdString(); }

  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<IdleSelectionLabelCnode> node;
  IdleSelectionLabelCnodeImp* imp = nullptr;
};

TEST(IdleSelectionLabel, TextOverItemsAndSelection) {
  struct Case {
    long long n;
    long long k;
    char const* text;
  };
  Case const cases[] = {
      {0, 0, "No items yet"},
      {0, 2, "No items yet"},  // a selection the items node no longer backs
      {1, 0, "Select the items you would like to back up"},
      {3, 1, "1 item selected"},
      {3, 2, "2 items selected"},
      {12, 12, "12 items selected"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(FormatIdleSelectionText(c.n, c.k).GetStdString(), c.text) << c.n << " items, " << c.k << " selected";
  }
}

TEST(IdleSelectionLabel, HandsOverAnEmptyLabelUntilEngaged) {
  Label label;
  ASSERT_EQ(label.delegate->names, std::vector<std::string>{"IdleSelectionLabel"});
  EXPECT_EQ(label.delegate->views[0].get(), static_cast<View*>(label.imp->GetLabel()));
  EXPECT_EQ(label.node->GetView(), label.delegate->views[0]);
  EXPECT_EQ(label.imp->GetLabel()->GetFont().GetNativeFont(),
            Font::MakeMonospacedDigitSystem(Font::GetSystemFontSizePt()).GetNativeFont());
  EXPECT_EQ(label.Text(), "");
  EXPECT_EQ(label.delegate->layoutRequests, 0);
}

// The text follows every change of the items and of the selection, and each
// change asks for a layout pass, also when the text stays.
TEST(IdleSelectionLabel, FollowsTheItemsAndTheSelection) {
  Label label;
  TestCore& core = *label.core;
  label.node->Engage();
  EXPECT_EQ(label.Text(), "No items yet");
  EXPECT_EQ(label.delegate->layoutRequests, 1);

  int64_t const first = core.AddPlace("Documents");
  EXPECT_EQ(label.Text(), "Select the items you would like to back up");
  int const requests = label.delegate->layoutRequests;
  int64_t const second = core.AddPlace("Photos");
  EXPECT_EQ(label.Text(), "Select the items you would like to back up");
  EXPECT_GT(label.delegate->layoutRequests, requests);

  core.Select(first);
  EXPECT_EQ(label.Text(), "1 item selected");
  core.Select(second);
  EXPECT_EQ(label.Text(), "2 items selected");
  core.DeletePlace(first);
  EXPECT_EQ(label.Text(), "1 item selected");
  core.DeletePlace(second);
  EXPECT_EQ(label.Text(), "No items yet");

  label.node->Disengage();
  core.AddPlace("Music");
  EXPECT_EQ(label.Text(), "No items yet");
  // Engaging again catches up.
  label.node->Engage();
  EXPECT_EQ(label.Text(), "Select the items you would like to back up");
  label.node->Disengage();
}

TEST(IdleSelectionLabel, IgnoresChangesItStartedItself) {
  Label label;
  int64_t const id = label.core->AddPlace("Documents");
  label.node->Engage();
  int const requests = label.delegate->layoutRequests;
  Changeflow::ContextPtr const own = Changeflow::MakeContext(label.node);
  label.core->selection->Select(*own, id);
  EXPECT_EQ(label.Text(), "Select the items you would like to back up");
  EXPECT_EQ(label.delegate->layoutRequests, requests);
  label.node->Disengage();
}

TEST(IdleSelectionLabelDeathTest, BrokenPreconditionsStopTheProgram) {
  PlacesTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         auto core = TestCore::Make();
         IdleSelectionLabelCnodeImp::Make(std::weak_ptr<IdleSelectionLabelCnodeDelegate>(), core->Getter());
       }},
      {"delegate gone at an update",
       [] {
         Label label;
         label.delegate.reset();
         label.node->Engage();
       }},
      {"signal from another node",
       [] {
         Label label;
         PlacesTesting::HandSignalFromOtherNode(*label.imp, Changeflow::GenericSignalName(),
                                                Changeflow::AnySignalName());
       }},
      {"selection signal other than .Generic",
       [] {
         Label label;
         Main::String const signal("Select");
         PlacesTesting::HandSignal(*label.imp, label.core->selection, signal, signal);
       }},
      {"items signal not matched by .Any",
       [] {
         Label label;
         Main::String const& signal = Core::PlacesCnode::Signal_Create();
         PlacesTesting::HandSignal(*label.imp, label.core->places, signal, signal);
       }},
  });
}

}  // namespace
}  // namespace Main::Ui::Places
