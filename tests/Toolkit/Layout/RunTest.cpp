/*
 * Tests for Framer::RunProgram, which takes a views map, a program of equations, pair relations
 * and area memberships, plus bounds, a unit and a scale, and returns a frame for each view. The
 * LayoutRun fixture keeps the map and the program in step: AddView puts a view in both, Text
 * appends an equation along with a relation for each attribute it reads, and Run stores the result
 * that Frame reads back. The cases trace bounds conversion, rounding, clamping of bad values,
 * local areas, frame relations, values supplied by views, and programs that fail their checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "LayoutEvalSupport.hpp"
#include "LayoutFakeViews.hpp"
#include "Toolkit/Layout/Run.hpp"

namespace Main::Ui {
namespace {

using namespace LayoutTesting;
using Framer::ObjectAttributeRef;
using Framer::ObjectId;
using Framer::ProgramEquation;
using Name = StandardLayoutAttributeName;
using Kind = EE::OperatorKind;

// Each area in a test gets its own number, so ids built with the same kind stay distinct.
ObjectId MakeLocalArea(Framer::AreaKind kind, char const* name, int64_t number) {
  Framer::AreaId id(Framer::AreaName(kind, true, name));
  id.SetNumber(number);
  return ObjectId::MakeArea(id);
}

class LayoutRun : public ::testing::Test {
 protected:
  // AddView emplaces into the common area members, so they must exist first; tests that reset
  // program_ emplace them again.
  LayoutRun() { program_.areaMembers.common.emplace(); }

  // views_ owns each view while map_ holds only its raw pointer, so views must outlive every Run;
  // without a given set a view uses the shared plain_ attributes.
  AttributesOnlyView& AddView(char const* name, std::shared_ptr<LayoutAttributes> attributes = nullptr,
                              AttributesOnlyView::ValueFunction values = {}) {
    views_.push_back(std::make_unique<AttributesOnlyView>(attributes ? attributes : plain_, std::move(values)));
    map_[name] = views_.back().get();
    program_.areaMembers.common->emplace(ObjectId::MakeView(name), std::vector<ObjectId>{});
    return *views_.back();
  }
  // The attribute name is made from the set the views map gives for that object, so views, bounds
  // and areas are each resolved through their own set.
  ObjectAttributeRef At(ObjectId const& object, Name name, bool isAuto = false) {
    return ObjectAttributeRef(object, Framer::GetObjectLayoutAttributesFromViews(map_, object).MakeName(name), isAuto);
  }
  // A layout line: the target's equation, with an inactive relation for each reference it makes.
  void Text(ObjectAttributeRef const& target, std::unique_ptr<EE::Instance> expression) {
    // A reference of kind Attribute names only an attribute, so it reads from the target's own
    // object; any other reference carries its object.
    for (EE::Term const& term : expression->terms) {
      if (term.kind == EE::TermKind::Operand && term.operand.kind == EE::OperandKind::Reference) {
        Framer::Definition::NameReference const& reference = *term.operand.reference;
        ObjectId const object = reference.GetKind() == Framer::Definition::NameReferenceKind::Attribute
                                    ? target.GetObjectId()
                                    : reference.GetObject();
        LayoutAttributes const& set = Framer::GetObjectLayoutAttributesFromViews(map_, object);
        ObjectAttributeRef const referenced(
            object, LayoutAttributeName::MakeFromText(reference.GetAttribute(), set.GetNameDmap().GetBackward()),
            false);
        // The key runs from the read attribute to the target, with a default relation as its
        // value.
        program_.pairRelations[{referenced, target}] = Framer::PairRelation{};
      }
    }
    program_.equations.push_back(ProgramEquation::MakeTextEquation(target, {}, std::move(expression), 1));
  }
  void Place(char const* name, std::unique_ptr<EE::Instance> x, std::unique_ptr<EE::Instance> y,
             std::unique_ptr<EE::Instance> width, std::unique_ptr<EE::Instance> height) {
    ObjectId const object = ObjectId::MakeView(name);
    Text(At(object, Name::ActualX), std::move(x));
    Text(At(object, Name::ActualY), std::move(y));
    Text(At(object, Name::ActualWidth), std::move(width));
    Text(At(object, Name::ActualHeight), std::move(height));
  }
  // Returns the first frame, or an empty Rect when no view exists; the full result stays in
  // result_ for Frame.
  Rect Run(Rect bounds = {{0, 0}, {200, 100}}, Unit unit = Unit::Points, double scale = 1) {
    result_ = Framer::RunProgram(map_, program_, bounds, unit, scale);
    return result_->frames.empty() ? Rect{} : result_->frames.begin()->second;
  }
  // at() throws when no frame has that name.
  Rect Frame(char const* name) { return result_->frames.at(name); }

  std::shared_ptr<LayoutAttributes> plain_ = MakePlainAttributes();
  std::vector<std::unique_ptr<AttributesOnlyView>> views_;
  Framer::ViewsMap map_;
  Framer::Program program_;
  std::shared_ptr<Framer::Result> result_;
  ObjectId const bounds_ = ObjectId::MakeBounds();
};

TEST_F(LayoutRun, UnplacedViewsGetEmptyFrames) {
  Run();
  EXPECT_TRUE(result_->frames.empty());
  AddView("a");
  AddView("b");
  Run();
  EXPECT_EQ(result_->frames.size(), 2u);
  EXPECT_EQ(Frame("a"), Rect{});
  EXPECT_EQ(Frame("b"), Rect{});
}

// At scale 2 in pixels, 200 by 100 becomes 100 by 50 points, so midX is 50, maxY 50, width 100 and
// height 50. With origin (10, 20) at scale 1, midX is 10 + 100 = 110 and maxY is 20 + 100 = 120.
TEST_F(LayoutRun, BoundsArePresetInPoints) {
  AddView("a");
  Place("a", Expr(Ref(bounds_, "midX")), Expr(Ref(bounds_, "maxY")), Expr(Ref(bounds_, "width")),
        Expr(Ref(bounds_, "height")));
  Run(Rect{{0, 0}, {200, 100}}, Unit::Pixels, 2);
  EXPECT_EQ(Frame("a"), (Rect{{50, 50}, {100, 50}}));
  Run(Rect{{10, 20}, {200, 100}}, Unit::Points, 1);
  EXPECT_EQ(Frame("a"), (Rect{{110, 120}, {200, 100}}));
}

TEST_F(LayoutRun, FramesAreRoundedFieldByField) {
  struct Case {
    double x, width, scale, expectedX, expectedWidth;
  };
  // Pixel numbers keep the values unrounded until the frame is made.
  for (Case const& c : {Case{10.2495, 10.24, 2, 10.5, 10.0}, Case{0.4995, 0.498, 1, 1.0, 0.0},
                        Case{-0.751, 3, 2, -0.5, 3}, Case{0.3, 0.3, 1, 0, 0}}) {
    // Each case starts from an empty program and map, so only this case's view and its four
    // equations take part.
    program_ = Framer::Program{};
    program_.areaMembers.common.emplace();
    map_.clear();
    AddView("a");
    // Inputs are multiplied by the scale so that each one enters as a pixel number.
    Place("a", Expr(Num(c.x * c.scale, true)), Expr(Int(0)), Expr(Num(c.width * c.scale, true)), Expr(Int(0)));
    Run({}, Unit::Points, c.scale);
    EXPECT_DOUBLE_EQ(Frame("a").origin.x, c.expectedX) << c.x;
    EXPECT_DOUBLE_EQ(Frame("a").size.width, c.expectedWidth) << c.width;
  }
}

// View a's width of -5 is clamped to 0 and each 0/0 gives 0. In b, every division by zero gives 0
// and the height of 7 stays.
TEST_F(LayoutRun, SizesAreClampedAndNoNonFiniteValueReachesAFrame) {
  AddView("a");
  AddView("b");
  AddView("c");
  Place("a", Expr(Int(-5)), Expr(Int(0), Int(0), Op(Kind::Divide)), Expr(Int(-5)),
        Expr(Int(0), Int(0), Op(Kind::Divide)));
  Place("b", Expr(Int(1), Int(0), Op(Kind::Divide)), Expr(Int(-1), Int(0), Op(Kind::Divide)),
        Expr(Int(1), Int(0), Op(Kind::Divide)), Expr(Int(7)));
  // Values read from a non-finite one stay finite too.
  Place("c", Expr(Ref(ObjectId::MakeView("b"), "x"), Int(3), Op(Kind::Add)), Expr(Int(0)),
        Expr(Ref(ObjectId::MakeView("b"), "width"), Int(2), Op(Kind::Add)), Expr(Int(1e9), Int(1e9), Op(Kind::Multiply)));
  // View c reads b's x and width after they became 0, giving 3 and 2, while 1e9 * 1e9 is finite
  // and stays as 1e18.
  Run();
  EXPECT_EQ(Frame("a"), (Rect{{-5, 0}, {0, 0}}));
  EXPECT_EQ(Frame("b"), (Rect{{0, 0}, {0, 7}}));
  EXPECT_EQ(Frame("c"), (Rect{{3, 0}, {2, 1e18}}));
}

// m1 and m2 belong to inner and outer, and inner sits within outer; the empty area has no members.
TEST_F(LayoutRun, LocalAreasGiveAutomaticSpansAndOffsetTheirMembers) {
  ObjectId const inner = MakeLocalArea(Framer::AreaKind::Carea, "inner", 1);
  ObjectId const outer = MakeLocalArea(Framer::AreaKind::Carea, "outer", 2);
  ObjectId const empty = MakeLocalArea(Framer::AreaKind::Harea, "empty", 3);
  AddView("m1");
  AddView("m2");
  AddView("probe");
  ObjectId const m1 = ObjectId::MakeView("m1");
  ObjectId const m2 = ObjectId::MakeView("m2");
  (*program_.areaMembers.common)[m1] = {inner, outer};
  (*program_.areaMembers.common)[m2] = {inner, outer};
  (*program_.areaMembers.common)[inner] = {outer};
  Place("m1", Expr(Int(10)), Expr(Int(5)), Expr(Int(40)), Expr(Int(1)));
  Place("m2", Expr(Int(30)), Expr(Int(0)), Expr(Int(10)), Expr(Int(1)));
  for (ObjectId const& member : {m1, m2}) {
    // Each member's maxX comes from its x plus its width, giving the right edges that inner's
    // automatic width spans.
    program_.equations.push_back(ProgramEquation::MakeFrameRelationEquation(
        At(member, Name::ActualMaxX), {}, {Name::ActualX, Name::ActualWidth}));
  }
  // inner spans m1 from 10 to 50 and m2 from 30 to 40, so its width is 40. With no members, empty
  // gets a width of 0.
  program_.equations.push_back(ProgramEquation::MakeAutoEquation(At(inner, Name::ActualWidth, true), {}, {m1, m2}));
  program_.equations.push_back(ProgramEquation::MakeAutoEquation(At(empty, Name::ActualWidth, true), {}, {}));
  Text(At(inner, Name::ActualWidth), Expr(Auto()));
  Text(At(empty, Name::ActualWidth), Expr(Auto()));
  Text(At(inner, Name::ActualX), Expr(Int(20)));
  Text(At(inner, Name::ActualY), Expr(Int(2)));
  Text(At(outer, Name::ActualX), Expr(Int(100)));
  Text(At(outer, Name::ActualY), Expr(Int(0)));
  Place("probe", Expr(Ref(empty, "width")), Expr(Int(0)), Expr(Ref(inner, "width")), Expr(Int(0)));
  // Members are offset by every area they belong to: m1's x is 10 + 20 + 100 = 130 and its y is 5
  // + 2 + 0 = 7; m2 gets 30 + 120 = 150 and 0 + 2 = 2.
  Run();
  EXPECT_EQ(Frame("probe"), (Rect{{0, 0}, {40, 0}}));
  EXPECT_EQ(Frame("m1"), (Rect{{130, 7}, {40, 1}}));
  EXPECT_EQ(Frame("m2"), (Rect{{150, 2}, {10, 1}}));
}

TEST_F(LayoutRun, FrameRelationsCompleteAnAxis) {
  AddView("p");
  AddView("q");
  ObjectId const p = ObjectId::MakeView("p");
  ObjectId const q = ObjectId::MakeView("q");
  Text(At(p, Name::ActualMaxX), Expr(Int(120)));
  Text(At(p, Name::ActualWidth), Expr(Int(40)));
  Text(At(p, Name::ActualY), Expr(Int(10)));
  Text(At(p, Name::ActualMidY), Expr(Int(30)));
  // Given maxX 120 and width 40, x is 80 and midX 100. Given y 10 and midY 30, height is 40 and
  // maxY 50, which q then reads.
  for (Name target : {Name::ActualX, Name::ActualMidX}) {
    program_.equations.push_back(
        ProgramEquation::MakeFrameRelationEquation(At(p, target), {}, {Name::ActualMaxX, Name::ActualWidth}));
  }
  for (Name target : {Name::ActualHeight, Name::ActualMaxY}) {
    program_.equations.push_back(
        ProgramEquation::MakeFrameRelationEquation(At(p, target), {}, {Name::ActualY, Name::ActualMidY}));
  }
  Place("q", Expr(Ref(p, "midX")), Expr(Ref(p, "maxY")), Expr(Int(0)), Expr(Int(0)));
  Run();
  EXPECT_EQ(Frame("p"), (Rect{{80, 10}, {40, 40}}));
  EXPECT_EQ(Frame("q"), (Rect{{100, 50}, {0, 0}}));
}

TEST_F(LayoutRun, ViewsSupplyProvidedValues) {
  auto const natural = LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden,
                                              [](LayoutAttributes& set) { set.AddProvidedAttribute(Name::ActualNw); });
  double seenScale = 0;
  // The view is asked only for its provided attribute, with nothing known yet, and receives the
  // run's scale.
  AddView("label", natural, [&](LayoutAttributeName const& name, auto const& known, double scale) {
    EXPECT_TRUE(name.IsStandard(Name::ActualNw));
    EXPECT_TRUE(known.empty());
    seenScale = scale;
    return 42.25;
  });
  ObjectId const label = ObjectId::MakeView("label");
  program_.equations.push_back(ProgramEquation::MakeProvidedEquation(At(label, Name::ActualNw), {}));
  Place("label", Expr(Int(0)), Expr(Int(0)), Expr(Attr(natural->MakeName(Name::ActualNw).GetText())), Expr(Int(0)));
  Run({}, Unit::Points, 2);
  // At scale 2, 42.25 lands on the half-point grid as 42.5.
  EXPECT_EQ(Frame("label").size.width, 42.5);
  EXPECT_EQ(seenScale, 2);
}

TEST_F(LayoutRun, ProgramsThatDoNotFitTheirViewsStopTheProgram) {
  AddView("a");
  Text(At(ObjectId::MakeView("a"), Name::ActualX), Expr(Int(1)));
  // Each death check runs in a child process, so the program_ edits after it still build on the
  // parent's state.
  EXPECT_DEATH(Run(), "Check failed");  // x without the rest of the frame
  Text(At(ObjectId::MakeView("a"), Name::ActualX), Expr(Int(2)));
  EXPECT_DEATH(Run(), "Check failed");  // two equations for one target

  // The new program has horizontal area members only: no common and no vertical ones.
  program_ = Framer::Program{};
  program_.areaMembers.horizontal.emplace();
  EXPECT_DEATH(Run(), "Check failed");  // no vertical area
  // A view name mapped to a null pointer also fails a check.
  map_["null"] = nullptr;
  EXPECT_DEATH(Run(), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
