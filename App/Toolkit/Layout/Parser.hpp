// The layout parser: the text of a ".layout" resource and the controller's
// flags in, a layout definition or one line of error text out. The line
// reader cuts the scanner's tokens into lines and works out their levels
// (four spaces or one tab a level); conditional lines choose which lines
// count; section declarations, view names, name lists and equations fill the
// definition; the end checks complete it. Bad text never stops the program:
// every fault is a message, with its line (and column, for the scanner's).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/Condition.hpp"
#include "Toolkit/Layout/Definition.hpp"
#include "Toolkit/Layout/Scanner.hpp"

namespace Main::Ui::Framer::Parser {

struct ParseResult {
  bool ok = false;
  std::shared_ptr<Definition::Instance> definition;  // null when not ok
  Main::String error;                                // empty when ok
};

// One open "if" line; the innermost is last on the stack.
struct ConditionalFrame {
  int64_t line = 0;     // of the "if" line
  bool elseSeen = false;
  bool taken = false;   // some branch has been active
  bool active = false;  // the current branch is active
};

struct State {
  std::vector<ConditionalFrame> conditionals;
  std::optional<Section> currentSection;
  std::unordered_set<Section> definedSections;
  // The stored level of every node: 1 for a root, the line's level plus 1 otherwise.
  std::unordered_map<Definition::Node const*, int64_t> nodeLevels;
  std::shared_ptr<Definition::Instance> definition;

  State();
};

ParseResult Parse(Main::String const& text, Flags const& flags);

// message + ": \"" + the line's text from its first token to its last + "\"".
Main::String MakeLineError(std::vector<Token> const& tokens, Main::String const& message);

// The steps of the parse, each for one line that holds tokens (the first never whitespace).
LineResult ProcessLine(int64_t line, int64_t level, std::vector<Token> const& tokens, Flags const& flags,
                       State& state);
LineResult ParseLine(int64_t line, int64_t level, std::vector<Token> const& tokens, State& state);
LineResult ParseLayoutLine(int64_t line, int64_t level, std::vector<Token> const& tokens, State& state);
LineResult FinishParse(State& state);

struct SectionDeclarationResult {
  std::optional<Section> section;  // empty on failure
  Main::String name;               // the first token's text when it is an identifier
  Main::String message;            // on failure
};
SectionDeclarationResult ParseSectionDeclaration(TokenIterator& it, TokenIterator end);

std::unique_ptr<Definition::Node> MakeSectionRoot(State& state);
// The node under which a line at that level belongs, or null.
Definition::Node* FindParentNode(State& state, int64_t level);
Definition::Node* AddChildNode(State& state, Definition::Node* parent, Definition::NodeKind kind, int64_t line,
                               int64_t level);

}  // namespace Main::Ui::Framer::Parser
