/*
 * Implements the layout's object and name records and the parsing of dotted names. AreaName holds
 * an area's kind, locality and stored name. AreaId adds the number a local area receives later.
 * ObjectId is a view, Bounds or an area, and NameReference pairs an object and/or an attribute.
 * Equality, hashing and ordering go from ObjectId through AreaId down to AreaName, and a local id
 * without its number fails the check in each of them. ParseDottedName reads a dotted path from
 * tokens, and ResolveName maps it onto a NameReference using the view names.
 */
#include "Toolkit/Layout/Names.hpp"

#include <string>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Framer {

namespace {

// Uses the std::hash specialization for Main::String.
size_t HashText(Main::String const& text) { return std::hash<Main::String>{}(text); }

// Both tests look only at the first byte and are false for an empty string.
bool IsLowerAscii(Main::String const& text) { return !text.IsEmpty() && text.GetData()[0] >= 'a' && text.GetData()[0] <= 'z'; }
bool IsUpperAscii(Main::String const& text) { return !text.IsEmpty() && text.GetData()[0] >= 'A' && text.GetData()[0] <= 'Z'; }

}  // namespace

uint32_t GetAreaKindAxisMask(AreaKind kind) {
  switch (kind) {
    case AreaKind::Varea:
      return 2;
    case AreaKind::Carea:
      return 3;
    default:
      return 1;
  }
}

// ---------------------------------------------------------------------------
// AreaName, AreaId

AreaName::AreaName(AreaKind kind, bool local, Main::String const& writtenName)
    : kind_(kind), local_(local), name_(local ? Main::String("." + writtenName.GetStdString()) : writtenName) {}

// Kind times two fills the upper bits and locality the lowest, XORed with the name hash; a local
// Varea gives (1*2)|1 = 3. A local stored name also starts with ".", so its name hash differs as
// well.
size_t AreaName::GetHash() const { return ((static_cast<size_t>(kind_) * 2) | (local_ ? 1 : 0)) ^ HashText(name_); }

bool AreaName::IsEqual(AreaName const& other) const {
  return kind_ == other.kind_ && local_ == other.local_ && name_ == other.name_;
}

// A non-local area is always complete; its number, if any, is ignored by hash, order and equality.
bool AreaId::IsComplete() const { return !area_->IsLocal() || number_.has_value(); }

int64_t AreaId::GetNumber() const {
  CHECK(area_->IsLocal() && number_.has_value());
  return *number_;
}

void AreaId::SetNumber(int64_t number) {
  CHECK(area_->IsLocal() && !number_.has_value());
  number_ = number;
}

size_t AreaId::GetHash() const {
  size_t const hash = area_->GetHash();
  if (!area_->IsLocal()) {
    return hash;
  }
  CHECK(number_.has_value());
  // Only a local area mixes its number into the hash, so equal local names with different numbers
  // hash apart.
  return hash ^ static_cast<size_t>(*number_);
}

bool AreaId::IsLess(AreaId const& other) const {
  if (!area_->IsEqual(*other.area_)) {
    // Different areas are ordered by stored name; a local name starts with ".", which is below
    // every letter, so local areas sort before non-local ones.
    return area_->GetName().GetStdString() < other.area_->GetName().GetStdString();
  }
  if (!area_->IsLocal()) {
    // Equal non-local areas are equivalent; equal local areas are then ordered by number.
    return false;
  }
  CHECK(number_.has_value() && other.number_.has_value());
  return *number_ < *other.number_;
}

bool AreaId::IsEqual(AreaId const& other) const {
  if (!area_->IsEqual(*other.area_)) {
    return false;
  }
  if (!area_->IsLocal()) {
    return true;
  }
  CHECK(number_.has_value() && other.number_.has_value());
  return *number_ == *other.number_;
}

// ---------------------------------------------------------------------------
// ObjectId

ObjectId ObjectId::MakeView(Main::String const& name) {
  ObjectId id;
  id.kind_ = ObjectKind::View;
  id.viewName_ = name;
  return id;
}

ObjectId ObjectId::MakeBounds() {
  ObjectId id;
  id.kind_ = ObjectKind::Bounds;
  return id;
}

ObjectId ObjectId::MakeArea(AreaName const& area) {
  ObjectId id;
  id.kind_ = ObjectKind::Area;
  // Wraps the name in an AreaId without a number, so a local area stays incomplete until SetNumber
  // is called through GetAreaId.
  id.area_.emplace(area);
  return id;
}

ObjectId ObjectId::MakeArea(AreaId const& area) {
  CHECK(area.IsComplete());
  ObjectId id;
  id.kind_ = ObjectKind::Area;
  id.area_.emplace(area);
  return id;
}

Main::String const& ObjectId::GetViewName() const {
  CHECK(kind_ == ObjectKind::View);
  return viewName_;
}

AreaId const& ObjectId::GetAreaId() const {
  CHECK(kind_ == ObjectKind::Area && area_.has_value());
  return *area_;
}

AreaId& ObjectId::GetAreaId() {
  CHECK(kind_ == ObjectKind::Area && area_.has_value());
  return *area_;
}

Main::String ObjectId::GetText() const {
  switch (kind_) {
    case ObjectKind::View:
      return viewName_;
    case ObjectKind::Bounds:
      return MakeStringFromLiteral("Bounds");
    case ObjectKind::Area:
      break;
  }
  // The area's stored name with no number, so two numbered local areas of the same name give the
  // same text.
  return GetAreaId().GetArea().GetName();
}

size_t ObjectId::GetHash() const {
  switch (kind_) {
    case ObjectKind::View:
      return HashText(viewName_);
    case ObjectKind::Bounds:
      // Bounds hashes to the constant 1, and an area id's hash is XORed with 2, keeping kinds
      // apart for equal inner hashes.
      return 1;
    case ObjectKind::Area:
      break;
  }
  return GetAreaId().GetHash() ^ 2;
}

bool ObjectId::IsLess(ObjectId const& other) const {
  if (kind_ != other.kind_) {
    // Different kinds compare by enum value: View 0, then Bounds 1, then Area 2.
    return static_cast<int32_t>(kind_) < static_cast<int32_t>(other.kind_);
  }
  switch (kind_) {
    case ObjectKind::View:
      return viewName_.GetStdString() < other.viewName_.GetStdString();
    case ObjectKind::Bounds:
      return false;
    case ObjectKind::Area:
      break;
  }
  CHECK(other.area_.has_value());
  if (!area_.has_value()) {
    return true;
  }
  return area_->IsLess(*other.area_);
}

bool ObjectId::IsEqual(ObjectId const& other) const {
  if (kind_ != other.kind_) {
    return false;
  }
  switch (kind_) {
    case ObjectKind::View:
      return viewName_ == other.viewName_;
    case ObjectKind::Bounds:
      return true;
    case ObjectKind::Area:
      break;
  }
  // GetAreaId checks that both ids hold an area before comparing.
  return GetAreaId().IsEqual(other.GetAreaId());
}

// ---------------------------------------------------------------------------
// NameReference

namespace Definition {

NameReference NameReference::MakeAttribute(Main::String const& attribute) {
  NameReference name;
  name.kind_ = NameReferenceKind::Attribute;
  name.attribute_ = attribute;
  return name;
}

NameReference NameReference::MakeObject(ObjectId const& object) {
  NameReference name;
  name.kind_ = NameReferenceKind::Object;
  name.object_ = object;
  return name;
}

NameReference NameReference::MakeObjectAttribute(ObjectId const& object, Main::String const& attribute) {
  NameReference name;
  name.kind_ = NameReferenceKind::ObjectAttribute;
  name.object_ = object;
  name.attribute_ = attribute;
  return name;
}

Main::String const& NameReference::GetAttribute() const {
  // An attribute is present only for the Attribute and ObjectAttribute kinds; asking an Object
  // reference is a check failure.
  CHECK(kind_ != NameReferenceKind::Object && attribute_.has_value());
  return *attribute_;
}

ObjectId const& NameReference::GetObject() const {
  CHECK(kind_ != NameReferenceKind::Attribute && object_.has_value());
  return *object_;
}

ObjectId& NameReference::GetObject() {
  CHECK(kind_ != NameReferenceKind::Attribute && object_.has_value());
  return *object_;
}

}  // namespace Definition

// ---------------------------------------------------------------------------
// Dotted names

namespace Parser {

std::optional<DottedName> ParseDottedName(TokenIterator& cursor, TokenIterator end) {
  // Works on a copy, so the caller's cursor moves only when the whole path parses.
  TokenIterator it = cursor;
  DottedName name;
  if (it == end) {
    return std::nullopt;
  }
  // A leading dot marks the name relative; a lone dot at the end fails.
  if (IsPunctuationOf(*it, Punctuation::Dot)) {
    name.relative = true;
    ++it;
    if (it == end) {
      return std::nullopt;
    }
  }
  if (!IsIdentifier(*it)) {
    return std::nullopt;
  }
  name.parts.push_back(it->text);
  ++it;
  // Each dot must be followed at once by an identifier: "button.width" gives parts {button,
  // width}, while "button." fails.
  while (it != end && IsPunctuationOf(*it, Punctuation::Dot)) {
    ++it;
    if (it == end || !IsIdentifier(*it)) {
      return std::nullopt;
    }
    name.parts.push_back(it->text);
    ++it;
  }
  SkipWhitespace(it, end);
  cursor = it;
  return name;
}

Main::String GetDottedNameText(DottedName const& name) {
  // A single part that is not relative is returned as is; otherwise the parts are joined, so
  // relative {TopHarea, x} gives ".TopHarea.x".
  if (!name.relative && name.parts.size() == 1) {
    return name.parts[0];
  }
  std::string text;
  for (size_t i = 0; i < name.parts.size(); ++i) {
    if (i > 0 || name.relative) {
      text += '.';
    }
    text += name.parts[i].GetStdString();
  }
  return Main::String(std::move(text));
}

std::optional<AreaKind> GetAreaKindFromName(Main::String const& name) {
  std::string const& text = name.GetStdString();
  static constexpr struct {
    char const* word;
    AreaKind kind;
  } kWords[] = {{"Harea", AreaKind::Harea}, {"Varea", AreaKind::Varea}, {"Carea", AreaKind::Carea}};
  for (auto const& word : kWords) {
    // All suffixes are tried before any prefix, on the last five characters, case-sensitively;
    // names shorter than five characters have no kind.
    if (text.size() >= 5 && text.compare(text.size() - 5, 5, word.word) == 0) {
      return word.kind;
    }
  }
  for (auto const& word : kWords) {
    if (text.size() >= 5 && text.compare(0, 5, word.word) == 0) {
      return word.kind;
    }
  }
  return std::nullopt;
}

std::optional<ResolvedName> ResolveName(std::unordered_set<Main::String> const& viewNames, DottedName const& name) {
  CHECK(!name.parts.empty());
  Main::String const& first = name.parts[0];
  // A relative single lowercase part such as ".width" is an attribute of the equation's object;
  // ".TopHarea" continues to the area case.
  if (name.relative && name.parts.size() == 1 && IsLowerAscii(first)) {
    return ResolvedName::MakeAttribute(first);
  }
  std::optional<ObjectId> object;
  // A name that is not relative tries the view set, then "Bounds", then an area whose first letter
  // is uppercase, so "topHarea" resolves to nothing. A relative name can only be a local area,
  // never a view.
  if (!name.relative) {
    if (viewNames.count(first) != 0) {
      object = ObjectId::MakeView(first);
    } else if (first.GetStdString() == "Bounds") {
      object = ObjectId::MakeBounds();
    } else if (std::optional<AreaKind> kind = GetAreaKindFromName(first); kind && IsUpperAscii(first)) {
      object = ObjectId::MakeArea(AreaName(*kind, false, first));
    }
  } else if (std::optional<AreaKind> kind = GetAreaKindFromName(first); kind && IsUpperAscii(first)) {
    object = ObjectId::MakeArea(AreaName(*kind, true, first));
  }
  if (!object) {
    return std::nullopt;
  }
  // One part gives the object alone. Two parts give an object attribute only when the second
  // starts lowercase, so "button.Width" and any three-part name resolve to nothing.
  if (name.parts.size() == 1) {
    return ResolvedName::MakeObject(*object);
  }
  if (name.parts.size() == 2 && IsLowerAscii(name.parts[1])) {
    return ResolvedName::MakeObjectAttribute(*object, name.parts[1]);
  }
  return std::nullopt;
}

}  // namespace Parser

}  // namespace Main::Ui::Framer
