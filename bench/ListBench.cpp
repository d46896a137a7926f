// The list view's cost against its length: a list of 1,000 rows and one of
// 100,000 rows are each shown in an offscreen window, scrolled from top to
// bottom in equal steps and reloaded repeatedly. Views exist only for the
// visible rows and the geometry is computed from counts, so a scroll step and
// a reload must cost the same at both lengths. Prints the best of a few
// rounds of each figure and exits with 1 when a 100,000-row figure is more
// than twice the 1,000-row one.
//
// usage: list-bench [ROUNDS]        (QT_QPA_PLATFORM defaults to offscreen)
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/List/Source.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace {

using namespace Main::Ui;
using Clock = std::chrono::steady_clock;

constexpr double kListWidth = 320;
constexpr double kListHeight = 600;
// Not a multiple of the row pitch, so that most steps change the range.
constexpr double kScrollStepPt = 157;
constexpr int kReloads = 300;

// A row with a little content of its own, restyled when its state changes.
class BenchRowView : public List::RowViewImp {
 public:
  void PostInit() override {
    List::RowViewImp::PostInit();
    mark_ = BoxView::Make();
    mark_->SetFramePt({{8, 6}, {12, 12}});
    AddSubviewPtr(mark_.get());
  }
  void HandleStateChanged() override {
    List::RowViewImp::HandleStateChanged();
    SetBgColorQ(IsSelected() ? std::optional<Color>(Color::MakeSystemControlAccent(0.3)) : std::nullopt);
  }
  void Show(int64_t row) { mark_->SetBgColorQ(Color::MakeGrayCached(row % 2 == 0 ? 0.3 : 0.6, 1)); }

 private:
  std::shared_ptr<BoxView::Instance> mark_;
};

// One section of n rows whose identities are their indices: every answer is O(1).
class BenchSource : public List::Source {
 public:
  explicit BenchSource(int64_t rows) : rows_(rows) {
    metrics_.rowHeight = 24;
    metrics_.hasSeparators = true;
    metrics_.separatorColor = Color::MakeGrayCached(0.5, 0.3);
  }

  List::Metrics const& GetMetrics() override { return metrics_; }
  List::SectionLogicalIdPtr MakeSectionLogicalId() override {
    return List::SectionLogicalIdPtr(new List::SingleSectionLogicalId());
  }
  List::RowLogicalIdPtr MakeRowLogicalId() override { return List::RowLogicalIdPtr(new RowId()); }
  int64_t GetSectionCount() override { return 1; }
  void FillSectionLogicalId(List::SectionLogicalId* id, int64_t section) override {
    List::FillSingleSectionLogicalId(id, section);
  }
  bool IsSectionLogicalIdValid(List::SectionLogicalId const* id) override {
    return List::IsSingleSectionLogicalIdValid(id);
  }
  int64_t FindSectionIndex(List::SectionLogicalId const* id) override { return List::FindSingleSectionIndex(id); }
  uint64_t GetSectionHeaderKind(int64_t) override { return 0; }
  List::ViewMaker GetSectionHeaderViewMaker(uint64_t) override { return nullptr; }
  void ConfigureSectionHeaderView(std::shared_ptr<List::SectionHeaderView> const&, int64_t) override {}
  int64_t GetRowCount(int64_t) override { return rows_; }
  void FillRowLogicalId(List::RowLogicalId* id, int64_t, int64_t row) override { Cast(id)->SetValue(row); }
  bool IsRowLogicalIdValid(List::RowLogicalId const* id) override { return *Cast(id)->GetValueQ() < rows_; }
  List::RowPosition FindRowPosition(List::RowLogicalId const* id) override {
    return List::RowPosition{0, *Cast(id)->GetValueQ()};
  }
  uint64_t GetRowViewKind(int64_t, int64_t) override { return 0; }
  List::ViewMaker GetRowViewMaker(uint64_t) override {
    return [] { return std::shared_ptr<View>(Main::MakeShared<BenchRowView>()); };
  }
  void ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t, int64_t row) override {
    dynamic_cast<BenchRowView&>(*view).Show(row);
  }
  std::optional<List::RowPosition> GetSelectedRowQ() override { return List::RowPosition{0, 3}; }
  std::optional<List::RowPosition> ResolvePressedRowQ(std::optional<List::RowPosition>,
                                                      std::optional<List::RowPosition> underPointer) override {
    return underPointer;
  }
  void HandleRowClicked(bool, std::optional<List::RowPosition>) override {}

 private:
  using RowId = List::GenericRowLogicalId<int64_t>;
  static RowId* Cast(List::RowLogicalId* id) { return static_cast<RowId*>(id); }
  static RowId const* Cast(List::RowLogicalId const* id) { return static_cast<RowId const*>(id); }

  List::Metrics metrics_;
  int64_t rows_;
};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Figures {
  double openS = 0;
  double stepS = 0;
  double reloadS = 0;
  int64_t steps = 0;
  size_t views = 0;
};

Figures MeasureOnce(int64_t rows) {
  BenchSource source(rows);
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<List::View> list = List::ViewImp::Make();
  list->SetFramePt({{0, 0}, {kListWidth, kListHeight}});
  window->SetContentSizePt({kListWidth, kListHeight});
  window->SetRootViewQ(list);
  window->GetNativeWindow()->show();
  QApplication::processEvents();
  auto* const core = dynamic_cast<ScrollView::Core*>(ViewCoreImp::FromView(list.get()));
  CHECK(core != nullptr);

  Figures figures;
  Clock::time_point start = Clock::now();
  list->SetSource(&source);
  list->LayoutSubtreeIfNeeded();
  figures.openS = SecondsSince(start);
  QApplication::processEvents();

  // Top to bottom: each step sets the offset and runs the layout it causes.
  double const end = *core->GetDocumentHeightQ() - kListHeight;
  double scrolledS = 0;
  for (double y = kScrollStepPt; y < end + kScrollStepPt; y += kScrollStepPt) {
    start = Clock::now();
    core->SetContentOffsetPt(0, std::min(y, end));
    list->LayoutSubtreeIfNeeded();
    scrolledS += SecondsSince(start);
    ++figures.steps;
    if (figures.steps % 64 == 0) {
      QApplication::processEvents();
    }
  }
  figures.stepS = scrolledS / static_cast<double>(figures.steps);
  figures.views = list->GetSubviews().size();

  // Reloads in the middle of the list.
  core->SetContentOffsetPt(0, end / 2);
  list->LayoutSubtreeIfNeeded();
  QApplication::processEvents();
  double reloadedS = 0;
  for (int i = 0; i < kReloads; ++i) {
    start = Clock::now();
    list->ReloadData();
    list->LayoutSubtreeIfNeeded();
    reloadedS += SecondsSince(start);
    if (i % 64 == 0) {
      QApplication::processEvents();
    }
  }
  figures.reloadS = reloadedS / kReloads;
  list->SetSource(nullptr);
  window->GetNativeWindow()->hide();
  return figures;
}

Figures MeasureBest(int64_t rows, int rounds) {
  Figures best = MeasureOnce(rows);
  for (int i = 1; i < rounds; ++i) {
    Figures const next = MeasureOnce(rows);
    best.openS = std::min(best.openS, next.openS);
    best.stepS = std::min(best.stepS, next.stepS);
    best.reloadS = std::min(best.reloadS, next.reloadS);
  }
  return best;
}

void Print(char const* name, Figures const& f) {
  std::printf("  %-12s open %8.1f us   scroll step %7.1f us (%lld steps, %zu views)   reload %7.1f us\n", name,
              f.openS * 1e6, f.stepS * 1e6, static_cast<long long>(f.steps), f.views, f.reloadS * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  int const rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  std::unique_ptr<Animator::Instance> animator = Animator::MakeInstance();
  Animator::SetProcessInstance(animator.get());

  std::printf("list view, %g x %g points, rows of 24 with separators, best of %d rounds:\n", kListWidth, kListHeight,
              rounds);
  Figures const small = MeasureBest(1000, rounds);
  Print("1,000 rows", small);
  Figures const large = MeasureBest(100000, rounds);
  Print("100,000 rows", large);
  double const stepRatio = large.stepS / small.stepS;
  double const reloadRatio = large.reloadS / small.reloadS;
  std::printf("  100,000 / 1,000: scroll step %.2fx, reload %.2fx (limit 2x)\n", stepRatio, reloadRatio);

  Animator::SetProcessInstance(nullptr);
  if (stepRatio > 2 || reloadRatio > 2) {
    std::printf("FAILED: the cost grows with the number of rows\n");
    return 1;
  }
  return 0;
}
