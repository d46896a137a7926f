/*
 * Implements the five value kinds through one template, ValueImp, parameterised by a trait struct
 * per kind. The trait supplies the components type, the interfaces, the getter and setter,
 * blending, boxing into a QVariant and comparison of boxes. ValueImp stores the components and a
 * lazily made cache of the boxed object that can be shared. Two macros then stamp out each kind's
 * immutable and mutable classes and its public free functions. Kind checks go through dynamic_cast
 * and stop the program via CHECK on null or a mismatch. Setters drop this value's cache, while
 * copies, snapshots and SetFromValue share the source's cache pointer instead of boxing again.
 */
#include "Toolkit/Animator/Values.hpp"

#include <QColor>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Animator {
namespace {

// What the five kinds differ in. Each kind names its interfaces, its value
// classes (below), how its components are read, written, compared, blended
// and boxed, and how two boxed objects of the kind compare.

class FloatValueImp;
// Declared ahead because each trait struct names its implementation classes before the value-class
// macro defines them.
class FloatMutableValueImp;
class PointValueImp;
class PointMutableValueImp;
class SizeValueImp;
class SizeMutableValueImp;
class RectValueImp;
class RectMutableValueImp;
class RgbaColorValueImp;
class RgbaColorMutableValueImp;

// Linear blend with no clamping: Blend(10, 20, 0.25) is 12.5, and a fraction of 1.5 gives 25, past
// the end value.
double Blend(double from, double to, double fraction) { return from + (to - from) * fraction; }

// ValueImp and the helper templates reach a kind only through the aliases and static members of
// its trait struct.
struct FloatKind {
  using Components = double;
  using Kind = FloatValue;
  using MutableKind = FloatMutableValue;
  using Imp = FloatValueImp;
  using MutableImp = FloatMutableValueImp;
  static double Get(FloatValue const& value) { return value.GetFloat(); }
  static void Set(FloatMutableValue& value, double components) { value.SetFloat(components); }
  static bool NearlyEqual(double a, double b) { return IsNearlyEqual(a, b); }
  static double Interpolate(double from, double to, double fraction) { return Blend(from, to, fraction); }
  // QVariant(double) has metatype Double, one of the types IsNumber accepts, so a boxed float
  // passes NativeNumbersNearlyEqual.
  static QVariant Box(double components) { return QVariant(components); }
  static bool BoxesMatch(NativeObject const& a, NativeObject const& b) { return NativeNumbersNearlyEqual(a, b); }
  // Points at the public free function that the function macro defines for this kind, which
  // forwards to InterpolateValues.
  static constexpr Interpolator kInterpolator = &InterpolateFloatValues;
};

struct PointKind {
  using Components = Point;
  using Kind = PointValue;
  using MutableKind = PointMutableValue;
  using Imp = PointValueImp;
  using MutableImp = PointMutableValueImp;
  static Point Get(PointValue const& value) { return value.GetPoint(); }
  static void Set(PointMutableValue& value, Point components) { value.SetPoint(components); }
  static bool NearlyEqual(Point const& a, Point const& b) { return IsNearlyEqual(a, b); }
  // Each coordinate blends on its own: from (0,0) to (10,4) at 0.5 gives (5,2).
  static Point Interpolate(Point const& from, Point const& to, double fraction) {
    return {Blend(from.x, to.x, fraction), Blend(from.y, to.y, fraction)};
  }
  static QVariant Box(Point const& c) { return QVariant(QPointF(c.x, c.y)); }
  static bool BoxesMatch(NativeObject const& a, NativeObject const& b) { return NativePointsNearlyEqual(a, b); }
  static constexpr Interpolator kInterpolator = &InterpolatePointValues;
};

struct SizeKind {
  using Components = Size;
  using Kind = SizeValue;
  using MutableKind = SizeMutableValue;
  using Imp = SizeValueImp;
  using MutableImp = SizeMutableValueImp;
  static Size Get(SizeValue const& value) { return value.GetSize(); }
  static void Set(SizeMutableValue& value, Size components) { value.SetSize(components); }
  static bool NearlyEqual(Size const& a, Size const& b) { return IsNearlyEqual(a, b); }
  static Size Interpolate(Size const& from, Size const& to, double fraction) {
    return {Blend(from.width, to.width, fraction), Blend(from.height, to.height, fraction)};
  }
  static QVariant Box(Size const& c) { return QVariant(QSizeF(c.width, c.height)); }
  static bool BoxesMatch(NativeObject const& a, NativeObject const& b) { return NativeSizesNearlyEqual(a, b); }
  static constexpr Interpolator kInterpolator = &InterpolateSizeValues;
};

struct RectKind {
  using Components = Rect;
  using Kind = RectValue;
  using MutableKind = RectMutableValue;
  using Imp = RectValueImp;
  using MutableImp = RectMutableValueImp;
  static Rect Get(RectValue const& value) { return value.GetRect(); }
  static void Set(RectMutableValue& value, Rect components) { value.SetRect(components); }
  static bool NearlyEqual(Rect const& a, Rect const& b) { return IsNearlyEqual(a, b); }
  static Rect Interpolate(Rect const& from, Rect const& to, double fraction) {
    // Origin and size blend separately. For example, a width going from 10 to 30 at 0.5 gives 20
    // whatever the origin does.
    return {{Blend(from.origin.x, to.origin.x, fraction), Blend(from.origin.y, to.origin.y, fraction)},
            {Blend(from.size.width, to.size.width, fraction), Blend(from.size.height, to.size.height, fraction)}};
  }
  static QVariant Box(Rect const& c) { return QVariant(QRectF(c.origin.x, c.origin.y, c.size.width, c.size.height)); }
  static bool BoxesMatch(NativeObject const& a, NativeObject const& b) { return NativeRectsNearlyEqual(a, b); }
  static constexpr Interpolator kInterpolator = &InterpolateRectValues;
};

struct RgbaColorKind {
  using Components = RgbaColor;
  using Kind = RgbaColorValue;
  using MutableKind = RgbaColorMutableValue;
  using Imp = RgbaColorValueImp;
  using MutableImp = RgbaColorMutableValueImp;
  static RgbaColor Get(RgbaColorValue const& value) { return value.GetRgbaColor(); }
  static void Set(RgbaColorMutableValue& value, RgbaColor components) { value.SetRgbaColor(components); }
  static bool NearlyEqual(RgbaColor const& a, RgbaColor const& b) { return RgbaColorsNearlyEqual(a, b); }
  static RgbaColor Interpolate(RgbaColor const& from, RgbaColor const& to, double fraction) {
    // On the four stored numbers, without any colour-space conversion.
    return {Blend(from.red, to.red, fraction), Blend(from.green, to.green, fraction),
            Blend(from.blue, to.blue, fraction), Blend(from.alpha, to.alpha, fraction)};
  }
  static QVariant Box(RgbaColor const& c) {
    // The components narrow to float because QColor::fromRgbF takes floats, so the boxed colour
    // need not reproduce the stored doubles exactly.
    return QVariant(QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                     static_cast<float>(c.blue), static_cast<float>(c.alpha)));
  }
  // Exact rather than tolerant, unlike the other kinds' box comparisons.
  static bool BoxesMatch(NativeObject const& a, NativeObject const& b) { return NativeColorsEqual(a, b); }
  static constexpr Interpolator kInterpolator = &InterpolateRgbaColorValues;
};

// Declared before ValueImp so MakeMutableCopy can name it. It is defined after the value-class
// macro, where K::MutableImp is a complete class that make_shared can build.
template <class K>
std::shared_ptr<MutableValue> MakeMutableImp(typename K::Components const& components, NativeObject cache);

// The immutable value of a kind: its components and the cached boxed object.
// Everything but the kind's getter, which the class of each kind adds.
template <class K>
class ValueImp : public std::enable_shared_from_this<ValueImp<K>>, public virtual K::Kind {
 public:
  // A null cache is allowed and means the boxed object is made on the first GetNativeObject call.
  // The factories pass null; copies pass the source's cache.
  ValueImp(typename K::Components const& components, NativeObject cache)
      : components_(components), cache_(std::move(cache)) {}

  std::shared_ptr<Value> GetSharedPtr() const final {
    // Values are shared by design; the constness of one handle does not make
    // the value read-only for its other owners.
    return std::const_pointer_cast<ValueImp>(this->shared_from_this());
  }
  bool IsNearlyEqual(Value const* other) const final;
  Interpolator GetInterpolator() const final { return K::kInterpolator; }
  // The copy shares cache_, so a value that is already boxed is not boxed again for its copy.
  std::shared_ptr<MutableValue> MakeMutableCopy() const final { return MakeMutableImp<K>(components_, cache_); }
  bool IsMutable() const override { return false; }
  // Because cache_ is mutable, a const value can fill it on the first call. The returned reference
  // is to the member, so after a setter drops the cache it reads empty until this method runs
  // again.
  NativeObject const& GetNativeObject() const final {
    if (!cache_) {
      cache_ = std::make_shared<QVariant const>(K::Box(components_));
    }
    return cache_;
  }
  // Returns a copy of the shared pointer, so the caller keeps the object even if this value later
  // drops its cache.
  NativeObject GetLayerObject() const final { return GetNativeObject(); }
  bool IsNearlyEqualToLayerObject(NativeObject const& object) const final {
    CHECK(object);
    // GetLayerObject is never empty, so of the checks in BoxesMatch only those on object can fail.
    return K::BoxesMatch(GetLayerObject(), object);
  }

  typename K::Components const& GetComponents() const { return components_; }
  NativeObject const& GetCachedObject() const { return cache_; }

 protected:
  // Only this value's pointer is dropped. The old boxed object stays intact for any value still
  // sharing it, since boxed objects are never changed.
  void SetComponents(typename K::Components const& components) {
    components_ = components;
    cache_.reset();
  }

  // Components through the other's getter first, then its cache, which only a
  // value class of this kind can hand over.
  void CopyFrom(Value const* other);

 private:
  typename K::Components components_;
  // Shared between values that copied one another; mutable so the const GetNativeObject can fill
  // it.
  mutable NativeObject cache_;
};

template <class K>
typename K::Kind const& KindOf(Value const* value) {
  CHECK(value);
  auto const* kind = dynamic_cast<typename K::Kind const*>(value);
  CHECK(kind);
  return *kind;
}

template <class K>
typename K::Components ComponentsOf(Value const* value) {
  return K::Get(KindOf<K>(value));
}

template <class K>
bool ValuesNearlyEqual(Value const* a, Value const* b) {
  // a is fully checked, null and kind, before b is looked at.
  typename K::Components const first = ComponentsOf<K>(a);
  typename K::Components const second = ComponentsOf<K>(b);
  return K::NearlyEqual(first, second);
}

template <class K>
bool ValueImp<K>::IsNearlyEqual(Value const* other) const {
  return ValuesNearlyEqual<K>(this, other);
}

template <class K>
void ValueImp<K>::CopyFrom(Value const* other) {
  SetComponents(ComponentsOf<K>(other));
  // The other must also be this template's implementation, since only it exposes a cache. By this
  // point SetComponents has already stored the components and dropped the old cache. The other's
  // cache is then shared, so an empty cache in other leaves this one empty.
  auto const* imp = dynamic_cast<ValueImp<K> const*>(other);
  CHECK(imp);
  cache_ = imp->GetCachedObject();
}

template <class K>
std::shared_ptr<typename K::Kind> MakeImmutable(Value const* value) {
  CHECK(value);
  // An immutable value is returned as itself with shared ownership; no copy is made.
  if (!value->IsMutable()) {
    auto shared = std::dynamic_pointer_cast<typename K::Kind>(value->GetSharedPtr());
    CHECK(shared);
    return shared;
  }
  // A mutable value is snapshotted into the kind's immutable class with the same components and
  // cache, so later setters on the source do not reach the snapshot.
  auto const* imp = dynamic_cast<ValueImp<K> const*>(value);
  CHECK(imp);
  return std::make_shared<typename K::Imp>(imp->GetComponents(), imp->GetCachedObject());
}

template <class K>
void InterpolateValues(Value const* from, Value const* to, MutableValue* target, double fraction) {
  // from and to are read into locals before target is written, so target may be the same object as
  // from or to.
  typename K::Components const a = ComponentsOf<K>(from);
  typename K::Components const b = ComponentsOf<K>(to);
  CHECK(target);
  // The target's kind is checked through the mutable interface. The setter then drops the target's
  // cache.
  auto* mutableKind = dynamic_cast<typename K::MutableKind*>(target);
  CHECK(mutableKind);
  K::Set(*mutableKind, K::Interpolate(a, b, fraction));
}

// The boxed objects of both arguments, checked present first and then of the
// expected type, the first argument before the second.
void CheckBoxes(NativeObject const& a, NativeObject const& b, bool (*isOfType)(QVariant const&)) {
  CHECK(a);
  CHECK(b);
  CHECK(isOfType(*a));
  CHECK(isOfType(*b));
}

// Only the integer and floating metatypes listed count as numbers; any other metatype, such as
// Bool or QString, does not.
bool IsNumber(QVariant const& object) {
  switch (object.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// Only the floating-point Qt geometry types match, so a QPoint, QSize or QRect with int
// coordinates fails these checks.
bool IsPoint(QVariant const& object) { return object.metaType().id() == QMetaType::QPointF; }
bool IsSize(QVariant const& object) { return object.metaType().id() == QMetaType::QSizeF; }
bool IsRect(QVariant const& object) { return object.metaType().id() == QMetaType::QRectF; }

// The value classes of each kind add the kind's getter; the mutable ones add
// the setter and SetFromValue.
#define QUORVANE_DEFINE_VALUE_CLASSES(KindName, Getter, Setter)                             \
  class KindName##ValueImp : public ValueImp<KindName##Kind> {                             \
   public:                                                                                  \
    using ValueImp::ValueImp;                                                               \
    KindName##Kind::Components Getter() const override { return GetComponents(); }        \
  };                                                                                        \
  class KindName##MutableValueImp : public KindName##ValueImp, public virtual KindName##MutableValue { \
   public:                                                                                  \
    using KindName##ValueImp::KindName##ValueImp;                                           \
    bool IsMutable() const override { return true; }                                        \
    void Setter(KindName##Kind::Components value) override { SetComponents(value); }      \
    void SetFromValue(Value const* other) override { CopyFrom(other); }                     \
  };

// Both bases reach the kind's interface virtually, so the getter defined in the immutable class is
// the single override also seen through the mutable class. The mutable class's IsMutable override
// is what MakeImmutable tests to choose between sharing and snapshotting.
QUORVANE_DEFINE_VALUE_CLASSES(Float, GetFloat, SetFloat)
QUORVANE_DEFINE_VALUE_CLASSES(Point, GetPoint, SetPoint)
QUORVANE_DEFINE_VALUE_CLASSES(Size, GetSize, SetSize)
QUORVANE_DEFINE_VALUE_CLASSES(Rect, GetRect, SetRect)
QUORVANE_DEFINE_VALUE_CLASSES(RgbaColor, GetRgbaColor, SetRgbaColor)

#undef QUORVANE_DEFINE_VALUE_CLASSES

template <class K>
std::shared_ptr<MutableValue> MakeMutableImp(typename K::Components const& components, NativeObject cache) {
  // Moves the cache pointer in, so the copy and its source point at one boxed object.
  return std::make_shared<typename K::MutableImp>(components, std::move(cache));
}

}  // namespace

// The public families, one per kind.
#define QUORVANE_DEFINE_VALUE_FUNCTIONS(KindName)                                                           \
  std::shared_ptr<KindName##Value> Make##KindName##Value(KindName##Kind::Components value) {                \
    return std::make_shared<KindName##ValueImp>(value, nullptr);                                            \
  }                                                                                                         \
  std::shared_ptr<KindName##MutableValue> Make##KindName##MutableValue(KindName##Kind::Components value) {  \
    return std::make_shared<KindName##MutableValueImp>(value, nullptr);                                     \
  }                                                                                                         \
  std::shared_ptr<KindName##Value> MakeImmutable##KindName##Value(Value const* value) {                     \
    return MakeImmutable<KindName##Kind>(value);                                                            \
  }                                                                                                         \
  KindName##Kind::Components KindName##FromValue(Value const* value) {                                      \
    return ComponentsOf<KindName##Kind>(value);                                                             \
  }                                                                                                         \
  bool KindName##ValuesNearlyEqual(Value const* a, Value const* b) {                                        \
    return ValuesNearlyEqual<KindName##Kind>(a, b);                                                         \
  }                                                                                                         \
  void Interpolate##KindName##Values(Value const* from, Value const* to, MutableValue* target,              \
                                     double fraction) {                                                     \
    InterpolateValues<KindName##Kind>(from, to, target, fraction);                                          \
  }

// The Make functions pass a null cache, so a new value boxes only when its native object is first
// asked for. Each returned pointer converts from the concrete class to the kind's interface.
QUORVANE_DEFINE_VALUE_FUNCTIONS(Float)
QUORVANE_DEFINE_VALUE_FUNCTIONS(Point)
QUORVANE_DEFINE_VALUE_FUNCTIONS(Size)
QUORVANE_DEFINE_VALUE_FUNCTIONS(Rect)
QUORVANE_DEFINE_VALUE_FUNCTIONS(RgbaColor)

#undef QUORVANE_DEFINE_VALUE_FUNCTIONS

bool NativeNumbersNearlyEqual(NativeObject const& a, NativeObject const& b) {
  CheckBoxes(a, b, &IsNumber);
  return IsNearlyEqual(a->toDouble(), b->toDouble());
}

bool NativePointsNearlyEqual(NativeObject const& a, NativeObject const& b) {
  CheckBoxes(a, b, &IsPoint);
  QPointF const first = a->toPointF();
  QPointF const second = b->toPointF();
  return IsNearlyEqual(first.x(), second.x()) && IsNearlyEqual(first.y(), second.y());
}

bool NativeSizesNearlyEqual(NativeObject const& a, NativeObject const& b) {
  CheckBoxes(a, b, &IsSize);
  QSizeF const first = a->toSizeF();
  QSizeF const second = b->toSizeF();
  return IsNearlyEqual(first.width(), second.width()) && IsNearlyEqual(first.height(), second.height());
}

bool NativeRectsNearlyEqual(NativeObject const& a, NativeObject const& b) {
  CheckBoxes(a, b, &IsRect);
  QRectF const first = a->toRectF();
  QRectF const second = b->toRectF();
  // All four rectangle numbers are compared one by one, with the same tolerance as points and
  // sizes.
  return IsNearlyEqual(first.x(), second.x()) && IsNearlyEqual(first.y(), second.y()) &&
         IsNearlyEqual(first.width(), second.width()) && IsNearlyEqual(first.height(), second.height());
}

// Checks presence only, not type. Equality is QVariant's, which for two QColors compares their
// stored channels exactly.
bool NativeColorsEqual(NativeObject const& a, NativeObject const& b) {
  CHECK(a);
  CHECK(b);
  return *a == *b;
}

}  // namespace Main::Ui::Animator
