// One quantity the layout engine computes: an attribute of a layout object
// ("button.width", "Bounds.height", ".inner.x"), either its laid-out value or,
// with the auto flag, its automatic value (what "auto" on the right of an
// equation stands for). References key every map and set of the compiler and
// the run step, so hash, equality and order are part of the contract.
//
// AreaSet records, per top-level area of a definition, which objects it holds
// and the local areas enclosing each, innermost first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/Definition.hpp"
#include "Toolkit/Layout/Names.hpp"
#include "Toolkit/LayoutAttributeName.hpp"

namespace Main::Ui::Framer {

class ObjectAttributeRef {
 public:
  ObjectAttributeRef(ObjectId const& objectId, LayoutAttributeName const& attribute, bool isAuto)
      : objectId_(objectId), attribute_(attribute), isAuto_(isAuto) {}

  ObjectId const& GetObjectId() const { return objectId_; }
  LayoutAttributeName const& GetAttributeName() const { return attribute_; }
  bool IsAuto() const { return isAuto_; }

  // Object hash ^ attribute hash ^ (auto ? 1 : 0), unmixed.
  size_t Hash() const;
  bool operator==(ObjectAttributeRef const& other) const;
  bool operator!=(ObjectAttributeRef const& other) const { return !(*this == other); }

  // "object.attribute", with the attribute's own text; the auto flag is not shown.
  Main::String ToString() const;

 private:
  ObjectId objectId_;
  LayoutAttributeName attribute_;
  bool isAuto_;
};

// Strict order: by object (views, Bounds, areas), then attribute (standard by
// value before custom by text), then the auto reference first.
bool CompareObjectAttributeRefs(ObjectAttributeRef const& a, ObjectAttributeRef const& b);

struct ObjectAttributeRefHash {
  size_t operator()(ObjectAttributeRef const& ref) const noexcept { return ref.Hash(); }
};

// Object -> enclosing local areas, innermost first (empty: directly in the area).
using AreaMembers = std::unordered_map<ObjectId, std::vector<ObjectId>>;

struct AreaSet {
  std::optional<AreaMembers> horizontal;  // "HLAYOUT"
  std::optional<AreaMembers> vertical;    // "VLAYOUT"
  std::optional<AreaMembers> common;      // "LAYOUT"
};

// Each area the definition has gets a new empty map (max load factor 1.0);
// maps of absent areas are left alone.
void ResetAreaSet(Definition::Instance const& definition, AreaSet& areas);
// The map of one of the definition's three root nodes, matched by identity;
// anything else, or an absent map, stops the program.
AreaMembers& GetAreaMembers(Definition::Instance const& definition, AreaSet& areas, Definition::Node const* area);
AreaMembers const& GetAreaMembers(Definition::Instance const& definition, AreaSet const& areas,
                                  Definition::Node const* area);
// Axis 0: the horizontal area, else the common one; axis 1: the vertical one,
// else the common one. Another axis, or no area, stops the program.
Definition::Node* GetAreaForAxis(Definition::Instance const& definition, uint32_t axis);

}  // namespace Main::Ui::Framer

template <>
struct std::hash<Main::Ui::Framer::ObjectAttributeRef> {
  size_t operator()(Main::Ui::Framer::ObjectAttributeRef const& ref) const noexcept { return ref.Hash(); }
};
