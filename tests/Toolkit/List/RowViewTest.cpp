// The list's row, separator and header views on the box view.
#include <gtest/gtest.h>

#include <memory>

#include "CommonCpp/Interface.hpp"
#include "FakeSource.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui::List {
namespace {

// Setting a flag to the value it already has still counts as a change. Two SetHovered(true) calls
// give stateChanges 2, and SetSelected(true) plus SetHovered(false) bring it to 4. So the hook
// runs on every set, and the two flags stay independent of each other.
TEST(ListRowViewTest, FlagsStartOffAndEverySetRunsTheHook) {
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<Testing::FakeRowView> row = MakeShared<Testing::FakeRowView>(0);
  EXPECT_FALSE(row->IsSelected());
  EXPECT_FALSE(row->IsHovered());

  row->SetHovered(true);
  row->SetHovered(true);
  EXPECT_EQ(row->stateChanges, 2);
  EXPECT_TRUE(row->IsHovered());
  EXPECT_FALSE(row->IsSelected());

  row->SetSelected(true);
  row->SetHovered(false);
  EXPECT_EQ(row->stateChanges, 4);
  EXPECT_TRUE(row->IsSelected());
  EXPECT_FALSE(row->IsHovered());
}

TEST(ListRowViewTest, SeparatorIsAReadyBoxThatTakesAColour) {
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<SeparatorView> separator = SeparatorViewImp::Make();
  ASSERT_NE(separator, nullptr);
  EXPECT_NE(dynamic_cast<BoxView::Instance*>(separator.get()), nullptr);
  // Initialised: it has its core and answers view operations.
  separator->SetFramePt({{0, 12}, {100, 0.5}});
  EXPECT_EQ(separator->GetFramePt(), (Rect{{0, 12}, {100, 0.5}}));
  Color const grey = Color::MakeRgbHexCached(0x808080, 1);
  separator->SetBgColorQ(grey);
  ASSERT_TRUE(separator->GetBgColorQ().has_value());

  // A section header is a SectionHeaderView but not a RowView. Code that casts a pooled view to
  // RowView to reach hover or selection state therefore gets null for headers.
  std::shared_ptr<View> header = MakeShared<Testing::FakeHeaderView>(3);
  EXPECT_NE(dynamic_cast<SectionHeaderView*>(header.get()), nullptr);
  EXPECT_EQ(dynamic_cast<RowView*>(header.get()), nullptr);
}

}  // namespace
}  // namespace Main::Ui::List
