// Positions in a list: a row (section, row), and an element of the list's
// vertical sequence, where every section contributes its header element (of
// height 0 when the list has no headers) followed by its rows.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Main::Ui::List {

class Source;

struct RowPosition {
  int64_t section = 0;
  int64_t row = 0;
  friend bool operator==(RowPosition const&, RowPosition const&) = default;
};

// Equal when both are empty, or both set and equal.
inline bool AreRowPositionsEqual(std::optional<RowPosition> const& a, std::optional<RowPosition> const& b) {
  return a == b;
}

enum class PositionKind : uint32_t {
  SectionHeader = 0,
  Row = 1,
};

class Position {
 public:
  static Position MakeSectionHeader(int64_t section);
  static Position MakeRow(int64_t section, int64_t row);
  static Position MakeRow(RowPosition rowPosition);

  PositionKind GetKind() const { return kind_; }
  bool IsRow() const { return kind_ == PositionKind::Row; }
  bool IsSectionHeader() const { return kind_ == PositionKind::SectionHeader; }
  int64_t GetSection() const { return section_; }
  // A section header has no row: asking stops the program.
  int64_t GetRow() const;
  RowPosition GetRowPosition() const;

  // A header precedes every row of its own section; rows follow their
  // section's order; sections follow their indices.
  friend bool operator==(Position const& a, Position const& b);
  friend bool operator<(Position const& a, Position const& b);
  friend bool operator!=(Position const& a, Position const& b) { return !(a == b); }
  friend bool operator<=(Position const& a, Position const& b) { return a < b || a == b; }
  friend bool operator>(Position const& a, Position const& b) { return b < a; }
  friend bool operator>=(Position const& a, Position const& b) { return b < a || a == b; }

 private:
  Position(PositionKind kind, int64_t section, int64_t row) : kind_(kind), section_(section), row_(row) {}

  PositionKind kind_;
  int64_t section_;
  int64_t row_;
};

// The neighbours of a position with the source's current counts; empty before
// the first and after the last element.
std::optional<Position> GetPreviousPositionQ(Source& source, Position const& position);
std::optional<Position> GetNextPositionQ(Source& source, Position const& position);

}  // namespace Main::Ui::List

template <>
struct std::hash<Main::Ui::List::RowPosition> {
  std::size_t operator()(Main::Ui::List::RowPosition const& position) const noexcept {
    uint64_t const a = static_cast<uint64_t>(position.section);
    uint64_t const b = static_cast<uint64_t>(position.row);
    return std::hash<uint64_t>{}(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2)));
  }
};
