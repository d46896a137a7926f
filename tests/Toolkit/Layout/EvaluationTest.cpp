/*
 * Tests the unit conversions and coordinate rounding, then the expression evaluator running
 * against a small fixture of two views, stored computed values and pair relations. Expressions are
 * postfix lists built with the support helpers. Each evaluation uses the fixture's target a.y, so
 * bare attributes read object a, and every referenced value needs a pair relation to that target.
 * Numbers and operator results snap to the pixel grid for the given scale, while lone references
 * and auto values come back as stored. Missing data throws std::out_of_range, and malformed lists
 * fail a check that stops the program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "Toolkit/Layout/ComputedValues.hpp"
#include "Toolkit/Layout/Evaluation.hpp"
#include "Toolkit/Layout/Unit.hpp"
#include "LayoutEvalSupport.hpp"
#include "LayoutFakeViews.hpp"

namespace Main::Ui {
namespace {

using namespace LayoutTesting;
using Framer::ObjectAttributeRef;
using Framer::ObjectId;
using Name = StandardLayoutAttributeName;
using Kind = EE::OperatorKind;

TEST(LayoutUnit, ConvertsLengthsAndRectanglesBetweenUnits) {
  struct Case {
    Unit from, to;
    double value, scale, expected;
  };
  // Pixels to points divides by the scale and points to pixels multiplies: 3 px at scale 2 is 1.5
  // pt, and 3 pt is 6 px. Converting to the same unit leaves the value unchanged.
  for (Case const& c : {Case{Unit::Pixels, Unit::Points, 3, 2, 1.5}, Case{Unit::Points, Unit::Pixels, 3, 2, 6},
                        Case{Unit::Points, Unit::Points, 3, 2, 3}, Case{Unit::Pixels, Unit::Pixels, 3, 2, 3},
                        Case{Unit::Pixels, Unit::Points, 1, 3, 1.0 / 3}}) {
    EXPECT_EQ(ConvertLengthBetweenUnits(c.from, c.to, c.value, c.scale), c.expected) << c.value << " at " << c.scale;
  }
  Rect const r = ConvertRectBetweenUnits(Unit::Pixels, Unit::Points, Rect{{10, 20}, {200, 100}}, 2);
  EXPECT_EQ(r, (Rect{{5, 10}, {100, 50}}));
  // The point and size forms take two coordinates before the scale: 1, 2 pt at scale 3 give 3, 6
  // px.
  EXPECT_EQ(ConvertPointBetweenUnits(Unit::Points, Unit::Pixels, 1, 2, 3), std::make_pair(3.0, 6.0));
  EXPECT_EQ(ConvertSizeBetweenUnits(Unit::Pixels, Unit::Points, 3, 6, 3), std::make_pair(1.0, 2.0));
}

TEST(LayoutUnit, RoundsCoordinatesWithTheBias) {
  struct Case {
    Unit unit;
    double value, scale, expected;
  };
  // Points snap to the pixel grid of the scale: 10.2495 pt at scale 2 is 20.499 px, which goes up
  // to 21 and back to 10.5, while 10.24 (20.48 px) goes down to 10.0. Pixel values snap to whole
  // pixels whatever the scale, so 2.4985 at scale 7 gives 2.0.
  for (Case const& c : {Case{Unit::Points, 10.2495, 2, 10.5}, Case{Unit::Points, 10.24, 2, 10.0},
                        Case{Unit::Points, 0.4995, 1, 1.0}, Case{Unit::Points, 0.498, 1, 0.0},
                        Case{Unit::Points, -0.751, 2, -0.5}, Case{Unit::Points, 0.5, 1, 1.0},
                        Case{Unit::Points, 1.0 / 3, 3, 1.0 / 3}, Case{Unit::Pixels, 2.5, 2, 3.0},
                        Case{Unit::Pixels, -2.5, 2, -2.0}, Case{Unit::Pixels, 2.4985, 7, 2.0}}) {
    EXPECT_DOUBLE_EQ(RoundCoordinateForUnit(c.unit, c.value, c.scale), c.expected) << c.value << " at " << c.scale;
  }
  // -0.5 rounds up to zero but keeps its negative sign.
  EXPECT_TRUE(std::signbit(RoundCoordinateForUnit(Unit::Points, -0.5, 1)));
}

class LayoutEvaluation : public ::testing::Test {
 protected:
  // a and b share one plain attribute set; the values stored here are what the expressions below
  // read.
  LayoutEvaluation() {
    views_ = {{"a", &a_}, {"b", &b_}};
    Store(aId_, Name::ActualX, 3.3);
    Store(aId_, Name::ActualWidth, 10.3);
    Store(bId_, Name::ActualX, 5.25);
    // The target a.y supplies the object for bare attributes such as Attr("x") and forms the
    // second half of each relation key.
    target_.emplace(aId_, Plain().MakeName(Name::ActualY), false);
    // Every reference an expression below makes from the target is known to the program.
    for (Name name : {Name::ActualX, Name::ActualWidth}) {
      // These relations add no area offsets, so b.x evaluates to its stored 5.25.
      Relate(ObjectAttributeRef(aId_, Plain().MakeName(name), false), Framer::PairRelation{});
    }
    Relate(ObjectAttributeRef(bId_, Plain().MakeName(Name::ActualX), false), Framer::PairRelation{});
  }

  LayoutAttributes const& Plain() { return *attributes_; }
  void Store(ObjectId const& object, Name name, double value, bool isAuto = false) {
    // Each reference can be stored only once; storing a.x a second time fails a check.
    Framer::StoreComputedValue(values_, ObjectAttributeRef(object, Plain().MakeName(name), isAuto), value);
  }
  void Relate(ObjectAttributeRef const& referenced, Framer::PairRelation relation) {
    // Assignment replaces any earlier relation for the same pair, which the relation test relies
    // on when it relates b.x twice.
    program_.pairRelations[{referenced, *target_}] = std::move(relation);
  }
  double Evaluate(EE::Instance const& expression, double scale) {
    return Framer::EvaluateExpression(scale, views_, program_, values_, *target_, expression);
  }

  // Declared before a_ and b_ so that it is initialized before they are built from it.
  std::shared_ptr<LayoutAttributes> attributes_ = MakePlainAttributes();
  AttributesOnlyView a_{attributes_};
  AttributesOnlyView b_{attributes_};
  Framer::ViewsMap views_;
  ObjectId aId_ = ObjectId::MakeView("a");
  ObjectId bId_ = ObjectId::MakeView("b");
  Framer::ComputedValues values_ = Framer::MakeComputedValues();
  Framer::Program program_;
  std::optional<ObjectAttributeRef> target_;
};

TEST_F(LayoutEvaluation, NumbersAndOperatorsRoundToThePixelGrid) {
  struct Case {
    std::unique_ptr<EE::Instance> expression;
    double scale;
    double expected;
    char const* text;
  };
  // a.width + 2 * 4px at scale 2 is 10.3 + 2 * 2 = 14.3 pt. That is 28.6 px, which rounds to 29
  // px, or 14.5 pt. 1.2 * 3 gives 3 because 1.2 is first snapped to 1.
  Case cases[] = {
      {Expr(Num(0.25)), 2, 0.5, "0.25"},
      {Expr(Num(0.25)), 1, 0.0, "0.25"},
      {Expr(Num(0.5)), 1, 1.0, "0.5"},
      {Expr(Int(1), Int(2), Op(Kind::Divide)), 1, 1.0, "1 / 2"},
      {Expr(Int(3, true)), 2, 1.5, "3px"},
      {Expr(Int(3, true)), 1, 3.0, "3px"},
      {Expr(Int(1, true)), 3, 1.0 / 3, "1px, unrounded"},
      {Expr(Int(10), Int(4), Op(Kind::Divide)), 1, 3.0, "10 / 4"},
      {Expr(Int(10), Int(4), Op(Kind::Divide)), 2, 2.5, "10 / 4"},
      {Expr(Int(7), Int(2), Op(Kind::Subtract)), 1, 5.0, "left minus right"},
      {Expr(Int(7), Op(Kind::UnaryPlus)), 1, 7.0, "+7"},
      {Expr(Num(1.2), Int(3), Op(Kind::Multiply)), 1, 3.0, "1.2 is read as 1"},
      {Expr(Call("max", Expr(Int(1)), Expr(Int(2)), Expr(Int(3)))), 1, 3.0, "max(1, 2, 3)"},
      {Expr(Call("min", Expr(Int(2)), Expr(Num(2.25)))), 1, 2.0, "min(2, 2.25)"},
      {Expr(Call("max", Expr(Num(1.5, true)), Expr(Int(0)))), 2, 1.0, "max(1.5px, 0): the result is rounded"},
      {Expr(Ref(aId_, "width"), Int(2), Int(4, true), Op(Kind::Multiply), Op(Kind::Add)), 2, 14.5,
       "a.width + 2 * 4px"},
      {Expr(Attr("x"), Op(Kind::UnaryMinus)), 1, -3.0, "-x rounds after negating"},
      {Expr(Call("max", Expr(Attr("width")), Expr(Int(10)))), 2, 10.5, "max(width, 10) reads the target's object"},
      {Expr(Ref(bId_, "x")), 1, 5.25, "a lone reference is not rounded"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(Evaluate(*c.expression, c.scale), c.expected) << c.text << " at " << c.scale;
  }
}

TEST_F(LayoutEvaluation, ExactHalvesGoTowardsPositiveInfinity) {
  double const negativeHalf = Evaluate(*Expr(Num(-0.5)), 1);
  EXPECT_EQ(negativeHalf, 0.0);
  EXPECT_TRUE(std::signbit(negativeHalf));
  // (0 - 1) / 2 is -0.5 and rounds like the literal, to negative zero.
  double const quotient = Evaluate(*Expr(Int(0), Int(1), Op(Kind::Subtract), Int(2), Op(Kind::Divide)), 1);
  EXPECT_EQ(quotient, 0.0);
  EXPECT_TRUE(std::signbit(quotient));
}

TEST_F(LayoutEvaluation, DivisionByZeroGivesNonFiniteValues) {
  EXPECT_EQ(Evaluate(*Expr(Int(1), Int(0), Op(Kind::Divide)), 2), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Evaluate(*Expr(Int(-1), Int(0), Op(Kind::Divide)), 2), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Evaluate(*Expr(Int(0), Int(0), Op(Kind::Divide)), 2)));
  // 1 / 0 * 0 is infinity times zero, which is NaN.
  EXPECT_TRUE(std::isnan(Evaluate(*Expr(Int(1), Int(0), Op(Kind::Divide), Int(0), Op(Kind::Multiply)), 1)));
}

TEST_F(LayoutEvaluation, ReferencesAndAutoReturnStoredValuesUnrounded) {
  // 0.1 + 0.2 is not exactly 0.3, so exact equality shows that the auto value comes back
  // unrounded.
  double const stored = 0.1 + 0.2;
  Store(aId_, Name::ActualY, stored, true);
  EXPECT_EQ(Evaluate(*Expr(Auto()), 1), stored);
  EXPECT_EQ(Evaluate(*Expr(Auto(), Op(Kind::UnaryMinus)), 1), -0.0);
  // Negation rounds: -0.30000000000000004 at scale 4 is -1.2 px, which gives -0.25; at scale 1 it
  // snaps to zero.
  EXPECT_EQ(Evaluate(*Expr(Auto(), Op(Kind::UnaryMinus)), 4), -0.25);
}

TEST_F(LayoutEvaluation, ActiveRelationsCarryPositionsBetweenAreas) {
  auto const area = [](char const* name, int64_t number) {
    Framer::AreaId id(Framer::AreaName(Framer::AreaKind::Harea, true, name));
    id.SetNumber(number);
    return ObjectId::MakeArea(id);
  };
  ObjectId const inner = area("inner", 1);
  ObjectId const outer = area("outer", 2);
  ObjectId const other = area("other", 3);
  Store(inner, Name::ActualX, 20);
  Store(outer, Name::ActualX, 100);
  Store(other, Name::ActualX, 7);
  Relate(ObjectAttributeRef(bId_, Plain().MakeName(Name::ActualX), false),
         Framer::PairRelation{true, 0, {inner, outer}, {other}});
  // Origins on the from-chain are added and those on the to-chain subtracted: 5.25 + 20 + 100 - 7
  // = 118.25.
  EXPECT_EQ(Evaluate(*Expr(Ref(bId_, "x")), 1), 5.25 + 20 + 100 - 7);

  // An origin missing from the values ends the pass like any missing value.
  Relate(ObjectAttributeRef(bId_, Plain().MakeName(Name::ActualX), false),
         Framer::PairRelation{true, 0, {area("unknown", 4)}, {}});
  EXPECT_THROW(Evaluate(*Expr(Ref(bId_, "x")), 1), std::out_of_range);
}

TEST_F(LayoutEvaluation, MissingValuesRelationsAndFunctionsThrow) {
  EXPECT_THROW(Evaluate(*Expr(Attr("maxX")), 1), std::out_of_range);  // no pair relation
  EXPECT_THROW(Evaluate(*Expr(Auto()), 1), std::out_of_range);        // no automatic value
  EXPECT_THROW(Evaluate(*Expr(Call("avg", Expr(Int(1)), Expr(Int(2)))), 1), std::out_of_range);
  // The relation alone is not enough, because a.maxX still has no stored value.
  Relate(ObjectAttributeRef(aId_, Plain().MakeName(Name::ActualMaxX), false), Framer::PairRelation{});
  EXPECT_THROW(Evaluate(*Expr(Attr("maxX")), 1), std::out_of_range);  // no value
}

TEST_F(LayoutEvaluation, MalformedPostfixListsStopTheProgram) {
  // An empty list, a leftover operand, an operator missing an operand, max with one argument, a
  // second store and an unknown view each fail a check.
  EXPECT_DEATH(Evaluate(*Expr(), 1), "Check failed");
  EXPECT_DEATH(Evaluate(*Expr(Int(1), Int(2)), 1), "Check failed");
  EXPECT_DEATH(Evaluate(*Expr(Int(1), Op(Kind::Add)), 1), "Check failed");
  EXPECT_DEATH(Evaluate(*Expr(Call("max", Expr(Int(1)))), 1), "Check failed");
  EXPECT_DEATH(Store(aId_, Name::ActualX, 1), "Check failed");
  EXPECT_DEATH(Framer::GetObjectLayoutAttributesFromViews(views_, ObjectId::MakeView("c")), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
