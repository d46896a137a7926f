/*
 * Tests turning layout text into a Definition. The text has VIEWS, LAYOUT or HLAYOUT/VLAYOUT
 * sections, with lines indented four spaces per level into name lists, areas and equations. Infix
 * expressions become postfix term lists, #if/#elif/#else/#endif lines are chosen by a flag map,
 * local areas are numbered and scoped, and min and max are the functions. Most tests compare whole
 * error texts of the form Line N (level L): message: "line text", so the helpers build inputs
 * whose line numbers and levels are fixed.
 */
#include "Toolkit/Layout/Parser.hpp"

#include <gtest/gtest.h>

#include <string>

#include "LayoutTestSupport.hpp"
#include "Toolkit/Layout/Functions.hpp"

namespace {

using namespace Main::Ui::Framer;
using namespace Main::Ui::Framer::Parser;
using LayoutTestSupport::Dump;

// wide, b and c are true; narrow and a are false; any other name is an unknown flag. The static
// lets callers keep the returned reference.
Flags const& TestFlags() {
  static Flags const flags = {{Main::String("wide"), true}, {Main::String("narrow"), false},
                              {Main::String("a"), false},   {Main::String("b"), true},
                              {Main::String("c"), true}};
  return flags;
}

// The error text, or "OK".
std::string ErrorOf(std::string const& text, Flags const& flags = TestFlags()) {
  ParseResult const result = Parse(Main::String(std::string(text)), flags);
  // ok, a non-null definition and an empty error must always agree.
  EXPECT_EQ(result.ok, result.definition != nullptr) << text;
  EXPECT_EQ(result.ok, result.error.IsEmpty()) << text;
  return result.ok ? "OK" : result.error.GetStdString();
}

std::shared_ptr<Definition::Instance> ParseOk(std::string const& text, Flags const& flags = TestFlags()) {
  ParseResult result = Parse(Main::String(std::string(text)), flags);
  // On a failed parse, reports the error text and returns a null definition.
  EXPECT_TRUE(result.ok) << text << "\n" << result.error.GetStdString();
  return result.definition;
}

// Views a, b, x and button (lines 1-5), "LAYOUT" on line 6, then the lines given.
std::string InLayout(std::string const& lines) {
  return "VIEWS\n    a\n    b\n    x\n    button\nLAYOUT\n" + lines;
}

// The equation on line 8, at level 2 under the name list "a, b".
std::string Equation(std::string const& equation) { return InLayout("    a, b\n        " + equation + "\n"); }

TEST(LayoutParser, TheWorkedExample) {
  std::shared_ptr<Definition::Instance> const definition = ParseOk(
      "VIEWS\n"
      "    title\n"
      "    okButton\n"
      "LAYOUT\n"
      "    CareaMain\n"
      "        .x = 20\n"
      "        .width = Bounds.width - 40\n"
      "        title, okButton\n"
      "            .height = 24\n");
  ASSERT_TRUE(definition);
  EXPECT_EQ(definition->views, (std::vector<Main::String>{"title", "okButton"}));
  EXPECT_FALSE(definition->horizontalRoot);
  EXPECT_FALSE(definition->verticalRoot);
  ASSERT_TRUE(definition->commonRoot);
  // The subtraction prints in postfix order, "Bounds.width 40 -".
  EXPECT_EQ(Dump(*definition->commonRoot),
            "L5 CareaMain\n"
            "  L6 .x = 20\n"
            "  L7 .width = Bounds.width 40 -\n"
            "  L8 title, okButton\n"
            "    L9 .height = 24\n");
  Definition::Node const* root = definition->commonRoot.get();
  Definition::Node const* area = root->children[0].get();
  Definition::Node const* views = area->children[2].get();
  EXPECT_EQ(area->parent, root);
  EXPECT_EQ(views->parent, area);
  // sectionViews maps each view to the name-list node that places it, so both views point at the
  // same node.
  auto const& viewMap = definition->sectionViews.at(root);
  EXPECT_EQ(viewMap.size(), 2u);
  EXPECT_EQ(viewMap.at(Main::String("title")), views);
  EXPECT_EQ(viewMap.at(Main::String("okButton")), views);
  AreaName const main(AreaKind::Carea, false, Main::String("CareaMain"));
  EXPECT_EQ(definition->sectionAreas.at(root).at(AreaId(main)), area);
  // A global area is recorded both per section and in the definition-wide globalAreas. With no
  // local areas there are no scopes.
  EXPECT_EQ(definition->globalAreas.at(main), area);
  EXPECT_TRUE(definition->localAreaScopes.empty());
}

TEST(LayoutParser, ExpressionsBecomePostfixLists) {
  // Multiplication binds tighter than addition, and subtraction groups left. A minus right before
  // a digit makes a negative literal (-2), while before a name it is the neg operator, so "--2" is
  // "-2 neg". Unary plus is dropped, so "+3" prints as "3", and function calls print whole with
  // their arguments.
  struct Case {
    char const* right;
    char const* postfix;
  } const cases[] = {
      {"a.width+b.width*2", "a.width b.width 2 * +"},
      {"(a.width+b.width)*2", "a.width b.width + 2 *"},
      {"a.width-b.width-x.width", "a.width b.width - x.width -"},
      {"-2*x.width", "-2 x.width *"},
      {"-x.width*2", "x.width neg 2 *"},
      {"2*-x.width", "2 x.width neg *"},
      {"--2", "-2 neg"},
      {"a.width - 2", "a.width 2 -"},
      {"auto", "auto"},
      {"auto + 4", "auto 4 +"},
      {"max(auto, 10)", "max(auto, 10)"},
      {"max (1, 2)", "max(1, 2)"},
      {"min( a.width , 10px ,-1.5 )", "min(a.width, 10px, -1.5)"},
      {"max(min(1, 2), 3) / 2", "max(min(1, 2), 3) 2 /"},
      {"10px", "10px"},
      {"1.5", "1.5"},
      {".width", ".width"},
      {"Bounds.height + TopHarea.x", "Bounds.height TopHarea.x +"},
      {"+3", "3"},
  };
  for (Case const& c : cases) {
    std::shared_ptr<Definition::Instance> const definition =
        ParseOk(InLayout("    a, b, TopCarea\n        .width = " + std::string(c.right) + "\n    TopHarea\n"));
    ASSERT_TRUE(definition) << c.right;
    // The expression is the first equation under the first name list.
    EXPECT_EQ(Dump(*definition->commonRoot->children[0]->children[0]->expression), c.postfix) << c.right;
  }
}

TEST(LayoutParser, BadEquationsGiveTheirMessages) {
  // Because -2 lexes as one negative number, "a.width-2" and "a.width -2" are two values in a row.
  // Whitespace after a unary sign is refused, a bare view needs an attribute, and names are
  // case-sensitive, so a.Width, Max and .Width are all refused.
  struct Case {
    char const* equation;
    char const* message;
  } const cases[] = {
      {".width = a.width-2", "Unexpected value"},
      {".width = a.width -2", "Unexpected value"},
      {".width = - 2", "Unexpected whitespace after unary minus"},
      {".width = + 2", "Unexpected whitespace after unary plus"},
      {".width = a.width -", "Not enough operands"},
      {".width = a.width b.width", "Unexpected value"},
      {".width = * 2", "Unexpected binary operator instead of expression"},
      {".width = (a.width", "Unmatched opening paren"},
      {".width = ()", "Unexpected closing paren instead of expression"},
      {".width = 2 (3)", "Unexpected opening paren after expression"},
      {".width = a.width)", "Expected end-of-line after equation"},
      {".width = , 2", "Expected expression"},
      {".width = max(1)", "Bad argument count for function \"max\""},
      {".width = min(5)", "Bad argument count for function \"min\""},
      {".width = max()", "Expected expression for argument #1 of function \"max\""},
      {".width = max(1,)", "Expected expression for argument #2 of function \"max\""},
      {".width = max(1 2)", "Unexpected value"},
      {".width = max(1, 2", "Expected either end-of-function-call (\")\") or more arguments (\",\")"},
      {".width = max(1: 2)", "Expected either end-of-function-call (\")\") or more arguments (\",\")"},
      {".width = foo(1, 2)", "Unknown function \"foo\""},
      {".width = a(1, 2)", "Unknown function \"a\""},
      {".width = auto(1)", "Unknown function \"auto\""},
      {".width = Max(1, 2)", "Unknown function \"Max\""},
      {".width = button", "Unexpected object name: \"button\""},
      {".width = a.b.c", "Bad name: \"a.b.c\""},
      {".width = width", "Bad name: \"width\""},
      {".width = a.Width", "Bad name: \"a.Width\""},
      {"width = 2", "Expected attribute name"},
      {"a = 2", "Expected attribute name"},
      {"= 2", "Expected attribute name"},
      {"a.width = 2", "Expected attribute name"},
      {".Width = 2", "Expected attribute name"},
      {".width x = 2", "Expected \"=\" after attribute name"},
      {".width =", "Expected expression after \"=\""},
      {".width = 2 = 3", "Expected end-of-line after equation"},
      {".width=a.width", nullptr},
  };
  for (Case const& c : cases) {
    std::string const expected =
        c.message ? "Line 8 (level 2): " + std::string(c.message) + ": \"" + c.equation + "\"" : "OK";
    EXPECT_EQ(ErrorOf(Equation(c.equation)), expected) << c.equation;
  }
  // Whitespace before a comment is part of the quoted line; the comment is not.
  EXPECT_EQ(ErrorOf(Equation(".width = 1 x  // note")),
            "Line 8 (level 2): Unexpected object name: \"x\": \".width = 1 x  \"");
}

// Calls nest 64 deep at most, so that hostile text cannot exhaust the stack.
TEST(LayoutParser, FunctionCallsNestToALimit) {
  // Wraps the text in depth calls: depth 2 gives "max(max(1, 1), 1)".
  auto nested = [](int depth) {
    std::string text = "1";
    for (int i = 0; i < depth; ++i) {
      text = "max(" + text + ", 1)";
    }
    return ".width = " + text;
  };
  EXPECT_EQ(ErrorOf(Equation(nested(64))), "OK");
  // 64 levels pass and the 65th fails, and the message quotes the whole equation.
  EXPECT_EQ(ErrorOf(Equation(nested(65))),
            "Line 8 (level 2): Function calls nested too deeply: \"" + nested(65) + "\"");
  // Parentheses are no recursion and have no limit.
  EXPECT_EQ(ErrorOf(Equation(".width = " + std::string(5000, '(') + "1" + std::string(5000, ')'))), "OK");
}

TEST(LayoutParser, BadNameListsAndLevelsGiveTheirMessages) {
  // A trailing comma is allowed, but 5 is not a name. Duplicates, unknown views, attributes,
  // object.attributes and Bounds are refused in a name list. An equation cannot sit directly under
  // the root or under another equation, and the max(1) case shows the expression is checked first.
  // A name list needs a parent list that holds an area, and a line may go only one level deeper
  // than the line before it.
  struct Case {
    std::string lines;  // after line 6
    char const* message;
  } const cases[] = {
      {"    a, b,\n", "OK"},
      {"    ,\n", "Line 7 (level 1): Bad name list: expected name or end-of-line: \",\""},
      {"    a, 5\n", "Line 7 (level 1): Bad name list: expected name or end-of-line: \"a, 5\""},
      {"    a b\n", "Line 7 (level 1): Bad name list: expected comma: \"a b\""},
      {"    a, b, a\n", "Line 7 (level 1): Duplicate name: \"a\": \"a, b, a\""},
      {"    a, foo\n", "Line 7 (level 1): Bad name: \"foo\": \"a, foo\""},
      {"    a, .width\n", "Line 7 (level 1): Attribute in name list: \".width\": \"a, .width\""},
      {"    a.width\n", "Line 7 (level 1): Object.attribute in name list: \"a.width\": \"a.width\""},
      {"    Bounds\n", "Line 7 (level 1): \"Bounds\" in name list: \"Bounds\""},
      {"    .x = 1\n", "Line 7 (level 1): Equation inside root: \".x = 1\""},
      {"    .x = max(1)\n", "Line 7 (level 1): Bad argument count for function \"max\": \".x = max(1)\""},
      {"    a\n        .x = 1\n            .y = 2\n",
       "Line 9 (level 3): Equation inside an equation: \".y = 2\""},
      {"    a\n        .x = 1\n            b\n", "Line 9 (level 3): Name list inside an equation: \"b\""},
      {"    a\n        b\n", "Line 8 (level 2): Name list must be inside an area: \"b\""},
      {"    a, TopCarea\n        b\n", "OK"},
      {"    a\n            .x = 1\n", "Line 8 (level 3): Bad line level: \".x = 1\""},
      {"        a\n", "Line 7 (level 2): Bad line level: \"a\""},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(ErrorOf(InLayout(c.lines)), c.message) << c.lines;
  }
}

TEST(LayoutParser, AreasMustSuitTheirSection) {
  // HLAYOUT takes only Harea names and VLAYOUT only Varea names, while LAYOUT takes all three
  // kinds. The local .LocalVarea is still a Varea, so HLAYOUT refuses it.
  struct Case {
    char const* section;
    char const* area;
    bool accepted;
  } const cases[] = {
      {"HLAYOUT", "LeftHarea", true},   {"HLAYOUT", "TopVarea", false}, {"HLAYOUT", "MainCarea", false},
      {"VLAYOUT", "TopVarea", true},    {"VLAYOUT", "LeftHarea", false}, {"VLAYOUT", "MainCarea", false},
      {"LAYOUT", "LeftHarea", true},    {"LAYOUT", "TopVarea", true},   {"LAYOUT", "MainCarea", true},
      {"HLAYOUT", ".LocalVarea", false},
  };
  for (Case const& c : cases) {
    std::string const section = c.section;
    std::string text = section + "\n    " + c.area + "\n";
    if (section == "HLAYOUT") {
      text += "VLAYOUT\n";
    } else if (section == "VLAYOUT") {
      text = "HLAYOUT\n" + text;
    }
    int const line = section == "VLAYOUT" ? 3 : 2;
    std::string const expected = c.accepted ? "OK"
                                            : "Line " + std::to_string(line) + " (level 1): Cannot use area \"" +
                                                  c.area + "\" inside layout section \"" + section + "\": \"" +
                                                  c.area + "\"";
    EXPECT_EQ(ErrorOf(text), expected) << section << " " << c.area;
  }
}

TEST(LayoutParser, SectionsViewsAndLinesGiveTheirMessages) {
  // With no section at all, the first missing one reported is HLAYOUT. VIEWS must come first, and
  // LAYOUT excludes HLAYOUT and VLAYOUT in either order. Indentation must be a multiple of four
  // spaces with a tab counting as four, so a tab plus a space counts five. Comments, blank lines,
  // CRLF endings, a missing final newline and trailing spaces are all accepted, and a bad
  // character is reported by line and column.
  struct Case {
    char const* text;
    char const* message;
  } const cases[] = {
      {"", "Missing \"HLAYOUT\" section"},
      {"// only a comment\n\n    \n", "Missing \"HLAYOUT\" section"},
      {"VLAYOUT\n", "Missing \"HLAYOUT\" section"},
      {"HLAYOUT\n", "Missing \"VLAYOUT\" section"},
      {"HLAYOUT\nVLAYOUT", "OK"},
      {"LAYOUT", "OK"},
      {"VIEWS // the views\nLAYOUT // both axes", "OK"},
      {"views\n", "Line 1 (level 0): Bad section: \"views\": \"views\""},
      {"VIEWS x\n", "Line 1 (level 0): Expected end-of-line after \"VIEWS\": \"VIEWS x\""},
      {"5\n", "Line 1 (level 0): Expected section declaration: \"5\""},
      {"VLAYOUT\nHLAYOUT\n", "Line 2 (level 0): Out-of-order definition of section \"HLAYOUT\": \"HLAYOUT\""},
      {"LAYOUT\nVIEWS\n", "Line 2 (level 0): Out-of-order definition of section \"VIEWS\": \"VIEWS\""},
      {"VIEWS\nLAYOUT\nVIEWS\n", "Line 3 (level 0): Section \"VIEWS\" already defined: \"VIEWS\""},
      {"HLAYOUT\nLAYOUT\n",
       "Line 2 (level 0): Attempt to define section \"LAYOUT\" after \"HLAYOUT\" and/or \"VLAYOUT\": \"LAYOUT\""},
      {"LAYOUT\nHLAYOUT\n", "Line 2 (level 0): Attempt to define section \"HLAYOUT\" after \"LAYOUT\": \"HLAYOUT\""},
      {"    a\n", "Line 1 (level 1): Section unspecified"},
      {"VIEWS\n        a\n", "Line 2 (level 2): Bad line and/or line level in section \"VIEWS\": \"a\""},
      {"VIEWS\n    5\n", "Line 2 (level 1): Expected view name"},
      {"VIEWS\n    a b\n", "Line 2 (level 1): Expected end-of-line after view name"},
      {"VIEWS\n    a\n    a\n", "Line 3 (level 1): View \"a\" already defined"},
      {"VIEWS\n  \n", "Line 2: Bad indentation, number of leading spaces: 2"},
      {"VIEWS\n\t x\n", "Line 2: Bad indentation, number of leading spaces: 5"},
      {"VIEWS\n\ta\nLAYOUT", "OK"},
      {"VIEWS\n    a&\n", "Line 2, column 6: Unexpected character: 0x26 '&'"},
      {"// one\n\nVIEWS\n    // four\n    5\n", "Line 5 (level 1): Expected view name"},
      {"VIEWS\r\n    a\n    a\r\n", "Line 3 (level 1): View \"a\" already defined"},
      {"VIEWS\n    a\nLAYOUT\n    a\n        .x = 1 // last line, no line end", "OK"},
      {"VIEWS\n    a\nLAYOUT\n    a\n        .x = 1   ", "OK"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
  }
}

TEST(LayoutParser, ConditionalLinesGiveTheirMessages) {
  struct Case {
    char const* lines;  // after "LAYOUT" on line 1
    char const* message;
  } const cases[] = {
      {"#If wide", "Line 2 (level 0): Expected \"if\", \"elif\", \"else\", or \"endif\": \"#If wide\""},
      {"#ifdef wide", "Line 2 (level 0): Expected \"if\", \"elif\", \"else\", or \"endif\": \"#ifdef wide\""},
      {"#", "Line 2 (level 0): Expected \"if\", \"elif\", \"else\", or \"endif\": \"#\""},
      {"#if wide\n#else if wide", "Line 3 (level 0): Expected end-of-line after \"else\": \"#else if wide\""},
      {"#if", "Line 2 (level 0): Bad conditional line - expected condition: \"#if\""},
      {"#if 2", "Line 2 (level 0): Expected expression: \"#if 2\""},
      {"#if 1px", "Line 2 (level 0): Expected expression: \"#if 1px\""},
      {"#if 1.0", "Line 2 (level 0): Expected expression: \"#if 1.0\""},
      {"#if missing", "Line 2 (level 0): Unknown flag: \"missing\": \"#if missing\""},
      {"#if wide narrow", "Line 2 (level 0): Unexpected value: \"#if wide narrow\""},
      {"#if wide missing", "Line 2 (level 0): Unknown flag: \"missing\": \"#if wide missing\""},
      {"#if (wide", "Line 2 (level 0): Unmatched opening paren: \"#if (wide\""},
      {"#if wide)", "Line 2 (level 0): Expected end-of-line after condition: \"#if wide)\""},
      {"#if ()", "Line 2 (level 0): Unexpected closing paren instead of expression: \"#if ()\""},
      {"#if !", "Line 2 (level 0): Not enough operands: \"#if !\""},
      {"#if wide &&", "Line 2 (level 0): Not enough operands: \"#if wide &&\""},
      {"#if && wide", "Line 2 (level 0): Unexpected binary operator instead of expression: \"#if && wide\""},
      {"#if wide = narrow", "Line 2 (level 0): Expected end-of-line after condition: \"#if wide = narrow\""},
      {"#elif wide", "Line 2 (level 0): \"elif\" without a preceding \"if\": \"#elif wide\""},
      {"#elif (", "Line 2 (level 0): Unmatched opening paren: \"#elif (\""},
      {"#if wide\n#else\n#elif wide", "Line 4 (level 0): \"elif\" after an \"else\": \"#elif wide\""},
      {"    #else", "Line 2 (level 1): \"else\" without a preceding \"if\": \"#else\""},
      {"#if wide\n#else\n#else", "Line 4 (level 0): \"else\" after an \"else\": \"#else\""},
      {"#if wide\n#endif x", "Line 3 (level 0): Expected end-of-line after \"endif\": \"#endif x\""},
      {"#endif", "Line 2 (level 0): \"endif\" without a preceding \"if\": \"#endif\""},
      {"#if wide\n#if narrow\n", "Missing closing \"endif\" (last \"if\" on line 3)"},
      {"#if narrow\n#if missing\n#endif\n#endif", "Line 3 (level 0): Unknown flag: \"missing\": \"#if missing\""},
      {"#if wide\n#elif missing\n#endif", "Line 3 (level 0): Unknown flag: \"missing\": \"#elif missing\""},
      {"#if narrow\n    a&\n#endif", "Line 3, column 6: Unexpected character: 0x26 '&'"},
      {"#if narrow\n  \n#endif", "Line 3: Bad indentation, number of leading spaces: 2"},
      {"#if narrow\n    nonsense here\n#endif", "OK"},
      {"# if wide\n#endif", "OK"},
  };
  for (Case const& c : cases) {
    // Unknown flags, bad characters and bad indentation are reported even inside a false branch,
    // while other text there is skipped. A missing endif names the line of the last open if.
    EXPECT_EQ(ErrorOf(std::string("LAYOUT\n") + c.lines), c.message) << c.lines;
  }
}

// The views a condition keeps: "VIEWS" with the lines given, then "LAYOUT".
std::string KeptViews(std::string const& lines) {
  std::shared_ptr<Definition::Instance> const definition = ParseOk("VIEWS\n" + lines + "\nLAYOUT\n");
  std::string out;
  for (Main::String const& view : definition ? definition->views : std::vector<Main::String>{}) {
    out += (out.empty() ? "" : " ") + view.GetStdString();
  }
  return out;
}

TEST(LayoutParser, ConditionsChooseLinesByTheFlags) {
  // && binds tighter than ||, so "narrow && wide || b" is true while "wide && (narrow || a)" is
  // false.
  struct Case {
    char const* condition;
    bool kept;
  } const cases[] = {
      {"wide", true},       {"narrow", false},          {"!narrow && wide", true}, {"narrow || !wide", false},
      {"1", true},          {"0", false},               {"true", true},            {"false", false},
      {"!!wide", true},     {"(narrow || wide) && !false", true}, {"narrow && wide || b", true},
      {"wide && (narrow || a)", false},
  };
  for (Case const& c : cases) {
    // The view after the endif is always kept, which shows parsing carries on past the
    // conditional.
    EXPECT_EQ(KeptViews(std::string("#if ") + c.condition + "\n    kept\n#endif\n    always"),
              c.kept ? "kept always" : "always")
        << c.condition;
  }
  // a false, b and c true: only the first true branch counts.
  EXPECT_EQ(KeptViews("#if a\n    v1\n#elif b\n    v2\n#elif c\n    v3\n#else\n    v4\n#endif"), "v2");
  // With neither the if nor the elif true, the else branch is kept.
  EXPECT_EQ(KeptViews("#if a\n    v1\n#elif narrow\n    v2\n#else\n    v3\n#endif"), "v3");
  // Inside an inactive branch, nested conditionals keep nothing.
  EXPECT_EQ(KeptViews("#if narrow\n#if wide\n    v1\n#endif\n#else\n    v2\n#endif"), "v2");
  // A conditional line may stand at any level.
  EXPECT_EQ(KeptViews("#if wide\n    v1\n        #else\n    v2\n#endif"), "v1");
}

TEST(LayoutParser, SectionDeclarationsCountOnlyInActiveBranches) {
  std::string const text =
      "#if wide\nLAYOUT\n#else\nHLAYOUT\n#endif\n    TopCarea\n#if narrow\nVLAYOUT\n#endif\n";
  std::shared_ptr<Definition::Instance> const definition = ParseOk(text);
  ASSERT_TRUE(definition);
  ASSERT_TRUE(definition->commonRoot);
  EXPECT_FALSE(definition->horizontalRoot);
  EXPECT_EQ(Dump(*definition->commonRoot), "L6 TopCarea\n");
  Flags flags = TestFlags();
  // With wide false the HLAYOUT branch is taken instead, and a Carea there is refused.
  flags[Main::String("wide")] = false;
  EXPECT_EQ(ErrorOf(text, flags),
            "Line 6 (level 1): Cannot use area \"TopCarea\" inside layout section \"HLAYOUT\": \"TopCarea\"");
}

TEST(LayoutParser, ObjectsAreRegisteredOncePerSection) {
  // A view may appear once per layout section, though it may appear in both HLAYOUT and VLAYOUT. A
  // global area may be used before the line that declares it, but a local area only after its
  // declaration. A local name cannot be repeated in a nested area under the same scope, and .A is
  // refused because it has no area kind.
  struct Case {
    char const* text;
    char const* message;
  } const cases[] = {
      {"VIEWS\n    a\n    b\nLAYOUT\n    a\n    b, a\n",
       "View \"a\" already defined, second definition on line 6"},
      {"VIEWS\n    a\nHLAYOUT\n    a\nVLAYOUT\n    a\n", "OK"},
      {"LAYOUT\n    TopCarea\n    TopCarea\n", "Area \"TopCarea\" already defined, second definition on line 3"},
      {"HLAYOUT\n    TopHarea\nVLAYOUT\n    TopVarea\n    TopHarea\n",
       "Line 5 (level 1): Cannot use area \"TopHarea\" inside layout section \"VLAYOUT\": \"TopHarea\""},
      {"VIEWS\n    a\nLAYOUT\n    a\n        .x = TopCarea.x\n", "Line 5: Unknown area: \"TopCarea\""},
      {"VIEWS\n    a\nLAYOUT\n    a\n        .x = TopCarea.x\n    TopCarea\n", "OK"},
      {"LAYOUT\n    TopCarea\n        .InCarea\n        BottomCarea\n            .InCarea\n",
       "Local area \".InCarea\" already defined, second definition on line 5"},
      {"LAYOUT\n    TopCarea\n        .x = .InCarea.x\n        .InCarea\n",
       "Line 3: Unknown local area: \".InCarea\""},
      {"LAYOUT\n    TopCarea\n        .InCarea\n            .x = max(0, .InCarea.x)\n", "OK"},
      {"LAYOUT\n    TopCarea\n        .x = max(1, .OtherCarea.x)\n", "Line 3: Unknown local area: \".OtherCarea\""},
      {"LAYOUT\n    .A\n", "Line 2 (level 1): Bad name: \".A\": \".A\""},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
  }
}

TEST(LayoutParser, LocalAreasAreNumberedAndFoundInScope) {
  std::shared_ptr<Definition::Instance> const definition = ParseOk(
      "VIEWS\n"                             // 1
      "    a\n"                             // 2
      "    b\n"                             // 3
      "HLAYOUT\n"                           // 4
      "    LeftHarea\n"                     // 5
      "        .InHarea\n"                  // 6
      "            .x = 0\n"                // 7
      "        a\n"                         // 8
      "            .x = .InHarea.x\n"       // 9
      "    RightHarea\n"                    // 10
      "        .InHarea\n"                  // 11
      "            .x = 1\n"                // 12
      "        b\n"                         // 13
      "            .x = .InHarea.maxX\n"    // 14
      "VLAYOUT\n"                           // 15
      "    .TopVarea\n"                     // 16
      "        .y = 0\n"                    // 17
      "    .BottomVarea, a, b\n"            // 18
      "        .y = .TopVarea.maxY\n");     // 19
  ASSERT_TRUE(definition);
  EXPECT_EQ(Dump(*definition->horizontalRoot),
            "L5 LeftHarea\n"
            "  L6 .InHarea#1\n"
            "    L7 .x = 0\n"
            "  L8 a\n"
            "    L9 .x = .InHarea#1.x\n"
            "L10 RightHarea\n"
            "  L11 .InHarea#2\n"
            "    L12 .x = 1\n"
            "  L13 b\n"
            "    L14 .x = .InHarea#2.maxX\n");
  EXPECT_EQ(Dump(*definition->verticalRoot),
            "L16 .TopVarea#3\n"
            "  L17 .y = 0\n"
            "L18 .BottomVarea#4, a, b\n"
            "  L19 .y = .TopVarea#3.maxY\n");
  Definition::Node const* left = definition->horizontalRoot->children[0].get();
  // localAreaScopes is keyed by the node whose children declare local areas, and that includes the
  // root when they sit at top level.
  auto const& scope = definition->localAreaScopes.at(left);
  AreaName const inHarea(AreaKind::Harea, true, Main::String("InHarea"));
  EXPECT_EQ(scope.at(inHarea).node, left->children[0].get());
  EXPECT_EQ(scope.at(inHarea).area.GetNumber(), 1);
  EXPECT_EQ(definition->localAreaScopes.count(definition->verticalRoot.get()), 1u);
  // Both local areas of VLAYOUT are entries in that section's area map.
  EXPECT_EQ(definition->sectionAreas.at(definition->verticalRoot.get()).size(), 2u);
  // b maps to the name list that places it, the second child of RightHarea.
  EXPECT_EQ(definition->sectionViews.at(definition->horizontalRoot.get()).at(Main::String("b")),
            definition->horizontalRoot->children[1]->children[1].get());
}

TEST(LayoutParser, FunctionsEvaluate) {
  FunctionTable const& table = GetFunctionTable();
  // The table holds exactly max and min; max refuses a single argument and min accepts two.
  EXPECT_EQ(table.size(), 2u);
  Function const& max = table.at(Main::String("max"));
  Function const& min = table.at(Main::String("min"));
  EXPECT_FALSE(max.acceptsArgumentCount(1));
  EXPECT_TRUE(min.acceptsArgumentCount(2));
  EXPECT_EQ(max.evaluate({1, 2, 3}), 3);
  EXPECT_EQ(min.evaluate({4, -1, 2}), -1);
  // max of -0.0 and 0.0 gives -0.0. A NaN passed first to min comes back as NaN, while a NaN after
  // 1 is passed over.
  EXPECT_TRUE(std::signbit(EvaluateMax({-0.0, 0.0})));
  EXPECT_TRUE(std::isnan(EvaluateMin({NAN, 1})));
  EXPECT_EQ(EvaluateMin({1, NAN}), 1);
}

}  // namespace
