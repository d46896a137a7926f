/*
 * Turns a source's Metrics into lengths on the device pixel grid: header and row heights are
 * snapped with RoundPtToPixels, and a separator is exactly one device pixel.
 */
#include "Toolkit/List/Metrics.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui::List {

double GetStrictSectionHeaderHeightPt(Metrics const& metrics, double pixelsPerPoint) {
  CHECK(metrics.hasSectionHeaders);
  return RoundPtToPixels(metrics.sectionHeaderHeight, pixelsPerPoint);
}

double GetLenientSectionHeaderHeightPt(Metrics const& metrics, double pixelsPerPoint) {
  return metrics.hasSectionHeaders ? RoundPtToPixels(metrics.sectionHeaderHeight, pixelsPerPoint) : 0;
}

double GetRowHeightPt(Metrics const& metrics, double pixelsPerPoint) {
  return RoundPtToPixels(metrics.rowHeight, pixelsPerPoint);
}

double GetSeparatorThicknessPt(Metrics const& metrics, double pixelsPerPoint) {
  // One pixel in points: at 2 pixels per point a separator is 0.5 pt thick.
  return metrics.hasSeparators ? 1 / pixelsPerPoint : 0;
}

double Lengths::StrictHeaderPt() const {
  CHECK(hasSectionHeaders);
  return headerPt;
}

Lengths MakeLengths(Metrics const& metrics, double pixelsPerPoint) {
  // The lenient header height is stored, so headerPt is 0 without headers, while StrictHeaderPt
  // still stops the program.
  return Lengths{metrics.hasSectionHeaders, GetLenientSectionHeaderHeightPt(metrics, pixelsPerPoint),
                 GetRowHeightPt(metrics, pixelsPerPoint), GetSeparatorThicknessPt(metrics, pixelsPerPoint)};
}

}  // namespace Main::Ui::List
