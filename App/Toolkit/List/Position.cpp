/*
 * Implements Position's makers, comparison and neighbour walk. A header carries row 0 but equality
 * ignores it, and ordering puts a header before its own section's rows. The neighbour functions
 * step through the header-then-rows sequence using the source's current counts.
 */
#include "Toolkit/List/Position.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/List/Source.hpp"

namespace Main::Ui::List {

Position Position::MakeSectionHeader(int64_t section) { return Position(PositionKind::SectionHeader, section, 0); }

Position Position::MakeRow(int64_t section, int64_t row) { return Position(PositionKind::Row, section, row); }

Position Position::MakeRow(RowPosition rowPosition) { return MakeRow(rowPosition.section, rowPosition.row); }

int64_t Position::GetRow() const {
  CHECK(kind_ == PositionKind::Row);
  return row_;
}

RowPosition Position::GetRowPosition() const { return RowPosition{section_, GetRow()}; }

bool operator==(Position const& a, Position const& b) {
  if (a.kind_ != b.kind_ || a.section_ != b.section_) {
    return false;
  }
  return a.kind_ == PositionKind::SectionHeader || a.row_ == b.row_;
}

bool operator<(Position const& a, Position const& b) {
  // Example: header 2 precedes row (2, 0) because 2 <= 2, and row (1, 5) precedes header 2 because
  // 1 < 2.
  if (a.IsSectionHeader()) {
    // A header precedes every row of its own section.
    return b.IsSectionHeader() ? a.section_ < b.section_ : a.section_ <= b.section_;
  }
  if (b.IsSectionHeader()) {
    return a.section_ < b.section_;
  }
  return a.section_ < b.section_ || (a.section_ == b.section_ && a.row_ < b.row_);
}

std::optional<Position> GetPreviousPositionQ(Source& source, Position const& position) {
  int64_t const section = position.GetSection();
  if (position.IsRow()) {
    int64_t const row = position.GetRow();
    return row >= 1 ? Position::MakeRow(section, row - 1) : Position::MakeSectionHeader(section);
  }
  if (section == 0) {
    return std::nullopt;
  }
  // Steps to the previous section's last row, or to its header when it has no rows: with 4 rows in
  // section 1, header 2 steps back to row (1, 3).
  int64_t const rowCount = source.GetRowCount(section - 1);
  return rowCount >= 1 ? Position::MakeRow(section - 1, rowCount - 1) : Position::MakeSectionHeader(section - 1);
}

std::optional<Position> GetNextPositionQ(Source& source, Position const& position) {
  int64_t const section = position.GetSection();
  if (position.IsRow()) {
    if (position.GetRow() < source.GetRowCount(section) - 1) {
      return Position::MakeRow(section, position.GetRow() + 1);
    }
  } else if (source.GetRowCount(section) >= 1) {
    return Position::MakeRow(section, 0);
  }
  // Reached from a section's last row or from the header of an empty section. With two sections
  // and 3 rows in section 1, row (1, 2) gives empty.
  if (section >= source.GetSectionCount() - 1) {
    return std::nullopt;
  }
  return Position::MakeSectionHeader(section + 1);
}

}  // namespace Main::Ui::List
