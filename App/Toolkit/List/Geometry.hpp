// Where each element of a list lies in its document, computed from the
// source's counts and the metrics' lengths for a pixels-per-point value (no
// per-row cache). Each call costs O(sections) at most, never O(rows).
//
// Layout of a section s: its header element (height H, 0 without headers),
// then its rows of height R; between two consecutive rows of a section lies a
// separator of thickness S. ComputeRowTopPt(s, r) is where the separator
// above row r starts (r >= 1); the row itself starts S lower
// (ComputeElementTopPt).
#pragma once

#include <cstdint>

#include "Toolkit/List/Position.hpp"

namespace Main::Ui::List {

class Source;

double ComputeSectionTopPt(Source& source, int64_t section, double pixelsPerPoint);
double ComputeRowTopPt(Source& source, int64_t section, int64_t row, double pixelsPerPoint);
double ComputeContentHeightPt(Source& source, double pixelsPerPoint);

// R for a row; H for a header (0 without headers).
double ComputeElementHeightPt(Source& source, Position const& position, double pixelsPerPoint);
// S before a row other than the first of its section, else 0.
double ComputeSeparatorBeforePt(Source& source, Position const& position, double pixelsPerPoint);
// The top of the element itself (below its separator): ComputeSectionTopPt for
// a header, ComputeRowTopPt plus the separator before it for a row.
double ComputeElementTopPt(Source& source, Position const& position, double pixelsPerPoint);

}  // namespace Main::Ui::List
