// The conditions of conditional lines ("#if wide && !narrow"): operands are
// "true", "false", the integers 0 and 1 and flag names; operators "!", "&&"
// and "||" with parentheses. They are parsed with the operator-precedence
// engine and evaluated at parse time against the controller's flags.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/Scanner.hpp"
#include "Toolkit/Layout/ShuntingYard.hpp"

namespace Main::Ui::Framer::Parser {

using Flags = std::unordered_map<Main::String, bool>;

enum class BooleanOperator : uint32_t {
  Not = 0,  // "!", prefix, precedence 4
  And = 1,  // "&&", left-associative, precedence 1
  Or = 2,   // "||", left-associative, precedence 0
};

bool IsBinaryBooleanOperator(BooleanOperator op);
int64_t GetBooleanOperatorPrecedence(BooleanOperator op);
bool IsPostfixBooleanOperator(BooleanOperator op);           // Not only
bool IsRightAssociativeBooleanOperator(BooleanOperator op);  // And, Or only
// The operands as a range of a packed boolean vector, first operand first:
// one for Not, two for And and Or (otherwise a check failure).
bool ApplyBooleanOperator(BooleanOperator op, std::vector<bool>::const_iterator first,
                          std::vector<bool>::const_iterator last);

enum class ConditionOperandKind : uint32_t {
  Flag = 0,
  Literal = 1,
};

struct ConditionOperand {
  ConditionOperandKind kind = ConditionOperandKind::Literal;
  Main::String flagName;  // Flag only
  bool literal = false;   // Literal only
};

using ConditionEngine = ShuntingYard<ConditionOperand, BooleanOperator>;
// One element of a parsed condition in postfix order.
using ConditionItem = ConditionEngine::OutputItem;
using ConditionItemKind = ConditionEngine::OutputItemKind;

struct ConditionResult {
  bool ok = false;
  std::vector<ConditionItem> items;  // when ok
  Main::String error;                 // when not ok; no position
};

// Parses up to the first token that cannot continue the condition and leaves
// the iterator there. A flag name missing from the flags fails.
ConditionResult ParseCondition(Flags const& flags, TokenIterator& it, TokenIterator end);
// The items must come from ParseCondition with the same flags.
bool EvaluateCondition(std::vector<ConditionItem> const& items, Flags const& flags);

}  // namespace Main::Ui::Framer::Parser
