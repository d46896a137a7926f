/*
 * Tests the standard layout attribute names and their texts. Each visibility mode has its own
 * two-way table between names and texts; resolving a text through a table's backward map yields a
 * standard name, or a custom one when the text is absent, so one text can name different
 * attributes by mode. Names compare and hash by their standard value, and sorting puts standard
 * names before custom ones.
 */
#include "Toolkit/LayoutAttributeName.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;
using Mode = StandardLayoutAttributeNameSetVisibleMode;

// Each mode's table, fetched from the library getter on every call.
StandardLayoutAttributeNameDmap const& Hidden() { return GetStandardLayoutAttributeNameToStringDmap(Mode::ActualHidden); }
StandardLayoutAttributeNameDmap const& Visible() {
  return GetStandardLayoutAttributeNameToStringDmap(Mode::ActualVisible);
}

TEST(LayoutAttributeNameTest, TextTablesDependOnPaddings) {
  EXPECT_EQ(Hidden().GetForward().size(), 18u);
  EXPECT_EQ(Visible().GetForward().size(), 28u);
  // In the hidden mode the plain text "width" names the actual width; the visible mode keeps
  // "width" for Width and spells the other "actualWidth".
  EXPECT_EQ(Hidden().FindBackwardQ(Main::String("width")), Name::ActualWidth);
  EXPECT_EQ(Visible().FindBackwardQ(Main::String("width")), Name::Width);
  EXPECT_EQ(Visible().FindBackwardQ(Main::String("actualWidth")), Name::ActualWidth);
  // The hidden table has no text for MaxY, so FindQ gives no value.
  EXPECT_FALSE(Hidden().FindQ(Name::MaxY).has_value());
  EXPECT_EQ(Hidden().Get(Name::CenterlineExt).GetStdString(), "centerlineExt");

  EXPECT_EQ(GetStandardLayoutAttributeNameToAxisMap().at(Name::NPaddingTopInt), Axis::Vertical);
  EXPECT_EQ(GetStandardLayoutAttributeNameToAxisMap().at(Name::Nw), Axis::Horizontal);
  EXPECT_EQ(GetStandardLayoutAttributeNameToExtentMap().at(Name::Nw), LayoutAttributeExtent::Size);
  // Paddings, baseline and centre line attributes all count as positions on their axis.
  for (Name const name : {Name::NPaddingLeftInt, Name::NPaddingRightInt, Name::NPaddingTopInt,
                          Name::NPaddingBottomInt, Name::NBaselineInt, Name::BaselineExt, Name::NCenterlineInt,
                          Name::CenterlineExt}) {
    EXPECT_EQ(GetStandardLayoutAttributeNameToExtentMap().at(name), LayoutAttributeExtent::Position);
  }
  // The axis map covers all 28 names, as many as the visible table.
  EXPECT_EQ(GetStandardLayoutAttributeNameToAxisMap().size(), 28u);
  EXPECT_EQ(GetStandardBasicLayoutAttributeNameSet().size(), 8u);
  EXPECT_EQ(GetStandardBasicCoreLayoutAttributeNameSet(),
            (StandardLayoutAttributeNameSet{Name::ActualX, Name::ActualWidth, Name::ActualY, Name::ActualHeight}));
}

TEST(LayoutAttributeNameTest, NamesFromTextsAndTheirIdentity) {
  // The same text "x" resolves to ActualX in the hidden mode and to X in the visible one.
  LayoutAttributeName const hiddenX = LayoutAttributeName::MakeFromText(Main::String("x"), Hidden().GetBackward());
  LayoutAttributeName const visibleX = LayoutAttributeName::MakeFromText(Main::String("x"), Visible().GetBackward());
  EXPECT_TRUE(hiddenX.IsStandard(Name::ActualX));
  EXPECT_TRUE(visibleX.IsStandard(Name::X));
  LayoutAttributeName const custom =
      LayoutAttributeName::MakeFromText(Main::String("textHpadding"), Hidden().GetBackward());
  EXPECT_EQ(custom.GetKind(), LayoutAttributeNameKind::Custom);
  EXPECT_TRUE(custom.IsCustom(Main::String("textHpadding")));
  EXPECT_EQ(custom.GetText().GetStdString(), "textHpadding");

  // A standard name is the same name whatever its text.
  LayoutAttributeName const actualX =
      LayoutAttributeName::MakeFromText(Main::String("actualX"), Visible().GetBackward());
  // Found through different texts and tables, both are ActualX, so they are equal and hash alike.
  EXPECT_EQ(hiddenX, actualX);
  EXPECT_EQ(hiddenX.Hash(), actualX.Hash());
  EXPECT_EQ(LayoutAttributeName::MakeStandard(Name::Width, Visible()).GetText().GetStdString(), "width");
  // Width has no hidden-mode text, so making it from that table throws.
  EXPECT_THROW(LayoutAttributeName::MakeStandard(Name::Width, Hidden()), std::out_of_range);

  auto const text = [](char const* t) { return LayoutAttributeName::MakeFromText(Main::String(t), Hidden().GetBackward()); };
  std::vector<LayoutAttributeName> names = {text("abd"), text("abc"), text("height"), text("ab"), text("x")};
  SortLayoutAttributeNames(names);
  std::vector<std::string> order;
  for (LayoutAttributeName const& name : names) {
    order.push_back(name.GetText().GetStdString());
  }
  // Standard names come first, x before height, then custom texts in text order, a prefix such as
  // "ab" before longer texts.
  EXPECT_EQ(order, (std::vector<std::string>{"x", "height", "ab", "abc", "abd"}));

  std::vector<LayoutAttributeName> const& basic = GetSortedStandardBasicLayoutAttributeNames(Hidden());
  ASSERT_EQ(basic.size(), 8u);
  EXPECT_TRUE(basic.front().IsStandard(Name::ActualX));
  EXPECT_TRUE(basic.back().IsStandard(Name::ActualHeight));
}

TEST(LayoutAttributeNameDeathTest, BrokenPreconditionsStop) {
  // An empty text, asking a custom name for its standard value, and an empty argument to the
  // iteration each end the process.
  EXPECT_DEATH(LayoutAttributeName::MakeFromText(Main::String(""), Hidden().GetBackward()), "");
  EXPECT_DEATH(LayoutAttributeName::MakeFromText(Main::String("custom"), Hidden().GetBackward()).GetStandardOrDie(),
               "");
  EXPECT_DEATH(ForEachStandardLayoutAttributeName({}), "");
}

}  // namespace
}  // namespace Main::Ui
