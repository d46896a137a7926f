#include "Toolkit/Layout/Parser.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/FileResource/LineErrorText.hpp"
#include "Toolkit/Layout/Expression.hpp"

namespace Main::Ui::Framer::Parser {

namespace {

using Definition::Node;
using Definition::NodeKind;

LineResult Fail(std::string text) { return LineResult::Fail(Main::String(std::move(text))); }

// The message followed by the line as written.
LineResult FailWithLine(std::vector<Token> const& tokens, std::string text) {
  return LineResult::Fail(MakeLineError(tokens, Main::String(std::move(text))));
}

std::string Name(Section section) { return GetSectionName(section).GetStdString(); }

}  // namespace

State::State() : definition(std::make_shared<Definition::Instance>()) {
  definedSections.max_load_factor(1.0f);
  nodeLevels.max_load_factor(1.0f);
}

Main::String MakeLineError(std::vector<Token> const& tokens, Main::String const& message) {
  std::string_view const line =
      tokens.empty() ? std::string_view() : std::string_view(tokens.front().begin, tokens.back().end);
  return Main::String(message.GetStdString() + ": " + FileResource::Quoted(line));
}

// ---------------------------------------------------------------------------
// Conditional lines

LineResult ProcessLine(int64_t line, int64_t level, std::vector<Token> const& tokens, Flags const& flags,
                       State& state) {
  CHECK(!tokens.empty());
  TokenIterator it = tokens.begin();
  TokenIterator const end = tokens.end();
  if (!IsPunctuationOf(*it, Punctuation::Hash)) {
    for (ConditionalFrame const& frame : state.conditionals) {
      if (!frame.active) {
        return LineResult::Ok();
      }
    }
    return ParseLine(line, level, tokens, state);
  }
  char const* const keywords = "Expected \"if\", \"elif\", \"else\", or \"endif\"";
  Advance(it, end);
  SkipWhitespace(it, end);
  if (it == end) {
    return FailWithLine(tokens, keywords);
  }
  bool const isIf = IsIdentifierEqual(*it, "if");
  if (isIf || IsIdentifierEqual(*it, "elif")) {
    Advance(it, end);
    SkipWhitespace(it, end);
    if (it == end) {
      return FailWithLine(tokens, "Bad conditional line - expected condition");
    }
    ConditionResult condition = ParseCondition(flags, it, end);
    if (!condition.ok) {
      return FailWithLine(tokens, condition.error.GetStdString());
    }
    if (it != end) {
      return FailWithLine(tokens, "Expected end-of-line after condition");
    }
    auto record = [](ConditionalFrame& frame, bool value) {
      if (value) {
        frame.taken = true;
      }
      frame.active = value;
    };
    if (isIf) {
      state.conditionals.push_back(ConditionalFrame{line, false, false, false});
      record(state.conditionals.back(), EvaluateCondition(condition.items, flags));
      return LineResult::Ok();
    }
    if (state.conditionals.empty()) {
      return FailWithLine(tokens, "\"elif\" without a preceding \"if\"");
    }
    ConditionalFrame& top = state.conditionals.back();
    if (top.elseSeen) {
      return FailWithLine(tokens, "\"elif\" after an \"else\"");
    }
    if (top.taken) {
      top.active = false;
    } else {
      record(top, EvaluateCondition(condition.items, flags));
    }
    return LineResult::Ok();
  }
  if (IsIdentifierEqual(*it, "else")) {
    Advance(it, end);
    SkipWhitespace(it, end);
    if (it != end) {
      return FailWithLine(tokens, "Expected end-of-line after \"else\"");
    }
    if (state.conditionals.empty()) {
      return FailWithLine(tokens, "\"else\" without a preceding \"if\"");
    }
    ConditionalFrame& top = state.conditionals.back();
    if (top.elseSeen) {
      return FailWithLine(tokens, "\"else\" after an \"else\"");
    }
    top.elseSeen = true;
    top.active = !top.taken;
    return LineResult::Ok();
  }
  if (IsIdentifierEqual(*it, "endif")) {
    Advance(it, end);
    SkipWhitespace(it, end);
    if (it != end) {
      return FailWithLine(tokens, "Expected end-of-line after \"endif\"");
    }
    if (state.conditionals.empty()) {
      return FailWithLine(tokens, "\"endif\" without a preceding \"if\"");
    }
    state.conditionals.pop_back();
    return LineResult::Ok();
  }
  return FailWithLine(tokens, keywords);
}

// ---------------------------------------------------------------------------
// Sections and views

SectionDeclarationResult ParseSectionDeclaration(TokenIterator& it, TokenIterator end) {
  SectionDeclarationResult result;
  if (it == end || !IsIdentifier(*it)) {
    result.message = Main::String("Expected section declaration");
    return result;
  }
  result.name = it->text;
  std::optional<Section> found;
  ForEachSection([&](Section section, bool* stop) {
    if (GetSectionName(section) == result.name) {
      found = section;
      *stop = true;
    }
  });
  if (!found) {
    result.message = Main::String("Bad section: \"" + result.name.GetStdString() + "\"");
    return result;
  }
  Advance(it, end);
  SkipWhitespace(it, end);
  if (it != end) {
    result.message = Main::String("Expected end-of-line after \"" + result.name.GetStdString() + "\"");
    return result;
  }
  result.section = found;
  return result;
}

std::unique_ptr<Node> MakeSectionRoot(State& state) {
  auto root = std::make_unique<Node>();
  root->kind = NodeKind::Root;
  CHECK(state.nodeLevels.emplace(root.get(), 1).second);
  return root;
}

LineResult ParseLine(int64_t line, int64_t level, std::vector<Token> const& tokens, State& state) {
  CHECK(!tokens.empty());
  TokenIterator it = tokens.begin();
  TokenIterator const end = tokens.end();
  if (level == 0) {
    SectionDeclarationResult declaration = ParseSectionDeclaration(it, end);
    if (!declaration.section) {
      return FailWithLine(tokens, declaration.message.GetStdString());
    }
    Section const section = *declaration.section;
    std::string const name = declaration.name.GetStdString();
    if (state.currentSection) {
      auto defined = [&](Section s) { return state.definedSections.count(s) != 0; };
      if (defined(section)) {
        return FailWithLine(tokens, "Section \"" + name + "\" already defined");
      }
      if ((section == Section::HLayout || section == Section::VLayout) && defined(Section::Layout)) {
        return FailWithLine(tokens,
                            "Attempt to define section \"" + name + "\" after \"" + Name(Section::Layout) + "\"");
      }
      if (section == Section::Layout && (defined(Section::HLayout) || defined(Section::VLayout))) {
        return FailWithLine(tokens, "Attempt to define section \"" + name + "\" after \"" + Name(Section::HLayout) +
                                        "\" and/or \"" + Name(Section::VLayout) + "\"");
      }
      if (static_cast<uint32_t>(section) <= static_cast<uint32_t>(*state.currentSection)) {
        return FailWithLine(tokens, "Out-of-order definition of section \"" + name + "\"");
      }
    }
    state.definedSections.insert(section);
    state.currentSection = section;
    if (section != Section::Views) {
      state.definition->GetSectionRootSlot(section) = MakeSectionRoot(state);
    }
    return LineResult::Ok();
  }
  if (!state.currentSection) {
    return Fail("Section unspecified");
  }
  if (*state.currentSection != Section::Views) {
    return ParseLayoutLine(line, level, tokens, state);
  }
  if (level != 1) {
    return FailWithLine(tokens, "Bad line and/or line level in section \"" + Name(Section::Views) + "\"");
  }
  if (!IsIdentifier(*it)) {
    return Fail("Expected view name");
  }
  Main::String const name = it->text;
  Advance(it, end);
  SkipWhitespace(it, end);
  if (it != end) {
    return Fail("Expected end-of-line after view name");
  }
  if (state.definition->viewNames.count(name) != 0) {
    return Fail("View \"" + name.GetStdString() + "\" already defined");
  }
  Definition::AddView(*state.definition, name);
  return LineResult::Ok();
}

// ---------------------------------------------------------------------------
// Name lists and equations

Node* FindParentNode(State& state, int64_t level) {
  CHECK(state.currentSection && *state.currentSection != Section::Views);
  Node* node = state.definition->GetSectionRoot(*state.currentSection);
  CHECK(node != nullptr);
  if (state.nodeLevels.at(node) > level) {
    return nullptr;
  }
  for (;;) {
    if (state.nodeLevels.at(node) == level) {
      return node;
    }
    if (node->children.empty()) {
      return nullptr;
    }
    node = node->children.back().get();
  }
}

Node* AddChildNode(State& state, Node* parent, NodeKind kind, int64_t line, int64_t level) {
  CHECK(parent != nullptr);
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->parent = parent;
  node->line = line;
  Node* const made = node.get();
  parent->children.push_back(std::move(node));
  CHECK(state.nodeLevels.emplace(made, level + 1).second);
  return made;
}

namespace {

LineResult ParseEquation(int64_t line, int64_t level, std::vector<Token> const& tokens, State& state) {
  TokenIterator it = tokens.begin();
  TokenIterator const end = tokens.end();
  std::optional<Main::String> target;
  if (std::optional<DottedName> name = ParseDottedName(it, end)) {
    std::optional<ResolvedName> resolved = ResolveName(*state.definition, *name);
    if (resolved && resolved->GetKind() == ResolvedNameKind::Attribute) {
      target = resolved->GetAttribute();
    }
  }
  if (!target) {
    return FailWithLine(tokens, "Expected attribute name");
  }
  if (it == end || !IsPunctuationOf(*it, Punctuation::Equals)) {
    return FailWithLine(tokens, "Expected \"=\" after attribute name");
  }
  Advance(it, end);
  SkipWhitespace(it, end);
  if (it == end) {
    return FailWithLine(tokens, "Expected expression after \"=\"");
  }
  ExpressionResult expression = ParseExpression(*state.definition, it, end);
  if (!expression.ok) {
    return FailWithLine(tokens, expression.message.GetStdString());
  }
  if (it != end) {
    return FailWithLine(tokens, "Expected end-of-line after equation");
  }
  Node* const parent = FindParentNode(state, level);
  if (parent == nullptr) {
    return FailWithLine(tokens, "Bad line level");
  }
  if (parent->kind == NodeKind::Equation) {
    return FailWithLine(tokens, "Equation inside an equation");
  }
  if (parent->kind == NodeKind::Root) {
    return FailWithLine(tokens, "Equation inside root");
  }
  Node* const node = AddChildNode(state, parent, NodeKind::Equation, line, level);
  node->attribute = std::move(target);
  node->expression = std::move(expression.expression);
  return LineResult::Ok();
}

LineResult ParseNameList(int64_t line, int64_t level, std::vector<Token> const& tokens, State& state) {
  TokenIterator it = tokens.begin();
  TokenIterator const end = tokens.end();
  std::vector<ObjectId> entries;
  std::unordered_set<Main::String> texts;
  Section const section = *state.currentSection;
  for (bool first = true;; first = false) {
    if (!first) {
      if (!IsPunctuationOf(*it, Punctuation::Comma)) {
        return FailWithLine(tokens, "Bad name list: expected comma");
      }
      Advance(it, end);
      SkipWhitespace(it, end);
    }
    std::optional<DottedName> name = ParseDottedName(it, end);
    if (!name) {
      break;
    }
    Main::String const text = GetDottedNameText(*name);
    std::string const quoted = FileResource::Quoted(text.GetStdString());
    if (!texts.insert(text).second) {
      return FailWithLine(tokens, "Duplicate name: " + quoted);
    }
    std::optional<ResolvedName> resolved = ResolveName(*state.definition, *name);
    if (!resolved) {
      return FailWithLine(tokens, "Bad name: " + quoted);
    }
    if (resolved->GetKind() == ResolvedNameKind::Attribute) {
      return FailWithLine(tokens, "Attribute in name list: " + quoted);
    }
    if (resolved->GetKind() == ResolvedNameKind::ObjectAttribute) {
      return FailWithLine(tokens, "Object.attribute in name list: " + quoted);
    }
    ObjectId const& object = resolved->GetObject();
    if (object.GetKind() == ObjectKind::Bounds) {
      return FailWithLine(tokens, "\"Bounds\" in name list");
    }
    if (object.GetKind() == ObjectKind::Area) {
      uint32_t const areaMask = object.GetAreaId().GetArea().GetAxisMask();
      if ((GetSectionAxisMask(section) & areaMask) != areaMask) {
        return FailWithLine(tokens, "Cannot use area " + quoted + " inside layout section \"" + Name(section) + "\"");
      }
    }
    entries.push_back(object);
    if (it == end) {
      break;
    }
  }
  if (it != end) {
    return FailWithLine(tokens, "Bad name list: expected name or end-of-line");
  }
  Node* const parent = FindParentNode(state, level);
  if (parent == nullptr) {
    return FailWithLine(tokens, "Bad line level");
  }
  if (parent->kind == NodeKind::Equation) {
    return FailWithLine(tokens, "Name list inside an equation");
  }
  if (parent->kind == NodeKind::NameList) {
    bool namesArea = false;
    for (ObjectId const& entry : parent->names) {
      namesArea = namesArea || entry.GetKind() == ObjectKind::Area;
    }
    if (!namesArea) {
      return FailWithLine(tokens, "Name list must be inside an area");
    }
  }
  Node* const node = AddChildNode(state, parent, NodeKind::NameList, line, level);
  node->names = std::move(entries);
  return LineResult::Ok();
}

}  // namespace

LineResult ParseLayoutLine(int64_t line, int64_t level, std::vector<Token> const& tokens, State& state) {
  for (Token const& token : tokens) {
    if (IsPunctuationOf(token, Punctuation::Equals)) {
      return ParseEquation(line, level, tokens, state);
    }
  }
  return ParseNameList(line, level, tokens, state);
}

// ---------------------------------------------------------------------------
// End checks and the line reader

LineResult FinishParse(State& state) {
  if (!state.conditionals.empty()) {
    return Fail("Missing closing \"endif\" (last \"if\" on line " + std::to_string(state.conditionals.back().line) +
                ")");
  }
  auto defined = [&](Section s) { return state.definedSections.count(s) != 0; };
  if (!defined(Section::Layout)) {
    if (!defined(Section::HLayout)) {
      return Fail("Missing \"" + Name(Section::HLayout) + "\" section");
    }
    if (!defined(Section::VLayout)) {
      return Fail("Missing \"" + Name(Section::VLayout) + "\" section");
    }
  }
  Definition::Instance& definition = *state.definition;
  Section const order[] = {Section::HLayout, Section::VLayout, Section::Layout};
  int64_t counter = 1;
  for (Section section : order) {
    if (Node* root = definition.GetSectionRoot(section)) {
      LineResult result = Definition::RegisterSectionObjects(definition, root, counter);
      if (!result.ok) {
        return result;
      }
    }
  }
  for (Section section : order) {
    if (Node* root = definition.GetSectionRoot(section)) {
      LineResult result = Definition::ResolveAreaReferences(definition, root, nullptr);
      if (!result.ok) {
        return result;
      }
    }
  }
  return LineResult::Ok();
}

namespace {

ParseResult ParseFailure(Main::String error) {
  ParseResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

ParseResult Parse(Main::String const& text, Flags const& flags) {
  State state;
  char const* cursor = text.GetData();
  char const* const end = cursor + text.GetSize();
  int64_t line = 1;
  int64_t level = 0;
  bool levelSet = false;
  char const* lineStart = cursor;
  std::vector<Token> tokens;

  // Hands a finished line on; empty when it went well.
  auto endLine = [&]() -> std::optional<Main::String> {
    if (!tokens.empty()) {
      LineResult result = ProcessLine(line, level, tokens, flags, state);
      if (!result.ok) {
        return FileResource::LineLevelErrorText(line, level, result.error.GetStdString());
      }
      tokens.clear();
    }
    ++line;
    levelSet = false;
    lineStart = cursor;
    return std::nullopt;
  };

  while (cursor != end) {
    LexResult lexed = Lex(cursor, end, line, lineStart);
    if (!lexed.ok) {
      return ParseFailure(FileResource::LineColumnErrorText(lexed.line, lexed.column, lexed.message.GetStdString()));
    }
    if (!lexed.token) {
      continue;
    }
    Token& token = *lexed.token;
    if (!levelSet) {
      if (token.kind == TokenKind::EndOfLine) {
        ++line;
        lineStart = cursor;
        continue;
      }
      if (token.kind == TokenKind::Whitespace) {
        if (token.width % 4 != 0) {
          return ParseFailure(FileResource::LineErrorText(
              line, "Bad indentation, number of leading spaces: " + std::to_string(token.width)));
        }
        level = token.width / 4;
        levelSet = true;
        continue;
      }
      level = 0;
      levelSet = true;
    }
    if (token.kind == TokenKind::EndOfLine) {
      if (std::optional<Main::String> error = endLine()) {
        return ParseFailure(std::move(*error));
      }
      continue;
    }
    CHECK(token.kind != TokenKind::Whitespace || !tokens.empty());
    tokens.push_back(std::move(token));
    if (cursor == end) {
      if (std::optional<Main::String> error = endLine()) {
        return ParseFailure(std::move(*error));
      }
    }
  }
  if (!tokens.empty()) {
    if (std::optional<Main::String> error = endLine()) {
      return ParseFailure(std::move(*error));
    }
  }
  LineResult finished = FinishParse(state);
  if (!finished.ok) {
    return ParseFailure(finished.error);
  }
  ParseResult result;
  result.ok = true;
  result.definition = std::move(state.definition);
  return result;
}

}  // namespace Main::Ui::Framer::Parser
