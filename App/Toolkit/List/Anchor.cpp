/*
 * Keeps the list's scroll anchor in step with the data and the scroll view, and walks from it to
 * the visible range. LogicalAnchor holds a position plus two logical ids; its kind-changing and
 * assigning operations clear the ids, and the functions here that move the anchor refill them from
 * the Source, so ids and indices name the same element. ReconcileAnchor finds the element again by
 * its ids after a data change and falls back to clamped indices when they are gone.
 * NormalizeAnchor moves the anchor onto the element the scroll position lies in by stepping with
 * StepAnchorForward or StepAnchorBackward and classifying each step. It crosses the rows of a
 * section in one jump with FindFirstTrue, seeded by a closed-form guess, as do
 * FindFirstVisiblePosition and FindLastVisiblePosition.
 */
#include "Toolkit/List/Anchor.hpp"

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/List/Geometry.hpp"
#include "Toolkit/List/Metrics.hpp"
#include "Toolkit/List/Source.hpp"

namespace Main::Ui::List {

std::optional<Position> ToElementPositionQ(AnchorPosition const& position) {
  switch (position.kind) {
    case AnchorKind::Section:
      return Position::MakeSectionHeader(position.section);
    case AnchorKind::Row:
      return Position::MakeRow(position.section, position.row);
    case AnchorKind::None:
      break;
  }
  return std::nullopt;
}

LogicalAnchor::LogicalAnchor(SectionLogicalIdPtr sectionId, RowLogicalIdPtr rowId)
    : sectionId_(std::move(sectionId)), rowId_(std::move(rowId)) {
  CHECK(sectionId_ != nullptr && rowId_ != nullptr);
  // Empty ids match the None kind of the default position_; callers fill them only once a kind is
  // set.
  CHECK(sectionId_->IsEmpty() && rowId_->IsEmpty());
}

void LogicalAnchor::Reset() {
  sectionId_->Clear();
  rowId_->Clear();
  position_ = AnchorPosition{};
}

// Also zeroes the offset; the ids stay empty until a caller fills them from the source, as
// PutAnchorOnSection and TakeAnchorPosition do.
void LogicalAnchor::SetSection(int64_t section) {
  sectionId_->Clear();
  rowId_->Clear();
  position_ = AnchorPosition{AnchorKind::Section, section, 0, 0};
}

void LogicalAnchor::SetRow(int64_t section, int64_t row) {
  sectionId_->Clear();
  rowId_->Clear();
  position_ = AnchorPosition{AnchorKind::Row, section, row, 0};
}

// The row id is left empty, so the caller must fill it for the new row and shift the offset if the
// same place should stay in view; ReconcileAnchor does both.
void LogicalAnchor::ExtendToRow(int64_t row) {
  CHECK(position_.kind == AnchorKind::Section);
  rowId_->Clear();
  position_.kind = AnchorKind::Row;
  position_.row = row;
}

// The row index drops to 0 and the offset is kept, so a caller that wants the section's top sets
// the offset itself, as ReconcileAnchor does.
void LogicalAnchor::ReduceToSection() {
  CheckKindIsRow();
  rowId_->Clear();
  position_.kind = AnchorKind::Section;
  position_.row = 0;
}

void LogicalAnchor::AssignPosition(AnchorPosition const& position) {
  sectionId_->Clear();
  rowId_->Clear();
  position_ = position;
}

bool LogicalAnchor::IsNone() const {
  // Any kind value other than Section or Row counts as None, not only AnchorKind::None.
  return position_.kind != AnchorKind::Section && position_.kind != AnchorKind::Row;
}

void LogicalAnchor::CheckKindIsSectionOrRow() const { CHECK(!IsNone()); }

void LogicalAnchor::CheckKindIsRow() const { CHECK(position_.kind == AnchorKind::Row); }

SectionLogicalId* LogicalAnchor::GetSectionLogicalId() {
  CheckKindIsSectionOrRow();
  return sectionId_.get();
}

SectionLogicalId const* LogicalAnchor::GetSectionLogicalId() const {
  CheckKindIsSectionOrRow();
  return sectionId_.get();
}

int64_t LogicalAnchor::GetSectionIndex() const {
  CheckKindIsSectionOrRow();
  return position_.section;
}

void LogicalAnchor::SetSectionIndex(int64_t section) {
  CheckKindIsSectionOrRow();
  position_.section = section;
}

double LogicalAnchor::GetOffsetPt() const {
  CheckKindIsSectionOrRow();
  return position_.offset;
}

void LogicalAnchor::SetOffsetPt(double offset) {
  CheckKindIsSectionOrRow();
  position_.offset = offset;
}

RowLogicalId* LogicalAnchor::GetRowLogicalId() {
  CheckKindIsRow();
  return rowId_.get();
}

RowLogicalId const* LogicalAnchor::GetRowLogicalId() const {
  CheckKindIsRow();
  return rowId_.get();
}

int64_t LogicalAnchor::GetRowIndex() const {
  CheckKindIsRow();
  return position_.row;
}

void LogicalAnchor::SetRowIndex(int64_t row) {
  CheckKindIsRow();
  position_.row = row;
}

RowPosition LogicalAnchor::GetRowPosition() const {
  CheckKindIsRow();
  return RowPosition{position_.section, position_.row};
}

namespace {

constexpr double kTolerance = kNearlyEqualTolerance;

// A None position stops the program here, so every function that needs an element top requires a
// placed anchor.
Position ElementOf(AnchorPosition const& position) {
  std::optional<Position> const element = ToElementPositionQ(position);
  CHECK(element.has_value());
  return *element;
}

double ComputeAnchorElementTopPt(Source& source, AnchorPosition const& position, double pixelsPerPoint) {
  return ComputeElementTopPt(source, ElementOf(position), pixelsPerPoint);
}

// The smallest k in [low, high] for which the predicate, false up to some k
// and true from there on, holds; high + 1 when it holds nowhere. The guess
// comes from a closed form; the walk from it only absorbs rounding, so a run
// of a whole section costs O(1).
template <class Predicate>
int64_t FindFirstTrue(int64_t low, int64_t high, int64_t guess, Predicate const& holds) {
  // A guess outside the range starts the walk at an end. E.g. low 1, high 5, guess 9 starts at 6,
  // then steps down while holds(k - 1) is true.
  int64_t k = std::clamp(guess, low, high + 1);
  while (k > low && holds(k - 1)) {
    --k;
  }
  while (k <= high && !holds(k)) {
    ++k;
  }
  return k;
}

// floor(x) as a whole number, saturated so that a huge or odd quotient stays usable as a guess.
int64_t FloorToIndex(double x) {
  // NaN also fails this test and lands on the low bound; FindFirstTrue clamps either bound into
  // its range, so the result only decides where the walk starts.
  if (!(x > -1e15)) {
    return -1000000000000000;
  }
  if (x > 1e15) {
    return 1000000000000000;
  }
  return static_cast<int64_t>(std::floor(x));
}

void TakeAnchorPosition(Source& source, LogicalAnchor& anchor, AnchorPosition const& position) {
  // Assigning clears both ids; they are then refilled at the new indices so that they name the
  // element the position names.
  anchor.AssignPosition(position);
  source.FillSectionLogicalId(anchor.GetSectionLogicalId(), position.section);
  if (position.kind == AnchorKind::Row) {
    source.FillRowLogicalId(anchor.GetRowLogicalId(), position.section, position.row);
  }
}

// Row 0 is anchored with offset minus the strict header height, so the visible top sits at the
// header's top, not the row's. E.g. a 28 pt header gives offset -28; without headers the offset is
// 0.
void PutAnchorOnFirstRowOfSection(Source& source, LogicalAnchor& anchor, int64_t section, double pixelsPerPoint) {
  anchor.SetRow(section, 0);
  source.FillSectionLogicalId(anchor.GetSectionLogicalId(), section);
  source.FillRowLogicalId(anchor.GetRowLogicalId(), section, 0);
  Metrics const& metrics = source.GetMetrics();
  // The visible top lies on the section's header.
  anchor.SetOffsetPt(metrics.hasSectionHeaders ? -GetStrictSectionHeaderHeightPt(metrics, pixelsPerPoint) : 0);
}

void PutAnchorOnSection(Source& source, LogicalAnchor& anchor, int64_t section) {
  anchor.SetSection(section);
  source.FillSectionLogicalId(anchor.GetSectionLogicalId(), section);
}

}  // namespace

double ComputeAnchorTargetScrollY(Source& source, LogicalAnchor const& anchor, double pixelsPerPoint,
                                  double topInsetPt) {
  if (anchor.IsNone()) {
    return -topInsetPt;
  }
  AnchorPosition const& position = anchor.GetPosition();
  // E.g. element top 300, offset 12, inset 44: scrollY 268.
  return ComputeAnchorElementTopPt(source, position, pixelsPerPoint) + position.offset - topInsetPt;
}

// Inverse of ComputeAnchorTargetScrollY: with element top 300 and inset 44, scrollY 268 gives
// offset 12, which maps back to 268.
void UpdateAnchorFromScroll(Source& source, LogicalAnchor& anchor, double scrollYPt, double topInsetPt,
                            double pixelsPerPoint) {
  CHECK(!anchor.IsNone());
  double const top = ComputeAnchorElementTopPt(source, anchor.GetPosition(), pixelsPerPoint);
  anchor.SetOffsetPt(scrollYPt + topInsetPt - top);
}

double ComputeAnchorTopInViewPt(AnchorPosition const& position, double topInsetPt) {
  // E.g. inset 44 and offset 12: the element's top lies 32 pt below the bounds' top; a negative
  // result means it lies above.
  return topInsetPt - position.offset;
}

void ResetAnchorToTop(Source& source, LogicalAnchor& anchor, double pixelsPerPoint) {
  CHECK(source.GetSectionCount() >= 1);
  // The Section kind is kept for sections without rows, so an empty section 0 is anchored by its
  // header at offset 0; otherwise row 0 carries the anchor with the header above it.
  if (source.GetRowCount(0) == 0) {
    PutAnchorOnSection(source, anchor, 0);
  } else {
    PutAnchorOnFirstRowOfSection(source, anchor, 0, pixelsPerPoint);
  }
}

// Order of checks: a None anchor or no sections; a section whose id no longer resolves; a Section
// anchor; a row id that still resolves; a row that is gone.
void ReconcileAnchor(Source& source, LogicalAnchor& anchor, double pixelsPerPoint) {
  int64_t const sectionCount = source.GetSectionCount();
  // With data a None anchor goes to the top; without data it stays None.
  if (anchor.IsNone()) {
    if (sectionCount != 0) {
      ResetAnchorToTop(source, anchor, pixelsPerPoint);
    }
    return;
  }
  if (sectionCount == 0) {
    anchor.Reset();
    return;
  }
  // A Section or Row anchor always carries a filled section id, since every path that places one
  // fills it.
  CHECK(!anchor.GetSectionLogicalId()->IsEmpty());
  if (!source.IsSectionLogicalIdValid(anchor.GetSectionLogicalId())) {
    // The section went: show the one now at its index (or the last), from its top.
    int64_t const section = std::min(anchor.GetSectionIndex(), sectionCount - 1);
    if (source.GetRowCount(section) >= 1) {
      PutAnchorOnFirstRowOfSection(source, anchor, section, pixelsPerPoint);
    } else {
      PutAnchorOnSection(source, anchor, section);
    }
    return;
  }
  int64_t section = source.FindSectionIndex(anchor.GetSectionLogicalId());
  // The section may have moved; its index is refreshed from the id before it is used for row
  // counts.
  anchor.SetSectionIndex(section);
  int64_t const rowCount = source.GetRowCount(section);
  if (anchor.GetKind() == AnchorKind::Section) {
    if (rowCount == 0) {
      return;
    }
    // The section got rows: anchor its first row, keeping the place.
    double const offset = anchor.GetOffsetPt();
    anchor.ExtendToRow(0);
    source.FillRowLogicalId(anchor.GetRowLogicalId(), section, 0);
    Metrics const& metrics = source.GetMetrics();
    // The offset was measured from the header's top and is now measured from row 0's top, one
    // header height lower. E.g. offset 10 with a 28 pt header becomes -18, leaving the same point
    // at the visible top.
    anchor.SetOffsetPt(metrics.hasSectionHeaders ? offset - GetStrictSectionHeaderHeightPt(metrics, pixelsPerPoint)
                                                 : offset);
    return;
  }
  CHECK(!anchor.GetRowLogicalId()->IsEmpty());
  // A surviving row is followed even across sections, and its offset is kept.
  if (source.IsRowLogicalIdValid(anchor.GetRowLogicalId())) {
    RowPosition const found = source.FindRowPosition(anchor.GetRowLogicalId());
    if (found.section != section) {
      // The row moved to another section: follow the row, so that the index
      // stays inside its section's count.
      section = found.section;
      source.FillSectionLogicalId(anchor.GetSectionLogicalId(), section);
      anchor.SetSectionIndex(section);
    }
    anchor.SetRowIndex(found.row);
    return;
  }
  // The row is gone and its section is now empty: the anchor falls back to the section's header at
  // its top.
  if (rowCount == 0) {
    anchor.ReduceToSection();
    anchor.SetOffsetPt(0);
    return;
  }
  // E.g. row 9 with 4 rows left becomes row 3, keeping the offset; the row id is refilled for that
  // row.
  int64_t const row = std::min(anchor.GetRowIndex(), rowCount - 1);
  anchor.SetRowIndex(row);
  source.FillRowLogicalId(anchor.GetRowLogicalId(), section, row);
}

// below is the content left from the visible top to the content's end, and the offset only ever
// decreases here. E.g. content 1000, top 900, offset 50, viewport 400: below 50, so the offset
// becomes -300 and 400 pt show. With content 300 and viewport 400, wanted is 300 and the visible
// top lands at 0.
void ClampAnchorToContent(Source& source, LogicalAnchor& anchor, double contentHeightPt, double viewportHeightPt,
                          double pixelsPerPoint) {
  if (anchor.IsNone()) {
    return;
  }
  double const top = ComputeAnchorElementTopPt(source, anchor.GetPosition(), pixelsPerPoint);
  double const offset = anchor.GetOffsetPt();
  double const below = contentHeightPt - top - offset;
  if (below < viewportHeightPt - kTolerance) {
    double const wanted = contentHeightPt <= viewportHeightPt ? contentHeightPt : viewportHeightPt;
    if (below < wanted - kTolerance) {
      anchor.SetOffsetPt(offset - (wanted - below));
    }
  }
}

// Inside means the offset lies in [-tolerance, element height - tolerance). Without headers a
// Section anchor has zero height, so only an offset within tolerance of 0 is Inside. A row's
// trailing separator counts as Past.
AnchorOffsetClass ClassifyAnchorOffset(Source& source, AnchorPosition const& position, double pixelsPerPoint) {
  Metrics const& metrics = source.GetMetrics();
  double const offset = position.offset;
  switch (position.kind) {
    case AnchorKind::Section:
      if (offset < -kTolerance) {
        return AnchorOffsetClass::Above;
      }
      if (!metrics.hasSectionHeaders) {
        return offset > kTolerance ? AnchorOffsetClass::Past : AnchorOffsetClass::Inside;
      }
      return offset < GetStrictSectionHeaderHeightPt(metrics, pixelsPerPoint) - kTolerance ? AnchorOffsetClass::Inside
                                                                                           : AnchorOffsetClass::Past;
    case AnchorKind::Row:
      if (offset < -kTolerance) {
        return AnchorOffsetClass::Above;
      }
      return offset < GetRowHeightPt(metrics, pixelsPerPoint) - kTolerance ? AnchorOffsetClass::Inside
                                                                           : AnchorOffsetClass::Past;
    case AnchorKind::None:
      break;
  }
  // The return only satisfies the return type; CHECK(false) stops the program first.
  CHECK(false);
  return AnchorOffsetClass::Inside;
}

// The returned offset keeps the same visible top measured from the earlier element. E.g. row 5 at
// offset 10, rowPt 44, separatorPt 1: row 4 at offset 55.
std::optional<AnchorPosition> StepAnchorBackward(Source& source, AnchorPosition const& position,
                                                 double pixelsPerPoint) {
  CHECK(position.kind == AnchorKind::Section || position.kind == AnchorKind::Row);
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  int64_t const section = position.section;
  if (position.kind == AnchorKind::Row && position.row >= 1) {
    return AnchorPosition{AnchorKind::Row, section, position.row - 1,
                          position.offset + lengths.rowPt + lengths.separatorPt};
  }
  if (section == 0) {
    return std::nullopt;
  }
  int64_t const rowCount = source.GetRowCount(section - 1);
  AnchorPosition candidate = rowCount >= 1 ? AnchorPosition{AnchorKind::Row, section - 1, rowCount - 1, 0}
                                           : AnchorPosition{AnchorKind::Section, section - 1, 0, 0};
  // Crossing into the previous section lands on its last row, or on its header when it has no
  // rows, and adds that element's height.
  double const height = candidate.kind == AnchorKind::Row ? lengths.rowPt : lengths.StrictHeaderPt();
  // From a first row, the header of its own section lies between as well.
  double const header = position.kind == AnchorKind::Row ? lengths.headerPt : 0;
  candidate.offset = position.offset + height + header;
  return candidate;
}

// Mirror of StepAnchorBackward. E.g. row 4 at offset 55, rowPt 44, separatorPt 1: row 5 at offset
// 10.
std::optional<AnchorPosition> StepAnchorForward(Source& source, AnchorPosition const& position, double pixelsPerPoint) {
  CHECK(position.kind == AnchorKind::Section || position.kind == AnchorKind::Row);
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  int64_t const section = position.section;
  if (position.kind == AnchorKind::Row && position.row < source.GetRowCount(section) - 1) {
    return AnchorPosition{AnchorKind::Row, section, position.row + 1,
                          position.offset - (lengths.rowPt + lengths.separatorPt)};
  }
  if (section >= source.GetSectionCount() - 1) {
    return std::nullopt;
  }
  // Subtracts the height of the element being left, and of the next section's header when a row
  // there is anchored.
  double const height = position.kind == AnchorKind::Row ? lengths.rowPt : lengths.StrictHeaderPt();
  if (source.GetRowCount(section + 1) >= 1) {
    // The next section's header lies between.
    return AnchorPosition{AnchorKind::Row, section + 1, 0, position.offset - height - lengths.headerPt};
  }
  return AnchorPosition{AnchorKind::Section, section + 1, 0, position.offset - height};
}

// The walks below give the results of stepping one element at a time, but
// cross the rows of a section in one computed jump.
void NormalizeAnchor(Source& source, LogicalAnchor& anchor, double pixelsPerPoint) {
  if (anchor.IsNone()) {
    return;
  }
  // Past walks forward and Above walks backward; an anchor already Inside is left unchanged.
  AnchorOffsetClass const start = ClassifyAnchorOffset(source, anchor.GetPosition(), pixelsPerPoint);
  if (start == AnchorOffsetClass::Inside) {
    return;
  }
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  double const pitch = lengths.rowPt + lengths.separatorPt;
  bool const forward = start == AnchorOffsetClass::Past;
  // Candidates of the starting class are remembered and the walk goes on; one
  // inside is taken; one of the opposite class ends the walk.
  AnchorOffsetClass const goOn = start;
  std::optional<AnchorPosition> remembered;
  std::optional<AnchorPosition> taken;
  AnchorPosition x = anchor.GetPosition();
  // Row k steps from x in the walk's direction, its offset shifted by k pitches; it reads x at
  // call time, so it follows x as the walk moves.
  auto rowAt = [&](int64_t k) {
    int64_t const step = forward ? k : -k;
    return AnchorPosition{AnchorKind::Row, x.section, x.row + step, x.offset - static_cast<double>(step) * pitch};
  };
  for (;;) {
    if (x.kind == AnchorKind::Row) {
      int64_t const span = forward ? source.GetRowCount(x.section) - 1 - x.row : x.row;
      if (span >= 1) {
        // Candidate k of this section keeps the walk's class while k < first.
        auto endsRun = [&](int64_t k) { return ClassifyAnchorOffset(source, rowAt(k), pixelsPerPoint) != goOn; };
        int64_t guess = 1;
        if (pitch > 0) {
          // Forward, row k leaves Past once x.offset - k·pitch < rowPt - ε. E.g. offset 130, rowPt
          // 44, pitch 45: guess 2, offset 40, Inside. Backward, row k leaves Above once x.offset +
          // k·pitch ≥ -ε. E.g. offset -100: guess 3, offset 35.
          guess = forward ? FloorToIndex((x.offset - lengths.rowPt + kTolerance) / pitch) + 1
                          : -FloorToIndex((x.offset + kTolerance) / pitch);
        }
        int64_t const first = FindFirstTrue(1, span, guess, endsRun);
        if (first <= span) {
          AnchorPosition const candidate = rowAt(first);
          if (ClassifyAnchorOffset(source, candidate, pixelsPerPoint) == AnchorOffsetClass::Inside) {
            taken = candidate;
          } else if (first >= 2) {
            taken = rowAt(first - 1);
          } else {
            taken = remembered;
          }
          break;
        }
        // No row of this section ends the run: the walk continues from its last row across the
        // section boundary.
        x = rowAt(span);
        remembered = x;
      }
    }
    std::optional<AnchorPosition> const candidate =
        forward ? StepAnchorForward(source, x, pixelsPerPoint) : StepAnchorBackward(source, x, pixelsPerPoint);
    if (!candidate.has_value()) {
      // The list ends in this direction; when nothing was passed, taken stays empty and the anchor
      // is not moved.
      taken = remembered;
      break;
    }
    AnchorOffsetClass const kind = ClassifyAnchorOffset(source, *candidate, pixelsPerPoint);
    if (kind == goOn) {
      remembered = candidate;
      x = *candidate;
      continue;
    }
    taken = kind == AnchorOffsetClass::Inside ? candidate : remembered;
    break;
  }
  if (taken.has_value()) {
    TakeAnchorPosition(source, anchor, *taken);
  }
}

// d is how far the current element's top lies below the bounds' top; while d ≥ ε something above
// still shows, so the walk moves up. An anchor element with d < ε is returned unchanged.
Position FindFirstVisiblePosition(Source& source, double anchorTopInViewPt, double pixelsPerPoint,
                                  Position const& anchorElement) {
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  double const pitch = lengths.rowPt + lengths.separatorPt;
  Position x = anchorElement;
  double d = anchorTopInViewPt;
  while (d >= kTolerance) {
    if (x.IsRow() && x.GetRow() >= 2) {
      // Up through the rows above x in its section: j rows up, the separator
      // above the row reached covers the top edge once d - j·pitch - S < ε.
      int64_t const row = x.GetRow();
      auto stops = [&](int64_t j) { return d - static_cast<double>(j) * pitch - lengths.separatorPt < kTolerance; };
      // E.g. d 100, row 6, pitch 45, separatorPt 1: guess 3. j = 2 leaves 9, and j = 3 goes below
      // ε, so row 3 is returned; it spans from 35 pt above the top to 9 pt below it.
      int64_t const guess = pitch > 0 ? FloorToIndex((d - lengths.separatorPt - kTolerance) / pitch) + 1 : 0;
      int64_t const j = FindFirstTrue(0, row - 1, guess, stops);
      if (j <= row - 1) {
        return Position::MakeRow(x.GetSection(), row - j);
      }
      // Every row down to row 1 passes: continue from row 1.
      x = Position::MakeRow(x.GetSection(), 1);
      d -= static_cast<double>(row - 1) * pitch;
      continue;
    }
    std::optional<Position> const previous = GetPreviousPositionQ(source, x);
    if (!previous.has_value()) {
      break;
    }
    d -= ComputeSeparatorBeforePt(source, x, pixelsPerPoint);
    // Only the separator before x reaches the top, so the previous element lies wholly above and x
    // is first.
    if (d < kTolerance) {
      break;
    }
    d -= ComputeElementHeightPt(source, *previous, pixelsPerPoint);
    x = *previous;
  }
  return x;
}

// e is the space from the current element's top down to the bounds' bottom; the anchor element is
// returned when that space is under ε.
Position FindLastVisiblePosition(Source& source, double spaceBelowAnchorTopPt, double pixelsPerPoint,
                                 Position const& anchorElement) {
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  double const pitch = lengths.rowPt + lengths.separatorPt;
  Position x = anchorElement;
  double e = spaceBelowAnchorTopPt;
  if (e < kTolerance) {
    return x;
  }
  // From here e is the space below the current element's bottom.
  e -= ComputeElementHeightPt(source, x, pixelsPerPoint);
  while (e >= kTolerance) {
    if (x.IsRow()) {
      int64_t const span = source.GetRowCount(x.GetSection()) - 1 - x.GetRow();
      if (span >= 2) {
        // Down through the rows below x in its section: j rows down, the
        // separator below the row reached ends the space once e - j·pitch - S < ε.
        auto stops = [&](int64_t j) { return e - static_cast<double>(j) * pitch - lengths.separatorPt < kTolerance; };
        // E.g. e 100, row 0 of 10, pitch 45, separatorPt 1: guess 3. j = 2 leaves 9, and j = 3
        // goes below ε, so row 3 is returned; it starts 91 pt below the anchor row's bottom.
        int64_t const guess = pitch > 0 ? FloorToIndex((e - lengths.separatorPt - kTolerance) / pitch) + 1 : 0;
        int64_t const j = FindFirstTrue(0, span - 1, guess, stops);
        if (j <= span - 1) {
          return Position::MakeRow(x.GetSection(), x.GetRow() + j);
        }
        // Every row up to the last but one passes: continue from there.
        x = Position::MakeRow(x.GetSection(), x.GetRow() + span - 1);
        e -= static_cast<double>(span - 1) * pitch;
        continue;
      }
    }
    std::optional<Position> const next = GetNextPositionQ(source, x);
    if (!next.has_value()) {
      break;
    }
    e -= ComputeSeparatorBeforePt(source, *next, pixelsPerPoint);
    // The space ends inside the separator, so the next element does not show and x is last.
    if (e < kTolerance) {
      break;
    }
    x = *next;
    e -= ComputeElementHeightPt(source, x, pixelsPerPoint);
  }
  return x;
}

}  // namespace Main::Ui::List
