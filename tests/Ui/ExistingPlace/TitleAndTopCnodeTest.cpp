// The title an item's title field gives, and the title and top nodes over a
// real items node with stand-in delegates: the toolbar label's look, what
// each node shows and when it shows the stored title again, what a commit
// writes, and the program errors.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Support/SignalRecorder.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/ExistingPlace/TitleCnode.hpp"
#include "Ui/ExistingPlace/TopCnode.hpp"
#include "Ui/Places/PlacesTestSupport.hpp"
#include "Ui/Places/PlacesViewNodesTestSupport.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

TEST(EffectiveTitleTest, TheTextTrimmedElseTheSourcesNameElseTheStoredTitle) {
  struct Case {
    char const* text;
    char const* source;  // null: an item without one
    char const* expected;
  };
  Case const cases[] = {
      // White space at both ends goes (space, tab, line breaks); inside it stays.
      {"  My photos  ", "/x/Photos", "My photos"},
      {"\tA\r\n", "/x/Photos", "A"},
      {"Photos", "/x/Other", "Photos"},
      // Blank: the name of the source, "." dropped.
      {"", "/x/Photos", "Photos"},
      {" \t ", "/x/Photos/.", "Photos"},
      {"", "/x/file.txt", "file.txt"},
      // The source cannot name it (no name, not absolute, no home, a blank
      // name, none at all): the stored title.
      {"", "/", "Stored"},
      {"", "relative/Photos", "Stored"},
      {"  ", "~no-such-user-here/Photos", "Stored"},
      {"", "/x/ ", "Stored"},
      {"", nullptr, "Stored"},
  };
  for (Case const& c : cases) {
    Core::Place place;
    place.title = Main::String("Stored");
    if (c.source != nullptr) {
      place.source = FileSystem::MakePath(std::string(c.source));
    }
    EXPECT_EQ(EffectiveTitle(place, Main::String(std::string(c.text))).GetStdString(), c.expected)
        << "'" << c.text << "' of " << (c.source ? c.source : "(none)");
  }
}

// Both nodes' delegate: the settings segment for the title node, the item
// screen for the top node.
class Host final : public TitleCnodeDelegate, public TopCnodeDelegate {
 public:
  void TitleCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    names.push_back(name.GetStdString());
    views.push_back(view);
  }
  Core::PlaceId TitleCnode_GetPlaceId() override { return placeId; }
  void TitleCnode_SetIntermediateTitle(Main::String const& title) override {
    intermediateTitles.push_back(title.GetStdString());
  }
  void TopCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    TitleCnode_AddView(view, name);
  }
  Core::PlaceId TopCnode_GetPlaceId() override { return placeId; }

  long long placeId = 0;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<View>> views;
  std::vector<std::string> intermediateTitles;
};

class TitleNodesTest : public ::testing::Test {
 public:
  TitleNodesTest() {
    placeId = core->AddPlace("Photos");
    host->placeId = placeId;
    title = TitleCnode::Create(host, core->Getter());
    top = TopCnode::Create(host, core->Getter());
  }
  ~TitleNodesTest() override {
    if (engaged_) {
      Disengage();
    }
  }
  void Engage() {
    title->Engage();
    top->Engage();
    engaged_ = true;
  }
  void Disengage() {
    title->Disengage();
    top->Disengage();
    engaged_ = false;
  }
  // A change of the item made elsewhere (no origin).
  void UpdateElsewhere(std::string const& newTitle) {
    Core::Place place = core->places->GetPlace(placeId);
    place.title = Main::String(std::string(newTitle));
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    core->places->Update(*context, placeId, std::move(place));
  }
  TextFieldView::Delegate* FieldDelegate() const { return dynamic_cast<TextFieldView::Delegate*>(title.get()); }
  void Type(std::string const& text) const {
    title->GetTextField()->SetText(Main::String(std::string(text)));
    FieldDelegate()->TextFieldView_HandleTextChanged(title->GetTextField());
  }
  void EndEditing() const { FieldDelegate()->TextFieldView_HandleUnfocused(title->GetTextField()); }
  std::string Field() const { return title->GetTextField()->GetText().GetStdString(); }
  std::string Top() const { return top->GetLabelView()->GetText().GetStdString(); }
  std::string Stored() const { return core->places->GetPlace(placeId).title.GetStdString(); }

  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  std::shared_ptr<PlacesTesting::TestCore> core = PlacesTesting::TestCore::Make();
  long long placeId = 0;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<TitleCnode> title;
  std::shared_ptr<TopCnode> top;

 private:
  bool engaged_ = false;
};

TEST_F(TitleNodesTest, TheNodesHandOverTheirViewsAndTheTopLabelIsACentredTruncated13PointLabel) {
  EXPECT_EQ(host->names, (std::vector<std::string>{"TitleLabel", "TitleTextField", "TopTitleLabel"}));
  EXPECT_EQ(dynamic_cast<LabelView::Instance*>(host->views[0].get())->GetText().GetStdString(), "Title:");
  EXPECT_EQ(host->views[1].get(), title->GetTextField());
  LabelView::Instance* const label = top->GetLabelView();
  EXPECT_EQ(host->views[2].get(), label);
  EXPECT_TRUE(label->GetEllipsisize());
  EXPECT_EQ(label->GetHalignment(), Halignment::Center);
  EXPECT_EQ(label->GetFont().GetPointSize(), 13);
}

// The top label shows what the field would give only until the items node
// speaks again; a change from elsewhere shows in both, even mid-edit.
TEST_F(TitleNodesTest, BothShowTheStoredTitleOnEngageAndOnEveryChangeOfTheItems) {
  Engage();
  EXPECT_EQ(Field(), "Photos");
  EXPECT_EQ(Top(), "Photos");

  Type("  Holiday ");
  EXPECT_EQ(host->intermediateTitles, std::vector<std::string>{"Holiday"});
  top->SetIntermediateTopTitle(Main::String("Holiday"));
  EXPECT_EQ(Top(), "Holiday");
  EXPECT_EQ(Stored(), "Photos");

  UpdateElsewhere("Renamed");
  EXPECT_EQ(Field(), "Renamed");
  EXPECT_EQ(Top(), "Renamed");
  core->AddPlace("Another");
  top->SetIntermediateTopTitle(Main::String("Typed"));
  core->AddPlace("Third");
  EXPECT_EQ(Top(), "Renamed") << "any signal of the items node";

  // Disengaged, they stay as they were.
  Disengage();
  UpdateElsewhere("Later");
  EXPECT_EQ(Field(), "Renamed");
  EXPECT_EQ(Top(), "Renamed");
  Engage();
  EXPECT_EQ(Field(), "Later");
  EXPECT_EQ(Top(), "Later");
}

// A commit writes only a title that differs, in a context of the title node:
// the title node takes no notice of it, the top node shows it.
TEST_F(TitleNodesTest, ACommitStoresOnlyADifferentTitleAndTheTopNodeFollows) {
  Engage();
  std::shared_ptr<TestSupport::SignalRecorder> const recorder = TestSupport::SignalRecorder::Make();
  core->places->AddListener(recorder, Changeflow::AnySignalName());
  Type(" Photos ");
  EndEditing();
  EXPECT_EQ(Field(), "Photos");
  EXPECT_TRUE(recorder->heard.empty()) << "an unchanged title writes nothing";

  Type(" Trip ");
  EndEditing();
  EXPECT_EQ(Stored(), "Trip");
  EXPECT_EQ(Field(), "Trip");
  EXPECT_EQ(Top(), "Trip");
  EXPECT_EQ(recorder->heard, std::vector<std::string>{"Update"});
  EXPECT_EQ(recorder->origins, std::vector<Changeflow::NodeBase*>{title.get()});
  core->places->RemoveListener(recorder);
  EXPECT_EQ(host->intermediateTitles, (std::vector<std::string>{"Photos", "Photos", "Trip", "Trip"}));
}

TEST_F(TitleNodesTest, ProgramErrorsStopTheProgram) {
  Engage();
  std::shared_ptr<TextFieldView::Instance> const otherField = TextFieldView::Make();
  struct DeathCase {
    char const* name;
    std::function<void()> run;
  };
  DeathCase const cases[] = {
      {"title node without a delegate", [] { TitleCnode::Create(std::weak_ptr<TitleCnodeDelegate>()); }},
      {"top node without a delegate", [] { TopCnode::Create(std::weak_ptr<TopCnodeDelegate>()); }},
      {"another field typed in",
       [this, &otherField] { FieldDelegate()->TextFieldView_HandleTextChanged(otherField.get()); }},
      {"another field ended", [this, &otherField] { FieldDelegate()->TextFieldView_HandleUnfocused(otherField.get()); }},
      {"title node hears another node",
       [this] { PlacesTesting::HandSignalFromOtherNode(*title, Main::String("Update"), Main::String(".Any")); }},
      {"top node hears another node",
       [this] { PlacesTesting::HandSignalFromOtherNode(*top, Main::String("Update"), Main::String(".Any")); }},
      {"top node hears another name",
       [this] { PlacesTesting::HandSignal(*top, core->places, Main::String("Update"), Main::String("Update")); }},
      {"the delegate gone",
       [this] {
         host.reset();
         UpdateElsewhere("x");
       }},
  };
  for (DeathCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::ExistingPlace
