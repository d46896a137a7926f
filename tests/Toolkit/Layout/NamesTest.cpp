/*
 * Tests naming in layouts. Dotted paths are parsed from lexed tokens and resolved against a set of
 * view names into an attribute, an object or an object.attribute. Area kinds and axis masks are
 * taken from area names, and object ids are checked for order, equality and hash. A death test
 * checks that the records abort on a missing number, on a number given to a global area, or on a
 * getter of the wrong kind.
 */
#include "Toolkit/Layout/Names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Toolkit/Layout/Definition.hpp"

namespace {

using namespace Main::Ui::Framer;
using namespace Main::Ui::Framer::Parser;

std::vector<Token> Tokens(std::string const& text) {
  std::vector<Token> tokens;
  char const* cursor = text.data();
  char const* const end = cursor + text.size();
  while (cursor != end) {
    tokens.push_back(*Lex(cursor, end, 1, text.data()).token);
  }
  return tokens;
}

// The resolved name as "attribute width", "object View:button", "object.attribute Area:.LeftHarea width",
// "none" when nothing resolves, or "no path"; with the number of tokens the path used.
std::string Resolve(std::string const& text, std::unordered_set<Main::String> const& views) {
  // Every text is kept in a static vector, so the characters the tokens were lexed from stay alive
  // after Resolve returns.
  static std::vector<std::string> keep;
  keep.push_back(text);
  std::vector<Token> const tokens = Tokens(keep.back());
  TokenIterator it = tokens.begin();
  std::optional<DottedName> name = ParseDottedName(it, tokens.end());
  if (!name) {
    // A failed parse must leave the iterator where it started.
    EXPECT_EQ(it, tokens.begin()) << text;
    return "no path";
  }
  // Counts the tokens consumed, e.g. 3 for "button.width" (name, dot, name) and 4 for
  // ".LeftHarea.x".
  std::string const used = " [" + std::to_string(it - tokens.begin()) + "]";
  std::optional<ResolvedName> resolved = ResolveName(views, *name);
  if (!resolved) {
    return "none " + GetDottedNameText(*name).GetStdString() + used;
  }
  // Indexed by the ObjectKind value, so the order view, Bounds, area must match that enum.
  static char const* const kinds[] = {"View:", "Bounds:", "Area:"};
  auto object = [&] {
    ObjectId const& id = resolved->GetObject();
    return std::string(kinds[static_cast<uint32_t>(id.GetKind())]) + id.GetText().GetStdString();
  };
  switch (resolved->GetKind()) {
    case ResolvedNameKind::Attribute:
      return "attribute " + resolved->GetAttribute().GetStdString() + used;
    case ResolvedNameKind::Object:
      return "object " + object() + used;
    case ResolvedNameKind::ObjectAttribute:
      break;
  }
  // Reached only for ObjectAttribute, which breaks out of the switch.
  return "object.attribute " + object() + " " + resolved->GetAttribute().GetStdString() + used;
}

TEST(LayoutNames, PathsResolveAgainstTheViews) {
  std::unordered_set<Main::String> const views = {"button", "Bounds"};
  std::unordered_set<Main::String> const none;
  struct Case {
    char const* text;
    bool withViews;
    char const* result;
  } const cases[] = {
      {"a . b", false, "none a [2]"},
      {"a.", false, "no path"},
      {"a.(", false, "no path"},
      {".", false, "no path"},
      {"5", false, "no path"},
      {"button", true, "object View:button [1]"},
      {"button.width", true, "object.attribute View:button width [3]"},
      {"button.Width", true, "none button.Width [3]"},
      {"button.width.x", true, "none button.width.x [5]"},
      {".button.width", true, "none .button.width [4]"},
      {".width", false, "attribute width [2]"},
      {"width", false, "none width [1]"},
      {"Bounds.height", false, "object.attribute Bounds:Bounds height [3]"},
      {"Bounds", true, "object View:Bounds [1]"},
      {"LeftHarea.x", false, "object.attribute Area:LeftHarea x [3]"},
      {".LeftHarea.x", false, "object.attribute Area:.LeftHarea x [4]"},
      {"leftHarea.x", false, "none leftHarea.x [3]"},
      {"Left.x", false, "none Left.x [3]"},
      {"Harea", false, "object Area:Harea [1]"},
  };
  // "Bounds" resolves as a view when the view set names it and as the Bounds object otherwise.
  // Attribute and area names are case-sensitive, and an area name needs a Harea, Varea or Carea
  // part, so "Left" and "leftHarea" resolve to nothing.
  for (Case const& c : cases) {
    EXPECT_EQ(Resolve(c.text, c.withViews ? views : none), c.result) << c.text;
  }
}

TEST(LayoutNames, AreaKindsComeFromTheName) {
  struct Case {
    char const* name;
    std::optional<AreaKind> kind;
  } const cases[] = {
      {"LeftHarea", AreaKind::Harea}, {"HareaLeft", AreaKind::Harea},    {"TopVarea", AreaKind::Varea},
      {"CareaMain", AreaKind::Carea}, {"HareaTopVarea", AreaKind::Varea}, {"Left", std::nullopt},
      {"Harea", AreaKind::Harea},     {"area", std::nullopt},
  };
  // When two kinds appear, as in HareaTopVarea, the expected kind is Varea. A name with neither,
  // like "Left" or "area", has no kind.
  for (Case const& c : cases) {
    EXPECT_EQ(GetAreaKindFromName(Main::String(c.name)), c.kind) << c.name;
  }
  // The axis mask has bit 0 for horizontal and bit 1 for vertical: Harea gives 1, Varea 2, and
  // Carea both, 3.
  EXPECT_EQ(AreaName(AreaKind::Harea, false, "X").GetAxisMask(), 1u);
  EXPECT_EQ(AreaName(AreaKind::Varea, false, "X").GetAxisMask(), 2u);
  EXPECT_EQ(AreaName(AreaKind::Carea, false, "X").GetAxisMask(), 3u);
}

TEST(LayoutNames, ObjectsOrderCompareAndHash) {
  // Two local areas with the same name differ only by number. They print alike but compare and
  // order by that number.
  AreaId one(AreaName(AreaKind::Harea, true, "InHarea"));
  AreaId two = one;
  one.SetNumber(1);
  two.SetNumber(2);
  ObjectId const localOne = ObjectId::MakeArea(one);
  ObjectId const localTwo = ObjectId::MakeArea(two);
  EXPECT_NE(localOne, localTwo);
  EXPECT_LT(localOne, localTwo);
  EXPECT_EQ(localOne.GetText(), localTwo.GetText());
  EXPECT_EQ(localOne.GetText().GetStdString(), ".InHarea");

  std::vector<ObjectId> objects = {localTwo,
                                   ObjectId::MakeArea(AreaName(AreaKind::Carea, false, "Main")),
                                   ObjectId::MakeBounds(),
                                   ObjectId::MakeView("b"),
                                   localOne,
                                   ObjectId::MakeView("ab"),
                                   ObjectId::MakeView("a")};
  // The sorted order puts views first by text, then Bounds, then areas, with the local ".InHarea"
  // before the global "Main".
  std::sort(objects.begin(), objects.end());
  std::string order;
  for (ObjectId const& object : objects) {
    order += object.GetText().GetStdString() + " ";
  }
  EXPECT_EQ(order, "a ab b Bounds .InHarea .InHarea Main ");
  EXPECT_LT(localOne, objects[6]);  // "." sorts before "M"

  EXPECT_EQ(ObjectId::MakeBounds(), ObjectId::MakeBounds());
  EXPECT_FALSE(ObjectId::MakeBounds() < ObjectId::MakeBounds());
  // The Bounds object's hash is the fixed value 1.
  EXPECT_EQ(ObjectId::MakeBounds().GetHash(), 1u);
  EXPECT_EQ(ObjectId::MakeView("a"), ObjectId::MakeView(Main::String(std::string("a"))));
  EXPECT_NE(ObjectId::MakeView("Bounds"), ObjectId::MakeBounds());
  AreaId again(AreaName(AreaKind::Harea, true, "InHarea"));
  again.SetNumber(1);
  // Ids built separately from equal parts are equal and hash alike.
  EXPECT_EQ(ObjectId::MakeArea(again).GetHash(), localOne.GetHash());
  EXPECT_EQ(ObjectId::MakeArea(again), localOne);
}

TEST(LayoutNamesDeathTest, IncompleteAndMismatchedRecordsStop) {
  AreaId const local(AreaName(AreaKind::Harea, true, "InHarea"));
  AreaId global(AreaName(AreaKind::Harea, false, "Harea"));
  // A local area id must be numbered before it can form an object or a hash, and a global one can
  // never take a number.
  EXPECT_DEATH(ObjectId::MakeArea(local), "Check failed");
  EXPECT_DEATH((void)local.GetHash(), "Check failed");
  EXPECT_DEATH(global.SetNumber(1), "Check failed");
  EXPECT_DEATH((void)ObjectId::MakeBounds().GetViewName(), "Check failed");
  EXPECT_DEATH((void)ObjectId::MakeView("a").GetAreaId(), "Check failed");
  EXPECT_DEATH((void)Definition::NameReference::MakeObject(ObjectId::MakeBounds()).GetAttribute(), "Check failed");
  // The Views section has no axis mask, and 4 is outside the Section values.
  EXPECT_DEATH((void)GetSectionAxisMask(Section::Views), "Check failed");
  EXPECT_DEATH((void)GetSectionName(static_cast<Section>(4)), "Check failed");
}

}  // namespace
