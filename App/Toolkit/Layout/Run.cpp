#include "Toolkit/Layout/Run.hpp"

#include <cmath>
#include <cstdint>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::Framer {

namespace {

using Name = StandardLayoutAttributeName;

ObjectAttributeRef MakeRef(ObjectId const& object, LayoutAttributes const& attributes, Name name) {
  return ObjectAttributeRef(object, attributes.MakeName(name), false);
}

// A division by zero or an overflow must not travel into later equations or
// into a view's geometry; 0 is what an unplaced view gets too.
double MakeFinite(double value) { return std::isfinite(value) ? value : 0.0; }

LayoutAttributes::Values CollectValues(ComputedValues const& values, ObjectId const& object,
                                       LayoutAttributes::NameSet const& names) {
  LayoutAttributes::Values collected;
  for (LayoutAttributeName const& name : names) {
    collected.emplace(name, values.at(ObjectAttributeRef(object, name, false)));
  }
  return collected;
}

double ComputeAuto(ComputedValues const& values, ProgramEquation const& equation, LayoutAttributes const& attributes) {
  bool const vertical = attributes.GetAxis(equation.GetTarget().GetAttributeName()) == Axis::Vertical;
  Name const first = vertical ? Name::ActualY : Name::ActualX;
  Name const last = vertical ? Name::ActualMaxY : Name::ActualMaxX;
  bool any = false;
  double lo = 0;
  double hi = 0;
  for (ObjectId const& member : equation.GetAutoMembers()) {
    double const memberFirst = values.at(MakeRef(member, attributes, first));
    double const memberLast = values.at(MakeRef(member, attributes, last));
    if (!any) {
      lo = memberFirst;
      hi = memberLast;
      any = true;
      continue;
    }
    if (memberFirst <= lo || std::isnan(memberFirst) || std::isnan(lo)) {
      lo = memberFirst;
    }
    if (hi <= memberLast || std::isnan(memberLast) || std::isnan(hi)) {
      hi = memberLast;
    }
  }
  return hi - lo;
}

double ComputeProvided(ViewsMap const& views, ComputedValues const& values, ProgramEquation const& equation,
                       double pixelsPerPoint) {
  static LayoutAttributes::Values const* const kNoValues = new LayoutAttributes::Values();
  ObjectAttributeRef const& target = equation.GetTarget();
  ObjectId const& object = target.GetObjectId();
  CHECK(object.GetKind() == ObjectKind::View);
  View* const view = views.at(object.GetViewName());
  CHECK(view != nullptr);
  std::shared_ptr<LayoutAttributes> const attributes = view->GetLayoutAttributes();
  CHECK(attributes != nullptr);
  LayoutAttributeName const& name = target.GetAttributeName();
  switch (attributes->GetProviderMode(name)) {
    case LayoutAttributeProviderMode::FromView:
      return view->GetLayoutAttributeValue(name, *kNoValues, pixelsPerPoint);
    case LayoutAttributeProviderMode::FromViewWithDependencies:
      return view->GetLayoutAttributeValue(
          name, CollectValues(values, object, attributes->GetProviderDependencies(name)), pixelsPerPoint);
    case LayoutAttributeProviderMode::FromLayout:
      break;
  }
  CHECK(false);
  return 0;
}

// Position within an axis: 0 origin, 1 middle, 2 far edge, 3 length.
uint32_t FramePlace(Name name) { return static_cast<uint32_t>(name) % 4; }

double ComputeFrameRelation(ComputedValues const& values, ProgramEquation const& equation,
                            LayoutAttributes const& attributes) {
  StandardLayoutAttributeNameSet const& known = equation.GetFrameKnown();
  CHECK(known.size() == 2);
  Name a = *known.begin();
  Name b = *std::next(known.begin());
  if (static_cast<uint32_t>(b) < static_cast<uint32_t>(a)) {
    std::swap(a, b);
  }
  ObjectAttributeRef const& target = equation.GetTarget();
  Name const t = target.GetAttributeName().GetStandardOrDie();
  CHECK(static_cast<uint32_t>(t) < 8 && static_cast<uint32_t>(b) < 8);
  CHECK(attributes.GetAxis(target.GetAttributeName()) == attributes.GetAxis(attributes.MakeName(a)));
  CHECK(attributes.GetAxis(attributes.MakeName(a)) == attributes.GetAxis(attributes.MakeName(b)));
  CHECK(static_cast<uint32_t>(t) / 4 == static_cast<uint32_t>(a) / 4 &&
        static_cast<uint32_t>(a) / 4 == static_cast<uint32_t>(b) / 4);
  ObjectId const& object = target.GetObjectId();
  double const va = values.at(MakeRef(object, attributes, a));
  double const vb = values.at(MakeRef(object, attributes, b));
  uint32_t const pa = FramePlace(a);
  uint32_t const pb = FramePlace(b);
  auto const known2 = [&](uint32_t x, uint32_t y) { return pa == x && pb == y; };
  switch (FramePlace(t)) {
    case 0:
      if (known2(1, 2)) return va - (vb - va);
      if (known2(1, 3)) return va + vb * (-0.5);
      if (known2(2, 3)) return va - vb;
      break;
    case 1:
      if (known2(0, 2)) return va + (vb - va) * 0.5;
      if (known2(0, 3)) return va + vb * 0.5;
      if (known2(2, 3)) return va + vb * (-0.5);
      break;
    case 2:
      if (known2(0, 1)) return (vb - va) + vb;
      if (known2(0, 3)) return va + vb;
      if (known2(1, 3)) return va + vb * 0.5;
      break;
    case 3:
      if (known2(0, 1) || known2(1, 2)) return (vb - va) + (vb - va);
      if (known2(0, 2)) return vb - va;
      break;
  }
  CHECK(false);
  return 0;
}

double ComputeEquation(ViewsMap const& views, Program const& program, ComputedValues const& values,
                       ProgramEquation const& equation, LayoutAttributes const& attributes, double pixelsPerPoint) {
  ObjectAttributeRef const& target = equation.GetTarget();
  ObjectId const& object = target.GetObjectId();
  switch (equation.GetKind()) {
    case ProgramEquationKind::Auto:
      return ComputeAuto(values, equation, attributes);
    case ProgramEquationKind::Text:
      return EvaluateExpression(pixelsPerPoint, views, program, values, target, *equation.GetExpression());
    case ProgramEquationKind::Provided:
      return ComputeProvided(views, values, equation, pixelsPerPoint);
    case ProgramEquationKind::FrameRelation:
      return ComputeFrameRelation(values, equation, attributes);
    case ProgramEquationKind::BaseFromDerived: {
      LayoutAttributeName const& derived = equation.GetDerivedName();
      LayoutAttributes::Values const known =
          CollectValues(values, object, attributes.GetEquationDependencies(derived));
      return attributes.GetToBase(derived)(known, attributes, values.at(ObjectAttributeRef(object, derived, false)));
    }
    case ProgramEquationKind::DerivedFromBase: {
      LayoutAttributeName const& derived = target.GetAttributeName();
      LayoutAttributes::Values const known =
          CollectValues(values, object, attributes.GetEquationDependencies(derived));
      LayoutAttributeName const base = attributes.GetEquationBase(derived);
      return attributes.GetFromBase(derived)(known, attributes, values.at(ObjectAttributeRef(object, base, false)));
    }
  }
  CHECK(false);
  return 0;
}

double SumAreaOrigins(ComputedValues const& values, AreaMembers const& members, ObjectId const& object,
                      Name origin) {
  double sum = 0;
  for (ObjectId const& area : members.at(object)) {
    sum += values.at(MakeRef(area, LayoutAttributes::GetStandardBasicShared(), origin));
  }
  return sum;
}

}  // namespace

std::shared_ptr<Result> RunProgram(ViewsMap const& views, Program const& program, Rect const& bounds, Unit unit,
                                   double pixelsPerPoint) {
  for (auto const& [name, view] : views) {
    CHECK(view != nullptr);
  }
  ComputedValues values = MakeComputedValues();

  Rect const r = ConvertRectBetweenUnits(unit, Unit::Points, bounds, pixelsPerPoint);
  ObjectId const boundsObject = ObjectId::MakeBounds();
  LayoutAttributes const& basic = LayoutAttributes::GetStandardBasicShared();
  auto const preset = [&](Name name, double value) {
    StoreComputedValue(values, MakeRef(boundsObject, basic, name), MakeFinite(value));
  };
  preset(Name::ActualX, r.origin.x);
  preset(Name::ActualY, r.origin.y);
  preset(Name::ActualMidX, r.size.width * 0.5 + r.origin.x);
  preset(Name::ActualMidY, r.size.height * 0.5 + r.origin.y);
  preset(Name::ActualMaxX, r.origin.x + r.size.width);
  preset(Name::ActualMaxY, r.origin.y + r.size.height);
  preset(Name::ActualWidth, r.size.width);
  preset(Name::ActualHeight, r.size.height);

  for (ProgramEquation const& equation : program.equations) {
    ObjectAttributeRef const& target = equation.GetTarget();
    LayoutAttributes const& attributes = GetObjectLayoutAttributesFromViews(views, target.GetObjectId());
    double value = MakeFinite(ComputeEquation(views, program, values, equation, attributes, pixelsPerPoint));
    if (attributes.GetExtent(target.GetAttributeName()) == LayoutAttributeExtent::Size) {
      value = value > 0 ? value : 0;
    }
    StoreComputedValue(values, target, value);
  }

  AreaSet const& areas = program.areaMembers;
  AreaMembers const* horizontal = nullptr;
  AreaMembers const* vertical = nullptr;
  if (areas.common.has_value()) {
    horizontal = &*areas.common;
    vertical = &*areas.common;
  } else {
    CHECK(areas.horizontal.has_value() && areas.vertical.has_value());
    horizontal = &*areas.horizontal;
    vertical = &*areas.vertical;
  }

  auto result = std::make_shared<Result>();
  for (auto const& [name, view] : views) {
    ObjectId const object = ObjectId::MakeView(name);
    LayoutAttributes const& attributes = GetObjectLayoutAttributesFromViews(views, object);
    auto const find = [&](Name attribute) { return values.find(MakeRef(object, attributes, attribute)); };
    auto const x = find(Name::ActualX);
    auto const y = find(Name::ActualY);
    auto const width = find(Name::ActualWidth);
    auto const height = find(Name::ActualHeight);
    bool const placed = x != values.end();
    CHECK((y != values.end()) == placed && (width != values.end()) == placed && (height != values.end()) == placed);
    Rect frame;
    if (placed) {
      auto const round = [&](double value) { return MakeFinite(RoundPtToPixels(value, pixelsPerPoint)); };
      frame.origin.x = round(x->second + SumAreaOrigins(values, *horizontal, object, Name::ActualX));
      frame.origin.y = round(y->second + SumAreaOrigins(values, *vertical, object, Name::ActualY));
      frame.size.width = round(width->second);
      frame.size.height = round(height->second);
    }
    result->frames[name] = frame;
  }
  return result;
}

}  // namespace Main::Ui::Framer
