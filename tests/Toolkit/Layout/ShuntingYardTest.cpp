/*
 * Tests the ShuntingYard template, which turns infix input fed one item at a time into postfix
 * output. An engine is built from four trait functions: whether an operator is binary, its
 * precedence, whether a unary one is postfix, and whether a binary one is right associative.
 * Operands, operators and parens are pushed in order, each push returning a Status that is empty
 * on success; Finish and Validate then report what only the end of input shows, and GetOutput
 * yields the postfix items. The same engine serves arithmetic and boolean operators, whose apply
 * functions are tested too.
 */
#include "Toolkit/Layout/ShuntingYard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "Toolkit/Layout/Condition.hpp"
#include "Toolkit/Layout/Expression.hpp"

namespace {

using namespace Main::Ui::Framer;
using namespace Main::Ui::Framer::Parser;
using Op = Definition::EquationExpression::OperatorKind;
using Engine = ShuntingYard<char, Op>;

// Traits from the arithmetic expression operators, the same set Feed maps its letters to.
Engine MakeArithmetic() {
  return Engine(Engine::Traits{&IsBinaryOperator, &GetOperatorPrecedence, &IsPostfixOperator,
                               &IsRightAssociativeOperator});
}

// Feeds a script: letters are operands, "+-*/" binary, "pm" unary plus and
// minus, "()" parentheses. Gives the postfix output or the first error text.
std::string Feed(std::string const& script) {
  Engine engine = MakeArithmetic();
  for (char c : script) {
    Engine::Status status;
    switch (c) {
      case '+': status = engine.PushOperator(Op::Add); break;
      case '-': status = engine.PushOperator(Op::Subtract); break;
      case '*': status = engine.PushOperator(Op::Multiply); break;
      case '/': status = engine.PushOperator(Op::Divide); break;
      case 'p': status = engine.PushOperator(Op::UnaryPlus); break;
      case 'm': status = engine.PushOperator(Op::UnaryMinus); break;
      case '(': status = engine.OpenParen(); break;
      case ')': status = engine.CloseParen(); break;
      default: status = engine.PushOperand(c); break;
    }
    // A non-empty Status holds the first error, and the rest of the script is not fed.
    if (status) {
      return GetShuntingYardErrorText(*status).GetStdString();
    }
  }
  // Errors that need the whole input, such as "(a", "a-" or an empty script, surface here or in
  // Validate.
  if (Engine::Status status = engine.Finish()) {
    return GetShuntingYardErrorText(*status).GetStdString();
  }
  if (Engine::Status status = engine.Validate()) {
    return GetShuntingYardErrorText(*status).GetStdString();
  }
  std::string out;
  // Indexed by the operator's enum value, so the letters follow OperatorKind from UnaryPlus to
  // Divide in the order this test takes it.
  char const names[] = "pm+-*/";
  for (Engine::OutputItem const& item : engine.GetOutput()) {
    out += item.kind == Engine::OutputItemKind::Operand ? item.operand : names[static_cast<uint32_t>(item.op)];
  }
  return out;
}

TEST(LayoutShuntingYard, ArithmeticOrderAndErrors) {
  // Binary operators group from the left ("a-b-c" gives "ab-c-"), unary minus binds tighter than
  // multiplication ("ma*b" gives "amb*"), and each error names the item that arrived where it
  // cannot stand, such as a second operand right after "a".
  struct Case {
    char const* script;
    char const* result;
  } const cases[] = {
      {"a-b-c", "ab-c-"},
      {"a+b*c", "abc*+"},
      {"a*b+c", "ab*c+"},
      {"ma*b", "amb*"},
      {"a*mb", "abm*"},
      {"mma", "amm"},
      {"(a+b)*c", "ab+c*"},
      {"a/(b-c)/d", "abc-/d/"},
      {"ab", "Unexpected value"},
      {"*a", "Unexpected binary operator instead of expression"},
      {"am", "Unexpected prefix unary operator after expression"},
      {"a(b)", "Unexpected opening paren after expression"},
      {"()", "Unexpected closing paren instead of expression"},
      {"a)", "Unmatched closing paren"},
      {"(a", "Unmatched opening paren"},
      {"a-", "Not enough operands"},
      {"m", "Not enough operands"},
      {"", "Missing expression"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(Feed(c.script), c.result) << c.script;
  }
}

TEST(LayoutShuntingYard, ErrorTextsAndOperandCounts) {
  EXPECT_EQ(GetShuntingYardErrorText(ShuntingYardError::UnexpectedPostfixUnaryOperator).GetStdString(),
            "Unexpected postfix unary operator instead of expression");
  EXPECT_EQ(GetShuntingYardErrorText(ShuntingYardError::MissingExpression).GetStdString(), "Missing expression");
  EXPECT_EQ(GetShuntingYardErrorText(ShuntingYardError::MissingOperator).GetStdString(), "Missing operator");
  // Binary operators take two operands, unary ones one.
  EXPECT_EQ(GetOperandCount(true), 2);
  EXPECT_EQ(GetOperandCount(false), 1);
}

TEST(LayoutShuntingYard, ConditionOperatorsGroupAndApply) {
  // a || b && !c groups as a || (b && (!c)); a && b && c as (a && b) && c.
  auto postfix = [](std::vector<std::variant<char, BooleanOperator>> const& script) {
    ShuntingYard<char, BooleanOperator> engine({&IsBinaryBooleanOperator, &GetBooleanOperatorPrecedence,
                                                &IsPostfixBooleanOperator, &IsRightAssociativeBooleanOperator});
    for (auto const& step : script) {
      if (std::holds_alternative<char>(step)) {
        EXPECT_FALSE(engine.PushOperand(std::get<char>(step)));
      } else {
        EXPECT_FALSE(engine.PushOperator(std::get<BooleanOperator>(step)));
      }
    }
    EXPECT_FALSE(engine.Finish());
    EXPECT_FALSE(engine.Validate());
    std::string out;
    for (auto const& item : engine.GetOutput()) {
      // Indexed by BooleanOperator value in the order Not, And, Or.
      out += item.kind == decltype(engine)::OutputItemKind::Operand ? item.operand : "!&|"[static_cast<int>(item.op)];
    }
    return out;
  };
  using B = BooleanOperator;
  EXPECT_EQ(postfix({'a', B::Or, 'b', B::And, B::Not, 'c'}), "abc!&|");
  EXPECT_EQ(postfix({'a', B::And, 'b', B::And, 'c'}), "ab&c&");
  EXPECT_EQ(postfix({B::Not, B::Not, 'a'}), "a!!");

  // ApplyBooleanOperator reads its operands from an iterator range: And over true,false and over
  // false,false gives false, Or over false,true gives true, Not of false gives true.
  std::vector<bool> const bits = {true, false, false, true};
  EXPECT_FALSE(ApplyBooleanOperator(B::And, bits.cbegin(), bits.cbegin() + 2));
  EXPECT_FALSE(ApplyBooleanOperator(B::And, bits.cbegin() + 1, bits.cbegin() + 3));
  EXPECT_TRUE(ApplyBooleanOperator(B::Or, bits.cbegin() + 2, bits.cbegin() + 4));
  EXPECT_TRUE(ApplyBooleanOperator(B::Not, bits.cbegin() + 1, bits.cbegin() + 2));
}

TEST(LayoutShuntingYardDeathTest, MisusedOperatorsStop) {
  using B = BooleanOperator;
  std::vector<bool> const bits = {true, false};
  // Each apply must get exactly as many values as its operator takes, postfix is only asked of
  // unary operators and right associativity only of binary ones; breaking that fails a check.
  EXPECT_DEATH(ApplyBooleanOperator(B::Not, bits.cbegin(), bits.cend()), "Check failed");
  EXPECT_DEATH(ApplyBooleanOperator(B::And, bits.cbegin(), bits.cbegin() + 1), "Check failed");
  EXPECT_DEATH(IsPostfixBooleanOperator(B::And), "Check failed");
  EXPECT_DEATH(IsRightAssociativeBooleanOperator(B::Not), "Check failed");
  double const values[] = {1, 2};
  EXPECT_DEATH(ApplyOperator(Op::Add, values, values + 1), "Check failed");
  EXPECT_DEATH(IsPostfixOperator(Op::Add), "Check failed");
}

TEST(LayoutShuntingYard, ArithmeticApplication) {
  double const values[] = {6, 3};
  EXPECT_EQ(ApplyOperator(Op::Subtract, values, values + 2), 3);
  EXPECT_EQ(ApplyOperator(Op::Divide, values, values + 2), 2);
  EXPECT_EQ(ApplyOperator(Op::UnaryMinus, values, values + 1), -6);
  double const zero[] = {0, 0};
  // Negating zero gives negative zero, which 0 - x would not.
  EXPECT_TRUE(std::signbit(ApplyOperator(Op::UnaryMinus, zero, zero + 1)));
  double const byZero[] = {1, 0};
  // Division by zero yields infinity instead of stopping.
  EXPECT_TRUE(std::isinf(ApplyOperator(Op::Divide, byZero, byZero + 2)));
}

}  // namespace
