// The fixed geometry and behaviour of one source's list, and the readers that
// snap its lengths to the pixel grid.
#pragma once

#include "Toolkit/Color.hpp"

namespace Main::Ui::List {

// Owned by the source; the list reads it whenever it needs it and keeps no copy.
struct Metrics {
  bool hasSectionHeaders = false;
  // Read only with headers.
  double sectionHeaderHeight = 0;
  // With headers: the header of each visible section sticks to the top edge.
  bool floatingSectionHeaders = false;
  double rowHeight = 0;
  // A one-pixel line precedes every row except the first of its section.
  bool hasSeparators = false;
  Color separatorColor;
  bool hoveringEnabled = false;
  // A press shows the hover highlight under the pointer instead of pressing a row.
  bool hoverOnPress = false;
};

// The header height on the pixel grid; without headers the program stops.
double GetStrictSectionHeaderHeightPt(Metrics const& metrics, double pixelsPerPoint);
// The same, or 0 without headers.
double GetLenientSectionHeaderHeightPt(Metrics const& metrics, double pixelsPerPoint);
double GetRowHeightPt(Metrics const& metrics, double pixelsPerPoint);
// One device pixel with separators, else 0.
double GetSeparatorThicknessPt(Metrics const& metrics, double pixelsPerPoint);

// The three lengths every geometry computation uses, read once per computation.
struct Lengths {
  bool hasSectionHeaders = false;
  // The lenient header height (0 without headers).
  double headerPt = 0;
  double rowPt = 0;
  double separatorPt = 0;
  // The strict header height: without headers the program stops.
  double StrictHeaderPt() const;
};
Lengths MakeLengths(Metrics const& metrics, double pixelsPerPoint);

}  // namespace Main::Ui::List
