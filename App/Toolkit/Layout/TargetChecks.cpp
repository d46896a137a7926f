// The per-line checks of the compiler (each equation line applied to each
// object of its name list) and the chains of enclosing areas that carry
// positions between nested areas.
#include <algorithm>
#include <string>

#include "CommonCpp/Check.hpp"
#include "Toolkit/FileResource/LineErrorText.hpp"
#include "Toolkit/Layout/Compiler.hpp"

namespace Main::Ui::Framer {

namespace {

using Definition::Node;
using Definition::NodeKind;
using Definition::EquationExpression::Instance;
using Definition::EquationExpression::OperandKind;
using Definition::EquationExpression::TermKind;

using FileResource::LineErrorText;
using FileResource::Quoted;

LayoutAttributeName MakeNameFromText(LayoutAttributes const& attributes, Main::String const& text) {
  return LayoutAttributeName::MakeFromText(text, attributes.GetNameDmap().GetBackward());
}

// Views of the area root by name and its areas by id.
// (A section without views or areas may have no entry.)
std::unordered_map<Main::String, Node*> const& GetAreaViews(Definition::Instance const& definition,
                                                            Node const* area) {
  static std::unordered_map<Main::String, Node*> const kNone;
  auto const found = definition.sectionViews.find(area);
  return found == definition.sectionViews.end() ? kNone : found->second;
}

std::unordered_map<AreaId, Node*> const& GetAreaAreas(Definition::Instance const& definition, Node const* area) {
  static std::unordered_map<AreaId, Node*> const kNone;
  auto const found = definition.sectionAreas.find(area);
  return found == definition.sectionAreas.end() ? kNone : found->second;
}

bool IsObjectInArea(Definition::Instance const& definition, Node const* area, ObjectId const& object) {
  switch (object.GetKind()) {
    case ObjectKind::Area:
      return GetAreaAreas(definition, area).contains(object.GetAreaId());
    case ObjectKind::Bounds:
      return true;
    case ObjectKind::View:
      return GetAreaViews(definition, area).contains(object.GetViewName());
  }
  return false;
}

void CheckAreaRoot(Definition::Instance const& definition, Node const* area) {
  CHECK(area != nullptr);
  if (definition.horizontalRoot && definition.verticalRoot) {
    CHECK(area == definition.horizontalRoot.get() || area == definition.verticalRoot.get());
  } else {
    CHECK(definition.commonRoot != nullptr && area == definition.commonRoot.get());
  }
}

}  // namespace

LayoutAttributes const& GetObjectLayoutAttributes(AttributeSets const& attributes, ObjectId const& object) {
  switch (object.GetKind()) {
    case ObjectKind::View: {
      auto const found = attributes.find(object.GetViewName());
      CHECK(found != attributes.end() && found->second != nullptr);
      return *found->second;
    }
    case ObjectKind::Bounds:
      return LayoutAttributes::GetStandardBasicShared();
    case ObjectKind::Area:
      return LayoutAttributes::GetStandardBasicCoreShared(
          static_cast<AxisMask>(object.GetAreaId().GetArea().GetAxisMask()));
  }
  CHECK(false);
  return LayoutAttributes::GetStandardBasicShared();
}

void AppendEquation(std::vector<ProgramEquation>& equations, TargetIndex& targets, ProgramEquation equation) {
  uint64_t const position = equations.size();
  ObjectAttributeRef const target = equation.GetTarget();
  equations.push_back(std::move(equation));
  CHECK(targets.emplace(target, position).second);
}

void CollectEquationDependencies(CompileOutcome& outcome, AttributeSets const& attributes, ObjectId const& object,
                                 LayoutAttributes const& objectAttributes, LayoutAttributeName const& target,
                                 Instance const& expression, int64_t line, ObjectAttributeRefSet& dependencies) {
  for (auto const& term : expression.terms) {
    if (term.kind != TermKind::Operand) {
      continue;
    }
    auto const& operand = term.operand;
    switch (operand.kind) {
      case OperandKind::Number:
        break;
      case OperandKind::Auto:
        if (!objectAttributes.HasAttribute(target) || !objectAttributes.AllowsAuto(target)) {
          outcome = {false, LineErrorText(
                                line, "Auto not allowed for " +
                                          Quoted(ObjectAttributeRef(object, target, false).ToString().GetStdString()))};
          return;
        }
        dependencies.insert(ObjectAttributeRef(object, target, true));
        break;
      case OperandKind::FunctionCall:
        for (auto const& argument : operand.arguments) {
          CHECK(argument != nullptr);
          CollectEquationDependencies(outcome, attributes, object, objectAttributes, target, *argument, line,
                                      dependencies);
          if (!outcome.ok) {
            return;
          }
        }
        break;
      case OperandKind::Reference: {
        CHECK(operand.reference.has_value());
        auto const& reference = *operand.reference;
        switch (reference.GetKind()) {
          case Definition::NameReferenceKind::Attribute:
            dependencies.insert(
                ObjectAttributeRef(object, MakeNameFromText(objectAttributes, reference.GetAttribute()), false));
            break;
          case Definition::NameReferenceKind::ObjectAttribute: {
            ObjectId const& other = reference.GetObject();
            LayoutAttributes const& otherAttributes = GetObjectLayoutAttributes(attributes, other);
            dependencies.insert(
                ObjectAttributeRef(other, MakeNameFromText(otherAttributes, reference.GetAttribute()), false));
            break;
          }
          case Definition::NameReferenceKind::Object:
            CHECK(false);
            break;
        }
        break;
      }
    }
  }
}

namespace {

void CompileObjectEquation(CompileOutcome& outcome, AttributeSets const& attributes,
                           Definition::Instance const& definition, AreaSet const& areas, Section section,
                           std::vector<ProgramEquation>& equations, TargetIndex& targets,
                           PairRelations& pairRelations, ObjectId const& object, Node const& line) {
  int64_t const lineNumber = line.line;
  if (object.GetKind() == ObjectKind::View && !attributes.contains(object.GetViewName())) {
    outcome = {false, Main::String("No view attributes (or no widget) supplied for " +
                                   Quoted(object.GetViewName().GetStdString()))};
    return;
  }
  // A view named only in expressions may lack a set: report it with the line
  // rather than stopping the program when its set is looked up.
  LayoutAttributes const& objectAttributes = GetObjectLayoutAttributes(attributes, object);
  CHECK(line.attribute.has_value() && line.expression != nullptr);
  ObjectAttributeRef const target(object, MakeNameFromText(objectAttributes, *line.attribute), false);
  std::string const targetText = Quoted(target.ToString().GetStdString());
  if (!objectAttributes.HasAttribute(target.GetAttributeName())) {
    outcome = {false, LineErrorText(lineNumber, "Unknown target attribute " + targetText)};
    return;
  }
  if (objectAttributes.GetKind(target.GetAttributeName()) == LayoutAttributeKind::ReadOnly) {
    outcome = {false, LineErrorText(lineNumber, "Read-only target attribute " + targetText)};
    return;
  }
  uint32_t const axisBit = objectAttributes.GetAxis(target.GetAttributeName()) == Axis::Horizontal ? 1U : 2U;
  if ((GetSectionAxisMask(section) & axisBit) == 0) {
    outcome = {false, LineErrorText(lineNumber, "Cannot use target attribute " + targetText + " in " +
                                                    Quoted(GetSectionName(section).GetStdString()) + " - wrong axis")};
    return;
  }
  // Views read by the expression must have sets before anything looks them up.
  std::function<bool(Instance const&)> checkViews = [&](Instance const& expression) {
    for (auto const& term : expression.terms) {
      if (term.kind != TermKind::Operand) continue;
      auto const& operand = term.operand;
      if (operand.kind == OperandKind::FunctionCall) {
        for (auto const& argument : operand.arguments) {
          if (!checkViews(*argument)) return false;
        }
      } else if (operand.kind == OperandKind::Reference &&
                 operand.reference->GetKind() == Definition::NameReferenceKind::ObjectAttribute &&
                 operand.reference->GetObject().GetKind() == ObjectKind::View &&
                 !attributes.contains(operand.reference->GetObject().GetViewName())) {
        outcome = {false,
                   LineErrorText(lineNumber, "No view attributes (or no widget) supplied for " +
                                                 Quoted(operand.reference->GetObject().GetViewName().GetStdString()))};
        return false;
      }
    }
    return true;
  };
  if (!checkViews(*line.expression)) {
    return;
  }
  ObjectAttributeRefSet dependencies = MakeObjectAttributeRefSet();
  CollectEquationDependencies(outcome, attributes, object, objectAttributes, target.GetAttributeName(),
                              *line.expression, lineNumber, dependencies);
  if (!outcome.ok) {
    return;
  }
  ObjectAttributeRefSet implied = MakeObjectAttributeRefSet();
  for (ObjectAttributeRef const& dependency : dependencies) {
    LayoutAttributes const& dependencyAttributes = GetObjectLayoutAttributes(attributes, dependency.GetObjectId());
    if (!dependencyAttributes.HasAttribute(dependency.GetAttributeName())) {
      outcome = {false, LineErrorText(lineNumber, "Unknown attribute " + Quoted(dependency.ToString().GetStdString()))};
      return;
    }
    ObjectAttributeRefPair const key(dependency, target);
    auto found = pairRelations.find(key);
    if (found == pairRelations.end()) {
      // A position read across objects is carried through the areas of its
      // axis; an object that area does not place cannot be read there.
      Axis const axis = dependencyAttributes.GetAxis(dependency.GetAttributeName());
      if (axis == objectAttributes.GetAxis(target.GetAttributeName()) && !(dependency.GetObjectId() == object) &&
          dependencyAttributes.GetExtent(dependency.GetAttributeName()) == LayoutAttributeExtent::Position &&
          !dependencyAttributes.IsInternal(dependency.GetAttributeName())) {
        Node const* const area = GetAreaForAxis(definition, static_cast<uint32_t>(axis));
        for (ObjectId const* placed : {&dependency.GetObjectId(), &object}) {
          if (!IsObjectInArea(definition, area, *placed)) {
            Section const areaSection = area == definition.horizontalRoot.get() ? Section::HLayout
                                        : area == definition.verticalRoot.get() ? Section::VLayout
                                                                                : Section::Layout;
            outcome = {false, LineErrorText(lineNumber, "Object " + Quoted(placed->GetText().GetStdString()) +
                                                            " is not placed in " +
                                                            Quoted(GetSectionName(areaSection).GetStdString()))};
            return;
          }
        }
      }
      found = pairRelations
                  .emplace(key, ComputePairRelation(definition, areas, dependency, dependencyAttributes, target,
                                                    objectAttributes))
                  .first;
    }
    PairRelation const& relation = found->second;
    if (!relation.active) {
      continue;
    }
    auto const addOrigin = [&](ObjectId const& area) {
      LayoutAttributes const& areaAttributes = GetObjectLayoutAttributes(attributes, area);
      auto const origin = relation.axis == 0 ? StandardLayoutAttributeName::ActualX : StandardLayoutAttributeName::ActualY;
      implied.insert(ObjectAttributeRef(
          area, LayoutAttributeName::MakeStandard(origin, areaAttributes.GetNameDmap()), false));
    };
    std::for_each(relation.fromChain.begin(), relation.fromChain.end(), addOrigin);
    std::for_each(relation.toChain.begin(), relation.toChain.end(), addOrigin);
  }
  dependencies.insert(implied.begin(), implied.end());
  for (ObjectAttributeRef const& dependency : dependencies) {
    LayoutAttributes const& dependencyAttributes = GetObjectLayoutAttributes(attributes, dependency.GetObjectId());
    if (!dependencyAttributes.HasAttribute(dependency.GetAttributeName())) {
      // An implied origin on an axis the enclosing area lacks ends up here too.
      outcome = {false, LineErrorText(lineNumber, "Unknown attribute " + Quoted(dependency.ToString().GetStdString()))};
      return;
    }
    if (dependency == target) {
      outcome = {false, LineErrorText(lineNumber, "Target attribute " + targetText + " cannot depend upon itself")};
      return;
    }
  }
  // Two lines for one target would leave the program with two values for it.
  if (auto const earlier = targets.find(target); earlier != targets.end()) {
    outcome = {false, LineErrorText(lineNumber, "Target attribute " + targetText + " already assigned on line " +
                                                    std::to_string(equations.at(earlier->second).GetLine()))};
    return;
  }
  AppendEquation(equations, targets,
                 ProgramEquation::MakeTextEquation(target, std::move(dependencies), line.expression, lineNumber));
}

}  // namespace

void CompileSectionEquations(CompileOutcome& outcome, AttributeSets const& attributes,
                             Definition::Instance const& definition, AreaSet const& areas, Section section,
                             std::vector<ProgramEquation>& equations, TargetIndex& targets,
                             PairRelations& pairRelations, Node const* node, Node const* context) {
  CHECK(section == Section::HLayout || section == Section::VLayout || section == Section::Layout);
  CHECK(node != nullptr);
  if (node->kind == NodeKind::Equation) {
    CHECK(context != nullptr);
    for (ObjectId const& object : context->names) {
      CompileObjectEquation(outcome, attributes, definition, areas, section, equations, targets, pairRelations,
                            object, *node);
      if (!outcome.ok) {
        return;
      }
    }
  }
  Node const* const childContext = node->kind == NodeKind::NameList ? node : context;
  for (auto const& child : node->children) {
    CompileSectionEquations(outcome, attributes, definition, areas, section, equations, targets, pairRelations,
                            child.get(), childContext);
    if (!outcome.ok) {
      return;
    }
  }
  outcome = {true, Main::SharedEmptyString()};
}

void CheckObjectInArea(Definition::Instance const& definition, Node const* area, ObjectId const& object,
                       bool allowBounds) {
  switch (object.GetKind()) {
    case ObjectKind::Area:
      CHECK(GetAreaAreas(definition, area).contains(object.GetAreaId()));
      break;
    case ObjectKind::Bounds:
      CHECK(allowBounds);
      break;
    case ObjectKind::View:
      CHECK(GetAreaViews(definition, area).contains(object.GetViewName()));
      break;
  }
}

std::vector<ObjectId> GetEnclosingLocalAreas(Definition::Instance const& definition, Node const* area,
                                             ObjectId const& object) {
  CheckAreaRoot(definition, area);
  CheckObjectInArea(definition, area, object, false);
  Node const* declaring = nullptr;
  if (object.GetKind() == ObjectKind::View) {
    declaring = GetAreaViews(definition, area).at(object.GetViewName());
  } else {
    CHECK(object.GetKind() == ObjectKind::Area);
    declaring = GetAreaAreas(definition, area).at(object.GetAreaId());
  }
  CHECK(declaring != nullptr);
  std::vector<ObjectId> chain;
  for (Node const* ancestor = declaring->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    CHECK(ancestor->kind != NodeKind::Equation);
    if (ancestor->kind != NodeKind::NameList) {
      continue;
    }
    auto const enclosing = std::find_if(ancestor->names.begin(), ancestor->names.end(),
                                        [](ObjectId const& id) { return id.GetKind() != ObjectKind::View; });
    CHECK(enclosing != ancestor->names.end() && enclosing->GetKind() == ObjectKind::Area);
    chain.push_back(*enclosing);
  }
  return chain;
}

PairRelation ComputePairRelation(Definition::Instance const& definition, AreaSet const& areas,
                                 ObjectAttributeRef const& referenced, LayoutAttributes const& referencedAttributes,
                                 ObjectAttributeRef const& target, LayoutAttributes const& targetAttributes) {
  PairRelation relation;
  Axis const axis = referencedAttributes.GetAxis(referenced.GetAttributeName());
  ObjectId const& from = referenced.GetObjectId();
  ObjectId const& to = target.GetObjectId();
  if (axis != targetAttributes.GetAxis(target.GetAttributeName()) || from == to) {
    return relation;
  }
  if (referencedAttributes.GetExtent(referenced.GetAttributeName()) != LayoutAttributeExtent::Position ||
      referencedAttributes.IsInternal(referenced.GetAttributeName())) {
    return relation;
  }
  relation.active = true;
  relation.axis = static_cast<uint32_t>(axis);
  Node const* const area = GetAreaForAxis(definition, relation.axis);
  AreaMembers const& members = GetAreaMembers(definition, areas, area);
  CheckObjectInArea(definition, area, from, true);
  CheckObjectInArea(definition, area, to, false);
  relation.toChain = members.at(to);
  if (from.GetKind() != ObjectKind::Bounds) {
    relation.fromChain = members.at(from);
    while (!relation.fromChain.empty() && !relation.toChain.empty() &&
           relation.fromChain.back() == relation.toChain.back()) {
      relation.fromChain.pop_back();
      relation.toChain.pop_back();
    }
  }
  std::reverse(relation.toChain.begin(), relation.toChain.end());
  return relation;
}

}  // namespace Main::Ui::Framer
