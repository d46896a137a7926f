// What a view class tells the layout engine about its attributes: which exist,
// their axis and extent, whether a layout may assign them, where the value of
// one it may not assign comes from, how derived attributes convert to and from
// the frame, and which pairs of frame attributes determine the other two.
// Each view class builds its set once (Make and a filler) and shares it with
// every instance; a set is open while it is built and read-only afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Toolkit/LayoutAttributeName.hpp"

namespace Main::Ui {

enum class LayoutAttributeKind : uint32_t {
  Settable = 0,
  ReadOnly = 1,
};

enum class LayoutAttributeProviderMode : uint32_t {
  // The view supplies the value, asked with no known values.
  FromView = 0,
  // The view supplies it once the listed dependencies are known.
  FromViewWithDependencies = 1,
  // The layout run supplies it: the bounds rectangle of the layout.
  FromLayout = 2,
};

class LayoutAttributes {
 public:
  using NameSet = std::unordered_set<LayoutAttributeName>;
  using Values = std::unordered_map<LayoutAttributeName, double>;
  // Reads its dependencies from values (by at: a missing one throws
  // std::out_of_range); uses attributes only to name them.
  using Conversion = double (*)(Values const& values, LayoutAttributes const& attributes, double value);

  struct Provider {
    LayoutAttributeProviderMode mode = LayoutAttributeProviderMode::FromView;
    NameSet dependencies;
  };

  struct Equation {
    StandardLayoutAttributeName base = StandardLayoutAttributeName::ActualX;
    NameSet dependencies;
    Conversion toBase = nullptr;
    Conversion fromBase = nullptr;
  };

  struct Attribute {
    LayoutAttributeKind kind = LayoutAttributeKind::Settable;
    Axis axis = Axis::Horizontal;
    LayoutAttributeExtent extent = LayoutAttributeExtent::Position;
    bool allowsAuto = false;
    bool isInternal = false;
    std::optional<Provider> provider;
    std::optional<Equation> equation;
  };

  // When the two known attributes have values, the two derived ones follow.
  struct Relation {
    NameSet known;
    NameSet derived;
  };

  // An empty, closed set; use Make.
  LayoutAttributes() = default;

  // A set with the eight frame attributes and their relations, then what the
  // filler adds.
  static std::shared_ptr<LayoutAttributes> Make(StandardLayoutAttributeNameSetVisibleMode mode,
                                                std::function<void(LayoutAttributes&)> const& filler);
  // The bounds rectangle a layout is run for.
  static LayoutAttributes const& GetStandardBasicShared();
  // A layout's local areas, for the axes of the mask (not 0).
  static LayoutAttributes const& GetStandardBasicCoreShared(AxisMask mask);

  // Building; each stops the program unless the set is open.
  void Open(StandardLayoutAttributeNameSetVisibleMode mode);
  void Close();
  void AddFrameAttributes(LayoutAttributeKind kind, AxisMask mask);
  void AddRelation(std::vector<Relation>& list, NameSet const& known, NameSet const& derived);
  void AddProvidedAttribute(StandardLayoutAttributeName name);
  void AddProvidedCustomAttribute(Main::String const& text, Axis axis, LayoutAttributeExtent extent);
  void AddComputedAttribute(StandardLayoutAttributeName name, NameSet const& dependencies);
  void AddEquation(StandardLayoutAttributeName target, StandardLayoutAttributeName base, NameSet const& dependencies,
                   Conversion toBase, Conversion fromBase);
  void AddCustomEquation(Main::String const& targetText, StandardLayoutAttributeName base,
                         NameSet const& dependencies, Conversion toBase, Conversion fromBase);
  void SetAllowsAuto(LayoutAttributeName const& name);
  void SetInternal(LayoutAttributeName const& name);

  // Standard fillers.
  void AddPaddingAttributes();
  void AddBaselineAttributes();
  void AddCenterlineAttributes();
  void AddBaselineAttributesFromHeight();

  // Queries; all but HasAttribute throw std::out_of_range for a name the set
  // does not hold.
  bool HasAttribute(LayoutAttributeName const& name) const;
  LayoutAttributeKind GetKind(LayoutAttributeName const& name) const;
  Axis GetAxis(LayoutAttributeName const& name) const;
  LayoutAttributeExtent GetExtent(LayoutAttributeName const& name) const;
  bool AllowsAuto(LayoutAttributeName const& name) const;
  bool IsInternal(LayoutAttributeName const& name) const;
  bool HasProvider(LayoutAttributeName const& name) const;
  LayoutAttributeProviderMode GetProviderMode(LayoutAttributeName const& name) const;
  NameSet const& GetProviderDependencies(LayoutAttributeName const& name) const;
  bool HasEquation(LayoutAttributeName const& name) const;
  LayoutAttributeName GetEquationBase(LayoutAttributeName const& name) const;
  NameSet const& GetEquationDependencies(LayoutAttributeName const& name) const;
  Conversion GetToBase(LayoutAttributeName const& name) const;
  Conversion GetFromBase(LayoutAttributeName const& name) const;
  // The derived names of the relation whose known names are these, or null.
  NameSet const* FindHorizontalRelation(NameSet const& known) const;
  NameSet const* FindVerticalRelation(NameSet const& known) const;
  StandardLayoutAttributeNameDmap const& GetNameDmap() const;
  void ForEachAttribute(std::function<void(LayoutAttributeName const&, Attribute const&)> const& function) const;

  // The name of a standard attribute with this set's text for it.
  LayoutAttributeName MakeName(StandardLayoutAttributeName name) const;

 private:
  Attribute& AddStandard(StandardLayoutAttributeName name, LayoutAttributeKind kind);
  Attribute& AddCustom(Main::String const& text, Axis axis, LayoutAttributeExtent extent, LayoutAttributeKind kind);
  void SetProvider(LayoutAttributeName const& name, LayoutAttributeProviderMode mode, NameSet const& dependencies);
  Equation const& GetEquation(LayoutAttributeName const& name) const;

  bool isOpen_ = false;
  StandardLayoutAttributeNameSetVisibleMode visibleMode_ = StandardLayoutAttributeNameSetVisibleMode::ActualHidden;
  std::unordered_map<LayoutAttributeName, Attribute> attributes_;
  std::vector<Relation> horizontalRelations_;
  std::vector<Relation> verticalRelations_;
};

}  // namespace Main::Ui
