// Text forms of parsed layouts for the tests: a postfix expression as one
// line, a section tree as indented lines.
#pragma once

#include <string>

#include "Toolkit/Layout/Parser.hpp"

namespace LayoutTestSupport {

namespace Framer = Main::Ui::Framer;
namespace EE = Main::Ui::Framer::Definition::EquationExpression;

// A complete local area prints with its number, e.g. ".InHarea#1", so two local areas with the
// same text are told apart. Views, Bounds and global areas print their text alone.
inline std::string ObjectText(Framer::ObjectId const& object) {
  std::string text = object.GetText().GetStdString();
  if (object.GetKind() == Framer::ObjectKind::Area && object.GetAreaId().GetArea().IsLocal() &&
      object.GetAreaId().IsComplete()) {
    text += "#" + std::to_string(object.GetAreaId().GetNumber());
  }
  return text;
}

// Operators: "pos" "neg" "+" "-" "*" "/"; numbers as written ("2", "-2", "1.5", "10px").
inline std::string Dump(EE::Instance const& expression) {
  // Indexed by the numeric value of the operator kind, so this order must match the enum's order.
  static char const* const kOperators[] = {"pos", "neg", "+", "-", "*", "/"};
  std::string out;
  for (EE::Term const& term : expression.terms) {
    if (!out.empty()) {
      out += ' ';
    }
    if (term.kind == EE::TermKind::Operator) {
      out += kOperators[static_cast<uint32_t>(term.op)];
      continue;
    }
    EE::Operand const& operand = term.operand;
    switch (operand.kind) {
      case EE::OperandKind::Auto:
        out += "auto";
        break;
      case EE::OperandKind::Number: {
        if (operand.number.kind == Framer::NumberKind::Integer) {
          out += std::to_string(operand.number.integerValue);
        } else {
          char buffer[32];
          // %g prints the shortest form: 1.5 stays "1.5" and 10.0 prints as "10".
          std::snprintf(buffer, sizeof buffer, "%g", operand.number.realValue);
          out += buffer;
        }
        out += operand.number.pixels ? "px" : "";
        break;
      }
      case EE::OperandKind::Reference: {
        Framer::Definition::NameReference const& name = *operand.reference;
        // An object.attribute reference prints as "Bounds.width", a bare attribute as ".width".
        if (name.GetKind() == Framer::Definition::NameReferenceKind::ObjectAttribute) {
          out += ObjectText(name.GetObject());
        }
        out += "." + name.GetAttribute().GetStdString();
        break;
      }
      case EE::OperandKind::FunctionCall: {
        out += operand.functionName.GetStdString() + "(";
        for (size_t i = 0; i < operand.arguments.size(); ++i) {
          // Arguments are whole expressions, dumped recursively and joined by ", ".
          out += (i > 0 ? ", " : "") + Dump(*operand.arguments[i]);
        }
        out += ")";
        break;
      }
    }
  }
  return out;
}

// "L5 CareaMain" for a name list, "L6 .x = 20" for an equation, children indented by two spaces.
inline std::string Dump(Framer::Definition::Node const& node, std::string const& indent = "") {
  // The given node itself is not printed, only its descendants, each level adding two spaces of
  // indent.
  std::string out;
  for (auto const& child : node.children) {
    out += indent + "L" + std::to_string(child->line) + " ";
    if (child->kind == Framer::Definition::NodeKind::Equation) {
      out += "." + child->attribute->GetStdString() + " = " + Dump(*child->expression);
    } else {
      for (size_t i = 0; i < child->names.size(); ++i) {
        out += (i > 0 ? ", " : "") + ObjectText(child->names[i]);
      }
    }
    // Children follow their parent's line, so the output reads in source order.
    out += "\n" + Dump(*child, indent + "  ");
  }
  return out;
}

}  // namespace LayoutTestSupport
