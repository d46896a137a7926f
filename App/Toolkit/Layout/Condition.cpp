/*
 * Parses a flag condition from layout tokens into a postfix item list with a shunting-yard engine,
 * and evaluates such lists against flag values. The trait functions make And and Or binary and
 * left-associative and Not a prefix operator; EvaluateCondition runs the list on a stack of
 * booleans through ApplyBooleanOperator.
 */
#include "Toolkit/Layout/Condition.hpp"

#include <string>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Framer::Parser {

bool IsBinaryBooleanOperator(BooleanOperator op) { return op == BooleanOperator::And || op == BooleanOperator::Or; }

// Not falls to the default, 4, so it binds tighter than And (1), which binds tighter than Or (0):
// "a || b && !c" groups as a || (b && (!c)).
int64_t GetBooleanOperatorPrecedence(BooleanOperator op) {
  switch (op) {
    case BooleanOperator::Or:
      return 0;
    case BooleanOperator::And:
      return 1;
    default:
      return 4;
  }
}

// Only Not may be asked here, as the CHECK enforces; false makes it a prefix operator.
bool IsPostfixBooleanOperator(BooleanOperator op) {
  CHECK(op == BooleanOperator::Not);
  return false;
}

bool IsRightAssociativeBooleanOperator(BooleanOperator op) {
  CHECK(IsBinaryBooleanOperator(op));
  return false;
}

bool ApplyBooleanOperator(BooleanOperator op, std::vector<bool>::const_iterator first,
                          std::vector<bool>::const_iterator last) {
  int64_t const count = last - first;
  if (op == BooleanOperator::Not) {
    CHECK(count == 1);
    return !*first;
  }
  CHECK(count == 2);
  bool const a = *first;
  bool const b = *(first + 1);
  return op == BooleanOperator::And ? (a && b) : (a || b);
}

namespace {

ConditionResult Failure(Main::String error) {
  ConditionResult result;
  result.error = std::move(error);
  return result;
}

ConditionOperand Literal(bool value) {
  ConditionOperand operand;
  operand.kind = ConditionOperandKind::Literal;
  operand.literal = value;
  return operand;
}

}  // namespace

// Consumes tokens until one cannot belong to the condition and leaves it on that token for the
// caller; after an error it is already past the failing token.
ConditionResult ParseCondition(Flags const& flags, TokenIterator& it, TokenIterator end) {
  ConditionEngine engine(ConditionEngine::Traits{&IsBinaryBooleanOperator, &GetBooleanOperatorPrecedence,
                                                 &IsPostfixBooleanOperator, &IsRightAssociativeBooleanOperator});
  while (it != end) {
    Token const& token = *it;
    ConditionEngine::Status status;
    auto step = [&] {
      Advance(it, end);
      SkipWhitespace(it, end);
    };
    // The integers 1 and 0 count as true and false.
    if (IsIdentifierEqual(token, "true") || IsIntegerEqual(token, 1)) {
      step();
      status = engine.PushOperand(Literal(true));
    } else if (IsIdentifierEqual(token, "false") || IsIntegerEqual(token, 0)) {
      step();
      status = engine.PushOperand(Literal(false));
    } else if (IsIdentifier(token)) {
      Main::String const name = token.text;
      step();
      // A name not in flags fails here, with it already past the name.
      if (flags.count(name) == 0) {
        return Failure(Main::String("Unknown flag: \"" + name.GetStdString() + "\""));
      }
      ConditionOperand operand;
      operand.kind = ConditionOperandKind::Flag;
      operand.flagName = name;
      status = engine.PushOperand(std::move(operand));
    } else if (IsPunctuationOf(token, Punctuation::Exclamation)) {
      step();
      status = engine.PushOperator(BooleanOperator::Not);
    } else if (IsPunctuationOf(token, Punctuation::AndAnd)) {
      step();
      status = engine.PushOperator(BooleanOperator::And);
    } else if (IsPunctuationOf(token, Punctuation::OrOr)) {
      step();
      status = engine.PushOperator(BooleanOperator::Or);
    } else if (IsPunctuationOf(token, Punctuation::OpenParen)) {
      step();
      status = engine.OpenParen();
    } else if (IsPunctuationOf(token, Punctuation::CloseParen) && engine.HasOpenParen()) {
      step();
      status = engine.CloseParen();
    } else {
      break;
    }
    if (status) {
      return Failure(GetShuntingYardErrorText(*status));
    }
  }
  if (ConditionEngine::Status finished = engine.Finish()) {
    return Failure(GetShuntingYardErrorText(*finished));
  }
  if (engine.GetOutput().empty()) {
    return Failure(Main::String("Expected expression"));
  }
  if (ConditionEngine::Status valid = engine.Validate()) {
    return Failure(GetShuntingYardErrorText(*valid));
  }
  ConditionResult result;
  result.ok = true;
  result.items = std::move(engine.GetMutableOutput());
  return result;
}

// Example for "!a || b" with a true and b false: the postfix list a ! b || gives stacks [true],
// [false], [false, false], [false].
bool EvaluateCondition(std::vector<ConditionItem> const& items, Flags const& flags) {
  std::vector<bool> stack;
  for (ConditionItem const& item : items) {
    if (item.kind == ConditionItemKind::Operand) {
      // flags.at throws std::out_of_range for a flag missing from flags.
      stack.push_back(item.operand.kind == ConditionOperandKind::Literal ? item.operand.literal
                                                                         : flags.at(item.operand.flagName));
      continue;
    }
    // The count must match what ApplyBooleanOperator checks: one for Not, two for And and Or.
    int64_t const count = GetOperandCount(IsBinaryBooleanOperator(item.op));
    CHECK(static_cast<int64_t>(stack.size()) >= count);
    bool const value = ApplyBooleanOperator(item.op, stack.cend() - count, stack.cend());
    stack.resize(stack.size() - static_cast<size_t>(count));
    stack.push_back(value);
  }
  // A well-formed list leaves exactly one value; an empty list fails here.
  CHECK(stack.size() == 1);
  return stack[0];
}

}  // namespace Main::Ui::Framer::Parser
