/*
 * Tests ObjectAttributeRef, the key made of an object, an attribute name and an auto flag. It
 * checks the key's text, hash, equality and strict order, and that a standard attribute compares
 * by identity whatever text names it. It then parses small layouts to check the area sets built
 * per section and the chains of enclosing areas that ComputePairRelation finds between two refs.
 * Finally it checks that each ProgramEquation kind aborts when asked for another kind's payload.
 */
#include "Toolkit/Layout/ObjectAttributeRef.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolkit/Layout/Compiler.hpp"
#include "Toolkit/Layout/Parser.hpp"
#include "Toolkit/Layout/Program.hpp"

namespace {

using namespace Main::Ui;
using namespace Main::Ui::Framer;
using Name = StandardLayoutAttributeName;
using Mode = StandardLayoutAttributeNameSetVisibleMode;

// The mode chooses the text map: ActualX reads "x" under ActualHidden and "actualX" under
// ActualVisible.
LayoutAttributeName Standard(Name name, Mode mode = Mode::ActualHidden) {
  return LayoutAttributeName::MakeStandard(name, GetStandardLayoutAttributeNameToStringDmap(mode));
}

// The text is looked up through the backward map of the ActualHidden names. The tests pass names
// outside that map, and these become custom attributes.
LayoutAttributeName Custom(char const* text) {
  return LayoutAttributeName::MakeFromText(
      Main::String(text), GetStandardLayoutAttributeNameToStringDmap(Mode::ActualHidden).GetBackward());
}

// A global, unnumbered Carea with the given name.
ObjectId Area(char const* name) {
  return ObjectId::MakeArea(AreaId(AreaName(AreaKind::Carea, false, Main::String(name))));
}

TEST(LayoutObjectAttributeRef, TextHashEqualityAndOrder) {
  ObjectAttributeRef const width(ObjectId::MakeBounds(), Standard(Name::ActualWidth), false);
  ObjectAttributeRef const widthAuto(ObjectId::MakeBounds(), Standard(Name::ActualWidth), true);
  EXPECT_EQ(width.ToString().GetStdString(), "Bounds.width");
  EXPECT_EQ(widthAuto.ToString().GetStdString(), "Bounds.width");
  // The auto flag is part of the key even though it does not print, and the two hashes differ only
  // in the lowest bit.
  EXPECT_NE(width, widthAuto);
  EXPECT_EQ(width.Hash() ^ widthAuto.Hash(), 1u);
  // For the same object and attribute the auto ref sorts first, and no ref is less than itself.
  EXPECT_TRUE(CompareObjectAttributeRefs(widthAuto, width));
  EXPECT_FALSE(CompareObjectAttributeRefs(width, widthAuto));
  EXPECT_FALSE(CompareObjectAttributeRefs(width, width));

  // Views (whatever their names) before Bounds before areas; then standard
  // attributes by value before custom ones.
  std::vector<ObjectAttributeRef> const ascending = {
      {ObjectId::MakeView("zzz"), Standard(Name::ActualX), false},
      {ObjectId::MakeView("zzz"), Standard(Name::ActualWidth), false},
      {ObjectId::MakeView("zzz"), Custom("aaaCustom"), false},
      {ObjectId::MakeView("zzz"), Custom("aaaCustomLonger"), false},
      {ObjectId::MakeBounds(), Standard(Name::ActualX), false},
      {Area("AArea"), Standard(Name::ActualX), false},
  };
  // Checking every pair shows the order is strict and total on this list, with equality only on
  // the diagonal. Custom names sort by text, so "aaaCustom" comes before "aaaCustomLonger".
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(CompareObjectAttributeRefs(ascending[i], ascending[j]), i < j) << i << " " << j;
      EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << " " << j;
    }
  }

  // One standard attribute under two texts: one key, each printing its own text.
  ObjectAttributeRef const hidden(ObjectId::MakeView("v"), Standard(Name::ActualX, Mode::ActualHidden), false);
  ObjectAttributeRef const visible(ObjectId::MakeView("v"), Standard(Name::ActualX, Mode::ActualVisible), false);
  EXPECT_EQ(hidden, visible);
  EXPECT_EQ(hidden.Hash(), visible.Hash());
  EXPECT_EQ(hidden.ToString().GetStdString(), "v.x");
  EXPECT_EQ(visible.ToString().GetStdString(), "v.actualX");
  // The hidden and visible refs collapse into one entry, so four refs give three.
  ObjectAttributeRefSet set{hidden, visible, width, widthAuto};
  EXPECT_EQ(set.size(), 3u);
}

// Parses with no flags. On failure the expectation fails and a null definition is returned.
std::shared_ptr<Definition::Instance> Parse(std::string const& text) {
  Parser::ParseResult result = Parser::Parse(Main::String(std::string(text)), Parser::Flags{});
  EXPECT_TRUE(result.ok) << result.error.GetStdString();
  return result.definition;
}

TEST(LayoutObjectAttributeRef, AreaSetsFollowTheSections) {
  auto const common = Parse("LAYOUT\n    TopCarea\n");
  ASSERT_TRUE(common);
  AreaSet areas;
  // A LAYOUT section alone gives only the common member map, and both axis 0 and axis 1 resolve to
  // the common root.
  ResetAreaSet(*common, areas);
  EXPECT_FALSE(areas.horizontal.has_value());
  EXPECT_FALSE(areas.vertical.has_value());
  ASSERT_TRUE(areas.common.has_value());
  EXPECT_EQ(GetAreaForAxis(*common, 0), common->commonRoot.get());
  EXPECT_EQ(GetAreaForAxis(*common, 1), common->commonRoot.get());
  // GetAreaMembers returns the map inside the AreaSet itself.
  EXPECT_EQ(&GetAreaMembers(*common, areas, common->commonRoot.get()), &*areas.common);

  // HLAYOUT plus VLAYOUT gives one map per axis and no common map.
  auto const split = Parse("HLAYOUT\n    LeftHarea\nVLAYOUT\n    TopVarea\n");
  ASSERT_TRUE(split);
  AreaSet splitAreas;
  ResetAreaSet(*split, splitAreas);
  EXPECT_TRUE(splitAreas.horizontal.has_value());
  EXPECT_TRUE(splitAreas.vertical.has_value());
  EXPECT_FALSE(splitAreas.common.has_value());
  EXPECT_EQ(GetAreaForAxis(*split, 0), split->horizontalRoot.get());
  EXPECT_EQ(GetAreaForAxis(*split, 1), split->verticalRoot.get());

  // Aborts for axis 2, for a null area, and for an AreaSet reset from the common-only definition,
  // which has no horizontal map.
  EXPECT_DEATH(GetAreaForAxis(*split, 2), "Check failed");
  EXPECT_DEATH(GetAreaMembers(*split, splitAreas, nullptr), "Check failed");
  EXPECT_DEATH(GetAreaMembers(*split, areas, split->horizontalRoot.get()), "Check failed");
}

std::vector<std::string> Texts(std::vector<ObjectId> const& chain) {
  std::vector<std::string> texts;
  for (ObjectId const& id : chain) texts.push_back(id.GetText().GetStdString());
  return texts;
}

TEST(LayoutPairRelations, ChainsRunBetweenTheTwoObjects) {
  auto const definition = Parse(
      "VIEWS\n    d\n    e\n    f\n    g\n    h\n    label\n"
      "LAYOUT\n"
      "    KCarea\n"
      "        .LCarea\n"
      "            d\n"
      "        e\n"
      "    f\n"
      "    MCarea\n"
      "        g, h\n");
  ASSERT_TRUE(definition);
  Definition::Node const* root = definition->commonRoot.get();
  AreaSet areas;
  ResetAreaSet(*definition, areas);
  // Registers each view and area of the common section with its enclosing areas, innermost first:
  // d gets .LCarea then KCarea, and the top-level f gets none.
  for (auto const& [name, node] : definition->sectionViews.at(root)) {
    ObjectId const view = ObjectId::MakeView(name);
    areas.common->emplace(view, GetEnclosingLocalAreas(*definition, root, view));
  }
  for (auto const& [area, node] : definition->sectionAreas.at(root)) {
    ObjectId const object = ObjectId::MakeArea(area);
    areas.common->emplace(object, GetEnclosingLocalAreas(*definition, root, object));
  }
  EXPECT_EQ(Texts(areas.common->at(ObjectId::MakeView("d"))), (std::vector<std::string>{".LCarea", "KCarea"}));
  EXPECT_TRUE(areas.common->at(ObjectId::MakeView("f")).empty());

  auto const plain = LayoutAttributes::Make(Mode::ActualHidden, [](LayoutAttributes&) {});
  auto const padded = LayoutAttributes::Make(Mode::ActualVisible, [](LayoutAttributes& a) { a.AddPaddingAttributes(); });
  // label takes attributes with padding in ActualVisible mode, other views take the plain set, and
  // "Bounds" names the Bounds object.
  auto const ref = [&](char const* view, Name name) {
    ObjectId const object = std::string(view) == "Bounds" ? ObjectId::MakeBounds() : ObjectId::MakeView(view);
    LayoutAttributes const& set = std::string(view) == "label" ? *padded : *plain;
    return ObjectAttributeRef(object, set.MakeName(name), false);
  };
  // Bounds is paired with the shared standard basic attribute set.
  auto const set = [&](char const* view) -> LayoutAttributes const& {
    return std::string(view) == "label"    ? *padded
           : std::string(view) == "Bounds" ? LayoutAttributes::GetStandardBasicShared()
                                           : *plain;
  };
  struct Case {
    char const* from;
    Name fromName;
    char const* to;
    Name toName;
    bool active;
    std::vector<std::string> fromChain;
    std::vector<std::string> toChain;
  };
  // A chain holds the areas between an object and the innermost area that both objects share. From
  // d to e both sit in KCarea, so only .LCarea remains. fromChain runs innermost to outermost and
  // toChain outermost to innermost, as the case from f to d shows.
  Case const cases[] = {
      {"d", Name::ActualX, "g", Name::ActualX, true, {".LCarea", "KCarea"}, {"MCarea"}},
      {"g", Name::ActualMaxX, "h", Name::ActualX, true, {}, {}},
      {"d", Name::ActualY, "e", Name::ActualY, true, {".LCarea"}, {}},
      {"f", Name::ActualX, "d", Name::ActualX, true, {}, {"KCarea", ".LCarea"}},
      {"Bounds", Name::ActualMidX, "d", Name::ActualX, true, {}, {"KCarea", ".LCarea"}},
      {"d", Name::ActualWidth, "g", Name::ActualX, false, {}, {}},
      {"d", Name::ActualX, "d", Name::ActualMaxX, false, {}, {}},
      {"d", Name::ActualX, "g", Name::ActualY, false, {}, {}},
      {"label", Name::NPaddingLeftInt, "g", Name::ActualX, false, {}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    PairRelation const relation = ComputePairRelation(*definition, areas, ref(c.from, c.fromName), set(c.from),
                                                      ref(c.to, c.toName), set(c.to));
    // The inactive cases pair width with x, an object with itself, x with y, and a padding
    // attribute with x, and their chains are expected empty.
    EXPECT_EQ(relation.active, c.active);
    EXPECT_EQ(Texts(relation.fromChain), c.fromChain);
    EXPECT_EQ(Texts(relation.toChain), c.toChain);
    if (relation.active) {
      // An active relation lies on axis 1 for the y pair and on axis 0 for the others.
      EXPECT_EQ(relation.axis, c.fromName == Name::ActualY ? 1u : 0u);
    }
  }
}

TEST(LayoutProgram, EquationsHoldOnlyTheirOwnPayload) {
  ObjectAttributeRef const x(ObjectId::MakeView("v"), Standard(Name::ActualX), false);
  ObjectAttributeRef const width(ObjectId::MakeView("v"), Standard(Name::ActualWidth), false);
  ProgramEquation const provided = ProgramEquation::MakeProvidedEquation(x, {width});
  EXPECT_EQ(GetKind(provided), ProgramEquationKind::Provided);
  EXPECT_EQ(GetTarget(provided), x);
  ProgramEquation const derived = ProgramEquation::MakeDerivedFromBaseEquation(width, {x});
  EXPECT_EQ(derived.GetDerivedName(), width.GetAttributeName());
  // A provided equation's dependency list may not include its own target.
  EXPECT_DEATH(ProgramEquation::MakeProvidedEquation(x, {x, width}), "Check failed");
  // The expression, auto-member, frame-known and derived-name getters each abort on a provided
  // equation.
  EXPECT_DEATH(provided.GetExpression(), "Check failed");
  EXPECT_DEATH(provided.GetAutoMembers(), "Check failed");
  EXPECT_DEATH(provided.GetFrameKnown(), "Check failed");
  EXPECT_DEATH(provided.GetDerivedName(), "Check failed");
}

}  // namespace
