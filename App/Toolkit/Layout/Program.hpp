// A compiled layout: every quantity a layout pass computes, as equations in
// an order where each comes after everything it reads, plus the tables that
// carry positions between local areas (pair relations, read when expressions
// are evaluated) and the members of each area (read by the run step). Made
// once by the compiler, then shared read-only by every pass of a screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Toolkit/Layout/Definition.hpp"
#include "Toolkit/Layout/ObjectAttributeRef.hpp"
#include "Toolkit/LayoutAttributeName.hpp"

namespace Main::Ui::Framer {

enum class ProgramEquationKind : uint32_t {
  // (local area, attribute, auto): the span of the area's members on the axis.
  Auto = 0,
  // A layout line: the value of its expression.
  Text = 1,
  // The view supplies the value (provider FromView / FromViewWithDependencies).
  Provided = 2,
  // An unassigned frame attribute, from the two assigned ones on its axis.
  FrameRelation = 3,
  // The base of an assigned derived attribute, by its toBase conversion.
  BaseFromDerived = 4,
  // A needed, unassigned derived attribute, by its fromBase conversion.
  DerivedFromBase = 5,
};

using ObjectAttributeRefSet = std::unordered_set<ObjectAttributeRef, ObjectAttributeRefHash>;

// An empty set with maximum load factor 1.0.
ObjectAttributeRefSet MakeObjectAttributeRefSet();

struct ProgramExpression {
  std::shared_ptr<Definition::EquationExpression::Instance> expression;
  int64_t line = 0;
};

// One equation; exactly the payload of its own kind is present. Every
// constructor stops the program when the target is among the dependencies.
class ProgramEquation {
 public:
  static ProgramEquation MakeAutoEquation(ObjectAttributeRef const& target, ObjectAttributeRefSet dependencies,
                                          std::unordered_set<ObjectId> members);
  static ProgramEquation MakeTextEquation(ObjectAttributeRef const& target, ObjectAttributeRefSet dependencies,
                                          std::shared_ptr<Definition::EquationExpression::Instance> expression,
                                          int64_t line);
  static ProgramEquation MakeProvidedEquation(ObjectAttributeRef const& target, ObjectAttributeRefSet dependencies);
  static ProgramEquation MakeFrameRelationEquation(ObjectAttributeRef const& target,
                                                   ObjectAttributeRefSet dependencies,
                                                   std::unordered_set<StandardLayoutAttributeName> known);
  static ProgramEquation MakeBaseFromDerivedEquation(ObjectAttributeRef const& target,
                                                     ObjectAttributeRefSet dependencies,
                                                     LayoutAttributeName const& derivedName);
  static ProgramEquation MakeDerivedFromBaseEquation(ObjectAttributeRef const& target,
                                                     ObjectAttributeRefSet dependencies);

  ProgramEquationKind GetKind() const { return kind_; }
  ObjectAttributeRef const& GetTarget() const { return target_; }
  ObjectAttributeRefSet const& GetDependencies() const { return dependencies_; }

  // Each stops the program when the equation has no such payload.
  std::unordered_set<ObjectId> const& GetAutoMembers() const;                   // Auto
  std::shared_ptr<Definition::EquationExpression::Instance> const& GetExpression() const;  // Text
  int64_t GetLine() const;                                                       // Text
  std::unordered_set<StandardLayoutAttributeName> const& GetFrameKnown() const;  // FrameRelation
  // BaseFromDerived: the derived name; DerivedFromBase: the target's attribute.
  LayoutAttributeName const& GetDerivedName() const;

 private:
  ProgramEquation(ProgramEquationKind kind, ObjectAttributeRef const& target, ObjectAttributeRefSet dependencies);

  ProgramEquationKind kind_;
  ObjectAttributeRef target_;
  ObjectAttributeRefSet dependencies_;
  std::optional<std::unordered_set<ObjectId>> autoMembers_;
  std::optional<ProgramExpression> expression_;
  std::optional<std::unordered_set<StandardLayoutAttributeName>> frameKnown_;
  std::optional<LayoutAttributeName> derivedName_;
};

// How a referenced position is carried into the target's frame of reference.
struct PairRelation {
  // Inactive: the referenced value is used unchanged.
  bool active = false;
  uint32_t axis = 0;  // 0 horizontal, 1 vertical; meaningful when active
  // Local areas around the referenced object but not the target, innermost first.
  std::vector<ObjectId> fromChain;
  // Local areas around the target but not the referenced object, outermost first.
  std::vector<ObjectId> toChain;
};

// (referenced attribute, target of the equation that references it).
using ObjectAttributeRefPair = std::pair<ObjectAttributeRef, ObjectAttributeRef>;

struct ObjectAttributeRefPairHash {
  size_t operator()(ObjectAttributeRefPair const& pair) const noexcept {
    size_t const first = pair.first.Hash();
    return first ^ (pair.second.Hash() + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
  }
};

using PairRelations = std::unordered_map<ObjectAttributeRefPair, PairRelation, ObjectAttributeRefPairHash>;

// The same accessors as free functions.
inline ProgramEquationKind GetKind(ProgramEquation const& e) { return e.GetKind(); }
inline ObjectAttributeRef const& GetTarget(ProgramEquation const& e) { return e.GetTarget(); }
inline ObjectAttributeRefSet const& GetDependencies(ProgramEquation const& e) { return e.GetDependencies(); }
inline std::unordered_set<ObjectId> const& GetAutoMembers(ProgramEquation const& e) { return e.GetAutoMembers(); }
inline std::shared_ptr<Definition::EquationExpression::Instance> const& GetExpression(ProgramEquation const& e) {
  return e.GetExpression();
}
inline int64_t GetLine(ProgramEquation const& e) { return e.GetLine(); }
inline std::unordered_set<StandardLayoutAttributeName> const& GetFrameKnown(ProgramEquation const& e) {
  return e.GetFrameKnown();
}
inline LayoutAttributeName const& GetDerivedName(ProgramEquation const& e) { return e.GetDerivedName(); }

struct Program {
  // Evaluation order: every dependency is the target of an earlier equation,
  // except attributes provided by the layout pass itself (Bounds' rectangle).
  std::vector<ProgramEquation> equations;
  PairRelations pairRelations;
  AreaSet areaMembers;
};

}  // namespace Main::Ui::Framer
