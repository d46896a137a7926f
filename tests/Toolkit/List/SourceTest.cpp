// The list's value types: logical ids and their owner, the single-section
// helpers, the order and neighbours of positions, and the metric readers.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "FakeSource.hpp"
#include "Toolkit/List/Metrics.hpp"
#include "Toolkit/List/Position.hpp"
#include "Toolkit/List/Source.hpp"

namespace Main::Ui::List {
namespace {

using Testing::FakeSource;

// Only section 0 can be named by a single-section id. The fill helper writes into the id it is
// given and returns that same pointer. Clear makes the id empty again, so it can be filled anew.
TEST(ListLogicalIdTest, SingleSectionIdIsFilledByTheHelperAndEmptiedByClear) {
  SingleSectionLogicalId id;
  EXPECT_TRUE(id.IsEmpty());
  EXPECT_EQ(FillSingleSectionLogicalId(&id, 0), &id);
  EXPECT_FALSE(id.IsEmpty());
  EXPECT_TRUE(IsSingleSectionLogicalIdValid(&id));
  EXPECT_EQ(FindSingleSectionIndex(&id), 0);
  id.Clear();
  EXPECT_TRUE(id.IsEmpty());

  GenericRowLogicalId<long long> row;
  EXPECT_TRUE(row.IsEmpty());
  row.SetValue(7);
  EXPECT_FALSE(row.IsEmpty());
  row.Clear();
  EXPECT_TRUE(row.IsEmpty());
}

// An id that is also two-phase: its owner de-initialises it before deleting it.
class DeinitRecordingRowId : public RowLogicalId, public Initable {
 public:
  // The log belongs to the test and must outlive the id, since both Deinit and the destructor
  // write to it.
  explicit DeinitRecordingRowId(std::vector<char const*>* log) : log_(log) {}
  ~DeinitRecordingRowId() override { log_->push_back("deleted"); }
  void Deinit() override { log_->push_back("deinit"); }
  bool IsEmpty() const override { return true; }
  void Clear() override {}

 private:
  std::vector<char const*>* log_;
};

// Resetting the RowLogicalIdPtr must log "deinit" before "deleted". An owner that only deleted the
// id would leave "deleted" alone in the log.
TEST(ListLogicalIdTest, OwnerRunsDeinitOfAnInitableIdBeforeDeletingIt) {
  std::vector<char const*> log;
  RowLogicalIdPtr id(new DeinitRecordingRowId(&log));
  id.reset();
  EXPECT_EQ(log, (std::vector<char const*>{"deinit", "deleted"}));
}

// Each case must end the program with "Check failed". The fill, valid and find helpers take only a
// non-null SingleSectionLogicalId: section 0 for fill, and already filled for the valid and find
// checks. GetRow on a header position also fails, and so does the strict header height on metrics
// without headers.
TEST(ListLogicalIdDeathTest, SingleSectionHelpersRejectWhatTheyCannotName) {
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"fill section 1",
       [] {
         SingleSectionLogicalId id;
         FillSingleSectionLogicalId(&id, 1);
       }},
      {"fill null", [] { FillSingleSectionLogicalId(nullptr, 0); }},
      {"fill other kind",
       [] {
         GenericSectionLogicalId<int> id;
         FillSingleSectionLogicalId(&id, 0);
       }},
      {"valid null", [] { IsSingleSectionLogicalIdValid(nullptr); }},
      {"valid empty",
       [] {
         SingleSectionLogicalId id;
         IsSingleSectionLogicalIdValid(&id);
       }},
      {"valid other kind",
       [] {
         GenericSectionLogicalId<int> id;
         id.SetValue(1);
         IsSingleSectionLogicalIdValid(&id);
       }},
      {"find empty",
       [] {
         SingleSectionLogicalId id;
         FindSingleSectionIndex(&id);
       }},
      {"row of a header", [] { Position::MakeSectionHeader(0).GetRow(); }},
      {"strict header height without headers",
       [] { GetStrictSectionHeaderHeightPt(Testing::MakeFlatMetrics(40, false), 1); }},
  };
  // EXPECT_DEATH runs each lambda in a child process, so one failing check does not end the loop.
  // The streamed name tells which case survived.
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

Position H(int64_t section) { return Position::MakeSectionHeader(section); }
Position R(int64_t section, int64_t row) { return Position::MakeRow(section, row); }

// Within a section the header sorts before row 0, and every row of an earlier section sorts before
// a later header. For example, R(1, 7) < H(2) holds, while H(3) < R(2, 9) does not.
TEST(ListPositionTest, HeadersPrecedeTheRowsOfTheirSection) {
  struct Case {
    Position a;
    Position b;
    bool less;
  };
  std::vector<Case> const cases = {
      {H(2), R(2, 0), true},     {R(2, 0), H(2), false}, {R(1, 7), H(2), true},    {H(2), R(1, 7), false},
      {H(1), H(2), true},        {H(2), H(2), false},    {R(1, 9), R(2, 0), true}, {R(2, 3), R(2, 4), true},
      {R(2, 4), R(2, 4), false}, {H(3), R(2, 9), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.GetSection() << "/" << c.b.GetSection());
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.b > c.a, c.less);
    EXPECT_EQ(c.a >= c.b, !c.less);
    // Equality is derived from the two strict comparisons, so the table lists only "less". For
    // H(2) against H(2) neither is less, so == must hold, != must not, and <= must be true.
    bool const equal = !(c.a < c.b) && !(c.b < c.a);
    EXPECT_EQ(c.a == c.b, equal);
    EXPECT_EQ(c.a != c.b, !equal);
    EXPECT_EQ(c.a <= c.b, c.less || equal);
  }
  EXPECT_EQ(R(2, 4).GetRowPosition(), (RowPosition{2, 4}));
}

// The sections hold 3, 0 and 1 rows. The walk still stops at H(1), the header of the empty
// section. Next of the last entry R(2, 0) and previous of the first entry H(0) are both nullopt.
TEST(ListPositionTest, NeighboursWalkHeadersAndRowsSkippingNothing) {
  FakeSource source(Testing::MakeHeaderMetrics(20, 36, false, false), {3, 0, 1});
  std::vector<Position> const sequence = {H(0), R(0, 0), R(0, 1), R(0, 2), H(1), H(2), R(2, 0)};
  for (size_t i = 0; i < sequence.size(); ++i) {
    std::optional<Position> const next = GetNextPositionQ(source, sequence[i]);
    std::optional<Position> const previous = GetPreviousPositionQ(source, sequence[i]);
    EXPECT_EQ(next, i + 1 < sequence.size() ? std::optional<Position>(sequence[i + 1]) : std::nullopt) << i;
    EXPECT_EQ(previous, i > 0 ? std::optional<Position>(sequence[i - 1]) : std::nullopt) << i;
  }
  // With sections of 1 and 0 rows, the empty last section's header has no next position. Its
  // previous position is the last row of section 0, R(0, 0).
  FakeSource lastSectionEmpty(Testing::MakeHeaderMetrics(20, 36, false, false), {1, 0});
  EXPECT_EQ(GetNextPositionQ(lastSectionEmpty, H(1)), std::nullopt);
  EXPECT_EQ(GetPreviousPositionQ(lastSectionEmpty, H(1)), R(0, 0));
}

// With 2 as the second argument, lengths land on multiples of 0.5; with 1, on whole numbers. So
// 36.3 becomes 36.5 or 36, 20.2 becomes 20, and the separator is 0.5 or 1 thick.
TEST(ListMetricsTest, ReadersSnapLengthsToThePixelGrid) {
  Metrics metrics = Testing::MakeHeaderMetrics(20.2, 36.3, true, false);
  EXPECT_DOUBLE_EQ(GetRowHeightPt(metrics, 2), 36.5);
  EXPECT_DOUBLE_EQ(GetSeparatorThicknessPt(metrics, 2), 0.5);
  EXPECT_DOUBLE_EQ(GetStrictSectionHeaderHeightPt(metrics, 2), 20);
  EXPECT_DOUBLE_EQ(GetLenientSectionHeaderHeightPt(metrics, 2), 20);
  EXPECT_DOUBLE_EQ(GetRowHeightPt(metrics, 1), 36);
  EXPECT_DOUBLE_EQ(GetSeparatorThicknessPt(metrics, 1), 1);

  // With headers and separators switched off, the lenient reader gives 0 where the strict one
  // fails its check. MakeLengths carries that 0 header height while still snapping the row height
  // to 36.5.
  metrics.hasSectionHeaders = false;
  metrics.hasSeparators = false;
  EXPECT_EQ(GetLenientSectionHeaderHeightPt(metrics, 2), 0);
  EXPECT_EQ(GetSeparatorThicknessPt(metrics, 2), 0);
  Lengths const lengths = MakeLengths(metrics, 2);
  EXPECT_EQ(lengths.headerPt, 0);
  EXPECT_DOUBLE_EQ(lengths.rowPt, 36.5);
}

}  // namespace
}  // namespace Main::Ui::List
