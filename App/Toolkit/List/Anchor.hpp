// The list's scroll anchor: where the user is scrolled, kept not as a number
// but as an element named by logical ids plus how far the visible top lies
// past that element's top, so that a reload leaves the rows the user was
// looking at in place even when rows above them were added or removed. Also
// the walk that finds the visible range from the anchor.
//
// The offset is measured from the element's own top (ComputeElementTopPt): a
// row's top lies below the separator that precedes it, so an anchored row
// stays put when a reload changes whether it is the first of its section.
//
// The functions take the numbers they need of the scroll view (its vertical
// content offset, its top content inset), so they work without a view. Each
// costs O(sections) at most, never O(rows).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Toolkit/List/LogicalId.hpp"
#include "Toolkit/List/Position.hpp"

namespace Main::Ui::List {

class Source;

enum class AnchorKind : uint32_t {
  None = 0,
  // Names a section through its header; only for a section without rows.
  Section = 1,
  Row = 2,
};

struct AnchorPosition {
  AnchorKind kind = AnchorKind::None;
  int64_t section = 0;
  int64_t row = 0;
  // From the anchored element's top to the visible top; positive when the
  // visible top lies below the element's top.
  double offset = 0;
  friend bool operator==(AnchorPosition const&, AnchorPosition const&) = default;
};

// Section(s) -> SectionHeader(s), Row(s, r) -> Row(s, r), None -> empty.
std::optional<Position> ToElementPositionQ(AnchorPosition const& position);

class LogicalAnchor {
 public:
  // Both ids made by the source, present and empty, or the program stops. Starts as None.
  LogicalAnchor(SectionLogicalIdPtr sectionId, RowLogicalIdPtr rowId);
  LogicalAnchor(LogicalAnchor const&) = delete;
  LogicalAnchor& operator=(LogicalAnchor const&) = delete;

  // Each operation that changes the kind first clears the ids it no longer
  // uses; kind-restricted operations on another kind stop the program.
  void Reset();
  void SetSection(int64_t section);
  void SetRow(int64_t section, int64_t row);
  // Section only: keeps the section and offset.
  void ExtendToRow(int64_t row);
  // Row only: keeps the section and offset.
  void ReduceToSection();
  void AssignPosition(AnchorPosition const& position);

  AnchorPosition const& GetPosition() const { return position_; }
  AnchorKind GetKind() const { return position_.kind; }
  bool IsNone() const;
  std::optional<Position> GetElementPositionQ() const { return ToElementPositionQ(position_); }

  // Section or Row.
  SectionLogicalId* GetSectionLogicalId();
  SectionLogicalId const* GetSectionLogicalId() const;
  int64_t GetSectionIndex() const;
  void SetSectionIndex(int64_t section);
  double GetOffsetPt() const;
  void SetOffsetPt(double offset);
  // Row only.
  RowLogicalId* GetRowLogicalId();
  RowLogicalId const* GetRowLogicalId() const;
  int64_t GetRowIndex() const;
  void SetRowIndex(int64_t row);
  RowPosition GetRowPosition() const;

 private:
  void CheckKindIsSectionOrRow() const;
  void CheckKindIsRow() const;

  SectionLogicalIdPtr sectionId_;
  RowLogicalIdPtr rowId_;
  AnchorPosition position_;
};

using LogicalAnchorPtr = std::unique_ptr<LogicalAnchor>;

// Where the scroll position lies relative to an anchored element.
enum class AnchorOffsetClass : uint32_t {
  Above = 0,
  Inside = 1,
  Past = 2,
};

// The vertical content offset that shows the anchor: element top + offset -
// top inset (None: minus the top inset, the document start).
double ComputeAnchorTargetScrollY(Source& source, LogicalAnchor const& anchor, double pixelsPerPoint,
                                  double topInsetPt);
// offset <- scrollY + top inset - element top. A None anchor stops the program.
void UpdateAnchorFromScroll(Source& source, LogicalAnchor& anchor, double scrollYPt, double topInsetPt,
                            double pixelsPerPoint);
// From the top of the list's bounds to the top of the anchored element: top inset - offset.
double ComputeAnchorTopInViewPt(AnchorPosition const& position, double topInsetPt);

// Puts the anchor on the first element so that the content starts at the top.
// The source must have a section.
void ResetAnchorToTop(Source& source, LogicalAnchor& anchor, double pixelsPerPoint);
// Finds the anchored element again after the data may have changed.
void ReconcileAnchor(Source& source, LogicalAnchor& anchor, double pixelsPerPoint);
// Moves the offset up so that the content never ends above the viewport's
// bottom, unless it is shorter than the viewport, in which case it starts at the top.
void ClampAnchorToContent(Source& source, LogicalAnchor& anchor, double contentHeightPt, double viewportHeightPt,
                          double pixelsPerPoint);

// None stops the program.
AnchorOffsetClass ClassifyAnchorOffset(Source& source, AnchorPosition const& position, double pixelsPerPoint);
// The neighbouring anchor position describing the same scroll position; empty at either end.
std::optional<AnchorPosition> StepAnchorBackward(Source& source, AnchorPosition const& position, double pixelsPerPoint);
std::optional<AnchorPosition> StepAnchorForward(Source& source, AnchorPosition const& position, double pixelsPerPoint);
// Moves the anchor onto the element that the scroll position lies in (or the
// last one above it when it lies in a gap).
void NormalizeAnchor(Source& source, LogicalAnchor& anchor, double pixelsPerPoint);

// The first and last elements that show at least partly in the list's bounds,
// the areas under the content insets included, walking from the anchored
// element whose top lies anchorTopInViewPt below the bounds' top
// (ComputeAnchorTopInViewPt); FindLastVisiblePosition takes the bounds' height
// less that distance.
Position FindFirstVisiblePosition(Source& source, double anchorTopInViewPt, double pixelsPerPoint,
                                  Position const& anchorElement);
Position FindLastVisiblePosition(Source& source, double spaceBelowAnchorTopPt, double pixelsPerPoint,
                                 Position const& anchorElement);

}  // namespace Main::Ui::List
