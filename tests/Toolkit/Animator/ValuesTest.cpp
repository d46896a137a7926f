#include "Toolkit/Animator/Values.hpp"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Main::Ui::Animator {
namespace {

TEST(AnimatorValuesTest, NearlyEqualComparesEveryComponentWithTheSinglePrecisionTolerance) {
  struct Case {
    char const* name;
    std::shared_ptr<Value> a;
    std::shared_ptr<Value> b;
    bool nearlyEqual;
  } const cases[] = {
      {"0 and 0.001", MakeFloatValue(0), MakeFloatValue(0.001), true},
      {"0 and 0.0011", MakeFloatValue(0), MakeFloatValue(0.0011), false},
      {"0 and -0.0009", MakeFloatValue(0), MakeFloatValue(-0.0009), true},
      {"rect, width 0.002 apart", MakeRectValue({{0, 0}, {10, 10}}), MakeRectValue({{0, 0}, {10.002, 10}}), false},
      {"rect, each 0.0005 apart", MakeRectValue({{0, 0}, {10, 10}}),
       MakeRectValue({{0.0005, 0.0005}, {10.0005, 10.0005}}), true},
      {"point, y 0.002 apart", MakePointValue({1, 2}), MakePointValue({1, 2.002}), false},
      {"size, within", MakeSizeValue({1, 2}), MakeSizeValue({1.0009, 1.9991}), true},
      {"colour, alpha 0.002 apart", MakeRgbaColorValue({0, 0, 0, 1}), MakeRgbaColorValue({0, 0, 0, 0.998}), false},
      {"mutable and immutable", MakeFloatMutableValue(2), MakeFloatValue(2.0005), true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a->IsNearlyEqual(c.b.get()), c.nearlyEqual);
    EXPECT_EQ(c.b->IsNearlyEqual(c.a.get()), c.nearlyEqual);
  }
}

TEST(AnimatorValuesTest, NativeObjectsAreBoxedOnceAndComparedByKind) {
  auto const rect = MakeRectValue({{1, 2}, {3, 4}});
  NativeObject const& boxed = rect->GetNativeObject();
  EXPECT_EQ(*boxed, QVariant(QRectF(1, 2, 3, 4)));
  EXPECT_EQ(rect->GetNativeObject(), boxed) << "cached";
  EXPECT_EQ(rect->GetLayerObject(), boxed);
  EXPECT_EQ(*MakePointValue({1, 2})->GetNativeObject(), QVariant(QPointF(1, 2)));
  EXPECT_EQ(*MakeSizeValue({3, 4})->GetNativeObject(), QVariant(QSizeF(3, 4)));
  EXPECT_EQ(MakeFloatValue(0.5)->GetNativeObject()->toDouble(), 0.5);

  auto box = [](QVariant value) { return std::make_shared<QVariant const>(std::move(value)); };
  EXPECT_TRUE(rect->IsNearlyEqualToLayerObject(box(QRectF(1.0005, 2, 3, 3.9995))));
  EXPECT_FALSE(rect->IsNearlyEqualToLayerObject(box(QRectF(1, 2, 3, 4.01))));
  EXPECT_TRUE(MakeFloatValue(1)->IsNearlyEqualToLayerObject(box(QVariant(1.0009))));
  EXPECT_TRUE(MakeFloatValue(2)->IsNearlyEqualToLayerObject(box(QVariant(2))));  // any number
  EXPECT_TRUE(NativeSizesNearlyEqual(box(QSizeF(1, 1)), box(QSizeF(1.0009, 1))));
  EXPECT_FALSE(NativePointsNearlyEqual(box(QPointF(1, 1)), box(QPointF(1, 1.0011))));

  // Colours are close as values, yet their boxed forms are compared exactly.
  auto const red = MakeRgbaColorValue({0.5, 0, 0, 1});
  auto const nearRed = MakeRgbaColorValue({0.5005, 0, 0, 1});
  EXPECT_TRUE(red->IsNearlyEqual(nearRed.get()));
  EXPECT_FALSE(red->IsNearlyEqualToLayerObject(nearRed->GetLayerObject()));
  EXPECT_TRUE(red->IsNearlyEqualToLayerObject(box(QColor::fromRgbF(0.5f, 0, 0, 1))));
  EXPECT_EQ(red->GetLayerObject()->value<QColor>(), QColor::fromRgbF(0.5f, 0, 0, 1));
}

TEST(AnimatorValuesTest, ImmutableCopiesAreSharedAndSnapshotsShareTheBoxedObject) {
  auto const immutable = MakeFloatValue(1);
  EXPECT_EQ(MakeImmutableFloatValue(immutable.get()), immutable);
  EXPECT_EQ(immutable->GetSharedPtr(), immutable);

  auto const source = MakeFloatMutableValue(2);
  NativeObject const boxedTwo = source->GetNativeObject();
  auto const snapshot = MakeImmutableFloatValue(source.get());
  EXPECT_NE(snapshot.get(), static_cast<FloatValue*>(source.get()));
  EXPECT_FALSE(snapshot->IsMutable());
  EXPECT_EQ(snapshot->GetNativeObject(), boxedTwo);
  source->SetFloat(3);
  EXPECT_EQ(snapshot->GetFloat(), 2.0);
  EXPECT_EQ(source->GetFloat(), 3.0);

  // The setter drops the cache: the next boxed object stands for the new number.
  source->SetFloat(4);
  NativeObject const boxedFour = source->GetNativeObject();
  EXPECT_NE(boxedFour, boxedTwo);
  EXPECT_EQ(boxedFour->toDouble(), 4.0);

  NativeObject const boxedOne = immutable->GetNativeObject();
  auto const copy = immutable->MakeMutableCopy();
  EXPECT_TRUE(copy->IsMutable());
  EXPECT_EQ(copy->GetNativeObject(), boxedOne) << "no second object is built";
  copy->SetFromValue(source.get());
  EXPECT_EQ(FloatFromValue(copy.get()), 4.0);
  EXPECT_EQ(copy->GetNativeObject(), boxedFour);

  auto const unboxed = MakeRectMutableValue({});
  unboxed->SetFromValue(MakeRectValue({{1, 1}, {2, 2}}).get());  // an empty cache is copied as empty
  EXPECT_EQ(*unboxed->GetNativeObject(), QVariant(QRectF(1, 1, 2, 2)));
}

TEST(AnimatorValuesTest, MutabilityOfEachMaker) {
  struct Case {
    char const* name;
    std::shared_ptr<Value> value;
    bool isMutable;
  } const cases[] = {
      {"MakeFloatValue", MakeFloatValue(1), false},
      {"MakeImmutableFloatValue", MakeImmutableFloatValue(MakeFloatMutableValue(1).get()), false},
      {"MakeFloatMutableValue", MakeFloatMutableValue(1), true},
      {"MakeMutableCopy", MakeFloatValue(1)->MakeMutableCopy(), true},
      {"MakeRgbaColorMutableValue", MakeRgbaColorMutableValue({}), true},
      {"MakeImmutableSizeValue", MakeImmutableSizeValue(MakeSizeMutableValue({}).get()), false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.value->IsMutable(), c.isMutable) << c.name;
  }
}

TEST(AnimatorValuesTest, InterpolationBlendsEveryComponentWithoutClamping) {
  auto const target = MakeRectMutableValue({});
  auto const from = MakeRectValue({{0, 0}, {10, 10}});
  auto const to = MakeRectValue({{10, 20}, {30, 40}});
  EXPECT_EQ(from->GetInterpolator(), &InterpolateRectValues);
  target->GetNativeObject();
  InterpolateRectValues(from.get(), to.get(), target.get(), 0.5);
  EXPECT_EQ(target->GetRect(), (Rect{{5, 10}, {20, 25}}));
  EXPECT_EQ(*target->GetNativeObject(), QVariant(QRectF(5, 10, 20, 25))) << "the setter dropped the old box";
  from->GetInterpolator()(from.get(), to.get(), target.get(), 2);
  EXPECT_EQ(target->GetRect(), (Rect{{20, 40}, {50, 70}}));

  auto const colour = MakeRgbaColorMutableValue({});
  InterpolateRgbaColorValues(MakeRgbaColorValue({0, 0.2, 1, 1}).get(), MakeRgbaColorValue({1, 0.4, 0, 0}).get(),
                             colour.get(), 0.25);
  RgbaColor const blended = colour->GetRgbaColor();
  EXPECT_DOUBLE_EQ(blended.red, 0.25);
  EXPECT_DOUBLE_EQ(blended.green, 0.25);
  EXPECT_DOUBLE_EQ(blended.blue, 0.75);
  EXPECT_DOUBLE_EQ(blended.alpha, 0.75);

  auto const number = MakeFloatMutableValue(0);
  InterpolateFloatValues(MakeFloatValue(1).get(), MakeFloatValue(3).get(), number.get(), -1);
  EXPECT_EQ(number->GetFloat(), -1.0);
  auto const point = MakePointMutableValue({});
  InterpolatePointValues(MakePointValue({0, 10}).get(), MakePointValue({10, 0}).get(), point.get(), 0.1);
  EXPECT_EQ(PointFromValue(point.get()), (Point{1, 9}));
  auto const size = MakeSizeMutableValue({});
  InterpolateSizeValues(MakeSizeValue({0, 0}).get(), MakeSizeValue({4, 8}).get(), size.get(), 0.5);
  EXPECT_EQ(SizeFromValue(size.get()), (Size{2, 4}));
}

// A value that did not come from the makers.
class ForeignFloat final : public FloatValue {
 public:
  std::shared_ptr<Value> GetSharedPtr() const override { return nullptr; }
  bool IsNearlyEqual(Value const*) const override { return false; }
  Interpolator GetInterpolator() const override { return nullptr; }
  std::shared_ptr<MutableValue> MakeMutableCopy() const override { return nullptr; }
  bool IsMutable() const override { return true; }
  NativeObject const& GetNativeObject() const override { return object_; }
  NativeObject GetLayerObject() const override { return object_; }
  bool IsNearlyEqualToLayerObject(NativeObject const&) const override { return false; }
  double GetFloat() const override { return 1; }

 private:
  NativeObject object_;
};

TEST(AnimatorValuesDeathTest, MisuseStopsTheProgram) {
  auto const number = MakeFloatValue(1);
  auto const mutableNumber = MakeFloatMutableValue(1);
  auto const point = MakePointValue({});
  auto const box = [](QVariant value) { return std::make_shared<QVariant const>(std::move(value)); };
  ForeignFloat const foreign;
  struct Case {
    char const* name;
    std::function<void()> misuse;
  };
  std::vector<Case> const cases = {
      {"IsNearlyEqual, null", [&] { number->IsNearlyEqual(nullptr); }},
      {"IsNearlyEqual, another kind", [&] { number->IsNearlyEqual(point.get()); }},
      {"components, null", [&] { FloatFromValue(nullptr); }},
      {"components, another kind", [&] { RectFromValue(number.get()); }},
      {"make immutable, null", [&] { MakeImmutableFloatValue(nullptr); }},
      {"make immutable, another kind", [&] { MakeImmutablePointValue(number.get()); }},
      {"make immutable, a mutable value made elsewhere", [&] { MakeImmutableFloatValue(&foreign); }},
      {"nearly equal, b of another kind", [&] { FloatValuesNearlyEqual(number.get(), point.get()); }},
      {"nearly equal, b null", [&] { PointValuesNearlyEqual(point.get(), nullptr); }},
      {"interpolate, target null", [&] { InterpolateFloatValues(number.get(), number.get(), nullptr, 0.5); }},
      {"interpolate, target of another kind",
       [&] { InterpolateFloatValues(number.get(), number.get(), MakePointMutableValue({}).get(), 0.5); }},
      {"interpolate, to of another kind",
       [&] { InterpolateFloatValues(number.get(), point.get(), mutableNumber.get(), 0.5); }},
      {"SetFromValue, null", [&] { mutableNumber->SetFromValue(nullptr); }},
      {"SetFromValue, another kind", [&] { mutableNumber->SetFromValue(point.get()); }},
      {"SetFromValue, a value made elsewhere", [&] { mutableNumber->SetFromValue(&foreign); }},
      {"layer object, empty", [&] { number->IsNearlyEqualToLayerObject(nullptr); }},
      {"layer object, float against a point", [&] { number->IsNearlyEqualToLayerObject(box(QPointF(1, 1))); }},
      {"layer object, rect against a size",
       [&] { MakeRectValue({})->IsNearlyEqualToLayerObject(box(QSizeF(1, 1))); }},
      {"numbers, a text", [&] { NativeNumbersNearlyEqual(box(QVariant(1.0)), box(QVariant(QString("1")))); }},
      {"colours, empty", [&] { NativeColorsEqual(box(QColor()), nullptr); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.misuse(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::Animator
