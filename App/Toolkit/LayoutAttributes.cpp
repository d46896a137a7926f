/*
 * Describes which layout attributes a view class has and how they relate, in a table keyed by
 * names made with the text table of the set's visible mode. A set is filled between Open and
 * Close. Add calls create standard or custom attributes, each settable or read-only. Read-only
 * ones get a provider, and settable non-frame ones get an equation that converts them to and from
 * one frame attribute using other attributes' values. Settable frame axes also get relations
 * saying which two known attributes determine the other two. Close checks each equation against
 * its base.
 */
#include "Toolkit/LayoutAttributes.hpp"

#include <array>

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

namespace {

using Name = StandardLayoutAttributeName;
using Values = LayoutAttributes::Values;

// True when mask and bit share any set bit, so a mask with several bits passes for each single bit
// it contains.
bool HasBit(AxisMask mask, AxisMask bit) { return (static_cast<uint32_t>(mask) & static_cast<uint32_t>(bit)) != 0; }

// Looks the standard name up in the value table using this set's text table. Standard names
// compare by value only, so the text chosen does not affect the lookup. A missing value throws
// std::out_of_range, so every attribute a conversion reads must have a value.
double Value(Values const& values, LayoutAttributes const& attributes, Name name) {
  return values.at(attributes.MakeName(name));
}

double L(Values const& v, LayoutAttributes const& a) { return Value(v, a, Name::NPaddingLeftInt); }
double R(Values const& v, LayoutAttributes const& a) { return Value(v, a, Name::NPaddingRightInt); }
double T(Values const& v, LayoutAttributes const& a) { return Value(v, a, Name::NPaddingTopInt); }
double B(Values const& v, LayoutAttributes const& a) { return Value(v, a, Name::NPaddingBottomInt); }

// The padded frame: x = actualX + left, width = actualWidth - left - right...
double XToBase(Values const& v, LayoutAttributes const& a, double x) { return x - L(v, a); }
double XFromBase(Values const& v, LayoutAttributes const& a, double x) { return x + L(v, a); }
// Example with left padding 10, right padding 4, actualX 20 and actualWidth 100: the padded frame
// runs from 30 to 116. Its middle, 73, is actualMidX 70 plus (10 - 4) / 2, and this function turns
// 73 back into 70.
double MidXToBase(Values const& v, LayoutAttributes const& a, double x) { return x - (L(v, a) - R(v, a)) * 0.5; }
double MidXFromBase(Values const& v, LayoutAttributes const& a, double x) { return x + (L(v, a) - R(v, a)) * 0.5; }
// maxX lies one right padding inside actualMaxX, so 116 + 4 gives back 120.
double MaxXToBase(Values const& v, LayoutAttributes const& a, double x) { return x + R(v, a); }
double MaxXFromBase(Values const& v, LayoutAttributes const& a, double x) { return x - R(v, a); }
// A width of 86 with paddings 10 and 4 gives actualWidth 100. The vertical functions below mirror
// these with top and bottom paddings.
double WidthToBase(Values const& v, LayoutAttributes const& a, double w) { return L(v, a) + w + R(v, a); }
double WidthFromBase(Values const& v, LayoutAttributes const& a, double w) { return w - L(v, a) - R(v, a); }
double YToBase(Values const& v, LayoutAttributes const& a, double y) { return y - T(v, a); }
double YFromBase(Values const& v, LayoutAttributes const& a, double y) { return y + T(v, a); }
double MidYToBase(Values const& v, LayoutAttributes const& a, double y) { return y - (T(v, a) - B(v, a)) * 0.5; }
double MidYFromBase(Values const& v, LayoutAttributes const& a, double y) { return y + (T(v, a) - B(v, a)) * 0.5; }
double MaxYToBase(Values const& v, LayoutAttributes const& a, double y) { return y + B(v, a); }
double MaxYFromBase(Values const& v, LayoutAttributes const& a, double y) { return y - B(v, a); }
double HeightToBase(Values const& v, LayoutAttributes const& a, double h) { return T(v, a) + h + B(v, a); }
double HeightFromBase(Values const& v, LayoutAttributes const& a, double h) { return h - T(v, a) - B(v, a); }

// The external baseline and centre line: the frame's y plus the internal offset.
double BaselineToBase(Values const& v, LayoutAttributes const& a, double y) {
  // With an internal offset of 12 and actualY 40, baselineExt is 52, and 52 converts back to 40.
  return y - Value(v, a, Name::NBaselineInt);
}
double BaselineFromBase(Values const& v, LayoutAttributes const& a, double y) {
  return y + Value(v, a, Name::NBaselineInt);
}
double CenterlineToBase(Values const& v, LayoutAttributes const& a, double y) {
  return y - Value(v, a, Name::NCenterlineInt);
}
double CenterlineFromBase(Values const& v, LayoutAttributes const& a, double y) {
  return y + Value(v, a, Name::NCenterlineInt);
}

}  // namespace

// The filler runs after the settable frame attributes on both axes exist, so it can use them as
// equation bases and relation members. It runs before Close, which then checks every equation it
// added. Adding the frame attributes again inside the filler stops the program as a duplicate.
std::shared_ptr<LayoutAttributes> LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode mode,
                                                         std::function<void(LayoutAttributes&)> const& filler) {
  CHECK(filler);
  auto const set = std::make_shared<LayoutAttributes>();
  set->Open(mode);
  set->AddFrameAttributes(LayoutAttributeKind::Settable, AxisMask::Both);
  filler(*set);
  set->Close();
  return set;
}

// A single read-only set whose eight frame attributes are supplied by the layout. Because they are
// read-only, the frame gets no relations. The set is built once, on the first call.
LayoutAttributes const& LayoutAttributes::GetStandardBasicShared() {
  static LayoutAttributes const* const set = [] {
    auto* const made = new LayoutAttributes();
    made->Open(StandardLayoutAttributeNameSetVisibleMode::ActualHidden);
    made->AddFrameAttributes(LayoutAttributeKind::ReadOnly, AxisMask::Both);
    // Values 0 to 7 are the eight frame names added just above. SetProvider accepts them because
    // they are not settable.
    for (uint32_t value = 0; value <= static_cast<uint32_t>(Name::ActualHeight); ++value) {
      made->SetProvider(made->MakeName(static_cast<Name>(value)), LayoutAttributeProviderMode::FromLayout, {});
    }
    made->Close();
    return made;
  }();
  return *set;
}

// All three sets are built on the first call. The array order is Horizontal, Vertical, Both, and
// the mask's numeric value minus one picks the entry. The CHECK rejects values outside 1 to 3.
LayoutAttributes const& LayoutAttributes::GetStandardBasicCoreShared(AxisMask mask) {
  auto const make = [](AxisMask forMask) {
    auto* const made = new LayoutAttributes();
    made->Open(StandardLayoutAttributeNameSetVisibleMode::ActualHidden);
    made->AddFrameAttributes(LayoutAttributeKind::Settable, forMask);
    // Only the sizes of the axes present may be left automatic.
    if (HasBit(forMask, AxisMask::Horizontal)) {
      made->SetAllowsAuto(made->MakeName(Name::ActualWidth));
    }
    if (HasBit(forMask, AxisMask::Vertical)) {
      made->SetAllowsAuto(made->MakeName(Name::ActualHeight));
    }
    made->Close();
    return made;
  };
  static std::array<LayoutAttributes const*, 3> const sets = {make(AxisMask::Horizontal), make(AxisMask::Vertical),
                                                              make(AxisMask::Both)};
  auto const index = static_cast<uint32_t>(mask);
  CHECK(index >= 1 && index <= 3);
  return *sets[index - 1];
}

// Every Add and Set call CHECKs that the set is open. Open also records the mode whose text table
// MakeName uses, so it must come before the first Add.
void LayoutAttributes::Open(StandardLayoutAttributeNameSetVisibleMode mode) {
  CHECK(!isOpen_);
  isOpen_ = true;
  visibleMode_ = mode;
}

// After Close, any further Add or Set call stops the program. For each equation, the base must
// exist (at() throws otherwise) and must share the target's extent; for positions it must also
// share the internal flag. baselineExt is external like actualY, so marking it internal would fail
// here.
void LayoutAttributes::Close() {
  CHECK(isOpen_);
  isOpen_ = false;
  for (auto const& [name, attribute] : attributes_) {
    if (!attribute.equation) {
      continue;
    }
    Attribute const& base = attributes_.at(MakeName(attribute.equation->base));
    CHECK(attribute.extent == base.extent);
    if (attribute.extent == LayoutAttributeExtent::Position) {
      CHECK(attribute.isInternal == base.isInternal);
    }
  }
}

// Names are made with this set's text table, so ActualX carries "actualX" in ActualVisible mode
// and "x" in ActualHidden mode.
LayoutAttributeName LayoutAttributes::MakeName(StandardLayoutAttributeName name) const {
  return LayoutAttributeName::MakeStandard(name, GetNameDmap());
}

// Axis and extent come from the standard tables, and adding a name twice stops the program. The
// returned reference stays valid through later insertions, because unordered_map never moves its
// elements when it rehashes.
LayoutAttributes::Attribute& LayoutAttributes::AddStandard(StandardLayoutAttributeName name,
                                                           LayoutAttributeKind kind) {
  CHECK(isOpen_);
  Attribute attribute;
  attribute.kind = kind;
  attribute.axis = GetStandardLayoutAttributeNameToAxisMap().at(name);
  attribute.extent = GetStandardLayoutAttributeNameToExtentMap().at(name);
  auto const [entry, inserted] = attributes_.emplace(MakeName(name), attribute);
  CHECK(inserted);
  return entry->second;
}

// The text must not be a standard text of this set's mode. In ActualHidden mode "x" is ActualX and
// stops the program here, while "width" stops it in either mode.
LayoutAttributes::Attribute& LayoutAttributes::AddCustom(Main::String const& text, Axis axis,
                                                         LayoutAttributeExtent extent, LayoutAttributeKind kind) {
  CHECK(isOpen_);
  LayoutAttributeName const name = LayoutAttributeName::MakeFromText(text, GetNameDmap().GetBackward());
  CHECK(name.GetKind() == LayoutAttributeNameKind::Custom);
  Attribute attribute;
  attribute.kind = kind;
  attribute.axis = axis;
  attribute.extent = extent;
  auto const [entry, inserted] = attributes_.emplace(name, attribute);
  CHECK(inserted);
  return entry->second;
}

// Only read-only attributes take a provider, only once, and never together with an equation.
// Dependencies must already be attributes, and they are kept only for FromViewWithDependencies;
// other modes drop them.
void LayoutAttributes::SetProvider(LayoutAttributeName const& name, LayoutAttributeProviderMode mode,
                                   NameSet const& dependencies) {
  CHECK(isOpen_);
  Attribute& attribute = attributes_.at(name);
  CHECK(attribute.kind != LayoutAttributeKind::Settable);
  CHECK(!attribute.provider);
  CHECK(!attribute.equation);
  attribute.provider = Provider{mode, {}};
  if (mode == LayoutAttributeProviderMode::FromViewWithDependencies) {
    for (LayoutAttributeName const& dependency : dependencies) {
      CHECK(HasAttribute(dependency));
    }
    attribute.provider->dependencies = dependencies;
  }
}

// Adds position, middle, maximum and size for each chosen axis, four or eight attributes in all.
// Only settable frames also get relations, six per axis.
void LayoutAttributes::AddFrameAttributes(LayoutAttributeKind kind, AxisMask mask) {
  CHECK(isOpen_);
  CHECK(mask != AxisMask::None);
  struct AxisNames {
    AxisMask bit;
    std::array<Name, 4> names;  // position, middle, maximum, size
    std::vector<Relation>* relations;
  } const axes[] = {
      {AxisMask::Horizontal, {Name::ActualX, Name::ActualMidX, Name::ActualMaxX, Name::ActualWidth},
       &horizontalRelations_},
      {AxisMask::Vertical, {Name::ActualY, Name::ActualMidY, Name::ActualMaxY, Name::ActualHeight},
       &verticalRelations_},
  };
  for (AxisNames const& axis : axes) {
    if (HasBit(mask, axis.bit)) {
      for (Name const name : axis.names) {
        AddStandard(name, kind);
      }
    }
  }
  if (kind != LayoutAttributeKind::Settable) {
    return;
  }
  // Any two of an axis's four attributes determine the other two.
  static constexpr std::array<std::array<int, 4>, 6> kPairs = {{
      {0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}, {1, 2, 0, 3}, {1, 3, 0, 2}, {2, 3, 0, 1},
  }};
  for (AxisNames const& axis : axes) {
    if (!HasBit(mask, axis.bit)) {
      continue;
    }
    // The first two indices are known and the last two are derived. For example, {0, 3, 1, 2} says
    // that x and width give midX and maxX.
    for (std::array<int, 4> const& pair : kPairs) {
      AddRelation(*axis.relations, {MakeName(axis.names[pair[0]]), MakeName(axis.names[pair[1]])},
                  {MakeName(axis.names[pair[2]]), MakeName(axis.names[pair[3]])});
    }
  }
}

// Every name must already be an attribute, and no derived name may also be known. Relations are
// only appended, and FindRelation returns the first match, so a later relation with the same known
// set is never found.
void LayoutAttributes::AddRelation(std::vector<Relation>& list, NameSet const& known, NameSet const& derived) {
  CHECK(isOpen_);
  for (LayoutAttributeName const& name : known) {
    CHECK(HasAttribute(name));
  }
  for (LayoutAttributeName const& name : derived) {
    CHECK(HasAttribute(name));
    CHECK(known.count(name) == 0);
  }
  list.push_back(Relation{known, derived});
}

void LayoutAttributes::AddProvidedAttribute(StandardLayoutAttributeName name) {
  AddStandard(name, LayoutAttributeKind::ReadOnly);
  SetProvider(MakeName(name), LayoutAttributeProviderMode::FromView, {});
}

// Rebuilds the name from the text to address the entry just added; the same backward table yields
// the same custom name.
void LayoutAttributes::AddProvidedCustomAttribute(Main::String const& text, Axis axis, LayoutAttributeExtent extent) {
  AddCustom(text, axis, extent, LayoutAttributeKind::ReadOnly);
  SetProvider(LayoutAttributeName::MakeFromText(text, GetNameDmap().GetBackward()),
              LayoutAttributeProviderMode::FromView, {});
}

// Every dependency must already exist, so the attributes it reads have to be added first.
void LayoutAttributes::AddComputedAttribute(StandardLayoutAttributeName name, NameSet const& dependencies) {
  AddStandard(name, LayoutAttributeKind::ReadOnly);
  SetProvider(MakeName(name), LayoutAttributeProviderMode::FromViewWithDependencies, dependencies);
}

// The base must be one of the eight frame names but need not exist yet, because Close looks it up
// later. Dependencies must exist and must not include the base.
void LayoutAttributes::AddEquation(StandardLayoutAttributeName target, StandardLayoutAttributeName base,
                                   NameSet const& dependencies, Conversion toBase, Conversion fromBase) {
  CHECK(isOpen_);
  CHECK(GetStandardBasicLayoutAttributeNameSet().count(base) == 1);
  LayoutAttributeName const baseName = MakeName(base);
  for (LayoutAttributeName const& dependency : dependencies) {
    CHECK(HasAttribute(dependency));
    CHECK(!(dependency == baseName));
  }
  CHECK(toBase != nullptr);
  CHECK(fromBase != nullptr);
  AddStandard(target, LayoutAttributeKind::Settable).equation = Equation{base, dependencies, toBase, fromBase};
}

// Unlike AddEquation, the base must already exist here, because the custom target copies its axis
// and extent. Copying the extent also makes Close's extent check hold.
void LayoutAttributes::AddCustomEquation(Main::String const& targetText, StandardLayoutAttributeName base,
                                         NameSet const& dependencies, Conversion toBase, Conversion fromBase) {
  CHECK(isOpen_);
  CHECK(GetStandardBasicLayoutAttributeNameSet().count(base) == 1);
  LayoutAttributeName const baseName = MakeName(base);
  Attribute const baseAttribute = attributes_.at(baseName);
  for (LayoutAttributeName const& dependency : dependencies) {
    CHECK(HasAttribute(dependency));
    CHECK(!(dependency == baseName));
  }
  CHECK(toBase != nullptr);
  CHECK(fromBase != nullptr);
  AddCustom(targetText, baseAttribute.axis, baseAttribute.extent, LayoutAttributeKind::Settable).equation =
      Equation{base, dependencies, toBase, fromBase};
}

// Marking the same attribute twice stops the program.
void LayoutAttributes::SetAllowsAuto(LayoutAttributeName const& name) {
  CHECK(isOpen_);
  Attribute& attribute = attributes_.at(name);
  CHECK(!attribute.allowsAuto);
  attribute.allowsAuto = true;
}

// Internal applies only to positions. Close then requires an equation's position target and its
// base to agree on this flag.
void LayoutAttributes::SetInternal(LayoutAttributeName const& name) {
  CHECK(isOpen_);
  Attribute& attribute = attributes_.at(name);
  CHECK(attribute.extent != LayoutAttributeExtent::Size);
  CHECK(!attribute.isInternal);
  attribute.isInternal = true;
}

// Needs the frame attributes, because Close finds each equation's base among them. The paddings
// are internal positions supplied by the view. Each padded frame attribute depends only on the
// paddings its conversion reads: x on left, maxX on right, and midX and width on both.
void LayoutAttributes::AddPaddingAttributes() {
  for (Name const name : {Name::NPaddingLeftInt, Name::NPaddingRightInt, Name::NPaddingTopInt,
                          Name::NPaddingBottomInt}) {
    AddProvidedAttribute(name);
    SetInternal(MakeName(name));
  }
  NameSet const left = {MakeName(Name::NPaddingLeftInt)};
  NameSet const right = {MakeName(Name::NPaddingRightInt)};
  NameSet const horizontal = {MakeName(Name::NPaddingLeftInt), MakeName(Name::NPaddingRightInt)};
  NameSet const top = {MakeName(Name::NPaddingTopInt)};
  NameSet const bottom = {MakeName(Name::NPaddingBottomInt)};
  NameSet const vertical = {MakeName(Name::NPaddingTopInt), MakeName(Name::NPaddingBottomInt)};
  AddEquation(Name::X, Name::ActualX, left, XToBase, XFromBase);
  AddEquation(Name::MidX, Name::ActualMidX, horizontal, MidXToBase, MidXFromBase);
  AddEquation(Name::MaxX, Name::ActualMaxX, right, MaxXToBase, MaxXFromBase);
  AddEquation(Name::Width, Name::ActualWidth, horizontal, WidthToBase, WidthFromBase);
  AddEquation(Name::Y, Name::ActualY, top, YToBase, YFromBase);
  AddEquation(Name::MidY, Name::ActualMidY, vertical, MidYToBase, MidYFromBase);
  AddEquation(Name::MaxY, Name::ActualMaxY, bottom, MaxYToBase, MaxYFromBase);
  AddEquation(Name::Height, Name::ActualHeight, vertical, HeightToBase, HeightFromBase);
}

// Uses an internal offset supplied by the view. Calling this and AddBaselineAttributesFromHeight
// on one set stops the program, because both add NBaselineInt.
void LayoutAttributes::AddBaselineAttributes() {
  AddProvidedAttribute(Name::NBaselineInt);
  SetInternal(MakeName(Name::NBaselineInt));
  AddEquation(Name::BaselineExt, Name::ActualY, {MakeName(Name::NBaselineInt)}, BaselineToBase, BaselineFromBase);
}

void LayoutAttributes::AddCenterlineAttributes() {
  AddProvidedAttribute(Name::NCenterlineInt);
  SetInternal(MakeName(Name::NCenterlineInt));
  AddEquation(Name::CenterlineExt, Name::ActualY, {MakeName(Name::NCenterlineInt)}, CenterlineToBase,
              CenterlineFromBase);
}

// The view computes the offset from the padded height and the vertical paddings, so
// AddPaddingAttributes must run first. SetProvider stops the program if Height or a padding is not
// yet an attribute.
void LayoutAttributes::AddBaselineAttributesFromHeight() {
  AddComputedAttribute(Name::NBaselineInt, {MakeName(Name::Height), MakeName(Name::NPaddingTopInt),
                                            MakeName(Name::NPaddingBottomInt)});
  SetInternal(MakeName(Name::NBaselineInt));
  AddEquation(Name::BaselineExt, Name::ActualY, {MakeName(Name::NBaselineInt)}, BaselineToBase, BaselineFromBase);
}

bool LayoutAttributes::HasAttribute(LayoutAttributeName const& name) const { return attributes_.count(name) == 1; }

// This and the getters below throw std::out_of_range for a name the set lacks, so check
// HasAttribute first for names that may be absent.
LayoutAttributeKind LayoutAttributes::GetKind(LayoutAttributeName const& name) const {
  return attributes_.at(name).kind;
}

Axis LayoutAttributes::GetAxis(LayoutAttributeName const& name) const { return attributes_.at(name).axis; }

LayoutAttributeExtent LayoutAttributes::GetExtent(LayoutAttributeName const& name) const {
  return attributes_.at(name).extent;
}

bool LayoutAttributes::AllowsAuto(LayoutAttributeName const& name) const { return attributes_.at(name).allowsAuto; }

// Stops the program for size attributes, which can never be marked internal.
bool LayoutAttributes::IsInternal(LayoutAttributeName const& name) const {
  Attribute const& attribute = attributes_.at(name);
  CHECK(attribute.extent != LayoutAttributeExtent::Size);
  return attribute.isInternal;
}

bool LayoutAttributes::HasProvider(LayoutAttributeName const& name) const {
  return attributes_.at(name).provider.has_value();
}

LayoutAttributeProviderMode LayoutAttributes::GetProviderMode(LayoutAttributeName const& name) const {
  Attribute const& attribute = attributes_.at(name);
  CHECK(attribute.provider);
  return attribute.provider->mode;
}

// Only FromViewWithDependencies providers keep dependencies; asking about any other mode stops the
// program.
LayoutAttributes::NameSet const& LayoutAttributes::GetProviderDependencies(LayoutAttributeName const& name) const {
  Attribute const& attribute = attributes_.at(name);
  CHECK(attribute.provider);
  CHECK(attribute.provider->mode == LayoutAttributeProviderMode::FromViewWithDependencies);
  return attribute.provider->dependencies;
}

bool LayoutAttributes::HasEquation(LayoutAttributeName const& name) const {
  return attributes_.at(name).equation.has_value();
}

LayoutAttributes::Equation const& LayoutAttributes::GetEquation(LayoutAttributeName const& name) const {
  Attribute const& attribute = attributes_.at(name);
  CHECK(attribute.equation);
  return *attribute.equation;
}

LayoutAttributeName LayoutAttributes::GetEquationBase(LayoutAttributeName const& name) const {
  return MakeName(GetEquation(name).base);
}

LayoutAttributes::NameSet const& LayoutAttributes::GetEquationDependencies(LayoutAttributeName const& name) const {
  return GetEquation(name).dependencies;
}

LayoutAttributes::Conversion LayoutAttributes::GetToBase(LayoutAttributeName const& name) const {
  return GetEquation(name).toBase;
}

LayoutAttributes::Conversion LayoutAttributes::GetFromBase(LayoutAttributeName const& name) const {
  return GetEquation(name).fromBase;
}

namespace {

// Matches when the relation's known set equals the given set: same size, and every member present.
// Returns the first match's derived set as a pointer into the stored list, or nullptr when nothing
// matches. Example: {actualWidth, actualX} matches the {0, 3, 1, 2} relation and yields
// {actualMidX, actualMaxX}.
LayoutAttributes::NameSet const* FindRelation(std::vector<LayoutAttributes::Relation> const& relations,
                                              LayoutAttributes::NameSet const& known) {
  for (LayoutAttributes::Relation const& relation : relations) {
    if (relation.known.size() != known.size()) {
      continue;
    }
    bool same = true;
    for (LayoutAttributeName const& name : relation.known) {
      same = same && known.count(name) == 1;
    }
    if (same) {
      return &relation.derived;
    }
  }
  return nullptr;
}

}  // namespace

// Only settable frame axes have relations, so for a read-only frame these lookups find nothing.
LayoutAttributes::NameSet const* LayoutAttributes::FindHorizontalRelation(NameSet const& known) const {
  return FindRelation(horizontalRelations_, known);
}

LayoutAttributes::NameSet const* LayoutAttributes::FindVerticalRelation(NameSet const& known) const {
  return FindRelation(verticalRelations_, known);
}

StandardLayoutAttributeNameDmap const& LayoutAttributes::GetNameDmap() const {
  return GetStandardLayoutAttributeNameToStringDmap(visibleMode_);
}

// Visits entries in unordered_map order, which is unspecified, so callers must not rely on it.
void LayoutAttributes::ForEachAttribute(
    std::function<void(LayoutAttributeName const&, Attribute const&)> const& function) const {
  CHECK(function);
  for (auto const& [name, attribute] : attributes_) {
    function(name, attribute);
  }
}

}  // namespace Main::Ui
