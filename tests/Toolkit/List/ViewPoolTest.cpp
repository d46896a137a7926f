// The pool of idle list views: per category and kind, last in first out, trimmed per category.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/List/ViewPool.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui::List {
namespace {

// Each call makes count distinct BoxViews, so a test can tell by pointer which view the pool hands
// back.
std::vector<std::shared_ptr<View>> MakeViews(int count) {
  std::vector<std::shared_ptr<View>> views;
  for (int i = 0; i < count; ++i) {
    views.push_back(BoxView::Make());
  }
  return views;
}

// Views are kept apart by both category and kind. Takes from Separator and from SectionHeader kind
// 1 find nothing, even though other slots are filled. Row kind 0 yields views[1] before views[0].
// Taking removes the view, so the third take is null.
TEST(ListViewPoolTest, TakesTheLastPutViewOfTheSameCategoryAndKind) {
  Testing::AnimatorScope animator;
  std::vector<std::shared_ptr<View>> const views = MakeViews(4);
  ViewPool pool;
  EXPECT_EQ(pool.TakeView(ViewCategory::Row, 0), nullptr);
  pool.PutView(ViewCategory::Row, 0, views[0]);
  pool.PutView(ViewCategory::Row, 0, views[1]);
  pool.PutView(ViewCategory::Row, 1, views[2]);
  pool.PutView(ViewCategory::SectionHeader, 0, views[3]);

  EXPECT_EQ(pool.TakeView(ViewCategory::Separator, 0), nullptr);
  EXPECT_EQ(pool.TakeView(ViewCategory::Row, 0), views[1]);
  EXPECT_EQ(pool.TakeView(ViewCategory::Row, 0), views[0]);
  EXPECT_EQ(pool.TakeView(ViewCategory::Row, 0), nullptr);
  EXPECT_EQ(pool.TakeView(ViewCategory::SectionHeader, 1), nullptr);
  EXPECT_EQ(pool.TakeView(ViewCategory::SectionHeader, 0), views[3]);
  // Row kind 1 still holds its one view because nothing took it. Clear then empties that slot
  // along with the rest.
  EXPECT_EQ(pool.GetCount(ViewCategory::Row, 1), 1u);

  pool.Clear();
  EXPECT_EQ(pool.TakeView(ViewCategory::Row, 1), nullptr);
}

TEST(ListViewPoolTest, TrimKeepsTwoHeadersAndThreeRowsPerKindAndEverySeparator) {
  Testing::AnimatorScope animator;
  std::vector<std::shared_ptr<View>> const rows = MakeViews(5);
  std::vector<std::shared_ptr<View>> const others = MakeViews(9);
  ViewPool pool;
  for (auto const& view : rows) {
    pool.PutView(ViewCategory::Row, 7, view);
  }
  for (int i = 0; i < 4; ++i) {
    pool.PutView(ViewCategory::SectionHeader, 2, others[static_cast<size_t>(i)]);
  }
  for (int i = 4; i < 9; ++i) {
    pool.PutView(ViewCategory::Separator, 0, others[static_cast<size_t>(i)]);
  }
  // rows[0] goes into a second kind while it still sits in kind 7. Kind 8 therefore keeps its
  // single view after trimming, showing that the limit counts per kind.
  pool.PutView(ViewCategory::Row, 8, rows[0]);

  // Trimming leaves 3 of the 5 rows of kind 7 and 2 of the 4 headers, and keeps all 5 separators.
  // The earliest-put views stay, so the next takes return rows[2] and others[1].
  pool.TrimViews();
  EXPECT_EQ(pool.GetCount(ViewCategory::Row, 7), 3u);
  EXPECT_EQ(pool.GetCount(ViewCategory::Row, 8), 1u);
  EXPECT_EQ(pool.GetCount(ViewCategory::SectionHeader, 2), 2u);
  EXPECT_EQ(pool.GetCount(ViewCategory::Separator, 0), 5u);
  // The views put last went; the next take answers the newest kept one.
  EXPECT_EQ(pool.TakeView(ViewCategory::Row, 7), rows[2]);
  EXPECT_EQ(pool.TakeView(ViewCategory::SectionHeader, 2), others[1]);
  // Released: only the test holds the trimmed views now.
  EXPECT_EQ(rows[4].use_count(), 1);
}

// A null view is refused by a check rather than stored in the pool.
TEST(ListViewPoolDeathTest, NullViewStopsTheProgram) {
  ViewPool pool;
  EXPECT_DEATH(pool.PutView(ViewCategory::Row, 0, nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui::List
