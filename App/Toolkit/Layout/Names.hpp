// Layout objects and the names that refer to them. A layout names views (by
// the names of its "VIEWS" section), "Bounds" (the rectangle being laid out)
// and areas, invisible boxes whose kind is in their name ("Harea", "Varea",
// "Carea"); an area written with a leading "." is local and gets a number
// once the definition is complete, so equal local names in separate scopes
// are separate objects. These records key the compiler's maps and sets, so
// their order and hash matter.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/Scanner.hpp"

namespace Main::Ui::Framer {

enum class AreaKind : uint32_t {
  Harea = 0,
  Varea = 1,
  Carea = 2,
};

// The axis mask of an area kind: Harea 1, Varea 2, Carea 3; anything else 1.
uint32_t GetAreaKindAxisMask(AreaKind kind);

class AreaName {
 public:
  // The stored name of a local area is "." followed by the written name.
  AreaName(AreaKind kind, bool local, Main::String const& writtenName);

  AreaKind GetKind() const { return kind_; }
  bool IsLocal() const { return local_; }
  Main::String const& GetName() const { return name_; }
  uint32_t GetAxisMask() const { return GetAreaKindAxisMask(kind_); }

  size_t GetHash() const;
  bool IsEqual(AreaName const& other) const;
  friend bool operator==(AreaName const& a, AreaName const& b) { return a.IsEqual(b); }

 private:
  AreaKind kind_;
  bool local_;
  Main::String name_;
};

class AreaId {
 public:
  explicit AreaId(AreaName area) : area_(std::move(area)) {}

  AreaName const& GetArea() const { return *area_; }
  // True unless local without its number.
  bool IsComplete() const;
  int64_t GetNumber() const;      // local areas with a number only
  void SetNumber(int64_t number);  // local areas only, once

  size_t GetHash() const;
  bool IsLess(AreaId const& other) const;
  bool IsEqual(AreaId const& other) const;
  friend bool operator==(AreaId const& a, AreaId const& b) { return a.IsEqual(b); }
  friend bool operator<(AreaId const& a, AreaId const& b) { return a.IsLess(b); }

 private:
  std::optional<AreaName> area_;
  std::optional<int64_t> number_;
};

enum class ObjectKind : uint32_t {
  View = 0,
  Bounds = 1,
  Area = 2,
};

class ObjectId {
 public:
  static ObjectId MakeView(Main::String const& name);
  static ObjectId MakeBounds();
  static ObjectId MakeArea(AreaName const& area);  // a local one without number yet
  static ObjectId MakeArea(AreaId const& area);    // the id must be complete

  ObjectKind GetKind() const { return kind_; }
  Main::String const& GetViewName() const;
  AreaId const& GetAreaId() const;
  AreaId& GetAreaId();
  // The view's name, "Bounds", or the area's name (with its "." when local; no number).
  Main::String GetText() const;

  size_t GetHash() const;
  // Views by name, then Bounds, then areas by name and number.
  bool IsLess(ObjectId const& other) const;
  bool IsEqual(ObjectId const& other) const;
  friend bool operator==(ObjectId const& a, ObjectId const& b) { return a.IsEqual(b); }
  friend bool operator<(ObjectId const& a, ObjectId const& b) { return a.IsLess(b); }

 private:
  ObjectId() = default;

  ObjectKind kind_ = ObjectKind::View;
  Main::String viewName_;
  std::optional<AreaId> area_;
};

namespace Definition {

enum class NameReferenceKind : uint32_t {
  Attribute = 0,        // ".width": an attribute of the object the equation is about
  Object = 1,           // an object without attribute (never in a parsed expression)
  ObjectAttribute = 2,  // "button.width", "Bounds.height", ".TopHarea.x"
};

// A name resolved against the definition.
class NameReference {
 public:
  static NameReference MakeAttribute(Main::String const& attribute);
  static NameReference MakeObject(ObjectId const& object);
  static NameReference MakeObjectAttribute(ObjectId const& object, Main::String const& attribute);

  NameReferenceKind GetKind() const { return kind_; }
  Main::String const& GetAttribute() const;  // not for Object
  ObjectId const& GetObject() const;         // not for Attribute
  ObjectId& GetObject();

 private:
  NameReference() = default;

  NameReferenceKind kind_ = NameReferenceKind::Attribute;
  std::optional<Main::String> attribute_;
  std::optional<ObjectId> object_;
};

}  // namespace Definition

namespace Parser {

using ResolvedName = Definition::NameReference;
using ResolvedNameKind = Definition::NameReferenceKind;

// A path of identifiers joined by "." with no whitespace inside, optionally
// with a leading ".".
struct DottedName {
  bool relative = false;
  std::vector<Main::String> parts;  // at least one
};

// On success moves the cursor past the path and one whitespace token;
// otherwise leaves it where it was.
std::optional<DottedName> ParseDottedName(TokenIterator& cursor, TokenIterator end);
Main::String GetDottedNameText(DottedName const& name);
// Suffixes win over prefixes: "HareaTopVarea" is a Varea.
std::optional<AreaKind> GetAreaKindFromName(Main::String const& name);
// The view set is asked first, so a view named like an area or "Bounds" is the
// view. Whether the attribute exists, or a named area is declared, is left to
// later stages. No result when the name names nothing.
std::optional<ResolvedName> ResolveName(std::unordered_set<Main::String> const& viewNames, DottedName const& name);

}  // namespace Parser
}  // namespace Main::Ui::Framer

template <>
struct std::hash<Main::Ui::Framer::AreaName> {
  size_t operator()(Main::Ui::Framer::AreaName const& a) const noexcept { return a.GetHash(); }
};
template <>
struct std::hash<Main::Ui::Framer::AreaId> {
  size_t operator()(Main::Ui::Framer::AreaId const& a) const noexcept { return a.GetHash(); }
};
template <>
struct std::hash<Main::Ui::Framer::ObjectId> {
  size_t operator()(Main::Ui::Framer::ObjectId const& a) const noexcept { return a.GetHash(); }
};
