// The layout parser as a fuzz target: any bytes as a layout text, parsed with
// two sets of flags. A parse must end with either a definition or one line of
// error text, the same each time, and a definition must keep the shape that
// the layout compiler relies on. Kept apart from Targets.hpp because it needs
// the toolkit library, which the core replay test does not link.
#pragma once

#include "Sandbox.hpp"

#include "Toolkit/Layout/Expression.hpp"
#include "Toolkit/Layout/Functions.hpp"
#include "Toolkit/Layout/Parser.hpp"

#include <cstdint>
#include <string>

namespace QuorvaneFuzz {

namespace LayoutCheck {

namespace Framer = Main::Ui::Framer;
namespace EE = Main::Ui::Framer::Definition::EquationExpression;

inline std::string CheckExpression(EE::Instance const& expression) {
  int64_t depth = 0;
  for (EE::Term const& term : expression.terms) {
    if (term.kind == EE::TermKind::Operator) {
      depth -= Framer::GetOperandCount(Framer::Parser::IsBinaryOperator(term.op)) - 1;
      if (depth < 1) {
        return "an operator without its operands";
      }
      continue;
    }
    ++depth;
    EE::Operand const& operand = term.operand;
    if (operand.kind == EE::OperandKind::FunctionCall) {
      auto const& table = Framer::GetFunctionTable();
      auto const function = table.find(operand.functionName);
      if (function == table.end() ||
          !function->second.acceptsArgumentCount(static_cast<int64_t>(operand.arguments.size()))) {
        return "a call the function table refuses";
      }
      for (auto const& argument : operand.arguments) {
        if (std::string problem = CheckExpression(*argument); !problem.empty()) {
          return problem;
        }
      }
    } else if (operand.kind == EE::OperandKind::Reference) {
      Framer::Definition::NameReference const& name = *operand.reference;
      if (name.GetKind() == Framer::Definition::NameReferenceKind::Object) {
        return "an object without attribute in an expression";
      }
      if (name.GetKind() == Framer::Definition::NameReferenceKind::ObjectAttribute &&
          name.GetObject().GetKind() == Framer::ObjectKind::Area && !name.GetObject().GetAreaId().IsComplete()) {
        return "a local area without its number in an expression";
      }
    }
  }
  return depth == 1 ? std::string() : std::string("an expression that leaves ") + std::to_string(depth) + " values";
}

inline std::string CheckNode(Framer::Definition::Node const& node) {
  using Framer::Definition::NodeKind;
  for (auto const& child : node.children) {
    if (child->parent != &node) {
      return "a line whose parent link is wrong";
    }
    if (child->kind == NodeKind::Equation) {
      if (node.kind != NodeKind::NameList || !child->attribute || !child->expression || !child->children.empty()) {
        return "a misplaced or incomplete equation";
      }
      if (std::string problem = CheckExpression(*child->expression); !problem.empty()) {
        return problem;
      }
    } else if (child->kind == NodeKind::NameList) {
      if (node.kind == NodeKind::Equation || child->names.empty()) {
        return "a misplaced or empty name list";
      }
      for (Framer::ObjectId const& name : child->names) {
        if (name.GetKind() == Framer::ObjectKind::Bounds ||
            (name.GetKind() == Framer::ObjectKind::Area && !name.GetAreaId().IsComplete())) {
          return "a name list naming Bounds or an unnumbered local area";
        }
      }
    } else {
      return "a root below a root";
    }
    if (std::string problem = CheckNode(*child); !problem.empty()) {
      return problem;
    }
  }
  return {};
}

inline std::string Outcome(Framer::Parser::ParseResult const& result) {
  if (!result.ok) {
    return "error " + result.error.GetStdString();
  }
  Framer::Definition::Instance const& definition = *result.definition;
  std::string out = "ok " + std::to_string(definition.views.size());
  for (auto const* root :
       {definition.horizontalRoot.get(), definition.verticalRoot.get(), definition.commonRoot.get()}) {
    out += root ? " " + std::to_string(root->children.size()) : " -";
  }
  return out;
}

}  // namespace LayoutCheck

inline std::string LayoutParser(uint8_t const* data, size_t size, Sandbox&) {
  namespace Framer = Main::Ui::Framer;
  Main::String const text =
      size == 0 ? Main::String() : Main::String(std::string(reinterpret_cast<char const*>(data), size));
  Framer::Parser::Flags flags = {{Main::String("wide"), true}, {Main::String("narrow"), false},
                                 {Main::String("a"), true},    {Main::String("b"), false}};
  for (int round = 0; round < 2; ++round) {
    Framer::Parser::ParseResult const result = Framer::Parser::Parse(text, flags);
    if (result.ok != (result.definition != nullptr) || result.ok != result.error.IsEmpty()) {
      return "a parse result that is neither a definition nor an error";
    }
    if (result.error.GetStdString().find('\n') != std::string::npos) {
      return "an error text of more than one line: " + result.error.GetStdString();
    }
    if (LayoutCheck::Outcome(Framer::Parser::Parse(text, flags)) != LayoutCheck::Outcome(result)) {
      return "two parses of one text with the same flags differ";
    }
    if (result.ok) {
      Framer::Definition::Instance const& definition = *result.definition;
      if (definition.views.size() != definition.viewNames.size()) {
        return "the view list and the view set differ";
      }
      if (!definition.commonRoot && !(definition.horizontalRoot && definition.verticalRoot)) {
        return "a definition without its layout sections";
      }
      for (auto const* root :
           {definition.horizontalRoot.get(), definition.verticalRoot.get(), definition.commonRoot.get()}) {
        if (root == nullptr) {
          continue;
        }
        if (definition.sectionViews.count(root) != 1 || definition.sectionAreas.count(root) != 1) {
          return "a section root without its view and area maps";
        }
        if (std::string problem = LayoutCheck::CheckNode(*root); !problem.empty()) {
          return problem;
        }
      }
    }
    for (auto& [name, value] : flags) {
      value = !value;
    }
  }
  return {};
}

}  // namespace QuorvaneFuzz
