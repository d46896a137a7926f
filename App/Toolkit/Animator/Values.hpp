// Animated values: the small shared objects in which every animatable
// property (a view's bounds, frame position and opacity, a control's colour)
// is held and handed to the animator. Five kinds (Float, Point, Size, Rect,
// RgbaColor), each immutable or mutable.
//
// A value also stands for itself towards the animation backend as a boxed
// "native object" (a QVariant holding a double, QPointF, QSizeF, QRectF or
// QColor). It is made on first use and cached in the value; every copy of a
// value shares the same object, so one set of components is boxed once.
#pragma once

#include <QVariant>

#include <memory>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui::Animator {

// A boxed value as the animation backend carries it. Shared and never
// changed once made: identity tells whether two values share their object.
using NativeObject = std::shared_ptr<QVariant const>;

class Value;
class MutableValue;

// Writes from + (to - from) × fraction, component by component, into target.
using Interpolator = void (*)(Value const* from, Value const* to, MutableValue* target, double fraction);

class Value : public virtual Interface {
 public:
  // Another owner of this very value; a value that no shared pointer owns
  // throws std::bad_weak_ptr (the factories never make one).
  virtual std::shared_ptr<Value> GetSharedPtr() const = 0;
  // Every component within 0.001 (single precision) of the other's; a null
  // other or one of another kind stops the program.
  virtual bool IsNearlyEqual(Value const* other) const = 0;
  virtual Interpolator GetInterpolator() const = 0;
  // A new mutable value with these components, sharing the cached native object.
  virtual std::shared_ptr<MutableValue> MakeMutableCopy() const = 0;
  virtual bool IsMutable() const = 0;
  // The boxed form, made from the components on first use and cached.
  virtual NativeObject const& GetNativeObject() const = 0;
  // What the animation backend animates. The backend draws colours from the
  // same QColor that GetNativeObject holds, so this is the cached object for
  // every kind.
  virtual NativeObject GetLayerObject() const = 0;
  // Compares GetLayerObject with a boxed value by the kind's rule (tolerant
  // for numbers and geometry, exact for colours); an empty object, or one of
  // the wrong type, stops the program.
  virtual bool IsNearlyEqualToLayerObject(NativeObject const& object) const = 0;
};

class FloatValue : public virtual Value {
 public:
  virtual double GetFloat() const = 0;
};

class PointValue : public virtual Value {
 public:
  virtual Point GetPoint() const = 0;
};

class SizeValue : public virtual Value {
 public:
  virtual Size GetSize() const = 0;
};

class RectValue : public virtual Value {
 public:
  virtual Rect GetRect() const = 0;
};

class RgbaColorValue : public virtual Value {
 public:
  virtual RgbaColor GetRgbaColor() const = 0;
};

class MutableValue : public virtual Value {
 public:
  // Copies the components of a value of the same kind and shares its cached
  // native object; null, another kind, or a value made elsewhere stops the
  // program.
  virtual void SetFromValue(Value const* other) = 0;
};

// The setters store the components and drop the cached native object.
class FloatMutableValue : public virtual FloatValue, public virtual MutableValue {
 public:
  virtual void SetFloat(double value) = 0;
};

class PointMutableValue : public virtual PointValue, public virtual MutableValue {
 public:
  virtual void SetPoint(Point value) = 0;
};

class SizeMutableValue : public virtual SizeValue, public virtual MutableValue {
 public:
  virtual void SetSize(Size value) = 0;
};

class RectMutableValue : public virtual RectValue, public virtual MutableValue {
 public:
  virtual void SetRect(Rect value) = 0;
};

class RgbaColorMutableValue : public virtual RgbaColorValue, public virtual MutableValue {
 public:
  virtual void SetRgbaColor(RgbaColor value) = 0;
};

// One family of free functions per kind. For each kind:
// - Make...Value / Make...MutableValue: a new value with an empty cache;
// - MakeImmutable...Value: the value itself when it is immutable, else a new
//   immutable snapshot sharing the cache (null or another kind stops the program);
// - ...FromValue: the components (null or another kind stops the program);
// - ...ValuesNearlyEqual: both must be of the kind (checked a null, a's kind,
//   b null, b's kind);
// - Interpolate...Values: from and to of the kind, target a mutable value of
//   the kind (checked in that order); the fraction is not clamped;
// - Native...NearlyEqual: both boxed objects present and of the kind's type.

std::shared_ptr<FloatValue> MakeFloatValue(double value);
std::shared_ptr<FloatMutableValue> MakeFloatMutableValue(double value);
std::shared_ptr<FloatValue> MakeImmutableFloatValue(Value const* value);
double FloatFromValue(Value const* value);
bool FloatValuesNearlyEqual(Value const* a, Value const* b);
void InterpolateFloatValues(Value const* from, Value const* to, MutableValue* target, double fraction);
bool NativeNumbersNearlyEqual(NativeObject const& a, NativeObject const& b);

std::shared_ptr<PointValue> MakePointValue(Point value);
std::shared_ptr<PointMutableValue> MakePointMutableValue(Point value);
std::shared_ptr<PointValue> MakeImmutablePointValue(Value const* value);
Point PointFromValue(Value const* value);
bool PointValuesNearlyEqual(Value const* a, Value const* b);
void InterpolatePointValues(Value const* from, Value const* to, MutableValue* target, double fraction);
bool NativePointsNearlyEqual(NativeObject const& a, NativeObject const& b);

std::shared_ptr<SizeValue> MakeSizeValue(Size value);
std::shared_ptr<SizeMutableValue> MakeSizeMutableValue(Size value);
std::shared_ptr<SizeValue> MakeImmutableSizeValue(Value const* value);
Size SizeFromValue(Value const* value);
bool SizeValuesNearlyEqual(Value const* a, Value const* b);
void InterpolateSizeValues(Value const* from, Value const* to, MutableValue* target, double fraction);
bool NativeSizesNearlyEqual(NativeObject const& a, NativeObject const& b);

std::shared_ptr<RectValue> MakeRectValue(Rect value);
std::shared_ptr<RectMutableValue> MakeRectMutableValue(Rect value);
std::shared_ptr<RectValue> MakeImmutableRectValue(Value const* value);
Rect RectFromValue(Value const* value);
bool RectValuesNearlyEqual(Value const* a, Value const* b);
void InterpolateRectValues(Value const* from, Value const* to, MutableValue* target, double fraction);
bool NativeRectsNearlyEqual(NativeObject const& a, NativeObject const& b);

std::shared_ptr<RgbaColorValue> MakeRgbaColorValue(RgbaColor value);
std::shared_ptr<RgbaColorMutableValue> MakeRgbaColorMutableValue(RgbaColor value);
std::shared_ptr<RgbaColorValue> MakeImmutableRgbaColorValue(Value const* value);
RgbaColor RgbaColorFromValue(Value const* value);
bool RgbaColorValuesNearlyEqual(Value const* a, Value const* b);
void InterpolateRgbaColorValues(Value const* from, Value const* to, MutableValue* target, double fraction);
// Exact: colours on screen either match or they do not.
bool NativeColorsEqual(NativeObject const& a, NativeObject const& b);

}  // namespace Main::Ui::Animator
