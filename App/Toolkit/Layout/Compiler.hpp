// The layout compiler: turns a parsed layout and the attribute sets of a
// screen's views into a Program. It checks every equation line against the
// attribute set of each object it assigns, checks that each object's assigned
// frame attributes determine the rest of its frame, adds an equation for every
// further quantity a layout pass needs, and orders all equations so that each
// comes after what it reads. Layout mistakes come back as error texts (most
// with the layout line); inconsistencies between parser and compiler stop the
// program. Views are only asked for their attribute sets.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/Definition.hpp"
#include "Toolkit/Layout/ObjectAttributeRef.hpp"
#include "Toolkit/Layout/Program.hpp"
#include "Toolkit/LayoutAttributes.hpp"

namespace Main::Ui {
class View;
}

namespace Main::Ui::Framer {

// The attribute set of every view by view name. Sets are shared per view
// class, so the identity of a set tells the class's layout contract; a cache
// entry holds its sets so their addresses are not reused by other sets while
// the entry lives.
using AttributeSets = std::unordered_map<Main::String, std::shared_ptr<LayoutAttributes>>;
using TargetIndex = std::unordered_map<ObjectAttributeRef, uint64_t, ObjectAttributeRefHash>;

struct CompileResult {
  bool ok = false;
  std::shared_ptr<Program> program;  // null unless ok
  Main::String error;                // empty when ok
};

struct CompileOutcome {
  bool ok = true;
  Main::String error;
};

// Asks each view for its attribute set (a null view or set stops the program).
CompileResult Compile(std::unordered_map<Main::String, View*> const& views, Definition::Instance const& definition);
CompileResult CompileWithAttributes(AttributeSets const& attributes, Definition::Instance const& definition);

// The equation lines of one section ("HLAYOUT", "VLAYOUT" or "LAYOUT"),
// walked from node with the enclosing name list as context (null at a root):
// one Text equation per line and object, with the pair relations they meet.
void CompileSectionEquations(CompileOutcome& outcome, AttributeSets const& attributes,
                             Definition::Instance const& definition, AreaSet const& areas, Section section,
                             std::vector<ProgramEquation>& equations, TargetIndex& targets,
                             PairRelations& pairRelations, Definition::Node const* node,
                             Definition::Node const* context);
// Adds what the expression reads for object to dependencies; checks "auto"
// (anywhere, also in function arguments) against the target attribute.
void CollectEquationDependencies(CompileOutcome& outcome, AttributeSets const& attributes, ObjectId const& object,
                                 LayoutAttributes const& objectAttributes, LayoutAttributeName const& target,
                                 Definition::EquationExpression::Instance const& expression, int64_t line,
                                 ObjectAttributeRefSet& dependencies);
// A view's set; Bounds: the shared basic set; a local area: the core set of its axes.
LayoutAttributes const& GetObjectLayoutAttributes(AttributeSets const& attributes, ObjectId const& object);
// A target that already has an equation stops the program.
void AppendEquation(std::vector<ProgramEquation>& equations, TargetIndex& targets, ProgramEquation equation);

// The local areas enclosing a view or local area of the area root, innermost first.
std::vector<ObjectId> GetEnclosingLocalAreas(Definition::Instance const& definition, Definition::Node const* area,
                                             ObjectId const& object);
// Stops the program unless the object is declared in the area root.
void CheckObjectInArea(Definition::Instance const& definition, Definition::Node const* area, ObjectId const& object,
                       bool allowBounds);
// How the referenced position is carried into the target's frame (see PairRelation).
PairRelation ComputePairRelation(Definition::Instance const& definition, AreaSet const& areas,
                                 ObjectAttributeRef const& referenced, LayoutAttributes const& referencedAttributes,
                                 ObjectAttributeRef const& target, LayoutAttributes const& targetAttributes);

}  // namespace Main::Ui::Framer
