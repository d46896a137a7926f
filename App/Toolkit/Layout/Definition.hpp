// The parsed layout: the views of the "VIEWS" section, one tree of lines per
// layout section ("HLAYOUT", "VLAYOUT" or "LAYOUT"), and the indexes that the
// end of the parse builds (which name list names each view and area, which
// line declares each global area, which local areas each scope declares).
// The layout compiler reads it; nothing changes it after a successful parse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/Names.hpp"
#include "Toolkit/Layout/Scanner.hpp"

namespace Main::Ui::Framer {

// The sections of a layout text, in the order in which they may appear.
enum class Section : uint32_t {
  Views = 0,    // "VIEWS"
  HLayout = 1,  // "HLAYOUT", the horizontal axis
  VLayout = 2,  // "VLAYOUT", the vertical axis
  Layout = 3,   // "LAYOUT", both axes, in place of the other two
};
inline constexpr uint32_t kSectionCount = 4;

Main::String GetSectionName(Section section);
// "HLAYOUT" 1, "VLAYOUT" 2, "LAYOUT" 3; "VIEWS" has none (check failure).
uint32_t GetSectionAxisMask(Section section);
// Visits the four sections in order until the visitor sets *stop.
void ForEachSection(std::function<void(Section, bool* stop)> const& visit);

namespace Parser {

// The result of every line handler and of the end checks.
struct LineResult {
  bool ok = true;
  Main::String error;  // empty when ok

  static LineResult Ok() { return {}; }
  static LineResult Fail(Main::String error) { return LineResult{false, std::move(error)}; }
};

}  // namespace Parser

namespace Definition {

namespace EquationExpression {

struct Instance;

enum class TermKind : uint32_t {
  Operand = 0,
  Operator = 1,
};

enum class OperandKind : uint32_t {
  Auto = 0,          // "auto": the target attribute's automatic value
  FunctionCall = 1,  // "max(...)", "min(...)"
  Reference = 2,     // ".width", "button.width", "Bounds.height", "TopHarea.x"
  Number = 3,
};

enum class OperatorKind : uint32_t {
  UnaryPlus = 0,
  UnaryMinus = 1,
  Add = 2,
  Subtract = 3,
  Multiply = 4,
  Divide = 5,
};

struct Operand {
  OperandKind kind = OperandKind::Auto;
  Main::String functionName;                        // FunctionCall: as written
  std::vector<std::unique_ptr<Instance>> arguments;  // FunctionCall: one per argument, in written order
  std::optional<NameReference> reference;            // Reference: never of kind Object
  Framer::Number number;                             // Number: as the scanner read it
};

// One element of the postfix list; the operand is empty for an operator.
struct Term {
  TermKind kind = TermKind::Operand;
  Operand operand;
  OperatorKind op = OperatorKind::UnaryPlus;
};

// A parsed right side in postfix order: operands before their operator, the
// left operand before the right; a function call is one operand.
struct Instance {
  std::vector<Term> terms;
};

}  // namespace EquationExpression

enum class NodeKind : uint32_t {
  Root = 0,
  NameList = 1,
  Equation = 2,
};

// One line of a layout section. A root's children are name lists; a name
// list's children are equations and, when it names an area, name lists.
struct Node {
  NodeKind kind = NodeKind::Root;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;  // in line order
  int64_t line = 0;                              // 0 for a root
  std::vector<ObjectId> names;                   // name lists: views and areas, never "Bounds"
  std::optional<Main::String> attribute;         // equations: the target, without its "."
  std::shared_ptr<EquationExpression::Instance> expression;  // equations: never null
};

struct LocalAreaEntry {
  Node* node = nullptr;  // the name list that declares it
  AreaId area;           // with its number
};

struct Instance {
  std::vector<Main::String> views;           // in the order of the "VIEWS" lines
  std::unordered_set<Main::String> viewNames;  // the same names

  // Each null when its section is absent; there is either the common root or both others.
  std::unique_ptr<Node> horizontalRoot;  // "HLAYOUT"
  std::unique_ptr<Node> verticalRoot;    // "VLAYOUT"
  std::unique_ptr<Node> commonRoot;      // "LAYOUT"

  // Per section root: the name list that names each view, and each area.
  std::unordered_map<Node const*, std::unordered_map<Main::String, Node*>> sectionViews;
  std::unordered_map<Node const*, std::unordered_map<AreaId, Node*>> sectionAreas;
  // The name list that declares each global area, over all sections.
  std::unordered_map<AreaName, Node*> globalAreas;
  // Per scope (the parent of the declaring lines): its local areas.
  std::unordered_map<Node const*, std::unordered_map<AreaName, LocalAreaEntry>> localAreaScopes;

  // The root of a layout section ("VIEWS" is a check failure); null when absent.
  Node* GetSectionRoot(Section section) const;
  std::unique_ptr<Node>& GetSectionRootSlot(Section section);
};

// The caller tests first: a name already there is a check failure.
void AddView(Instance& definition, Main::String const& name);

// The two passes that complete a definition after its last line.
Parser::LineResult RegisterSectionObjects(Instance& definition, Node* root, int64_t& localAreaCounter);
Parser::LineResult ResolveAreaReferences(Instance& definition, Node* node, Node* enclosingNameList);
Parser::LineResult ResolveExpressionAreas(Instance& definition, int64_t line, EquationExpression::Instance& expression,
                                          Node* nameList);

}  // namespace Definition

namespace Parser {

std::optional<ResolvedName> ResolveName(Definition::Instance const& definition, DottedName const& name);

}  // namespace Parser
}  // namespace Main::Ui::Framer
