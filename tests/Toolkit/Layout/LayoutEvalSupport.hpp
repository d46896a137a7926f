// Hand-built postfix expressions and a small evaluation fixture for the run
// step's tests.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Toolkit/Layout/Definition.hpp"

namespace Main::Ui::LayoutTesting {

namespace EE = Framer::Definition::EquationExpression;

// Builds a number operand. The term kind stays at its default, since only Op sets
// TermKind::Operator, and pixels marks a px value such as 10px.
inline EE::Term Num(double value, bool pixels = false) {
  EE::Term term;
  term.operand.kind = EE::OperandKind::Number;
  term.operand.number.kind = Framer::NumberKind::Real;
  term.operand.number.realValue = value;
  term.operand.number.pixels = pixels;
  return term;
}

inline EE::Term Int(int64_t value, bool pixels = false) {
  EE::Term term;
  term.operand.kind = EE::OperandKind::Number;
  term.operand.number.kind = Framer::NumberKind::Integer;
  term.operand.number.integerValue = value;
  term.operand.number.pixels = pixels;
  return term;
}

// An operator term. Its operands are whatever terms come before it in the list.
inline EE::Term Op(EE::OperatorKind op) {
  EE::Term term;
  term.kind = EE::TermKind::Operator;
  term.op = op;
  return term;
}

// A default-constructed term, which the tests use as the auto operand.
inline EE::Term Auto() { return EE::Term{}; }

// A bare attribute of the target's object.
inline EE::Term Attr(Main::String const& attribute) {
  EE::Term term;
  term.operand.kind = EE::OperandKind::Reference;
  term.operand.reference = Framer::Definition::NameReference::MakeAttribute(attribute);
  return term;
}

inline EE::Term Ref(Framer::ObjectId const& object, Main::String const& attribute) {
  EE::Term term;
  term.operand.kind = EE::OperandKind::Reference;
  term.operand.reference = Framer::Definition::NameReference::MakeObjectAttribute(object, attribute);
  return term;
}

// Terms hold move-only arguments, so they are passed by value and moved in.
template <class... Terms>
std::unique_ptr<EE::Instance> Expr(Terms... terms) {
  // The fold pushes the terms in argument order, and that order is postfix: Expr(Num(2), Num(3),
  // Op(...)) puts the operator last, as in "2 3 +".
  auto expression = std::make_unique<EE::Instance>();
  (expression->terms.push_back(std::move(terms)), ...);
  return expression;
}

// Each argument is a whole expression, for example Call("max", Expr(Auto()), Expr(Int(10))), and
// the arguments are stored in the order given.
template <class... Arguments>
EE::Term Call(char const* name, Arguments... arguments) {
  EE::Term term;
  term.operand.kind = EE::OperandKind::FunctionCall;
  term.operand.functionName = name;
  (term.operand.arguments.push_back(std::move(arguments)), ...);
  return term;
}

}  // namespace Main::Ui::LayoutTesting
