/*
 * Checks the layout compiler end to end. Layout texts are built from small string helpers, parsed,
 * and compiled against per-view attribute sets. The resulting program is compared as sorted,
 * printable equation lines, or read through its area-member maps and pair relations. ProgramLines
 * also checks that the equations come in an order where every input is computed before it is read.
 * The error tests expect each bad text to fail with no program and one exact message, and the
 * message's line numbers count the text's lines from 1, starting at the VIEWS header.
 */
#include "Toolkit/Layout/Compiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LayoutFakeViews.hpp"
#include "Toolkit/Layout/ObjectAttributeRef.hpp"
#include "Toolkit/Layout/Parser.hpp"
#include "Toolkit/Layout/Program.hpp"

namespace {

using namespace Main::Ui;
using namespace Main::Ui::Framer;
using Name = StandardLayoutAttributeName;
using Mode = StandardLayoutAttributeNameSetVisibleMode;

// Built once and shared by every call, so all plain views hold the same set. In ActualHidden mode
// the actual attributes print without the prefix, so the expected lines show a.x, and writing
// a.actualX is an unknown target.
std::shared_ptr<LayoutAttributes> PlainSet() {
  static auto const set = LayoutAttributes::Make(Mode::ActualHidden, [](LayoutAttributes&) {});
  return set;
}

// Paddings, a supplied natural height and a baseline derived from the height.
std::shared_ptr<LayoutAttributes> PaddedSet() {
  // ActualVisible mode is why this set's names print with the actual prefix, as in label.actualX
  // in the expected lines.
  static auto const set = LayoutAttributes::Make(Mode::ActualVisible, [](LayoutAttributes& a) {
    a.AddProvidedAttribute(Name::ActualNh);
    a.AddPaddingAttributes();
    a.AddBaselineAttributesFromHeight();
  });
  return set;
}

// A parse failure is only a non-fatal expectation here, so callers still get the definition and
// must check it before use, as CompileText does.
std::shared_ptr<Definition::Instance> ParseOk(std::string const& text) {
  Parser::ParseResult result = Parser::Parse(Main::String(std::string(text)), Parser::Flags{});
  EXPECT_TRUE(result.ok) << result.error.GetStdString();
  return result.definition;
}

// Plain views a, b, c and a padded view "label", unless told otherwise.
AttributeSets DefaultSets() {
  // Any other view name, such as zz, has no set and makes compilation fail with the "No view
  // attributes" message once an equation reaches it.
  AttributeSets sets;
  for (char const* name : {"a", "b", "c"}) sets[Main::String(name)] = PlainSet();
  sets[Main::String("label")] = PaddedSet();
  return sets;
}

// The (auto) suffix keeps an area's automatic value apart from its written attribute, for example
// BoxCarea.width(auto) versus BoxCarea.width.
std::string RefText(ObjectAttributeRef const& ref) {
  return ref.ToString().GetStdString() + (ref.IsAuto() ? "(auto)" : "");
}

std::string EquationText(ProgramEquation const& equation) {
  // Indexed by the kind's numeric value, so these names must stay in the same order as the
  // equation kinds they print.
  static char const* const kKinds[] = {"Auto", "Text", "Provided", "FrameRelation", "BaseFromDerived",
                                       "DerivedFromBase"};
  // Sorting with the reference comparer makes the line independent of the set's iteration order,
  // for example "Text b.x <- a.maxX LeftCarea.x".
  std::vector<ObjectAttributeRef> dependencies(equation.GetDependencies().begin(), equation.GetDependencies().end());
  std::sort(dependencies.begin(), dependencies.end(), CompareObjectAttributeRefs);
  std::string text = std::string(kKinds[static_cast<uint32_t>(equation.GetKind())]) + " " +
                     RefText(equation.GetTarget()) + " <-";
  for (ObjectAttributeRef const& dependency : dependencies) text += " " + RefText(dependency);
  return text;
}

// The equations as sorted lines (the order of independent equations is
// free), after checking that each reads only what comes before it.
std::vector<std::string> ProgramLines(Program const& program) {
  ObjectAttributeRefSet computed;
  std::vector<std::string> lines;
  for (ProgramEquation const& equation : program.equations) {
    for (ObjectAttributeRef const& dependency : equation.GetDependencies()) {
      // Values on the Bounds object come from outside the program, so they may be read without an
      // earlier equation computing them.
      bool const fromLayout = dependency.GetObjectId().GetKind() == ObjectKind::Bounds;
      EXPECT_TRUE(fromLayout || computed.contains(dependency))
          << RefText(dependency) << " read before computed by " << EquationText(equation);
    }
    // insert reports false for a target that is already computed, so a second equation for the
    // same attribute fails here.
    EXPECT_TRUE(computed.insert(equation.GetTarget()).second) << RefText(equation.GetTarget());
    lines.push_back(EquationText(equation));
  }
  // Sorting waits until after the order check, because the check needs the program's own order.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Returns a default CompileResult when parsing gave no definition; the failed parse expectation
// reports that case.
CompileResult CompileText(std::string const& text, AttributeSets const& sets = DefaultSets()) {
  std::shared_ptr<Definition::Instance> const definition = ParseOk(text);
  if (!definition) return {};
  return CompileWithAttributes(sets, *definition);
}

// Lines "    " * level + text.
std::string L(int level, std::string const& text) { return std::string(4 * level, ' ') + text + "\n"; }

// Writes all four frame attributes of the object on the line above, with width and height fixed at
// 10; for example, Frame(2) adds four lines indented by eight spaces.
std::string Frame(int level, std::string const& x = "0", std::string const& y = "0") {
  return L(level, ".x = " + x) + L(level, ".width = 10") + L(level, ".y = " + y) + L(level, ".height = 10");
}

std::string Views(std::initializer_list<char const*> names) {
  std::string text = "VIEWS\n";
  for (char const* name : names) text += L(1, name);
  return text;
}

// A Text line lists what its written expression reads, a FrameRelation derives a max or mid value
// from position and size, and an Auto line sizes an area from its members' edges.
TEST(LayoutCompilerProgram, TextsBecomeOrderedEquations) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  Case const cases[] = {
      // Split sections; maxX is computed only because b reads it.
      {Views({"a", "b"}) + "HLAYOUT\n" + L(1, "a") + L(2, ".x = 10") + L(2, ".width = 20") + L(1, "b") +
           L(2, ".x = a.maxX") + L(2, ".width = a.width") + "VLAYOUT\n" + L(1, "a, b") + L(2, ".y = 0") +
           L(2, ".height = Bounds.height"),
       {"FrameRelation a.maxX <- a.x a.width", "Text a.height <- Bounds.height", "Text a.width <-", "Text a.x <-",
        "Text a.y <-", "Text b.height <- Bounds.height", "Text b.width <- a.width", "Text b.x <- a.maxX",
        "Text b.y <-"}},
      // An area sized by its members, also through "max".
      {Views({"a", "b"}) + "LAYOUT\n" + L(1, "BoxCarea") + L(2, ".x = 10") + L(2, ".width = auto") +
           L(2, ".y = 0") + L(2, ".height = max(auto, 50)") + L(2, "a") + Frame(3) + L(2, "b") +
           L(3, ".x = a.maxX + 5") + L(3, ".width = 40") + L(3, ".y = a.y") + L(3, ".height = a.height"),
       {"Auto BoxCarea.height(auto) <- a.y a.maxY b.y b.maxY", "Auto BoxCarea.width(auto) <- a.x a.maxX b.x b.maxX",
        "FrameRelation a.maxX <- a.x a.width", "FrameRelation a.maxY <- a.y a.height",
        "FrameRelation b.maxX <- b.x b.width", "FrameRelation b.maxY <- b.y b.height",
        "Text BoxCarea.height <- BoxCarea.height(auto)", "Text BoxCarea.width <- BoxCarea.width(auto)",
        "Text BoxCarea.x <-", "Text BoxCarea.y <-", "Text a.height <-", "Text a.width <-", "Text a.x <-",
        "Text a.y <-", "Text b.height <- a.height", "Text b.width <-", "Text b.x <- a.maxX", "Text b.y <- a.y"}},
      // A padded view: its written frame converts to the real one, what others
      // read of it converts back, and what it supplies is asked for.
      {Views({"a", "label"}) + "LAYOUT\n" + L(1, "label") + Frame(2) + L(1, "a") + L(2, ".x = label.midX") +
           L(2, ".width = label.actualNh") + L(2, ".y = label.baselineExt") + L(2, ".height = 5"),
       {"BaseFromDerived label.actualHeight <- label.npaddingTopInt label.npaddingBottomInt label.height",
        "BaseFromDerived label.actualWidth <- label.npaddingLeftInt label.npaddingRightInt label.width",
        "BaseFromDerived label.actualX <- label.npaddingLeftInt label.x",
        "BaseFromDerived label.actualY <- label.npaddingTopInt label.y",
        "DerivedFromBase label.baselineExt <- label.actualY label.nbaselineInt",
        "DerivedFromBase label.midX <- label.actualMidX label.npaddingLeftInt label.npaddingRightInt",
        "FrameRelation label.actualMidX <- label.actualX label.actualWidth", "Provided label.actualNh <-",
        "Provided label.nbaselineInt <- label.npaddingTopInt label.npaddingBottomInt label.height",
        "Provided label.npaddingBottomInt <-", "Provided label.npaddingLeftInt <-",
        "Provided label.npaddingRightInt <-", "Provided label.npaddingTopInt <-", "Text a.height <-",
        "Text a.width <- label.actualNh", "Text a.x <- label.midX", "Text a.y <- label.baselineExt",
        "Text label.height <-", "Text label.width <-", "Text label.x <-", "Text label.y <-"}},
      // A position read across areas also reads the origins of the areas
      // between the two objects; a view no line mentions gets nothing.
      {Views({"a", "b", "c"}) + "LAYOUT\n" + L(1, "LeftCarea") + Frame(2) + L(2, "a") + Frame(3) + L(1, "b") +
           L(2, ".x = a.maxX") + L(2, ".width = a.width") + L(2, ".y = Bounds.y") + L(2, ".height = 10") +
           L(1, "c"),
       {"FrameRelation a.maxX <- a.x a.width", "Text LeftCarea.height <-", "Text LeftCarea.width <-",
        "Text LeftCarea.x <-", "Text LeftCarea.y <-", "Text a.height <-", "Text a.width <-", "Text a.x <-",
        "Text a.y <-", "Text b.height <-", "Text b.width <- a.width", "Text b.x <- a.maxX LeftCarea.x",
        "Text b.y <- Bounds.y"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    CompileResult const result = CompileText(c.text);
    ASSERT_TRUE(result.ok) << result.error.GetStdString();
    EXPECT_TRUE(result.error.IsEmpty());
    // ProgramLines runs its order checks too, so a misordered program fails even when the lines
    // match.
    EXPECT_EQ(ProgramLines(*result.program), c.lines);
  }
}

// Reuses the last case above (a inside LeftCarea, b reading a, and c mentioned by no line) to
// inspect the maps the compiler keeps beside the equations.
TEST(LayoutCompilerProgram, KeepsAreaMembersAndPairRelations) {
  CompileResult const result = CompileText(Views({"a", "b", "c"}) + "LAYOUT\n" + L(1, "LeftCarea") + Frame(2) +
                                           L(2, "a") + Frame(3) + L(1, "b") + L(2, ".x = a.maxX") +
                                           L(2, ".width = a.width") + L(2, ".y = Bounds.y") + L(2, ".height = 10") +
                                           L(1, "c"));
  ASSERT_TRUE(result.ok) << result.error.GetStdString();
  Program const& program = *result.program;
  // A single LAYOUT section fills only the common member map; split sections fill the other two,
  // as the next test checks.
  EXPECT_FALSE(program.areaMembers.horizontal.has_value());
  EXPECT_FALSE(program.areaMembers.vertical.has_value());
  ASSERT_TRUE(program.areaMembers.common.has_value());
  AreaMembers const& members = *program.areaMembers.common;
  ObjectId const left = ObjectId::MakeArea(AreaId(AreaName(AreaKind::Carea, false, Main::String("LeftCarea"))));
  // There is one entry per object, four in all. a lists LeftCarea as its enclosing area, while the
  // top-level c and LeftCarea itself list none.
  EXPECT_EQ(members.size(), 4u);
  EXPECT_EQ(members.at(ObjectId::MakeView("a")), std::vector<ObjectId>{left});
  EXPECT_TRUE(members.at(ObjectId::MakeView("c")).empty());
  EXPECT_TRUE(members.at(left).empty());

  LayoutAttributes const& plain = *PlainSet();
  // Builds a non-auto reference named through the plain set, the form the pair relation keys use.
  auto const ref = [&](char const* view, Name name) {
    return ObjectAttributeRef(ObjectId::MakeView(view), plain.MakeName(name), false);
  };
  // Relations are keyed by (read attribute, target attribute). a.maxX feeding b.x is active on
  // axis 0 and has LeftCarea in its from-chain because a sits inside that area and b does not,
  // which is why b.x also read LeftCarea.x in the expected lines.
  PairRelation const& across = program.pairRelations.at({ref("a", Name::ActualMaxX), ref("b", Name::ActualX)});
  EXPECT_TRUE(across.active);
  EXPECT_EQ(across.axis, 0u);
  EXPECT_EQ(across.fromChain, std::vector<ObjectId>{left});
  EXPECT_TRUE(across.toChain.empty());
  // The width pair is kept but inactive, which matches b.width reading no area origin in the
  // expected lines.
  EXPECT_FALSE(program.pairRelations.at({ref("a", Name::ActualWidth), ref("b", Name::ActualWidth)}).active);
  ObjectAttributeRef const boundsY(ObjectId::MakeBounds(), plain.MakeName(Name::ActualY), false);
  // Bounds.y is read on axis 1 with an empty chain.
  PairRelation const& fromBounds = program.pairRelations.at({boundsY, ref("b", Name::ActualY)});
  EXPECT_TRUE(fromBounds.active);
  EXPECT_EQ(fromBounds.axis, 1u);
  EXPECT_TRUE(fromBounds.fromChain.empty());

  // The first equation reads nothing but Bounds; the last one is read by none.
  for (ObjectAttributeRef const& dependency : program.equations.front().GetDependencies()) {
    EXPECT_EQ(dependency.GetObjectId().GetKind(), ObjectKind::Bounds);
  }
  // No equation may read the last equation's target.
  for (ProgramEquation const& equation : program.equations) {
    EXPECT_FALSE(equation.GetDependencies().contains(program.equations.back().GetTarget()));
  }
}

// HLAYOUT and VLAYOUT sections each keep their own member map and leave the common one empty.
TEST(LayoutCompilerProgram, SplitSectionsKeepTwoMemberMaps) {
  CompileResult const result = CompileText(Views({"a"}) + "HLAYOUT\n" + L(1, "a") + L(2, ".x = 0") +
                                           L(2, ".width = 1") + "VLAYOUT\n" + L(1, "a") + L(2, ".y = 0") +
                                           L(2, ".height = 1"));
  ASSERT_TRUE(result.ok) << result.error.GetStdString();
  EXPECT_TRUE(result.program->areaMembers.horizontal.has_value());
  EXPECT_TRUE(result.program->areaMembers.vertical.has_value());
  EXPECT_FALSE(result.program->areaMembers.common.has_value());
}

// Compile takes the views themselves and asks each for its attribute set, whereas
// CompileWithAttributes receives the sets directly.
TEST(LayoutCompilerProgram, CompileAsksTheViewsForTheirAttributes) {
  AttributesOnlyView plain(PlainSet());
  AttributesOnlyView padded(PaddedSet());
  std::shared_ptr<Definition::Instance> const definition =
      ParseOk(Views({"a", "label"}) + "LAYOUT\n" + L(1, "a, label") + Frame(2));
  ASSERT_TRUE(definition);
  // The views are passed by pointer, so plain and padded must outlive the call. The padded view's
  // x, y, width and height each convert once, which gives the count of 4 below.
  CompileResult const result =
      Compile({{Main::String("a"), &plain}, {Main::String("label"), &padded}}, *definition);
  ASSERT_TRUE(result.ok) << result.error.GetStdString();
  // Only the padded view converts its written frame.
  EXPECT_EQ(std::count_if(result.program->equations.begin(), result.program->equations.end(),
                          [](ProgramEquation const& e) { return e.GetKind() == ProgramEquationKind::BaseFromDerived; }),
            4);
}

TEST(LayoutCompilerErrors, BadTextsGiveExactMessages) {
  struct Case {
    std::string text;
    std::string error;
  };
  std::string const ab = Views({"a", "b"});
  Case const cases[] = {
      // Per-line checks.
      {Views({"a", "zz"}) + "LAYOUT\n" + L(1, "a, zz") + L(2, ".x = 1"),
       "No view attributes (or no widget) supplied for \"zz\""},
      {Views({"a", "zz"}) + "LAYOUT\n" + L(1, "a") + L(2, ".x = zz.x"),
       "Line 6: No view attributes (or no widget) supplied for \"zz\""},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".actualX = 1"), "Line 6: Unknown target attribute \"a.actualX\""},
      {Views({"label"}) + "LAYOUT\n" + L(1, "label") + L(2, ".npaddingLeftInt = 1"),
       "Line 5: Read-only target attribute \"label.npaddingLeftInt\""},
      {ab + "HLAYOUT\n" + L(1, "a") + L(2, ".height = 1") + "VLAYOUT\n",
       "Line 6: Cannot use target attribute \"a.height\" in \"HLAYOUT\" - wrong axis"},
      {ab + "HLAYOUT\n" + L(1, "a") + L(2, ".x = 0") + "VLAYOUT\n" + L(1, "b") + L(2, ".width = 1"),
       "Line 9: Cannot use target attribute \"b.width\" in \"VLAYOUT\" - wrong axis"},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".width = auto"), "Line 6: Auto not allowed for \"a.width\""},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".width = min(10, max(auto, 2))"),
       "Line 6: Auto not allowed for \"a.width\""},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = b.foo"), "Line 6: Unknown attribute \"b.foo\""},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = .x + 1"),
       "Line 6: Target attribute \"a.x\" cannot depend upon itself"},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = a.x"), "Line 6: Target attribute \"a.x\" cannot depend upon itself"},
      {ab + "LAYOUT\n" + L(1, "RowHarea") + L(2, ".height = auto"),
       "Line 6: Unknown target attribute \"RowHarea.height\""},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = 1") + L(2, ".x = 2"),
       "Line 7: Target attribute \"a.x\" already assigned on line 6"},
      {ab + "HLAYOUT\n" + L(1, "a") + L(2, ".x = 1") + L(2, ".width = b.x") + "VLAYOUT\n" + L(1, "a") +
           L(2, ".y = 0"),
       "Line 7: Object \"b\" is not placed in \"HLAYOUT\""},
      // Only the first section's error is reported.
      {ab + "HLAYOUT\n" + L(1, "a") + L(2, ".y = 1") + "VLAYOUT\n" + L(1, "a") + L(2, ".x = 1"),
       "Line 6: Cannot use target attribute \"a.y\" in \"HLAYOUT\" - wrong axis"},
      // Frames.
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = 0") + L(2, ".width = 1") + L(2, ".midX = 0") + L(2, ".y = 0") +
           L(2, ".height = 1"),
       "Bad assigned horizontal attribute set for \"a\": \"x\", \"midX\", \"width\""},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = 0") + L(2, ".y = 0") + L(2, ".height = 1"),
       "Bad assigned horizontal attribute set for \"a\": \"x\""},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = b.width") + L(2, ".width = 1") + L(2, ".y = 0") +
           L(2, ".height = 1") + L(1, "b"),
       "No assigned horizontal attributes for \"b\""},
      {ab + "LAYOUT\n" + L(1, "BoxCarea") + L(2, ".x = 0") + L(2, ".width = 1"),
       "No assigned vertical attributes for \"BoxCarea\""},
      {ab + "LAYOUT\n" + L(1, "BoxCarea") + L(2, ".x = 0") + L(2, ".width = auto") + L(2, ".y = 0") +
           L(2, ".height = 1") + L(2, "a"),
       "No assigned horizontal attributes for \"a\""},
      {Views({"label"}) + "LAYOUT\n" + L(1, "label") + Frame(2) + L(2, ".actualX = 1"),
       "Bad assigned horizontal attribute set for \"label\": \"actualX\", \"x\", \"width\""},
      {Views({"a", "zz"}) + "LAYOUT\n" + L(1, "BoxCarea") + L(2, ".x = 0") + L(2, ".width = auto") +
           L(2, ".y = 0") + L(2, ".height = 1") + L(2, "zz"),
       "Line 7: No view attributes (or no widget) supplied for \"zz\""},
      // Cycles, in reference order whatever the text's order.
      {ab + "LAYOUT\n" + L(1, "b") + L(2, ".x = 0") + L(2, ".width = a.width") + L(2, ".y = 0") +
           L(2, ".height = 1") + L(1, "a") + L(2, ".x = 0") + L(2, ".width = b.width") + L(2, ".y = 0") +
           L(2, ".height = 1"),
       "Cyclic dependencies: a.width, b.width"},
      {ab + "LAYOUT\n" + L(1, "a") + L(2, ".x = .maxX - 10") + L(2, ".width = 1") + L(2, ".y = 0") +
           L(2, ".height = 1"),
       "Cyclic dependencies: a.x, a.maxX"},
      // What a pass could not compute is refused here, with its line: a view
      // in an area that lacks an axis of the view.
      {ab + "LAYOUT\n" + L(1, "RowHarea") + L(2, ".x = 0") + L(2, ".width = 100") + L(2, "a") + Frame(3),
       "Line 8: View \"a\" cannot be placed in \"RowHarea\" - no vertical attributes"},
      {ab + "LAYOUT\n" + L(1, "ColVarea") + L(2, ".y = 0") + L(2, ".height = 100") + L(2, "a") + Frame(3),
       "Line 8: View \"a\" cannot be placed in \"ColVarea\" - no horizontal attributes"},
      {ab + "LAYOUT\n" + L(1, "b") + Frame(2) + L(1, "RowHarea") + L(2, ".x = 0") + L(2, ".width = 100") +
           L(2, "a") + L(3, ".y = b.y"),
       "Line 14: Unknown attribute \"RowHarea.y\""},
      {ab + "LAYOUT\n" + L(1, "BoxCarea") + Frame(2) + L(2, "TopVarea") + L(3, ".y = 0") + L(3, ".height = 1") +
           L(1, "RowHarea") + L(2, ".x = 0") + L(2, ".width = auto") + L(2, "SubVarea"),
       "Line 15: Auto for \"RowHarea.width\" cannot span \"SubVarea\" - no horizontal attributes"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    CompileResult const result = CompileText(c.text);
    // Checking ok, the null program and the message together means a failing compile must not
    // leave a partial program behind.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.program, nullptr);
    EXPECT_EQ(result.error.GetStdString(), c.error);
  }
}

// zz has no attribute set, yet a name with no equations under it compiles; contrast the first
// error case, where zz's list carried an equation.
TEST(LayoutCompilerErrors, NameListsWithoutEquationsAreNotChecked) {
  CompileResult const result = CompileText(Views({"a", "zz"}) + "LAYOUT\n" + L(1, "a") + Frame(2) + L(1, "zz"));
  EXPECT_TRUE(result.ok) << result.error.GetStdString();
}

}  // namespace
