// The names by which layout texts refer to attributes of views: a closed list
// of standard names (the frame, the natural size, the paddings and the frame
// inside them, the baseline and the centre line), whose texts depend on
// whether the view has paddings, and custom names that view classes declare.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CommonCpp/Dmap.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

enum class StandardLayoutAttributeName : uint32_t {
  ActualX = 0,
  ActualMidX = 1,
  ActualMaxX = 2,
  ActualWidth = 3,
  ActualY = 4,
  ActualMidY = 5,
  ActualMaxY = 6,
  ActualHeight = 7,
  ActualNw = 8,
  ActualNh = 9,
  NPaddingLeftInt = 10,
  NPaddingRightInt = 11,
  NPaddingTopInt = 12,
  NPaddingBottomInt = 13,
  X = 14,
  MidX = 15,
  MaxX = 16,
  Width = 17,
  Y = 18,
  MidY = 19,
  MaxY = 20,
  Height = 21,
  Nw = 22,
  Nh = 23,
  NBaselineInt = 24,
  BaselineExt = 25,
  NCenterlineInt = 26,
  CenterlineExt = 27,
};
inline constexpr uint32_t kStandardLayoutAttributeNameCount = 28;

// Which text table names a view's attributes: views without paddings write
// "x" for the frame, views with paddings "actualX".
enum class StandardLayoutAttributeNameSetVisibleMode : uint32_t {
  ActualHidden = 0,
  ActualVisible = 1,
};

enum class LayoutAttributeExtent : uint32_t {
  Position = 0,
  Size = 1,
};

using StandardLayoutAttributeNameDmap = Main::Dmap<StandardLayoutAttributeName, Main::String>;
using StandardLayoutAttributeNameSet = std::unordered_set<StandardLayoutAttributeName>;

// Calls the function for every standard name in value order; an empty
// function stops the program.
void ForEachStandardLayoutAttributeName(std::function<void(StandardLayoutAttributeName)> const& function);

StandardLayoutAttributeNameDmap MakeStandardLayoutAttributeNameToStringDmap(
    StandardLayoutAttributeNameSetVisibleMode mode);
std::unordered_map<StandardLayoutAttributeName, Axis> MakeStandardLayoutAttributeNameToAxisMap();
std::unordered_map<StandardLayoutAttributeName, LayoutAttributeExtent> MakeStandardLayoutAttributeNameToExtentMap();
StandardLayoutAttributeNameSet MakeStandardBasicLayoutAttributeNameSet();
StandardLayoutAttributeNameSet MakeStandardBasicCoreLayoutAttributeNameSet();

// The tables, made once on first use.
StandardLayoutAttributeNameDmap const& GetStandardLayoutAttributeNameToStringDmap(
    StandardLayoutAttributeNameSetVisibleMode mode);
std::unordered_map<StandardLayoutAttributeName, Axis> const& GetStandardLayoutAttributeNameToAxisMap();
std::unordered_map<StandardLayoutAttributeName, LayoutAttributeExtent> const&
GetStandardLayoutAttributeNameToExtentMap();
// The frame attributes, the only allowed bases of attribute equations.
StandardLayoutAttributeNameSet const& GetStandardBasicLayoutAttributeNameSet();
// x, width, y and height of the frame.
StandardLayoutAttributeNameSet const& GetStandardBasicCoreLayoutAttributeNameSet();

enum class LayoutAttributeNameKind : uint32_t {
  Standard = 0,
  Custom = 1,
};

// A standard or a custom name of a view attribute. Two standard names are the
// same name whatever texts they carry.
class LayoutAttributeName {
 public:
  // The value with its text in the table; std::out_of_range when the table
  // has none for it (a padded name in the table of views without paddings).
  static LayoutAttributeName MakeStandard(StandardLayoutAttributeName value, StandardLayoutAttributeNameDmap const& table);
  // A standard name when the text is one of the table's, else a custom name;
  // an empty text stops the program.
  static LayoutAttributeName MakeFromText(Main::String const& text,
                                          std::unordered_map<Main::String, StandardLayoutAttributeName> const& table);

  LayoutAttributeNameKind GetKind() const { return kind_; }
  // Stops the program for a custom name.
  StandardLayoutAttributeName GetStandardOrDie() const;
  Main::String const& GetText() const { return text_; }
  bool IsStandard(StandardLayoutAttributeName value) const {
    return kind_ == LayoutAttributeNameKind::Standard && standardName_ == value;
  }
  bool IsCustom(Main::String const& text) const {
    return kind_ == LayoutAttributeNameKind::Custom && text_.GetStdString() == text.GetStdString();
  }
  size_t Hash() const;

  friend bool operator==(LayoutAttributeName const& a, LayoutAttributeName const& b);
  friend bool operator<(LayoutAttributeName const& a, LayoutAttributeName const& b);

 private:
  LayoutAttributeName(LayoutAttributeNameKind kind, StandardLayoutAttributeName standardName, Main::String text)
      : kind_(kind), standardName_(standardName), text_(std::move(text)) {}

  LayoutAttributeNameKind kind_;
  StandardLayoutAttributeName standardName_;
  Main::String text_;
};

struct LayoutAttributeNameHash {
  size_t operator()(LayoutAttributeName const& name) const noexcept { return name.Hash(); }
};

using LayoutAttributeNameSet = std::unordered_set<LayoutAttributeName, LayoutAttributeNameHash>;

void SortLayoutAttributeNames(std::vector<LayoutAttributeName>& names);
std::vector<LayoutAttributeName> MakeSortedLayoutAttributeNames(LayoutAttributeNameSet const& names);
// The eight frame attributes in value order, with the texts of the table given
// at the first call.
std::vector<LayoutAttributeName> const& GetSortedStandardBasicLayoutAttributeNames(
    StandardLayoutAttributeNameDmap const& table);

}  // namespace Main::Ui

template <>
struct std::hash<Main::Ui::LayoutAttributeName> {
  size_t operator()(Main::Ui::LayoutAttributeName const& name) const noexcept { return name.Hash(); }
};
