/*
 * Tests LayoutAttributes, the set of attributes a view offers to layout equations. Make builds a
 * set in a visibility mode, lets a filler add provided, padding, baseline, centre line and custom
 * attributes, and then closes it, after which adding stops the process. Queries on a built set
 * give each attribute's kind, axis, extent and provider, the relations among attributes on one
 * axis, and conversion functions between an attribute and its equation base given current
 * dependency values. Static shared sets cover the layout's own rectangle and its core areas.
 */
#include "Toolkit/LayoutAttributes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;
using Mode = StandardLayoutAttributeNameSetVisibleMode;
using NameSet = LayoutAttributes::NameSet;

std::shared_ptr<LayoutAttributes> PlainSet() {
  // Static, so the set is built once and shared by every test that asks for it.
  static auto const set = LayoutAttributes::Make(Mode::ActualHidden, [](LayoutAttributes&) {});
  return set;
}

// A padded view with a baseline from its height, as a label would build it.
std::shared_ptr<LayoutAttributes> PaddedSet() {
  static auto const set = LayoutAttributes::Make(Mode::ActualVisible, [](LayoutAttributes& a) {
    a.AddProvidedAttribute(Name::ActualNh);
    a.AddPaddingAttributes();
    a.AddBaselineAttributesFromHeight();
    a.AddCenterlineAttributes();
    a.AddProvidedCustomAttribute(Main::String("textHpadding"), Axis::Horizontal, LayoutAttributeExtent::Position);
  });
  return set;
}

// Resolves a text through the set's own table, so "x" means X in a visible-mode set and ActualX in
// a hidden one.
LayoutAttributeName N(LayoutAttributes const& set, char const* text) {
  return LayoutAttributeName::MakeFromText(Main::String(text), set.GetNameDmap().GetBackward());
}

TEST(LayoutAttributesTest, PlainViewsHaveTheFrameAndItsRelations) {
  LayoutAttributes const& set = *PlainSet();
  int count = 0;
  set.ForEachAttribute([&](LayoutAttributeName const& name, LayoutAttributes::Attribute const& attribute) {
    ++count;
    EXPECT_EQ(attribute.kind, LayoutAttributeKind::Settable) << name.GetText().GetStdString();
  });
  // Eight frame attributes, all settable.
  EXPECT_EQ(count, 8);
  // Given two of the four horizontal attributes x, midX, maxX and width, the lookup returns the
  // other two, here {x, width} for {maxX, midX}; names from different axes give null.
  NameSet const* derived = set.FindHorizontalRelation({N(set, "maxX"), N(set, "midX")});
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(*derived, (NameSet{N(set, "x"), N(set, "width")}));
  EXPECT_EQ(set.FindHorizontalRelation({N(set, "x"), N(set, "y")}), nullptr);
  ASSERT_NE(set.FindVerticalRelation({N(set, "height"), N(set, "maxY")}), nullptr);
  EXPECT_EQ(*set.FindVerticalRelation({N(set, "height"), N(set, "maxY")}), (NameSet{N(set, "y"), N(set, "midY")}));
  // GetKind throws for an attribute the set lacks, while HasAttribute just answers false.
  EXPECT_THROW(set.GetKind(N(set, "nw")), std::out_of_range);
  EXPECT_FALSE(set.HasAttribute(N(set, "nw")));
}

TEST(LayoutAttributesTest, PaddedViewsConvertBetweenTheirFrames) {
  LayoutAttributes const& set = *PaddedSet();
  LayoutAttributeName const x = N(set, "x");
  ASSERT_TRUE(x.IsStandard(Name::X));
  // In the visible mode X converts through ActualX.
  EXPECT_TRUE(set.GetEquationBase(x).IsStandard(Name::ActualX));
  LayoutAttributes::Values const values = {{N(set, "npaddingLeftInt"), 3},
                                           {N(set, "npaddingRightInt"), 4},
                                           {N(set, "npaddingTopInt"), 1},
                                           {N(set, "npaddingBottomInt"), 5},
                                           {N(set, "nbaselineInt"), 12}};
  // Worked from the padding values above: width 20 becomes 27 = 20 + 3 + 4, midX 10 becomes 10.5 =
  // 10 + (4 - 3) / 2, y 10 becomes 9 = 10 - 1, and baselineExt 30 becomes 18 = 30 - 12.
  struct Case {
    char const* name;
    double value;
    double base;
  } const cases[] = {
      {"x", 10, 7}, {"width", 20, 27}, {"midX", 10, 10.5}, {"maxX", 10, 14},
      {"y", 10, 9}, {"height", 20, 26}, {"midY", 10, 12},  {"maxY", 10, 15}, {"baselineExt", 30, 18},
  };
  for (Case const& c : cases) {
    LayoutAttributeName const name = N(set, c.name);
    // GetToBase and GetFromBase return functions of the values, the set and one number; applying
    // both must give back the start value.
    EXPECT_DOUBLE_EQ(set.GetToBase(name)(values, set, c.value), c.base) << c.name;
    EXPECT_DOUBLE_EQ(set.GetFromBase(name)(values, set, c.base), c.value) << c.name;
  }
  // With no centre line entry in the values, the conversion throws out_of_range.
  EXPECT_THROW(set.GetToBase(N(set, "centerlineExt"))(values, set, 1), std::out_of_range);  // no centre line value

  // The baseline comes from the height, so its internal value depends on the height and both
  // vertical paddings.
  EXPECT_EQ(set.GetProviderDependencies(N(set, "nbaselineInt")),
            (NameSet{N(set, "height"), N(set, "npaddingTopInt"), N(set, "npaddingBottomInt")}));
  EXPECT_TRUE(set.IsInternal(N(set, "npaddingLeftInt")));
  EXPECT_EQ(set.GetProviderMode(N(set, "textHpadding")), LayoutAttributeProviderMode::FromView);
  EXPECT_EQ(set.GetKind(N(set, "actualWidth")), LayoutAttributeKind::Settable);
  EXPECT_EQ(set.GetExtent(N(set, "actualNh")), LayoutAttributeExtent::Size);
}

TEST(LayoutAttributesTest, StaticSetsDescribeTheLayoutsRectangleAndAreas) {
  // The layout's own rectangle: eight attributes, all read-only and provided by the layout, with
  // no relation to derive from.
  LayoutAttributes const& basic = LayoutAttributes::GetStandardBasicShared();
  for (char const* text : {"x", "midX", "maxX", "width", "y", "midY", "maxY", "height"}) {
    EXPECT_EQ(basic.GetKind(N(basic, text)), LayoutAttributeKind::ReadOnly) << text;
    EXPECT_EQ(basic.GetProviderMode(N(basic, text)), LayoutAttributeProviderMode::FromLayout) << text;
  }
  EXPECT_EQ(basic.FindHorizontalRelation({N(basic, "x"), N(basic, "width")}), nullptr);

  // Only the vertical core attributes: height may be left to automatic sizing but y may not, and y
  // with height does form a relation.
  LayoutAttributes const& vertical = LayoutAttributes::GetStandardBasicCoreShared(AxisMask::Vertical);
  EXPECT_FALSE(vertical.HasAttribute(N(vertical, "x")));
  EXPECT_TRUE(vertical.AllowsAuto(N(vertical, "height")));
  EXPECT_FALSE(vertical.AllowsAuto(N(vertical, "y")));
  EXPECT_NE(vertical.FindVerticalRelation({N(vertical, "y"), N(vertical, "height")}), nullptr);
  // A name made through another set's table still works here, since standard names compare by
  // value.
  EXPECT_TRUE(LayoutAttributes::GetStandardBasicCoreShared(AxisMask::Both).AllowsAuto(N(vertical, "width")));
}

TEST(LayoutAttributesDeathTest, BuildingErrorsAndMissingPartsStop) {
  LayoutAttributes const& basic = LayoutAttributes::GetStandardBasicShared();
  LayoutAttributes const& padded = *PaddedSet();
  auto const make = [](std::function<void(LayoutAttributes&)> filler) {
    LayoutAttributes::Make(Mode::ActualVisible, filler);
  };
  // Each statement breaks a rule and must end the process: dependencies asked of an attribute not
  // provided from the view, the internal flag or equation base asked where they do not apply, a
  // core set for no axis, an empty filler, a custom name reusing a standard text, adding an
  // attribute twice, marking an added padding attribute internal, and an equation with no
  // dependencies and null conversions.
  EXPECT_DEATH(basic.GetProviderDependencies(N(basic, "x")), "");
  EXPECT_DEATH(padded.IsInternal(N(padded, "actualWidth")), "");
  EXPECT_DEATH(padded.GetEquationBase(N(padded, "actualX")), "");
  EXPECT_DEATH(LayoutAttributes::GetStandardBasicCoreShared(AxisMask::None), "");
  EXPECT_DEATH(make({}), "");
  EXPECT_DEATH(make([](LayoutAttributes& a) {
                 a.AddProvidedCustomAttribute(Main::String("width"), Axis::Horizontal, LayoutAttributeExtent::Size);
               }),
               "");
  EXPECT_DEATH(make([](LayoutAttributes& a) { a.AddProvidedAttribute(Name::ActualX); }), "");  // already there
  EXPECT_DEATH(make([](LayoutAttributes& a) {
                 a.AddPaddingAttributes();
                 a.SetInternal(a.MakeName(Name::NPaddingLeftInt));
               }),
               "");
  EXPECT_DEATH(make([](LayoutAttributes& a) {
                 a.AddProvidedAttribute(Name::NBaselineInt);
                 a.AddEquation(Name::BaselineExt, Name::NBaselineInt, {}, nullptr, nullptr);
               }),
               "");
  // A derived attribute whose internal flag differs from its base's.
  EXPECT_DEATH(make([](LayoutAttributes& a) {
                 a.AddPaddingAttributes();
                 a.SetInternal(a.MakeName(Name::X));
               }),
               "");
  EXPECT_DEATH(padded.GetProviderDependencies(N(padded, "npaddingLeftInt")), "");  // provided from the view
  // Make has already closed the shared set, so adding to it through a const_cast stops.
  EXPECT_DEATH(
      {
        std::shared_ptr<LayoutAttributes> set = PlainSet();
        const_cast<LayoutAttributes&>(*set).AddProvidedAttribute(Name::ActualNw);  // closed
      },
      "");
}

TEST(LayoutAttributesTest, CustomAttributesAreAcceptedUnderTheirOwnNames) {
  LayoutAttributes const& set = *PaddedSet();
  // A custom attribute is found under its own text, with the axis given when it was added.
  LayoutAttributeName const name = N(set, "textHpadding");
  EXPECT_EQ(name.GetKind(), LayoutAttributeNameKind::Custom);
  EXPECT_TRUE(set.HasAttribute(name));
  EXPECT_EQ(set.GetAxis(name), Axis::Horizontal);
}

}  // namespace
}  // namespace Main::Ui
