/*
 * Computes where list elements lie in the document from the source's row counts and the metric
 * lengths. Each function builds Lengths for the pixels per point and sums the sections before the
 * one asked about. Example: H = 20, R = 44, S = 1, and section 0 has 3 rows: section 1 starts at
 * 20 + 132 + 2 = 154.
 */
#include "Toolkit/List/Geometry.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/List/Metrics.hpp"
#include "Toolkit/List/Source.hpp"

namespace Main::Ui::List {
namespace {

// Rows and separators of the sections before the given one: Σ (n·R + max(n − 1, 0)·S).
double SumSectionBodiesPt(Source& source, int64_t sectionEnd, Lengths const& lengths) {
  double sum = 0;
  for (int64_t section = 0; section < sectionEnd; ++section) {
    int64_t const rows = source.GetRowCount(section);
    // A section with no rows adds nothing. The max keeps the separator count from going negative.
    sum += static_cast<double>(rows) * lengths.rowPt +
           static_cast<double>(std::max<int64_t>(rows - 1, 0)) * lengths.separatorPt;
  }
  return sum;
}

}  // namespace

double ComputeSectionTopPt(Source& source, int64_t section, double pixelsPerPoint) {
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  // One header height for each earlier section. H is 0 without headers.
  return static_cast<double>(section) * lengths.headerPt + SumSectionBodiesPt(source, section, lengths);
}

double ComputeRowTopPt(Source& source, int64_t section, int64_t row, double pixelsPerPoint) {
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  // section + 1 headers includes this section's own header. Example: H = 20, R = 44, S = 1, row
  // (0,2): 20 + 88 + 1 = 109, where the separator above row 2 starts. The row itself starts at
  // 110.
  return static_cast<double>(section + 1) * lengths.headerPt + SumSectionBodiesPt(source, section, lengths) +
         static_cast<double>(row) * lengths.rowPt +
         static_cast<double>(std::max<int64_t>(row - 1, 0)) * lengths.separatorPt;
}

double ComputeContentHeightPt(Source& source, double pixelsPerPoint) {
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  int64_t const sections = source.GetSectionCount();
  return static_cast<double>(sections) * lengths.headerPt + SumSectionBodiesPt(source, sections, lengths);
}

double ComputeElementHeightPt(Source& source, Position const& position, double pixelsPerPoint) {
  Lengths const lengths = MakeLengths(source.GetMetrics(), pixelsPerPoint);
  return position.IsRow() ? lengths.rowPt : lengths.headerPt;
}

double ComputeSeparatorBeforePt(Source& source, Position const& position, double pixelsPerPoint) {
  // Headers and the first row of a section have no separator before them.
  if (!position.IsRow() || position.GetRow() < 1) {
    return 0;
  }
  return GetSeparatorThicknessPt(source.GetMetrics(), pixelsPerPoint);
}

double ComputeElementTopPt(Source& source, Position const& position, double pixelsPerPoint) {
  if (!position.IsRow()) {
    return ComputeSectionTopPt(source, position.GetSection(), pixelsPerPoint);
  }
  return ComputeRowTopPt(source, position.GetSection(), position.GetRow(), pixelsPerPoint) +
         ComputeSeparatorBeforePt(source, position, pixelsPerPoint);
}

}  // namespace Main::Ui::List
