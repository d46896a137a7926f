/*
 * Builds the fixed tables behind standard layout attribute names from one row table indexed by
 * enum value, and implements equality, ordering and hashing of LayoutAttributeName. Each row gives
 * a text for views without paddings, a text for views with paddings, an axis and an extent. The
 * Make functions turn the rows into a two-way text table, axis and extent maps, and the basic and
 * core sets. The Get functions build each of these once on first call and return it. Names made
 * from text are looked up in a backward text table, so the mode of the table passed in decides
 * whether a text is standard or custom.
 */
#include "Toolkit/LayoutAttributeName.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

namespace {

using Name = StandardLayoutAttributeName;

// One standard name's data. A row's position in kRows must equal its enum value, because RowOf
// indexes by value without searching.
struct NameRow {
  char const* hiddenText;   // nullptr: no text for views without paddings
  char const* visibleText;
  Axis axis;
  LayoutAttributeExtent extent;
};

constexpr Axis kH = Axis::Horizontal;
constexpr Axis kV = Axis::Vertical;
constexpr LayoutAttributeExtent kPosition = LayoutAttributeExtent::Position;
constexpr LayoutAttributeExtent kSize = LayoutAttributeExtent::Size;

// Indexed by value.
constexpr std::array<NameRow, kStandardLayoutAttributeNameCount> kRows = {{
    {"x", "actualX", kH, kPosition},
    {"midX", "actualMidX", kH, kPosition},
    {"maxX", "actualMaxX", kH, kPosition},
    {"width", "actualWidth", kH, kSize},
    {"y", "actualY", kV, kPosition},
    {"midY", "actualMidY", kV, kPosition},
    {"maxY", "actualMaxY", kV, kPosition},
    {"height", "actualHeight", kV, kSize},
    {"nw", "actualNw", kH, kSize},
    {"nh", "actualNh", kV, kSize},
    {"npaddingLeftInt", "npaddingLeftInt", kH, kPosition},
    {"npaddingRightInt", "npaddingRightInt", kH, kPosition},
    {"npaddingTopInt", "npaddingTopInt", kV, kPosition},
    {"npaddingBottomInt", "npaddingBottomInt", kV, kPosition},
    {nullptr, "x", kH, kPosition},
    {nullptr, "midX", kH, kPosition},
    {nullptr, "maxX", kH, kPosition},
    {nullptr, "width", kH, kSize},
    {nullptr, "y", kV, kPosition},
    {nullptr, "midY", kV, kPosition},
    {nullptr, "maxY", kV, kPosition},
    {nullptr, "height", kV, kSize},
    {nullptr, "nw", kH, kSize},
    {nullptr, "nh", kV, kSize},
    {"nbaselineInt", "nbaselineInt", kV, kPosition},
    {"baselineExt", "baselineExt", kV, kPosition},
    {"ncenterlineInt", "ncenterlineInt", kV, kPosition},
    {"centerlineExt", "centerlineExt", kV, kPosition},
}};

// Stops the program for a value outside 0 to 27, such as one cast from an out-of-range integer,
// before indexing.
NameRow const& RowOf(Name name) {
  auto const value = static_cast<uint32_t>(name);
  CHECK(value < kStandardLayoutAttributeNameCount);
  return kRows[value];
}

// The eight frame names ActualX through ActualHeight, values 0 to 7. This relies on them being the
// first values of the enum.
bool IsBasic(Name name) { return static_cast<uint32_t>(name) <= static_cast<uint32_t>(Name::ActualHeight); }

bool IsBasicCore(Name name) {
  return name == Name::ActualX || name == Name::ActualWidth || name == Name::ActualY || name == Name::ActualHeight;
}

// Runs all 28 names through the predicate, so IsBasic yields 8 names and IsBasicCore yields 4.
StandardLayoutAttributeNameSet MakeSet(bool (*contains)(Name)) {
  StandardLayoutAttributeNameSet set;
  ForEachStandardLayoutAttributeName([&](Name name) {
    RowOf(name);  // only the 28 values reach a table
    if (contains(name)) {
      set.insert(name);
    }
  });
  return set;
}

}  // namespace

void ForEachStandardLayoutAttributeName(std::function<void(StandardLayoutAttributeName)> const& function) {
  CHECK(function);
  for (uint32_t value = 0; value < kStandardLayoutAttributeNameCount; ++value) {
    function(static_cast<Name>(value));
  }
}

// Keeps only rows that have a text for the mode. The ActualHidden table therefore holds 18 names,
// because X through Nh (values 14 to 23) have none, and the ActualVisible table holds all 28.
// Example: hidden maps ActualX to "x" and back, while visible maps ActualX to "actualX" and X to
// "x".
StandardLayoutAttributeNameDmap MakeStandardLayoutAttributeNameToStringDmap(
    StandardLayoutAttributeNameSetVisibleMode mode) {
  StandardLayoutAttributeNameDmap table;
  ForEachStandardLayoutAttributeName([&](Name name) {
    NameRow const& row = RowOf(name);
    char const* const text =
        mode == StandardLayoutAttributeNameSetVisibleMode::ActualHidden ? row.hiddenText : row.visibleText;
    if (text != nullptr) {
      table.Insert(name, MakeStringFromLiteral(text, static_cast<int64_t>(std::strlen(text))));
    }
  });
  return table;
}

// Every one of the 28 names gets an entry, so at() lookups in this map and the extent map succeed
// for any valid enum value.
std::unordered_map<StandardLayoutAttributeName, Axis> MakeStandardLayoutAttributeNameToAxisMap() {
  std::unordered_map<Name, Axis> map;
  ForEachStandardLayoutAttributeName([&](Name name) { map.emplace(name, RowOf(name).axis); });
  return map;
}

std::unordered_map<StandardLayoutAttributeName, LayoutAttributeExtent> MakeStandardLayoutAttributeNameToExtentMap() {
  std::unordered_map<Name, LayoutAttributeExtent> map;
  ForEachStandardLayoutAttributeName([&](Name name) { map.emplace(name, RowOf(name).extent); });
  return map;
}

StandardLayoutAttributeNameSet MakeStandardBasicLayoutAttributeNameSet() { return MakeSet(IsBasic); }

StandardLayoutAttributeNameSet MakeStandardBasicCoreLayoutAttributeNameSet() { return MakeSet(IsBasicCore); }

// Both tables are built on the first call, whichever mode is asked for. The CHECK then rejects any
// value other than the two modes.
StandardLayoutAttributeNameDmap const& GetStandardLayoutAttributeNameToStringDmap(
    StandardLayoutAttributeNameSetVisibleMode mode) {
  static StandardLayoutAttributeNameDmap const hidden =
      MakeStandardLayoutAttributeNameToStringDmap(StandardLayoutAttributeNameSetVisibleMode::ActualHidden);
  static StandardLayoutAttributeNameDmap const visible =
      MakeStandardLayoutAttributeNameToStringDmap(StandardLayoutAttributeNameSetVisibleMode::ActualVisible);
  CHECK(mode == StandardLayoutAttributeNameSetVisibleMode::ActualHidden ||
        mode == StandardLayoutAttributeNameSetVisibleMode::ActualVisible);
  return mode == StandardLayoutAttributeNameSetVisibleMode::ActualHidden ? hidden : visible;
}

std::unordered_map<StandardLayoutAttributeName, Axis> const& GetStandardLayoutAttributeNameToAxisMap() {
  static std::unordered_map<Name, Axis> const map = MakeStandardLayoutAttributeNameToAxisMap();
  return map;
}

std::unordered_map<StandardLayoutAttributeName, LayoutAttributeExtent> const&
GetStandardLayoutAttributeNameToExtentMap() {
  static std::unordered_map<Name, LayoutAttributeExtent> const map = MakeStandardLayoutAttributeNameToExtentMap();
  return map;
}

StandardLayoutAttributeNameSet const& GetStandardBasicLayoutAttributeNameSet() {
  static StandardLayoutAttributeNameSet const set = MakeStandardBasicLayoutAttributeNameSet();
  return set;
}

StandardLayoutAttributeNameSet const& GetStandardBasicCoreLayoutAttributeNameSet() {
  static StandardLayoutAttributeNameSet const set = MakeStandardBasicCoreLayoutAttributeNameSet();
  return set;
}

// Takes the text from the table's forward map, so the same value carries "x" or "actualX"
// depending on the table. Equality ignores that text.
LayoutAttributeName LayoutAttributeName::MakeStandard(StandardLayoutAttributeName value,
                                                      StandardLayoutAttributeNameDmap const& table) {
  return LayoutAttributeName(LayoutAttributeNameKind::Standard, value, table.GetForward().at(value));
}

// Looks the whole text up in the backward table. A hit gives a standard name that keeps the given
// text; a miss gives a custom name. Example: with the ActualHidden table "x" is ActualX, while
// "actualX" is custom.
LayoutAttributeName LayoutAttributeName::MakeFromText(
    Main::String const& text, std::unordered_map<Main::String, StandardLayoutAttributeName> const& table) {
  CHECK(!text.IsEmpty());
  auto const found = table.find(text);
  if (found != table.end()) {
    return LayoutAttributeName(LayoutAttributeNameKind::Standard, found->second, text);
  }
  return LayoutAttributeName(LayoutAttributeNameKind::Custom, Name::ActualX, text);
}

StandardLayoutAttributeName LayoutAttributeName::GetStandardOrDie() const {
  CHECK(kind_ == LayoutAttributeNameKind::Standard);
  return standardName_;
}

// A standard name hashes to its enum value, so ActualMaxY hashes to 6; a custom name hashes its
// text. A custom text may share a hash with a standard value, and operator== then separates them
// by kind.
size_t LayoutAttributeName::Hash() const {
  if (kind_ == LayoutAttributeNameKind::Standard) {
    return static_cast<size_t>(static_cast<int64_t>(static_cast<int32_t>(standardName_)));
  }
  return std::hash<std::string>{}(text_.GetStdString());
}

// Compares kind first, then the enum value for standard names or the text for custom names, which
// keeps it consistent with Hash.
bool operator==(LayoutAttributeName const& a, LayoutAttributeName const& b) {
  if (a.kind_ != b.kind_) {
    return false;
  }
  if (a.kind_ == LayoutAttributeNameKind::Standard) {
    return a.standardName_ == b.standardName_;
  }
  return a.text_.GetStdString() == b.text_.GetStdString();
}

// Every standard name sorts before every custom name. Standard names sort by value, so Height (21)
// comes before Nw (22); custom names sort by text.
bool operator<(LayoutAttributeName const& a, LayoutAttributeName const& b) {
  if (a.kind_ != b.kind_) {
    return a.kind_ == LayoutAttributeNameKind::Standard;
  }
  if (a.kind_ == LayoutAttributeNameKind::Standard) {
    return a.standardName_ < b.standardName_;
  }
  // Bytes over the shorter length, then the shorter text first.
  return a.text_.GetStdString() < b.text_.GetStdString();
}

void SortLayoutAttributeNames(std::vector<LayoutAttributeName>& names) { std::sort(names.begin(), names.end()); }

// Copies the set, whose iteration order is unspecified, into a vector with a fixed order.
std::vector<LayoutAttributeName> MakeSortedLayoutAttributeNames(LayoutAttributeNameSet const& names) {
  std::vector<LayoutAttributeName> sorted(names.begin(), names.end());
  SortLayoutAttributeNames(sorted);
  return sorted;
}

std::vector<LayoutAttributeName> const& GetSortedStandardBasicLayoutAttributeNames(
    StandardLayoutAttributeNameDmap const& table) {
  static std::vector<LayoutAttributeName> const names = [&table] {
    std::vector<LayoutAttributeName> made;
    for (Name const name : GetStandardBasicLayoutAttributeNameSet()) {
      made.push_back(LayoutAttributeName::MakeStandard(name, table));
    }
    // The basic set is unordered, so sorting is what puts the eight names in value order, ActualX
    // first and ActualHeight last.
    SortLayoutAttributeNames(made);
    return made;
  }();
  return names;
}

}  // namespace Main::Ui
