// Radio buttons and their groups: the user's clicks against the program's
// own selection, group membership, what the core pushes and caches, the
// layout attributes, accessibility and broken preconditions. (How a radio
// button looks is checked with the checkbox's rendering.)
#include <QAccessible>
#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;
using RadioView::Group;
using RadioView::Instance;

String S(char const* text) { return String(text); }

NativeRadioContainerView* ContainerOf(View* view) {
  return dynamic_cast<NativeRadioContainerView*>(Testing::WidgetOf(view));
}

// A click on the middle of the radio button's circle.
void ClickRadio(Instance* radio) {
  NativeRadioView* const button = ContainerOf(radio)->GetRadioView();
  Rect const circle = button->ComputePaddedImageRectPt();
  QPointF const center(circle.origin.x + circle.size.width / 2, circle.origin.y + circle.size.height / 2);
  Testing::SendLeftClick(button, center);
}

class RecordingGroupDelegate : public RadioView::GroupDelegate {
 public:
  void HandleSelectionChanged(Group* group, Instance* selected) override {
    calls.push_back({group, selected});
  }
  std::vector<std::pair<Group*, Instance*>> calls;
};

bool Shows(Instance* radio) { return ContainerOf(radio)->IsSelected(); }
bool Selected(Instance* radio) { return RadioView::InternalFromInstance(radio)->IsSelected(); }

// Three captioned radio buttons in one group, shown in a window.
struct ShownGroup {
  ShownGroup() {
    char const* const captions[] = {"Encrypted", "Zip", "Keep both"};
    std::vector<std::shared_ptr<Instance>> members;
    double y = 10;
    for (char const* caption : captions) {
      std::shared_ptr<Instance> radio = RadioView::Make();
      radio->SetTextQ(S(caption));
      radio->SetFramePt({{10, y}, radio->ComputeNaturalSizePt(1)});
      y += 30;
      root->AddSubviewPtr(radio.get());
      radios.push_back(radio);
      members.push_back(radio);
    }
    group->SetRadioViews(members);
    group->SetDelegate(delegate);
    window->SetContentSizePt({240, 120});
    window->SetRootViewQ(root);
    window->GetNativeWindow()->show();
    QApplication::processEvents();
  }
  Instance* At(int index) const { return radios[static_cast<size_t>(index)].get(); }

  Testing::AnimatorScope animator;
  Testing::Log log;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  std::vector<std::shared_ptr<Instance>> radios;
  std::shared_ptr<Group> group = Group::Make();
  std::shared_ptr<RecordingGroupDelegate> delegate = std::make_shared<RecordingGroupDelegate>();
};

TEST(RadioGroupTest, UserClickSelectsOneDeselectsTheOthersAndTellsTheDelegateOnce) {
  ShownGroup shown;
  shown.group->SelectRadioView(shown.At(0));
  EXPECT_TRUE(shown.delegate->calls.empty()) << "the program's selection tells nobody";
  EXPECT_TRUE(Shows(shown.At(0)));

  ClickRadio(shown.At(1));
  EXPECT_FALSE(Shows(shown.At(0)));
  EXPECT_FALSE(Selected(shown.At(0)));
  EXPECT_TRUE(Shows(shown.At(1)));
  EXPECT_TRUE(Selected(shown.At(1)));
  EXPECT_FALSE(Shows(shown.At(2)));
  EXPECT_EQ(shown.group->GetSelectedRadioViewQ(), shown.At(1));
  ASSERT_EQ(shown.delegate->calls.size(), 1u);
  EXPECT_EQ(shown.delegate->calls[0].first, shown.group.get());
  EXPECT_EQ(shown.delegate->calls[0].second, shown.At(1));

  // The selected one clicked again, by mouse or Space: nothing changes, nobody hears.
  ClickRadio(shown.At(1));
  Testing::SendKey(ContainerOf(shown.At(1))->GetRadioView(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_TRUE(Shows(shown.At(1)));
  EXPECT_EQ(shown.delegate->calls.size(), 1u);

  // Space on an unselected one selects it like a click.
  Testing::SendKey(ContainerOf(shown.At(2))->GetRadioView(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_EQ(shown.group->GetSelectedRadioViewQ(), shown.At(2));
  EXPECT_FALSE(Shows(shown.At(1)));
  EXPECT_EQ(shown.delegate->calls.size(), 2u);
}

TEST(RadioGroupTest, ProgramSelectionIsShownButTellsNobody) {
  ShownGroup shown;
  shown.group->SelectRadioView(shown.At(2));
  EXPECT_TRUE(Shows(shown.At(2)));
  shown.group->SelectRadioView(shown.At(0));
  EXPECT_TRUE(Shows(shown.At(0)));
  EXPECT_FALSE(Shows(shown.At(2)));
  shown.group->SelectRadioView(nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Shows(shown.At(i))) << i;
  }
  EXPECT_EQ(shown.group->GetSelectedRadioViewQ(), nullptr);
  EXPECT_TRUE(shown.delegate->calls.empty());
}

TEST(RadioGroupTest, CaptionClickSelectsAndADisabledRadioIgnoresClicks) {
  ShownGroup shown;
  NativeRadioContainerView* const container = ContainerOf(shown.At(1));
  Rect const caption = container->GetLabelQ()->GetFramePt();
  QPointF const onCaption(caption.origin.x + caption.size.width / 2, caption.origin.y + caption.size.height / 2);
  // The caption lets the mouse through to the button that fills the container.
  EXPECT_EQ(container->childAt(onCaption.toPoint()), container->GetRadioView());
  Testing::SendLeftClick(container->GetRadioView(), onCaption);
  EXPECT_EQ(shown.group->GetSelectedRadioViewQ(), shown.At(1));

  shown.At(2)->SetEnabled(false);
  ClickRadio(shown.At(2));
  EXPECT_FALSE(Shows(shown.At(2)));
  EXPECT_EQ(shown.group->GetSelectedRadioViewQ(), shown.At(1));
  EXPECT_EQ(shown.delegate->calls.size(), 1u);
}

TEST(RadioGroupTest, NewMembersReplaceTheOldOnesUnselected) {
  ShownGroup shown;
  shown.group->SelectRadioView(shown.At(0));
  std::shared_ptr<Instance> newcomer = RadioView::Make();
  shown.group->SetRadioViews({newcomer});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RadioView::InternalFromInstance(shown.At(i))->GetGroup(), nullptr) << i;
  }
  EXPECT_EQ(RadioView::InternalFromInstance(newcomer.get())->GetGroup(), shown.group.get());
  EXPECT_EQ(shown.group->GetSelectedRadioViewQ(), nullptr);
  EXPECT_EQ(shown.group->GetRadioViews().size(), 1u);

  // A former member, clicked, selects itself and tells nobody.
  ClickRadio(shown.At(1));
  EXPECT_TRUE(Selected(shown.At(1)));
  EXPECT_TRUE(shown.delegate->calls.empty());
}

TEST(RadioViewTest, CoreCachesSizesAndKeepsThemForUnrelatedChanges) {
  std::shared_ptr<Instance> radio = RadioView::Make();
  radio->SetTextQ(S("Zip"));
  radio->SetFont(Font::MakeNamed(S("DejaVu Sans"), 13));
  Size const size = radio->ComputeNaturalSizePt(2);
  // A smaller font measured behind the cache's back shows whether the cache answers.
  ContainerOf(radio.get())->SetFont(Font::MakeNamed(S("DejaVu Sans"), 9));
  EXPECT_EQ(radio->ComputeNaturalSizePt(2.0005).width, size.width);
  radio->SetTextColor(Color::MakeRgbHexCached(0x00FF00, 1));
  RadioView::InternalFromInstance(radio.get())->SetSelected(true);
  radio->SetEnabled(false);
  radio->SetMaxLineCountQ(3);
  radio->SetClickableOutsetPt({0.0004, 0, 0, 0});
  EXPECT_EQ(radio->ComputeNaturalSizePt(2).width, size.width);
  radio->SetFont(Font::MakeNamed(S("DejaVu Sans"), 9));
  EXPECT_LT(radio->ComputeNaturalSizePt(2).width, size.width);
}

TEST(RadioViewTest, GapIsThreePointsAndPaddingsFollowTheCaption) {
  std::shared_ptr<Instance> radio = RadioView::Make();
  NativeRadioContainerView* const container = ContainerOf(radio.get());
  Rect const circle = container->GetRadioView()->ComputePaddedImageRectPt();
  EXPECT_DOUBLE_EQ(radio->ComputeNaturalSizePt(1).width, circle.size.width);
  EXPECT_DOUBLE_EQ(radio->GetLayoutAttributeValue(radio->GetLayoutAttributes()->MakeName(Name::NPaddingTopInt), {}, 1),
                   2);
  radio->SetTextQ(S("Zip"));
  Size label;
  container->GetLabelQ()->ComputeUnboundedGeometry(1, &label, nullptr);
  EXPECT_DOUBLE_EQ(radio->ComputeNaturalSizePt(1).width, circle.size.width - 2 + 3 + label.width);
  EXPECT_DOUBLE_EQ(radio->GetLayoutAttributeValue(radio->GetLayoutAttributes()->MakeName(Name::NPaddingTopInt), {}, 1),
                   0);
  radio->SetMaxLineCountQ(std::nullopt);
  std::shared_ptr<LayoutAttributes> const multiline = radio->GetLayoutAttributes();
  EXPECT_FALSE(multiline->HasAttribute(multiline->MakeName(Name::ActualNw)));
}

TEST(RadioViewTest, AccessibilityAnnouncesTheCaptionAndTheSelection) {
  ShownGroup shown;
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(ContainerOf(shown.At(1))->GetRadioView());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::RadioButton);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Zip"));
  EXPECT_FALSE(accessible->state().checked);
  shown.group->SelectRadioView(shown.At(1));
  EXPECT_TRUE(accessible->state().checked);
  shown.At(1)->SetEnabled(false);
  EXPECT_TRUE(accessible->state().disabled);
}

TEST(RadioViewDeathTest, BrokenPreconditionsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"select a non-member", [] { Group::Make()->SelectRadioView(RadioView::Make().get()); }},
      {"click reported for null", [] { RadioView::GroupInternalOf(Group::Make().get())->HandleRadioViewClicked(nullptr); }},
      {"click reported for a non-member",
       [] { RadioView::GroupInternalOf(Group::Make().get())->HandleRadioViewClicked(RadioView::Make().get()); }},
      {"member of another group",
       [] {
         std::shared_ptr<Instance> radio = RadioView::Make();
         std::shared_ptr<Group> first = Group::Make();
         first->SetRadioViews({radio});
         Group::Make()->SetRadioViews({radio});
       }},
      {"group gone",
       [] {
         std::shared_ptr<Instance> radio = RadioView::Make();
         RadioView::InternalFromInstance(radio.get())->SetGroup(Group::Make().get());
         RadioView::InternalFromInstance(radio.get())->GetGroup();
       }},
      {"group delegate gone",
       [] {
         std::shared_ptr<Instance> radio = RadioView::Make();
         std::shared_ptr<Group> group = Group::Make();
         group->SetRadioViews({radio});
         group->SetDelegate(std::make_shared<RecordingGroupDelegate>());
         ContainerOf(radio.get())->GetRadioView()->click();
       }},
      {"null group", [] { RadioView::GroupInternalOf(nullptr); }},
      {"null radio", [] { RadioView::InternalFromInstance(nullptr); }},
      {"line count 0", [] { RadioView::Make()->SetMaxLineCountQ(0); }},
      {"caption colour while unused",
       [] { ContainerOf(RadioView::Make().get())->SetTextColor(Color::MakeRgbHexCached(0, 1)); }},
      {"native radio without delegate", [] { NativeRadioContainerView container(nullptr); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

}  // namespace
}  // namespace Main::Ui
