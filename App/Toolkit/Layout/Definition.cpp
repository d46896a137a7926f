#include "Toolkit/Layout/Definition.hpp"

#include <string>

#include "CommonCpp/Check.hpp"
#include "Toolkit/FileResource/LineErrorText.hpp"

namespace Main::Ui::Framer {

// ---------------------------------------------------------------------------
// Sections

Main::String GetSectionName(Section section) {
  static Main::String const names[kSectionCount] = {Main::String("VIEWS"), Main::String("HLAYOUT"),
                                                     Main::String("VLAYOUT"), Main::String("LAYOUT")};
  uint32_t const index = static_cast<uint32_t>(section);
  CHECK(index < kSectionCount);
  return names[index];
}

uint32_t GetSectionAxisMask(Section section) {
  switch (section) {
    case Section::HLayout:
      return 1;
    case Section::VLayout:
      return 2;
    case Section::Layout:
      return 3;
    default:
      break;
  }
  CHECK(false);
  return 0;
}

void ForEachSection(std::function<void(Section, bool* stop)> const& visit) {
  CHECK(visit);
  for (uint32_t i = 0; i < kSectionCount; ++i) {
    bool stop = false;
    visit(static_cast<Section>(i), &stop);
    if (stop) {
      return;
    }
  }
}

namespace Definition {

Node* Instance::GetSectionRoot(Section section) const {
  switch (section) {
    case Section::HLayout:
      return horizontalRoot.get();
    case Section::VLayout:
      return verticalRoot.get();
    case Section::Layout:
      return commonRoot.get();
    default:
      break;
  }
  CHECK(false);
  return nullptr;
}

std::unique_ptr<Node>& Instance::GetSectionRootSlot(Section section) {
  switch (section) {
    case Section::HLayout:
      return horizontalRoot;
    case Section::VLayout:
      return verticalRoot;
    default:
      break;
  }
  CHECK(section == Section::Layout);
  return commonRoot;
}

void AddView(Instance& definition, Main::String const& name) {
  CHECK(definition.viewNames.insert(name).second);
  definition.views.push_back(name);
}

// ---------------------------------------------------------------------------
// Registration of the objects that name lists name

namespace {

using Parser::LineResult;
using ViewMap = std::unordered_map<Main::String, Node*>;
using AreaMap = std::unordered_map<AreaId, Node*>;
using LocalMap = std::unordered_map<AreaName, LocalAreaEntry>;

LineResult Fail(std::string text) { return LineResult::Fail(Main::String(std::move(text))); }

LineResult RegisterNodeObjects(Instance& definition, Node* node, ViewMap& views, AreaMap& areas,
                               std::unordered_set<Main::String>& openLocalNames, LocalMap& parentScope,
                               int64_t& counter) {
  if (node->kind == NodeKind::NameList) {
    std::string const line = std::to_string(node->line);
    for (ObjectId& entry : node->names) {
      switch (entry.GetKind()) {
        case ObjectKind::View: {
          Main::String const& name = entry.GetViewName();
          if (views.count(name) != 0) {
            return Fail("View \"" + name.GetStdString() + "\" already defined, second definition on line " + line);
          }
          views.emplace(name, node);
          break;
        }
        case ObjectKind::Area: {
          AreaId& id = entry.GetAreaId();
          AreaName const area = id.GetArea();
          if (!area.IsLocal()) {
            if (definition.globalAreas.count(area) != 0) {
              return Fail("Area \"" + area.GetName().GetStdString() + "\" already defined, second definition on line " +
                          line);
            }
            definition.globalAreas.emplace(area, node);
          } else {
            if (openLocalNames.count(area.GetName()) != 0) {
              return Fail("Local area \"" + area.GetName().GetStdString() +
                          "\" already defined, second definition on line " + line);
            }
            id.SetNumber(counter++);
            openLocalNames.insert(area.GetName());
            CHECK(parentScope.emplace(area, LocalAreaEntry{node, id}).second);
          }
          CHECK(areas.emplace(id, node).second);
          break;
        }
        case ObjectKind::Bounds:
          CHECK(false);
          break;
      }
    }
  }
  LocalMap scope;
  for (std::unique_ptr<Node> const& child : node->children) {
    LineResult result = RegisterNodeObjects(definition, child.get(), views, areas, openLocalNames, scope, counter);
    if (!result.ok) {
      return result;
    }
  }
  for (auto const& [name, entry] : scope) {
    CHECK(openLocalNames.erase(name.GetName()) == 1);
  }
  if (!scope.empty()) {
    CHECK(definition.localAreaScopes.emplace(node, std::move(scope)).second);
  }
  return LineResult::Ok();
}

}  // namespace

LineResult RegisterSectionObjects(Instance& definition, Node* root, int64_t& localAreaCounter) {
  ViewMap views;
  AreaMap areas;
  std::unordered_set<Main::String> openLocalNames;
  LocalMap rootParentScope;
  LineResult result = RegisterNodeObjects(definition, root, views, areas, openLocalNames, rootParentScope,
                                          localAreaCounter);
  if (!result.ok) {
    return result;
  }
  CHECK(openLocalNames.empty() && rootParentScope.empty());
  CHECK(definition.sectionViews.emplace(root, std::move(views)).second);
  CHECK(definition.sectionAreas.emplace(root, std::move(areas)).second);
  return LineResult::Ok();
}

// ---------------------------------------------------------------------------
// Resolution of the areas that equations refer to

LineResult ResolveAreaReferences(Instance& definition, Node* node, Node* enclosingNameList) {
  if (node->kind == NodeKind::Equation) {
    CHECK(enclosingNameList != nullptr);
    LineResult result = ResolveExpressionAreas(definition, node->line, *node->expression, enclosingNameList);
    if (!result.ok) {
      return result;
    }
  }
  Node* const enclosing = node->kind == NodeKind::NameList ? node : nullptr;
  for (std::unique_ptr<Node> const& child : node->children) {
    LineResult result = ResolveAreaReferences(definition, child.get(), enclosing);
    if (!result.ok) {
      return result;
    }
  }
  return LineResult::Ok();
}

LineResult ResolveExpressionAreas(Instance& definition, int64_t line, EquationExpression::Instance& expression,
                                  Node* nameList) {
  using namespace EquationExpression;
  for (Term& term : expression.terms) {
    if (term.kind != TermKind::Operand) {
      continue;
    }
    Operand& operand = term.operand;
    if (operand.kind == OperandKind::FunctionCall) {
      for (std::unique_ptr<EquationExpression::Instance> const& argument : operand.arguments) {
        LineResult result = ResolveExpressionAreas(definition, line, *argument, nameList);
        if (!result.ok) {
          return result;
        }
      }
      continue;
    }
    if (operand.kind != OperandKind::Reference) {
      continue;
    }
    NameReference& reference = *operand.reference;
    CHECK(reference.GetKind() != NameReferenceKind::Object);
    if (reference.GetKind() != NameReferenceKind::ObjectAttribute ||
        reference.GetObject().GetKind() != ObjectKind::Area) {
      continue;
    }
    AreaId& id = reference.GetObject().GetAreaId();
    AreaName const& area = id.GetArea();
    if (area.IsLocal()) {
      bool found = false;
      for (Node const* scope = nameList->parent; scope != nullptr && !found; scope = scope->parent) {
        auto const scopeIt = definition.localAreaScopes.find(scope);
        if (scopeIt == definition.localAreaScopes.end()) {
          continue;
        }
        auto const entryIt = scopeIt->second.find(area);
        if (entryIt != scopeIt->second.end()) {
          id.SetNumber(entryIt->second.area.GetNumber());
          found = true;
        }
      }
      if (!found) {
        return LineResult::Fail(FileResource::LineErrorText(
            line, "Unknown local area: " + FileResource::Quoted(area.GetName().GetStdString())));
      }
    } else if (definition.globalAreas.count(area) == 0) {
      return LineResult::Fail(
          FileResource::LineErrorText(line, "Unknown area: " + FileResource::Quoted(area.GetName().GetStdString())));
    }
  }
  return LineResult::Ok();
}

}  // namespace Definition

namespace Parser {

std::optional<ResolvedName> ResolveName(Definition::Instance const& definition, DottedName const& name) {
  return ResolveName(definition.viewNames, name);
}

}  // namespace Parser
}  // namespace Main::Ui::Framer
