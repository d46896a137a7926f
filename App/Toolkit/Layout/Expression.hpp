// The right side of an equation: numbers (points, or pixels with "px"),
// attribute references, "auto", the functions, unary and binary + - * / and
// parentheses, parsed into a postfix list with the operator-precedence engine.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/Definition.hpp"
#include "Toolkit/Layout/Scanner.hpp"

namespace Main::Ui::Framer::Parser {

using Definition::EquationExpression::OperatorKind;

// The arithmetic traits given to the engine: unary signs bind tightest (3),
// then * and / (2), then + and - (1); the binary ones are left-associative.
bool IsBinaryOperator(OperatorKind op);
int64_t GetOperatorPrecedence(OperatorKind op);
bool IsPostfixOperator(OperatorKind op);           // unary operators only
bool IsRightAssociativeOperator(OperatorKind op);  // binary operators only

// Applies the operator to the values from first up to (not including) last,
// the deeper stack value first: exactly one value for a sign, two for the others.
double ApplyOperator(OperatorKind op, double const* first, double const* last);

struct ExpressionResult {
  bool ok = false;
  std::unique_ptr<Definition::EquationExpression::Instance> expression;
  Main::String message;  // empty on success
};

// On success the cursor stands on the first token the expression did not use.
ExpressionResult ParseExpression(Definition::Instance const& definition, TokenIterator& cursor, TokenIterator end);
// The same, but a range that starts with nothing usable gives ok without an expression.
ExpressionResult ParseOptionalExpression(Definition::Instance const& definition, TokenIterator& cursor,
                                         TokenIterator end);

// Function calls nest at most this deep; deeper ones fail, so that the
// recursive parse cannot exhaust the stack on hostile text.
inline constexpr int64_t kMaxFunctionCallNesting = 64;

}  // namespace Main::Ui::Framer::Parser
