// The operator-precedence engine (Dijkstra's shunting yard) that turns the
// infix notation of equation expressions and of flag conditions into postfix
// lists. It knows nothing about tokens: its owner feeds it operands,
// operators and parentheses in text order and it checks their order.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/String.hpp"

namespace Main::Ui::Framer {

enum class ShuntingYardError : uint32_t {
  UnexpectedValue = 0,
  UnexpectedPrefixUnaryOperator = 1,
  UnexpectedPostfixUnaryOperator = 2,
  UnexpectedBinaryOperator = 3,
  UnexpectedOpeningParen = 4,
  UnexpectedClosingParen = 5,
  UnmatchedOpeningParen = 6,
  UnmatchedClosingParen = 7,
  MissingExpression = 8,
  NotEnoughOperands = 9,
  MissingOperator = 10,
};

Main::String GetShuntingYardErrorText(ShuntingYardError error);

namespace Parser {

// 2 for a binary operator, 1 otherwise.
inline int64_t GetOperandCount(bool binary) { return binary ? 2 : 1; }

template <class OperandT, class OperatorT>
class ShuntingYard {
 public:
  // A larger precedence binds tighter. IsPostfix is asked only about unary
  // operators, IsRightAssociative only about binary ones.
  struct Traits {
    bool (*isBinary)(OperatorT);
    int64_t (*getPrecedence)(OperatorT);
    bool (*isPostfix)(OperatorT);
    bool (*isRightAssociative)(OperatorT);
  };

  enum class OutputItemKind : uint32_t { Operand = 0, Operator = 1 };
  struct OutputItem {
    OutputItemKind kind = OutputItemKind::Operand;
    OperandT operand{};  // meaningful for Operand items
    OperatorT op{};      // meaningful for Operator items
  };

  enum class StackItemKind : uint32_t { Operator = 0, OpenParen = 1 };
  struct StackItem {
    StackItemKind kind = StackItemKind::Operator;
    OperatorT op{};
  };

  enum class Position : uint32_t { ExpectingOperand = 0, AfterOperand = 1 };

  // Empty on success.
  using Status = std::optional<ShuntingYardError>;

  explicit ShuntingYard(Traits traits) : traits_(traits) {}

  Status PushOperand(OperandT operand) {
    if (position_ == Position::AfterOperand) {
      return ShuntingYardError::UnexpectedValue;
    }
    OutputItem item;
    item.kind = OutputItemKind::Operand;
    item.operand = std::move(operand);
    output_.push_back(std::move(item));
    position_ = Position::AfterOperand;
    return {};
  }

  Status PushOperator(OperatorT op) {
    if (traits_.isBinary(op)) {
      if (position_ != Position::AfterOperand) {
        return ShuntingYardError::UnexpectedBinaryOperator;
      }
      StackOperator(op);
      position_ = Position::ExpectingOperand;
    } else if (traits_.isPostfix(op)) {
      if (position_ != Position::AfterOperand) {
        return ShuntingYardError::UnexpectedPostfixUnaryOperator;
      }
      StackOperator(op);
    } else {
      if (position_ == Position::AfterOperand) {
        return ShuntingYardError::UnexpectedPrefixUnaryOperator;
      }
      StackOperator(op);
    }
    return {};
  }

  Status OpenParen() {
    if (position_ == Position::AfterOperand) {
      return ShuntingYardError::UnexpectedOpeningParen;
    }
    stack_.push_back(StackItem{StackItemKind::OpenParen, OperatorT{}});
    return {};
  }

  Status CloseParen() {
    if (position_ != Position::AfterOperand) {
      return ShuntingYardError::UnexpectedClosingParen;
    }
    while (!stack_.empty()) {
      if (stack_.back().kind == StackItemKind::OpenParen) {
        stack_.pop_back();
        return {};
      }
      PopOperator();
    }
    return ShuntingYardError::UnmatchedClosingParen;
  }

  Status Finish() {
    while (!stack_.empty()) {
      if (stack_.back().kind == StackItemKind::OpenParen) {
        return ShuntingYardError::UnmatchedOpeningParen;
      }
      PopOperator();
    }
    return {};
  }

  // After a successful Finish: every operator finds its operands and one value remains.
  Status Validate() const {
    if (output_.empty()) {
      CHECK(position_ == Position::ExpectingOperand);
      return ShuntingYardError::MissingExpression;
    }
    int64_t count = 0;
    for (OutputItem const& item : output_) {
      if (item.kind == OutputItemKind::Operand) {
        ++count;
      } else {
        count += 1 - GetOperandCount(traits_.isBinary(item.op));
        if (count < 1) {
          return ShuntingYardError::NotEnoughOperands;
        }
      }
    }
    return count == 1 ? Status{} : Status{ShuntingYardError::MissingOperator};
  }

  std::vector<OutputItem> const& GetOutput() const { return output_; }
  std::vector<OutputItem>& GetMutableOutput() { return output_; }
  std::vector<StackItem> const& GetStack() const { return stack_; }
  Position GetPosition() const { return position_; }

  bool HasOpenParen() const {
    for (StackItem const& item : stack_) {
      if (item.kind == StackItemKind::OpenParen) {
        return true;
      }
    }
    return false;
  }

 private:
  void PopOperator() {
    OutputItem item;
    item.kind = OutputItemKind::Operator;
    item.op = stack_.back().op;
    stack_.pop_back();
    output_.push_back(std::move(item));
  }

  void StackOperator(OperatorT op) {
    int64_t const p = traits_.getPrecedence(op);
    while (!stack_.empty() && stack_.back().kind == StackItemKind::Operator) {
      OperatorT const top = stack_.back().op;
      int64_t const q = traits_.getPrecedence(top);
      if (p > q) {
        break;
      }
      if (p == q) {
        bool const binary = traits_.isBinary(op);
        CHECK(binary == traits_.isBinary(top));
        if (binary) {
          bool const right = traits_.isRightAssociative(op);
          CHECK(right == traits_.isRightAssociative(top));
          if (right) {
            break;
          }
        } else {
          bool const postfix = traits_.isPostfix(op);
          CHECK(postfix == traits_.isPostfix(top));
          if (!postfix) {
            break;  // prefix operators nest
          }
        }
      }
      PopOperator();
    }
    stack_.push_back(StackItem{StackItemKind::Operator, op});
  }

  Traits traits_;
  std::vector<OutputItem> output_;
  std::vector<StackItem> stack_;
  Position position_ = Position::ExpectingOperand;
};

}  // namespace Parser

using Parser::GetOperandCount;

}  // namespace Main::Ui::Framer
