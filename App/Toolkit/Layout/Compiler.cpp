#include "Toolkit/Layout/Compiler.hpp"

#include <algorithm>
#include <string>

#include "CommonCpp/Check.hpp"
#include "Toolkit/FileResource/LineErrorText.hpp"
#include "Toolkit/Layout/Scc.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::Framer {

namespace {

using Definition::Node;
using Definition::NodeKind;
using Definition::EquationExpression::Instance;
using Definition::EquationExpression::OperandKind;
using Definition::EquationExpression::TermKind;
using Name = StandardLayoutAttributeName;
using NameSet = LayoutAttributes::NameSet;
using FileResource::LineErrorText;
using FileResource::Quoted;

// What the compile learns about one object the layout mentions.
struct ObjectState {
  NameSet assigned;         // targets of layout lines
  NameSet referenced;       // read by layout lines
  NameSet derivedAssigned;  // assigned with an equation in the attribute set
  NameSet base;             // frame attributes the assignments fix
  NameSet baseHorizontal;
  NameSet baseVertical;
  LayoutAttributes::NameSet const* horizontalRelation = nullptr;  // derived names
  LayoutAttributes::NameSet const* verticalRelation = nullptr;
  NameSet autoAttributes;
  std::unordered_map<LayoutAttributeName, std::unordered_set<ObjectId>> autoMembers;
  std::unordered_map<LayoutAttributeName, ObjectAttributeRefSet> autoReferences;
  NameSet visited;
  NameSet neededFrame;     // frame attributes beyond x, width, y, height
  NameSet neededProvided;  // supplied by the view
  NameSet neededDerived;   // converted to and from the frame
};

using ObjectStates = std::unordered_map<ObjectId, ObjectState>;

ObjectState& GetState(ObjectStates& states, ObjectId const& object) {
  auto [found, inserted] = states.try_emplace(object);
  (void)inserted;
  return found->second;
}

bool IsFrameAttribute(LayoutAttributeName const& name) {
  return name.GetKind() == LayoutAttributeNameKind::Standard &&
         GetStandardBasicLayoutAttributeNameSet().contains(name.GetStandardOrDie());
}

bool IsCoreFrameAttribute(LayoutAttributeName const& name) {
  return name.GetKind() == LayoutAttributeNameKind::Standard &&
         GetStandardBasicCoreLayoutAttributeNameSet().contains(name.GetStandardOrDie());
}

std::vector<LayoutAttributeName> Sorted(NameSet const& names) {
  std::vector<LayoutAttributeName> sorted(names.begin(), names.end());
  SortLayoutAttributeNames(sorted);
  return sorted;
}

// The known set and the derived names of the relation for the axis.
std::pair<NameSet const*, LayoutAttributes::NameSet const*> GetAxisRelation(ObjectState const& state, Axis axis) {
  auto const* relation = axis == Axis::Horizontal ? state.horizontalRelation : state.verticalRelation;
  CHECK(relation != nullptr);
  return {axis == Axis::Horizontal ? &state.baseHorizontal : &state.baseVertical, relation};
}

// Records that a pass needs the value of one attribute, and what it follows from.
void MarkNeeded(LayoutAttributes const& attributes, ObjectState& state, LayoutAttributeName const& name) {
  if (!state.visited.insert(name).second) {
    return;
  }
  if (IsFrameAttribute(name)) {
    if (!IsCoreFrameAttribute(name)) {
      state.neededFrame.insert(name);
    }
    if (attributes.HasProvider(name)) {
      CHECK(attributes.GetProviderMode(name) == LayoutAttributeProviderMode::FromLayout);
      return;
    }
    auto const [known, derived] = GetAxisRelation(state, attributes.GetAxis(name));
    if (!derived->contains(name)) {
      return;
    }
    for (LayoutAttributeName const& each : *known) {
      MarkNeeded(attributes, state, each);
    }
    return;
  }
  if (attributes.HasProvider(name)) {
    state.neededProvided.insert(name);
    if (attributes.GetProviderMode(name) == LayoutAttributeProviderMode::FromViewWithDependencies) {
      for (LayoutAttributeName const& each : attributes.GetProviderDependencies(name)) {
        MarkNeeded(attributes, state, each);
      }
    }
    return;
  }
  CHECK(attributes.HasEquation(name));
  state.neededDerived.insert(name);
  if (!state.derivedAssigned.contains(name)) {
    MarkNeeded(attributes, state, attributes.GetEquationBase(name));
  }
  for (LayoutAttributeName const& each : attributes.GetEquationDependencies(name)) {
    MarkNeeded(attributes, state, each);
  }
}

Main::String MakeFrameError(ObjectId const& object, ObjectState const& state, LayoutAttributes const& attributes,
                            Axis axis) {
  std::string const axisWord = axis == Axis::Horizontal ? "horizontal" : "vertical";
  std::vector<LayoutAttributeName> names;
  for (LayoutAttributeName const& name : Sorted(state.assigned)) {
    if (attributes.GetAxis(name) == axis) {
      names.push_back(name);
    }
  }
  std::string const objectText = Quoted(object.GetText().GetStdString());
  if (names.empty()) {
    return Main::String("No assigned " + axisWord + " attributes for " + objectText);
  }
  std::string text = "Bad assigned " + axisWord + " attribute set for " + objectText + ": ";
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : ", ") + Quoted(names[i].GetText().GetStdString());
  }
  return Main::String(std::move(text));
}

// The first "auto" of an expression, also inside function arguments (which
// the parser accepts and which then need the same Auto equation).
bool UsesAuto(Instance const& expression) {
  for (auto const& term : expression.terms) {
    if (term.kind != TermKind::Operand) continue;
    if (term.operand.kind == OperandKind::Auto) return true;
    if (term.operand.kind == OperandKind::FunctionCall) {
      for (auto const& argument : term.operand.arguments) {
        if (UsesAuto(*argument)) return true;
      }
    }
  }
  return false;
}

CompileOutcome Failed(Main::String error) { return CompileOutcome{false, std::move(error)}; }

CompileResult Fail(Main::String error) { return CompileResult{false, nullptr, std::move(error)}; }

ObjectAttributeRef Ref(ObjectId const& object, LayoutAttributeName const& name) {
  return ObjectAttributeRef(object, name, false);
}

// Area members. Reads the views and areas each section declares. Guarantees:
// each of them is a member of its section's root exactly once, with the chain
// of local areas that encloses it (innermost first); a root without
// declarations has an empty member map.
AreaSet CollectAreaMembers(Definition::Instance const& definition) {
  AreaSet areas;
  ResetAreaSet(definition, areas);
  auto const addMember = [&](Node const* root, ObjectId const& member) {
    AreaMembers& members = GetAreaMembers(definition, areas, root);
    CHECK(members.emplace(member, GetEnclosingLocalAreas(definition, root, member)).second);
  };
  for (auto const& [root, views] : definition.sectionViews) {
    for (auto const& [name, node] : views) {
      addMember(root, ObjectId::MakeView(name));
    }
  }
  for (auto const& [root, areaNodes] : definition.sectionAreas) {
    for (auto const& [area, node] : areaNodes) {
      addMember(root, ObjectId::MakeArea(area));
    }
  }
  return areas;
}

// Section equations. Reads the layout lines of "HLAYOUT", "VLAYOUT" and
// "LAYOUT", in that order, with the area members of CollectAreaMembers.
// Guarantees on success: one Text equation per line and object of its name
// list, each checked against the object's attribute set and indexed by its
// target, and the pair relations they meet. Stops at the first bad line.
CompileOutcome CompileLayoutLines(AttributeSets const& attributes, Definition::Instance const& definition,
                                  AreaSet const& areas, std::vector<ProgramEquation>& equations, TargetIndex& targets,
                                  PairRelations& pairRelations) {
  for (Section section : {Section::HLayout, Section::VLayout, Section::Layout}) {
    Node const* const root = definition.GetSectionRoot(section);
    if (root == nullptr) continue;
    CompileOutcome outcome;
    CompileSectionEquations(outcome, attributes, definition, areas, section, equations, targets, pairRelations, root,
                            nullptr);
    if (!outcome.ok) {
      return outcome;
    }
  }
  return {};
}

// Object states. Reads the Text equations (the only ones so far) and the area
// members. Guarantees: a state for every object an equation assigns or reads
// and for every local area enclosing a member (so its frame gets checked),
// holding what the equations assign of it and what they read of it.
ObjectStates CollectObjectStates(AreaSet const& areas, std::vector<ProgramEquation> const& equations) {
  ObjectStates states;
  states.max_load_factor(1.0F);
  for (auto const* slot : {&areas.horizontal, &areas.vertical, &areas.common}) {
    if (!slot->has_value()) continue;
    for (auto const& [member, chain] : **slot) {
      for (ObjectId const& area : chain) GetState(states, area);
    }
  }
  for (ProgramEquation const& equation : equations) {
    CHECK(equation.GetKind() == ProgramEquationKind::Text);
    GetState(states, equation.GetTarget().GetObjectId()).assigned.insert(equation.GetTarget().GetAttributeName());
    for (ObjectAttributeRef const& dependency : equation.GetDependencies()) {
      GetState(states, dependency.GetObjectId()).referenced.insert(dependency.GetAttributeName());
    }
  }
  return states;
}

// "auto" spans. Reads the Text equations that use "auto" (their targets are
// area attributes, checked by the section equations) and the states of
// CollectObjectStates. Guarantees on success: the area's state records, per
// such attribute, the members the area lists and their two edges on the
// attribute's axis; every member has a state. Fails when a listed view has
// no attribute set or a member lacks the axis.
CompileOutcome CollectAutoSpans(AttributeSets const& attributes, Definition::Instance const& definition,
                                std::vector<ProgramEquation> const& equations, ObjectStates& states) {
  for (ProgramEquation const& equation : equations) {
    CHECK(equation.GetKind() == ProgramEquationKind::Text);
    if (!UsesAuto(*equation.GetExpression())) continue;
    ObjectAttributeRef const& target = equation.GetTarget();
    ObjectId const& area = target.GetObjectId();
    CHECK(area.GetKind() == ObjectKind::Area);
    LayoutAttributeName const& attribute = target.GetAttributeName();
    Axis const axis = GetObjectLayoutAttributes(attributes, area).GetAxis(attribute);
    Node const* const root = GetAreaForAxis(definition, static_cast<uint32_t>(axis));
    Node const* const declaring = definition.sectionAreas.at(root).at(area.GetAreaId());
    std::unordered_set<ObjectId> members;
    for (auto const& child : declaring->children) {
      if (child->kind == NodeKind::Equation) continue;
      CHECK(child->kind == NodeKind::NameList);
      for (ObjectId const& member : child->names) CHECK(members.insert(member).second);
    }
    ObjectAttributeRefSet references = MakeObjectAttributeRefSet();
    for (ObjectId const& member : members) {
      // A member only listed, never assigned, has not met the line checks.
      if (member.GetKind() == ObjectKind::View && !attributes.contains(member.GetViewName())) {
        return Failed(LineErrorText(equation.GetLine(), "No view attributes (or no widget) supplied for " +
                                                            Quoted(member.GetViewName().GetStdString())));
      }
      LayoutAttributes const& memberAttributes = GetObjectLayoutAttributes(attributes, member);
      bool const horizontal = axis == Axis::Horizontal;
      for (Name edge : {horizontal ? Name::ActualX : Name::ActualY, horizontal ? Name::ActualMaxX : Name::ActualMaxY}) {
        LayoutAttributeName const name = LayoutAttributeName::MakeStandard(edge, memberAttributes.GetNameDmap());
        // A member area without this axis has no extent to span.
        if (!memberAttributes.HasAttribute(name)) {
          return Failed(
              LineErrorText(equation.GetLine(), "Auto for " + Quoted(target.ToString().GetStdString()) +
                                                    " cannot span " + Quoted(member.GetText().GetStdString()) + " - " +
                                                    (horizontal ? "no horizontal" : "no vertical") + " attributes"));
        }
        references.insert(Ref(member, name));
      }
      // A member without equations must still get its frame checked.
      GetState(states, member);
    }
    ObjectState& state = states.at(area);
    CHECK(state.autoAttributes.insert(attribute).second);
    CHECK(state.autoMembers.emplace(attribute, std::move(members)).second);
    CHECK(state.autoReferences.emplace(attribute, std::move(references)).second);
  }
  return {};
}

// A placed view's position is added up along its enclosing areas on each
// axis, so each of them must have that axis.
CompileOutcome CheckViewPlacement(Definition::Instance const& definition, AreaSet const& areas, ObjectId const& view) {
  for (uint32_t axis : {0U, 1U}) {
    Node const* const root = GetAreaForAxis(definition, axis);
    AreaMembers const& members = GetAreaMembers(definition, areas, root);
    auto const found = members.find(view);
    if (found == members.end()) continue;
    for (ObjectId const& area : found->second) {
      if ((area.GetAreaId().GetArea().GetAxisMask() & (axis + 1)) != 0) continue;
      int64_t const line = definition.sectionViews.at(root).at(view.GetViewName())->line;
      return Failed(LineErrorText(line, "View " + Quoted(view.GetText().GetStdString()) + " cannot be placed in " +
                                            Quoted(area.GetText().GetStdString()) + " - no " +
                                            (axis == 0 ? "horizontal" : "vertical") + " attributes"));
    }
  }
  return {};
}

// Frame checks. Reads every state (after CollectAutoSpans, which adds the
// spanned members). Per object, in the states' order: the assigned
// attributes of each axis the object has must fix its frame on that axis.
// Guarantees on success: each state holds its base attributes and the frame
// relation of each of its axes, and marks what a layout pass needs of the
// object for its own equations (not yet for the "auto" spans that read it:
// MarkSpannedEdgesNeeded). Fails on the first object whose frame is
// over- or underdetermined, or a view placed in an area without one of its
// axes.
CompileOutcome CheckFrames(AttributeSets const& attributes, Definition::Instance const& definition,
                           AreaSet const& areas, ObjectStates& states) {
  for (auto& [object, state] : states) {
    LayoutAttributes const& set = GetObjectLayoutAttributes(attributes, object);
    for (LayoutAttributeName const& name : state.assigned) {
      LayoutAttributeName base = name;
      if (set.HasEquation(name)) {
        state.derivedAssigned.insert(name);
        base = set.GetEquationBase(name);
      } else {
        CHECK(IsFrameAttribute(name));
      }
      // "x" and "actualX" of a padded view both fix the frame's x: two
      // values for one quantity, so the axis's assigned set is bad.
      if (!state.base.insert(base).second) {
        return Failed(MakeFrameError(object, state, set, set.GetAxis(base)));
      }
    }
    for (LayoutAttributeName const& name : state.base) {
      (set.GetAxis(name) == Axis::Horizontal ? state.baseHorizontal : state.baseVertical).insert(name);
    }
    if (object.GetKind() == ObjectKind::Bounds) continue;
    uint32_t const mask =
        object.GetKind() == ObjectKind::View ? 3U : object.GetAreaId().GetArea().GetAxisMask();
    if ((mask & 1U) != 0) {
      state.horizontalRelation = set.FindHorizontalRelation(state.baseHorizontal);
      if (state.horizontalRelation == nullptr) return Failed(MakeFrameError(object, state, set, Axis::Horizontal));
    }
    if ((mask & 2U) != 0) {
      state.verticalRelation = set.FindVerticalRelation(state.baseVertical);
      if (state.verticalRelation == nullptr) return Failed(MakeFrameError(object, state, set, Axis::Vertical));
    }
    for (LayoutAttributeName const& name : state.referenced) MarkNeeded(set, state, name);
    for (LayoutAttributeName const& name : state.derivedAssigned) {
      for (LayoutAttributeName const& each : set.GetEquationDependencies(name)) MarkNeeded(set, state, each);
    }
    if (object.GetKind() == ObjectKind::View) {
      for (Name core : GetStandardBasicCoreLayoutAttributeNameSet()) {
        LayoutAttributeName const name = LayoutAttributeName::MakeStandard(core, set.GetNameDmap());
        if (set.HasAttribute(name)) MarkNeeded(set, state, name);
      }
      if (CompileOutcome placed = CheckViewPlacement(definition, areas, object); !placed.ok) {
        return placed;
      }
    }
  }
  return {};
}

// Marks the edges each "auto" span reads as needed of its members. Needs the
// frame relations of every member, so the caller runs it once CheckFrames has
// gone through all states.
void MarkSpannedEdgesNeeded(AttributeSets const& attributes, ObjectStates& states) {
  for (auto& [object, state] : states) {
    for (LayoutAttributeName const& name : state.autoAttributes) {
      for (ObjectAttributeRef const& reference : state.autoReferences.at(name)) {
        MarkNeeded(GetObjectLayoutAttributes(attributes, reference.GetObjectId()),
                   states.at(reference.GetObjectId()), reference.GetAttributeName());
      }
    }
  }
}

// The implied equations of one object, one kind each: the caller runs
// each kind over all objects before the next kind. Each reads the object's
// state as CheckFrames and MarkSpannedEdgesNeeded left it.
using ImpliedEquationsAppender = void (*)(ObjectId const& object, ObjectState const& state, LayoutAttributes const& set,
                                          std::vector<ProgramEquation>& equations, TargetIndex& targets);

// The frame attributes not assigned but needed (the core ones always), each
// from the attributes that fix the frame on its axis.
void AppendFrameRelationEquations(ObjectId const& object, ObjectState const& state, LayoutAttributes const& set,
                                  std::vector<ProgramEquation>& equations, TargetIndex& targets) {
  if (object.GetKind() == ObjectKind::Bounds) return;
  for (uint32_t value = 0; value < 8; ++value) {
    auto const name = LayoutAttributeName::MakeStandard(static_cast<Name>(value), set.GetNameDmap());
    if (!set.HasAttribute(name) || state.base.contains(name)) continue;
    if (!IsCoreFrameAttribute(name) && !state.neededFrame.contains(name)) continue;
    auto const [known, derived] = GetAxisRelation(state, set.GetAxis(name));
    CHECK(derived->contains(name));
    ObjectAttributeRefSet dependencies = MakeObjectAttributeRefSet();
    std::unordered_set<Name> knownNames;
    for (LayoutAttributeName const& each : *known) {
      dependencies.insert(Ref(object, each));
      knownNames.insert(each.GetStandardOrDie());
    }
    AppendEquation(
        equations, targets,
        ProgramEquation::MakeFrameRelationEquation(Ref(object, name), std::move(dependencies), std::move(knownNames)));
  }
}

// The needed values the view supplies, with what the view reads for them.
void AppendProvidedEquations(ObjectId const& object, ObjectState const& state, LayoutAttributes const& set,
                             std::vector<ProgramEquation>& equations, TargetIndex& targets) {
  for (LayoutAttributeName const& name : Sorted(state.neededProvided)) {
    ObjectAttributeRefSet dependencies = MakeObjectAttributeRefSet();
    LayoutAttributeProviderMode const mode = set.GetProviderMode(name);
    CHECK(mode != LayoutAttributeProviderMode::FromLayout);
    if (mode == LayoutAttributeProviderMode::FromViewWithDependencies) {
      for (LayoutAttributeName const& each : set.GetProviderDependencies(name)) {
        dependencies.insert(Ref(object, each));
      }
    }
    AppendEquation(equations, targets,
                   ProgramEquation::MakeProvidedEquation(Ref(object, name), std::move(dependencies)));
  }
}

// The needed derived attributes from their base, then the base of each
// assigned derived attribute from it.
void AppendConversionEquations(ObjectId const& object, ObjectState const& state, LayoutAttributes const& set,
                               std::vector<ProgramEquation>& equations, TargetIndex& targets) {
  auto const conversionInputs = [&](LayoutAttributeName const& name, LayoutAttributeName const& from) {
    ObjectAttributeRefSet dependencies = MakeObjectAttributeRefSet();
    dependencies.insert(Ref(object, from));
    for (LayoutAttributeName const& each : set.GetEquationDependencies(name)) dependencies.insert(Ref(object, each));
    return dependencies;
  };
  for (LayoutAttributeName const& name : Sorted(state.neededDerived)) {
    if (state.derivedAssigned.contains(name)) continue;
    AppendEquation(equations, targets,
                   ProgramEquation::MakeDerivedFromBaseEquation(Ref(object, name),
                                                                conversionInputs(name, set.GetEquationBase(name))));
  }
  for (LayoutAttributeName const& name : Sorted(state.derivedAssigned)) {
    AppendEquation(equations, targets,
                   ProgramEquation::MakeBaseFromDerivedEquation(Ref(object, set.GetEquationBase(name)),
                                                                conversionInputs(name, name), name));
  }
}

// The "auto" spans of an area.
void AppendAutoEquations(ObjectId const& object, ObjectState const& state, LayoutAttributes const& /*set*/,
                         std::vector<ProgramEquation>& equations, TargetIndex& targets) {
  for (LayoutAttributeName const& name : Sorted(state.autoAttributes)) {
    AppendEquation(equations, targets,
                   ProgramEquation::MakeAutoEquation(ObjectAttributeRef(object, name, true),
                                                     state.autoReferences.at(name), state.autoMembers.at(name)));
  }
}

// Implied equations. Reads the states as CheckFrames and
// MarkSpannedEdgesNeeded left them. Guarantees: an equation for every
// quantity a layout pass needs that no layout line states, appended after the
// Text equations kind by kind (frame relations, provided values,
// conversions, "auto" spans) and within a kind object by object in sorted
// order, so the program does not depend on hash order.
void AppendImpliedEquations(AttributeSets const& attributes, ObjectStates const& states,
                            std::vector<ProgramEquation>& equations, TargetIndex& targets) {
  std::vector<ObjectId> objects;
  for (auto const& [object, state] : states) objects.push_back(object);
  std::sort(objects.begin(), objects.end());
  for (ImpliedEquationsAppender const append :
       {&AppendFrameRelationEquations, &AppendProvidedEquations, &AppendConversionEquations, &AppendAutoEquations}) {
    for (ObjectId const& object : objects) {
      append(object, states.at(object), GetObjectLayoutAttributes(attributes, object), equations, targets);
    }
  }
}

// Ordering. Reads every equation and the target index (which must cover
// every quantity an equation reads, except values the views take from the
// layout: AppendImpliedEquations). Guarantees on success: the equations are
// reordered so that each comes after those it reads (the target index then
// no longer matches). Fails when equations read one another in a cycle,
// naming their targets in sorted order.
CompileOutcome OrderEquations(AttributeSets const& attributes, TargetIndex const& targets,
                              std::vector<ProgramEquation>& equations) {
  std::vector<std::unordered_set<uint64_t>> graph(equations.size());
  for (uint64_t i = 0; i < equations.size(); ++i) {
    for (ObjectAttributeRef const& dependency : equations[i].GetDependencies()) {
      LayoutAttributes const& set = GetObjectLayoutAttributes(attributes, dependency.GetObjectId());
      if (set.HasProvider(dependency.GetAttributeName()) &&
          set.GetProviderMode(dependency.GetAttributeName()) == LayoutAttributeProviderMode::FromLayout) {
        continue;
      }
      uint64_t const j = targets.at(dependency);
      CHECK(j != i);
      graph[i].insert(j);
    }
  }
  std::vector<uint64_t> ranks(equations.size());
  std::vector<std::unordered_set<uint64_t>> const components = FindStronglyConnectedComponents(graph);
  for (uint64_t rank = 0; rank < components.size(); ++rank) {
    std::unordered_set<uint64_t> const& component = components[rank];
    CHECK(!component.empty());
    if (component.size() > 1) {
      std::vector<ObjectAttributeRef> cycle;
      for (uint64_t i : component) cycle.push_back(equations[i].GetTarget());
      std::sort(cycle.begin(), cycle.end(), CompareObjectAttributeRefs);
      std::string text = "Cyclic dependencies: ";
      for (size_t i = 0; i < cycle.size(); ++i) {
        text += (i == 0 ? "" : ", ") + cycle[i].ToString().GetStdString();
      }
      return Failed(Main::String(std::move(text)));
    }
    ranks[*component.begin()] = rank;
  }
  std::vector<uint64_t> order(equations.size());
  for (uint64_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) { return ranks[a] < ranks[b]; });
  std::vector<ProgramEquation> ordered;
  ordered.reserve(equations.size());
  for (uint64_t i : order) ordered.push_back(std::move(equations[i]));
  equations = std::move(ordered);
  return {};
}

}  // namespace

CompileResult Compile(std::unordered_map<Main::String, View*> const& views, Definition::Instance const& definition) {
  AttributeSets attributes;
  attributes.max_load_factor(1.0F);
  for (auto const& [name, view] : views) {
    CHECK(view != nullptr);
    std::shared_ptr<LayoutAttributes> set = view->GetLayoutAttributes();
    CHECK(set != nullptr);
    attributes[name] = std::move(set);
  }
  return CompileWithAttributes(attributes, definition);
}

// The stages in order; each stops the compile with the first error it finds.
CompileResult CompileWithAttributes(AttributeSets const& attributes, Definition::Instance const& definition) {
  for (auto const& [name, set] : attributes) {
    CHECK(set != nullptr);
  }
  AreaSet const areas = CollectAreaMembers(definition);

  std::vector<ProgramEquation> equations;
  TargetIndex targets;
  targets.max_load_factor(1.0F);
  PairRelations pairRelations;
  pairRelations.max_load_factor(1.0F);
  if (CompileOutcome const lines = CompileLayoutLines(attributes, definition, areas, equations, targets, pairRelations);
      !lines.ok) {
    return Fail(lines.error);
  }

  ObjectStates states = CollectObjectStates(areas, equations);
  if (CompileOutcome const spans = CollectAutoSpans(attributes, definition, equations, states); !spans.ok) {
    return Fail(spans.error);
  }
  if (CompileOutcome const frames = CheckFrames(attributes, definition, areas, states); !frames.ok) {
    return Fail(frames.error);
  }
  MarkSpannedEdgesNeeded(attributes, states);

  AppendImpliedEquations(attributes, states, equations, targets);
  if (CompileOutcome const ordered = OrderEquations(attributes, targets, equations); !ordered.ok) {
    return Fail(ordered.error);
  }

  auto program = std::make_shared<Program>();
  program->equations = std::move(equations);
  program->pairRelations = std::move(pairRelations);
  program->areaMembers = areas;
  return CompileResult{true, std::move(program), Main::SharedEmptyString()};
}

}  // namespace Main::Ui::Framer
