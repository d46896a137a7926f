#include "Toolkit/Layout/Expression.hpp"

#include <string>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Layout/Functions.hpp"
#include "Toolkit/Layout/ShuntingYard.hpp"

namespace Main::Ui::Framer::Parser {

namespace EE = Definition::EquationExpression;

bool IsBinaryOperator(OperatorKind op) {
  uint32_t const code = static_cast<uint32_t>(op);
  return code >= 2 && code <= 5;
}

int64_t GetOperatorPrecedence(OperatorKind op) {
  switch (op) {
    case OperatorKind::Add:
    case OperatorKind::Subtract:
      return 1;
    case OperatorKind::Multiply:
    case OperatorKind::Divide:
      return 2;
    default:
      return 3;
  }
}

bool IsPostfixOperator(OperatorKind op) {
  CHECK(!IsBinaryOperator(op));
  return false;
}

bool IsRightAssociativeOperator(OperatorKind op) {
  CHECK(IsBinaryOperator(op));
  return false;
}

double ApplyOperator(OperatorKind op, double const* first, double const* last) {
  CHECK(first != nullptr && last != nullptr);
  int64_t const count = last - first;
  CHECK(count == GetOperandCount(IsBinaryOperator(op)));
  switch (op) {
    case OperatorKind::UnaryPlus:
      return first[0];
    case OperatorKind::UnaryMinus:
      return -first[0];  // flips the sign bit, also of 0 and NaN
    case OperatorKind::Add:
      return first[0] + first[1];
    case OperatorKind::Subtract:
      return first[0] - first[1];
    case OperatorKind::Multiply:
      return first[0] * first[1];
    case OperatorKind::Divide:
      return first[0] / first[1];
  }
  CHECK(false);
  return 0;
}

namespace {

using Engine = ShuntingYard<EE::Operand, OperatorKind>;

ExpressionResult Failure(Main::String message) {
  ExpressionResult result;
  result.message = std::move(message);
  return result;
}

ExpressionResult Failure(ShuntingYardError error) { return Failure(GetShuntingYardErrorText(error)); }

ExpressionResult ParseOptional(Definition::Instance const& definition, TokenIterator& cursor, TokenIterator end,
                               int64_t depth);

// The cursor stands just after "(" and its whitespace.
ExpressionResult ReadCall(Definition::Instance const& definition, Main::String const& name, TokenIterator& cursor,
                          TokenIterator end, int64_t depth, EE::Operand& call) {
  FunctionTable const& table = GetFunctionTable();
  auto const function = table.find(name);
  if (function == table.end()) {
    return Failure(Main::String("Unknown function \"" + name.GetStdString() + "\""));
  }
  if (depth >= kMaxFunctionCallNesting) {
    return Failure(Main::String("Function calls nested too deeply"));
  }
  call.kind = EE::OperandKind::FunctionCall;
  call.functionName = name;
  for (;;) {
    ExpressionResult argument = ParseOptional(definition, cursor, end, depth + 1);
    if (!argument.ok) {
      return argument;
    }
    if (!argument.expression) {
      return Failure(Main::String("Expected expression for argument #" + std::to_string(call.arguments.size() + 1) +
                                  " of function \"" + name.GetStdString() + "\""));
    }
    call.arguments.push_back(std::move(argument.expression));
    SkipWhitespace(cursor, end);
    if (cursor != end && IsPunctuationOf(*cursor, Punctuation::CloseParen)) {
      Advance(cursor, end);
      SkipWhitespace(cursor, end);
      break;
    }
    if (cursor == end || !IsPunctuationOf(*cursor, Punctuation::Comma)) {
      return Failure(
          Main::String("Expected either end-of-function-call (\")\") or more arguments (\",\")"));
    }
    Advance(cursor, end);
    SkipWhitespace(cursor, end);
  }
  if (!function->second.acceptsArgumentCount(static_cast<int64_t>(call.arguments.size()))) {
    return Failure(Main::String("Bad argument count for function \"" + name.GetStdString() + "\""));
  }
  ExpressionResult ok;
  ok.ok = true;
  return ok;
}

ExpressionResult ParseOptional(Definition::Instance const& definition, TokenIterator& cursor, TokenIterator end,
                               int64_t depth) {
  Engine engine(Engine::Traits{&IsBinaryOperator, &GetOperatorPrecedence, &IsPostfixOperator,
                               &IsRightAssociativeOperator});
  while (cursor != end) {
    Token const& token = *cursor;
    Engine::Status status;
    if (IsIdentifier(token)) {
      TokenIterator const at = cursor;
      Advance(cursor, end);
      SkipWhitespace(cursor, end);
      if (cursor != end && IsPunctuationOf(*cursor, Punctuation::OpenParen)) {
        Advance(cursor, end);
        SkipWhitespace(cursor, end);
        EE::Operand call;
        ExpressionResult read = ReadCall(definition, token.text, cursor, end, depth, call);
        if (!read.ok) {
          return read;
        }
        if (Engine::Status pushed = engine.PushOperand(std::move(call))) {
          return Failure(*pushed);
        }
        continue;
      }
      cursor = at;
    }
    if (IsIdentifierEqual(token, "auto")) {
      Advance(cursor, end);
      SkipWhitespace(cursor, end);
      status = engine.PushOperand(EE::Operand{});
    } else if (std::optional<DottedName> name = ParseDottedName(cursor, end)) {
      Main::String const text = GetDottedNameText(*name);
      std::optional<ResolvedName> resolved = ResolveName(definition, *name);
      if (!resolved) {
        return Failure(Main::String("Bad name: \"" + text.GetStdString() + "\""));
      }
      if (resolved->GetKind() == ResolvedNameKind::Object) {
        return Failure(Main::String("Unexpected object name: \"" + text.GetStdString() + "\""));
      }
      EE::Operand operand;
      operand.kind = EE::OperandKind::Reference;
      operand.reference = std::move(resolved);
      status = engine.PushOperand(std::move(operand));
    } else if (IsNumber(token)) {
      EE::Operand operand;
      operand.kind = EE::OperandKind::Number;
      operand.number = token.number;
      Advance(cursor, end);
      SkipWhitespace(cursor, end);
      status = engine.PushOperand(std::move(operand));
    } else if (IsPunctuation(token) &&
               (token.punctuation == Punctuation::Plus || token.punctuation == Punctuation::Minus ||
                token.punctuation == Punctuation::Asterisk || token.punctuation == Punctuation::Slash)) {
      OperatorKind op = OperatorKind::Multiply;
      bool const afterOperand = engine.GetPosition() == Engine::Position::AfterOperand;
      switch (token.punctuation) {
        case Punctuation::Plus:
          op = afterOperand ? OperatorKind::Add : OperatorKind::UnaryPlus;
          break;
        case Punctuation::Minus:
          op = afterOperand ? OperatorKind::Subtract : OperatorKind::UnaryMinus;
          break;
        case Punctuation::Slash:
          op = OperatorKind::Divide;
          break;
        default:
          break;
      }
      if (op == OperatorKind::UnaryPlus || op == OperatorKind::UnaryMinus) {
        TokenIterator const next = cursor + 1;
        if (next != end && IsWhitespace(*next)) {
          return Failure(Main::String(op == OperatorKind::UnaryPlus ? "Unexpected whitespace after unary plus"
                                                                    : "Unexpected whitespace after unary minus"));
        }
      }
      Advance(cursor, end);
      SkipWhitespace(cursor, end);
      status = engine.PushOperator(op);
    } else if (IsPunctuationOf(token, Punctuation::OpenParen)) {
      Advance(cursor, end);
      SkipWhitespace(cursor, end);
      status = engine.OpenParen();
    } else if (IsPunctuationOf(token, Punctuation::CloseParen) && engine.HasOpenParen()) {
      Advance(cursor, end);
      SkipWhitespace(cursor, end);
      status = engine.CloseParen();
    } else {
      break;  // the expression ends here; the caller looks at the rest
    }
    if (status) {
      return Failure(*status);
    }
  }
  if (Engine::Status finished = engine.Finish()) {
    return Failure(*finished);
  }
  ExpressionResult result;
  result.ok = true;
  if (engine.GetOutput().empty()) {
    return result;
  }
  if (Engine::Status valid = engine.Validate()) {
    return Failure(*valid);
  }
  result.expression = std::make_unique<EE::Instance>();
  for (Engine::OutputItem& item : engine.GetMutableOutput()) {
    EE::Term term;
    if (item.kind == Engine::OutputItemKind::Operand) {
      term.kind = EE::TermKind::Operand;
      term.operand = std::move(item.operand);
    } else {
      term.kind = EE::TermKind::Operator;
      term.op = item.op;
    }
    result.expression->terms.push_back(std::move(term));
  }
  return result;
}

}  // namespace

ExpressionResult ParseOptionalExpression(Definition::Instance const& definition, TokenIterator& cursor,
                                         TokenIterator end) {
  return ParseOptional(definition, cursor, end, 0);
}

ExpressionResult ParseExpression(Definition::Instance const& definition, TokenIterator& cursor, TokenIterator end) {
  ExpressionResult result = ParseOptional(definition, cursor, end, 0);
  if (result.ok && !result.expression) {
    return Failure(Main::String("Expected expression"));
  }
  return result;
}

}  // namespace Main::Ui::Framer::Parser
