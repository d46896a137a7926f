/*
 * Draws and runs a segmented control: a rounded track split into equal-width segments, each with
 * an optional image and label, at most one of them selected. Mouse releases, arrow keys, Space and
 * the accessibility press action all select through SelectByUser, which tells the delegate only
 * when the selection differs from the last one reported. Segment geometry is not stored:
 * ComputeControlRect and ComputeSegmentRect recompute it from the widget's current size for every
 * paint, hit test and accessibility query. Two accessibility classes present the control as a page
 * tab list with one tab per segment. Both check the view's lifetime token, which the destructor
 * resets first, before they touch the view.
 */
#include "Toolkit/Controls/NativeSegmentorView.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeImageView.hpp"

namespace Main::Ui {

namespace {

// Each colour pairs a light and a dark variant. It is built once, on the first call, and the
// variant in force is picked when the colour is used, so painting follows appearance changes.
Color const& TrackColor() {
  static Color const color = Color::MakeCustomDynamic({
      {Appearance::Default, Color::MakeRgbaCached(0, 0, 0, 0.06)},
      {Appearance::Dark, Color::MakeRgbaCached(1, 1, 1, 0.08)},
  });
  return color;
}

Color const& TrackBorderColor() {
  static Color const color = Color::MakeCustomDynamic({
      {Appearance::Default, Color::MakeRgbaCached(0, 0, 0, 0.1)},
      {Appearance::Dark, Color::MakeRgbaCached(1, 1, 1, 0.06)},
  });
  return color;
}

Color const& SelectedColor() {
  static Color const color = Color::MakeCustomDynamic({
      {Appearance::Default, Color::MakeRgbHexCached(0xFFFFFF, 1)},
      {Appearance::Dark, Color::MakeRgbHexCached(0x636366, 1)},
  });
  return color;
}

Color const& SelectedBorderColor() {
  static Color const color = Color::MakeCustomDynamic({
      {Appearance::Default, Color::MakeRgbaCached(0, 0, 0, 0.16)},
      {Appearance::Dark, Color::MakeRgbaCached(1, 1, 1, 0.1)},
  });
  return color;
}

Color const& PressedColor() {
  static Color const color = Color::MakeCustomDynamic({
      {Appearance::Default, Color::MakeRgbaCached(0, 0, 0, 0.08)},
      {Appearance::Dark, Color::MakeRgbaCached(1, 1, 1, 0.08)},
  });
  return color;
}

Color const& SeparatorColor() {
  static Color const color = Color::MakeCustomDynamic({
      {Appearance::Default, Color::MakeRgbaCached(0, 0, 0, 0.16)},
      {Appearance::Dark, Color::MakeRgbaCached(1, 1, 1, 0.16)},
  });
  return color;
}

constexpr double kImageSidePt = 16;  // the most room an image takes in a segment
constexpr double kDisabledOpacity = 0.45;

// Scales an image down, never up, to fit a kImageSidePt square, keeping its aspect ratio. For
// example, 32×16 gives scale min(1, 16/32, 16/16) = 0.5, so 16×8, while 10×10 keeps scale 1. An
// empty or degenerate image gives 0×0, which callers treat as no image.
Size FittedImageSizePt(Image const& image) {
  Size const size = ImageNs::SizePtForPixelsPerPoint(image, GetCurrentAppearance(), 1);
  if (size.width <= 0 || size.height <= 0) {
    return Size{0, 0};
  }
  double const scale = std::min(1.0, std::min(kImageSidePt / size.width, kImageSidePt / size.height));
  return Size{size.width * scale, size.height * scale};
}

}  // namespace

// One segment as assistive technology sees it: a page tab that is selected
// when its segment is, and that the user can press to select it.
class AccessibleSegment : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // The view is reached through both a guard pointer and the lifetime token, so a tab that
  // outlives the view, or a segment count that shrank below index_, reports itself invalid instead
  // of reading a dead or out-of-range segment.
  AccessibleSegment(NativeSegmentorView* view, int index)
      : view_(view), lifetime_(view->GetLifetime()), index_(index) {}

  bool isValid() const override { return IsViewAlive() && index_ < view_->GetSegmentCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return IsViewAlive() && view_->window() != nullptr ? view_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return IsViewAlive() ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(QAccessibleInterface const*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && isValid()) {
      return MakeQString(view_->GetLabel(index_));
    }
    return QString();
  }
  void setText(QAccessible::Text, QString const&) override {}

  // The segment rectangle is in widget coordinates. It is snapped to whole pixels, then its
  // top-left corner is mapped to screen coordinates, as assistive technology expects.
  QRect rect() const override {
    if (!isValid()) {
      return QRect();
    }
    QRect const local = view_->ComputeSegmentRect(index_).toAlignedRect();
    return QRect(view_->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::Role role() const override { return QAccessible::PageTab; }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    bool const selected = view_->GetSelectedSegment() == index_;
    state.selectable = true;
    state.checkable = true;
    state.selected = selected;
    state.checked = selected;
    state.disabled = !view_->isEnabled();
    state.invisible = !view_->isVisible();
    state.focusable = view_->isEnabled();
    state.focused = view_->hasFocus() && view_->GetKeyboardCursor() == index_;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface) {
      return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
  }

  // QAccessibleActionInterface
  QStringList actionNames() const override { return {pressAction()}; }
  // Pressing a tab through assistive technology selects it just as a click would, delegate report
  // included, but only while the control is enabled.
  void doAction(QString const& actionName) override {
    if (actionName == pressAction() && isValid() && view_->isEnabled()) {
      view_->SelectByUser(index_);
    }
  }
  QStringList keyBindingsForAction(QString const&) const override { return {}; }

 private:
  // The guard pointer is cleared only by ~QObject, long after the view's
  // members are gone; the lifetime expires before.
  bool IsViewAlive() const { return !lifetime_.expired() && view_ != nullptr; }

  QPointer<NativeSegmentorView> view_;
  std::weak_ptr<void const> lifetime_;
  int index_;
};

namespace {

// The control: a page tab list with one tab per segment. The tabs are made on
// demand and live as long as the control's interface.
class AccessibleSegmentor : public QAccessibleWidget {
 public:
  // The tab interfaces are created lazily and registered with Qt's accessibility registry. Their
  // ids are kept here and unregistered in the destructor, so each tab lives exactly as long as
  // this interface.
  explicit AccessibleSegmentor(NativeSegmentorView* view)
      : QAccessibleWidget(view, QAccessible::PageTabList), view_(view), lifetime_(view->GetLifetime()) {}
  ~AccessibleSegmentor() override {
    for (QAccessible::Id const id : ids_) {
      QAccessible::deleteAccessibleInterface(id);
    }
  }

  // From the start of the view's destructor, the control is gone: no tabs, no name.
  bool isValid() const override { return !lifetime_.expired() && QAccessibleWidget::isValid(); }

  int childCount() const override { return isValid() ? static_cast<int>(view_->GetSegmentCount()) : 0; }

  // Named, unless the program named it, by the selected tab (as a pop-up by its shown title).
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) {
      return QString();
    }
    int64_t const selected = view_->GetSelectedSegment();
    if (kind == QAccessible::Name && view_->accessibleName().isEmpty() && selected >= 0 &&
        selected < view_->GetSegmentCount()) {
      return MakeQString(view_->GetLabel(selected));
    }
    return QAccessibleWidget::text(kind);
  }

  // Asking for tab N registers every missing tab up to N in order, so ids_[i] always describes
  // segment i. Ids stay cached after the segment count shrinks; the tabs beyond the count then
  // report invalid.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) {
      return nullptr;
    }
    while (static_cast<int>(ids_.size()) <= index) {
      auto* const segment = new AccessibleSegment(view_, static_cast<int>(ids_.size()));
      ids_.push_back(QAccessible::registerAccessibleInterface(segment));
    }
    return QAccessible::accessibleInterface(ids_[static_cast<size_t>(index)]);
  }

  // Only ids below the current segment count are searched, so a cached tab past a shrunk count is
  // not reported as a child.
  int indexOfChild(QAccessibleInterface const* child) const override {
    for (size_t i = 0; i < ids_.size() && static_cast<int>(i) < childCount(); ++i) {
      if (QAccessible::accessibleInterface(ids_[i]) == child) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  // The screen point is mapped back into widget coordinates before hit testing; a point on the
  // padding or outside the track gives no child.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!isValid()) {
      return nullptr;
    }
    int64_t const segment = view_->SegmentAt(view_->mapFromGlobal(QPoint(x, y)));
    return segment >= 0 ? child(static_cast<int>(segment)) : nullptr;
  }

  // The focused tab is the one under the keyboard cursor, not the selected one; the two differ
  // while nothing is selected.
  QAccessibleInterface* focusChild() const override {
    if (!isValid() || !view_->hasFocus() || view_->GetSegmentCount() == 0) {
      return nullptr;
    }
    return child(static_cast<int>(view_->GetKeyboardCursor()));
  }

 private:
  NativeSegmentorView* view_;
  std::weak_ptr<void const> lifetime_;
  mutable std::vector<QAccessible::Id> ids_;
};

}  // namespace

// A null delegate stops the program. Strong focus lets both clicks and Tab give the control the
// focus.
NativeSegmentorView::NativeSegmentorView(Delegate* delegate) : delegate_(delegate) {
  CHECK(delegate_ != nullptr);
  InstallAccessibleFactoryOnce<NativeSegmentorView, AccessibleSegmentor>();
  setFocusPolicy(Qt::StrongFocus);
}

NativeSegmentorView::~NativeSegmentorView() {
  // Before any member goes: the interfaces check the lifetime, not the guard pointer.
  lifetime_.reset();
}

// Shrinking drops the selection if it fell off the end and clamps the cursor into range, for
// example cursor 5 with count 3 becomes 2, or 0 when the count is 0. Any press in progress is
// dropped, and the size hint is invalidated because it scales with the count.
void NativeSegmentorView::SetSegmentCount(int64_t count) {
  CHECK(count >= 0);
  segments_.resize(static_cast<size_t>(count));
  if (selected_ >= count) {
    selected_ = -1;
  }
  cursor_ = std::clamp<int64_t>(cursor_, 0, std::max<int64_t>(count - 1, 0));
  pressedSegment_ = -1;
  updateGeometry();
  update();
}

String const& NativeSegmentorView::GetLabel(int64_t segment) const {
  CHECK(segment >= 0 && segment < GetSegmentCount());
  return segments_[static_cast<size_t>(segment)].label;
}

// Labels and images change the widest segment content, which sets the size hint, hence
// updateGeometry.
void NativeSegmentorView::SetLabel(String const& label, int64_t segment) {
  CHECK(segment >= 0 && segment < GetSegmentCount());
  segments_[static_cast<size_t>(segment)].label = label;
  updateGeometry();
  update();
}

void NativeSegmentorView::SetImageQ(std::optional<Image> const& imageQ, int64_t segment) {
  CHECK(segment >= 0 && segment < GetSegmentCount());
  segments_[static_cast<size_t>(segment)].imageQ = imageQ;
  updateGeometry();
  update();
}

// -1 clears the selection. Setting the same value does nothing and posts no accessibility event.
// The keyboard cursor follows a new selection but stays where it is when the selection is cleared.
// This does not tell the delegate.
void NativeSegmentorView::SetSelectedSegment(int64_t segment) {
  CHECK(segment >= -1 && segment < GetSegmentCount());
  if (segment == selected_) {
    return;
  }
  selected_ = segment;
  if (segment >= 0) {
    MoveKeyboardCursor(segment);
  }
  update();
  NotifyAccessibilitySelection();
}

void NativeSegmentorView::MoveKeyboardCursor(int64_t segment) {
  if (segment == cursor_) {
    return;
  }
  cursor_ = segment;
  if (hasFocus()) {
    NotifyAccessibilityFocus();
  }
}

// Makes the current selection the baseline for HandleSelectionAction, so a programmatic change
// followed by this call is never reported as the user's.
void NativeSegmentorView::ResetOldSelectedItemIndexQmo() { oldSelectedItemIndexQmo_ = selected_; }

void NativeSegmentorView::SelectByUser(int64_t segment) {
  SetSelectedSegment(segment);
  HandleSelectionAction();
}

// The delegate hears only when the selection differs from the baseline last reported or reset. For
// example, with baseline 1, a program setting 2 without a reset, then a user click on 1, leaves
// selected_ equal to the baseline, so nothing is reported.
void NativeSegmentorView::HandleSelectionAction() {
  if (selected_ == oldSelectedItemIndexQmo_) {
    return;
  }
  oldSelectedItemIndexQmo_ = selected_;
  delegate_->HandleSelection();
}

void NativeSegmentorView::NotifyAccessibilityFocus() {
  // With no segments the cursor is 0, so the count check also keeps the event from naming a tab
  // that does not exist.
  if (!QAccessible::isActive() || cursor_ >= GetSegmentCount()) {
    return;
  }
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(static_cast<int>(cursor_));
  QAccessible::updateAccessibility(&event);
}

void NativeSegmentorView::NotifyAccessibilitySelection() {
  if (!QAccessible::isActive()) {
    return;
  }
  QAccessibleEvent event(this, QAccessible::Selection);
  // Without a selection the event refers to the control itself rather than to a tab.
  if (selected_ >= 0) {
    event.setChild(static_cast<int>(selected_));
  }
  QAccessible::updateAccessibility(&event);
}

// Adds the fitted image width and the label's text advance, rounded up to the pixel grid, with
// kImageTextSpacePt between them only when both are present.
double NativeSegmentorView::ComputeSegmentContentWidthPt(Segment const& segment, double pixelsPerPoint) const {
  double width = 0;
  if (segment.imageQ) {
    width += FittedImageSizePt(*segment.imageQ).width;
  }
  if (!segment.label.IsEmpty()) {
    if (width > 0) {
      width += kImageTextSpacePt;
    }
    QFontMetricsF const metrics(StandardRegularFont().GetNativeFont());
    width += RoundToPixelsNearestOrUp(metrics.horizontalAdvance(MakeQString(segment.label)), pixelsPerPoint);
  }
  return width;
}

// Every segment gets the same width: the widest content plus padding on both sides, but at least
// kMinSegmentWidthPt. The total is that width times the count, rounded to pixels. With no
// segments, only the height remains.
Size NativeSegmentorView::ComputeIntrinsicContentSizePt(double pixelsPerPoint) const {
  if (segments_.empty()) {
    return Size{0, kContentHeightPt};
  }
  double segmentWidth = kMinSegmentWidthPt;
  for (Segment const& segment : segments_) {
    segmentWidth =
        std::max(segmentWidth, ComputeSegmentContentWidthPt(segment, pixelsPerPoint) + 2 * kSegmentHpaddingPt);
  }
  double const width = RoundToPixelsNearestOrUp(segmentWidth * static_cast<double>(segments_.size()), pixelsPerPoint);
  return Size{width, kContentHeightPt};
}

// Converts at the view's fixed pixel ratio and rounds up to whole pixels after adding the paddings
// on both sides.
QSize NativeSegmentorView::sizeHint() const {
  Size const size = ComputeIntrinsicContentSizePt(kViewPixelsPerPoint);
  return QSize(static_cast<int>(std::ceil(size.width + 2 * kHpaddingPt)),
               static_cast<int>(std::ceil(size.height + 2 * kVpaddingPt)));
}

QRectF NativeSegmentorView::ComputeControlRect() const {
  // Inside the paddings when there is room for them; centred vertically on
  // whole points at the control's own height.
  double const hInset = std::min(kHpaddingPt, width() * 0.25);
  // When the widget is narrower than four paddings, the inset shrinks to a quarter of the width so
  // half the width remains for the track. A short widget clips the track height to its own.
  double const controlHeight = std::min<double>(kContentHeightPt, height());
  double const top = std::round((height() - controlHeight) * 0.5);
  return QRectF(hInset, top, std::max(0.0, width() - 2 * hInset), controlHeight);
}

// Both edges come from fractions of the track width, so neighbours share exact edges and no gaps
// build up. For example, a 300-wide track at left 0 with 3 segments puts segment 1 at 100 to 200.
QRectF NativeSegmentorView::ComputeSegmentRect(int64_t segment) const {
  CHECK(segment >= 0 && segment < GetSegmentCount());
  QRectF const control = ComputeControlRect();
  double const count = static_cast<double>(GetSegmentCount());
  double const left = control.left() + control.width() * static_cast<double>(segment) / count;
  double const right = control.left() + control.width() * static_cast<double>(segment + 1) / count;
  return QRectF(left, control.top(), right - left, control.height());
}

// Segments are tried in index order, so a point on an edge two segments share goes to the lower
// index.
int64_t NativeSegmentorView::SegmentAt(QPointF point) const {
  if (!ComputeControlRect().contains(point)) {
    return -1;
  }
  for (int64_t i = 0; i < GetSegmentCount(); ++i) {
    if (ComputeSegmentRect(i).contains(point)) {
      return i;
    }
  }
  return -1;
}

// A widget too small to hold a track paints only the background.
void NativeSegmentorView::paintEvent(QPaintEvent* event) {
  Base::paintEvent(event);  // the background colour
  QRectF const control = ComputeControlRect();
  if (control.width() <= 0 || control.height() <= 0) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // When disabled, everything below is painted at reduced opacity, focus ring included.
  if (!isEnabled()) {
    painter.setOpacity(kDisabledOpacity);
  }
  Appearance const appearance = GetCurrentAppearance();
  double const radius = kCornerRadiusPt;

  // The track, its hairline edge inside it.
  QPainterPath track;
  track.addRoundedRect(control, radius, radius);
  painter.fillPath(track, TrackColor().GetNativeColor());
  painter.setPen(QPen(TrackBorderColor().GetNativeColor(), 1));
  // Moving the edges in by half a pixel keeps the 1-wide stroke inside the filled shape, and
  // shrinking the radius by the same amount keeps the curves concentric.
  painter.drawRoundedRect(control.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  painter.setPen(Qt::NoPen);

  int64_t const count = GetSegmentCount();
  // Separators between segments, except beside the selected one.
  for (int64_t i = 1; i < count; ++i) {
    // Both neighbours of the selected segment are skipped so the raised plate stands alone. Each
    // separator is 1 wide, centred on the rounded edge, and spans the middle half of the track
    // height.
    if (i == selected_ || i - 1 == selected_) {
      continue;
    }
    double const x = std::round(ComputeSegmentRect(i).left());
    double const inset = std::round(control.height() * 0.25);
    painter.fillRect(QRectF(x - 0.5, control.top() + inset, 1, control.height() - 2 * inset),
                     SeparatorColor().GetNativeColor());
  }

  // The pressed segment darkens while the pointer stays on it.
  if (pressedSegment_ >= 0 && pressedInside_ && pressedSegment_ != selected_) {
    QPainterPath pressed;
    // The plate is inset by 2 on every side and its radius reduced by 2, so its corners follow the
    // track's curve.
    pressed.addRoundedRect(ComputeSegmentRect(pressedSegment_).adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    painter.fillPath(pressed, PressedColor().GetNativeColor());
  }

  // The selected segment is raised: a lighter plate with a hairline edge.
  if (selected_ >= 0) {
    QRectF const plate = ComputeSegmentRect(selected_).adjusted(2, 2, -2, -2);
    QPainterPath path;
    path.addRoundedRect(plate, radius - 2, radius - 2);
    painter.fillPath(path, SelectedColor().GetNativeColor());
    painter.setPen(QPen(SelectedBorderColor().GetNativeColor(), 1));
    painter.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), radius - 2.5, radius - 2.5);
    painter.setPen(Qt::NoPen);
  }

  // Contents: image and title centred in each segment, the title elided when
  // the segment is too narrow.
  QFont const font = StandardRegularFont().GetNativeFont();
  QFontMetricsF const metrics(font);
  QColor const textColor = StandardLabelColor().GetNativeColor();
  painter.setFont(font);
  for (int64_t i = 0; i < count; ++i) {
    Segment const& segment = segments_[static_cast<size_t>(i)];
    // Half the segment padding is taken off each side. The title is elided to the room left after
    // the image and the spacing, and the image and title are then centred together as one block.
    QRectF const rect = ComputeSegmentRect(i).adjusted(kSegmentHpaddingPt * 0.5, 0, -kSegmentHpaddingPt * 0.5, 0);
    Size const imageSize = segment.imageQ ? FittedImageSizePt(*segment.imageQ) : Size{0, 0};
    QString const fullTitle = MakeQString(segment.label);
    double const space = imageSize.width > 0 && !fullTitle.isEmpty() ? kImageTextSpacePt : 0;
    double const titleRoom = std::max(0.0, rect.width() - imageSize.width - space);
    QString const title = metrics.elidedText(fullTitle, Qt::ElideRight, titleRoom);
    double const titleWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
    double const contentWidth = imageSize.width + space + titleWidth;
    double x = std::round(rect.left() + (rect.width() - contentWidth) * 0.5);
    if (segment.imageQ && imageSize.width > 0) {
      QRectF const target(x, std::round(rect.top() + (rect.height() - imageSize.height) * 0.5), imageSize.width,
                          imageSize.height);
      DrawImageInRect(painter, target, *segment.imageQ, appearance, textColor);
      x += imageSize.width + space;
    }
    if (!title.isEmpty()) {
      // The baseline puts the text's x-height at the middle of the segment.
      double const baseline = std::round(rect.top() + rect.height() * 0.5 + metrics.xHeight() * 0.5);
      painter.setPen(textColor);
      painter.drawText(QPointF(x, baseline), title);
      painter.setPen(Qt::NoPen);
    }
  }

  // The focus ring around the track, in the padding, where keyboard
  // navigation put the focus.
  if (hasFocus() && keyboardFocusRing_.IsShown()) {
    PaintKeyboardFocusRing(&painter, control, radius, 0);
    // With nothing selected, the cursor segment gets its own outline at full opacity, since
    // otherwise no segment shows where Space would act.
    if (selected_ < 0 && cursor_ < count) {
      painter.setOpacity(1);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(KeyboardFocusRingColor().GetNativeColor(), 1.5));
      painter.drawRoundedRect(ComputeSegmentRect(cursor_).adjusted(2.5, 2.5, -2.5, -2.5), radius - 2, radius - 2);
    }
  }
}

// A press outside every segment records -1, so the move and release handlers ignore that whole
// gesture.
void NativeSegmentorView::mousePressEvent(QMouseEvent* event) {
  Base::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    return;
  }
  pressedSegment_ = SegmentAt(event->position());
  pressedInside_ = pressedSegment_ >= 0;
  event->accept();
  update();
}

void NativeSegmentorView::mouseMoveEvent(QMouseEvent* event) {
  Base::mouseMoveEvent(event);
  if (pressedSegment_ < 0) {
    return;
  }
  // The pressed shading switches off while the pointer is dragged off the segment and back on when
  // it returns, and repaints only when that changes.
  bool const inside = SegmentAt(event->position()) == pressedSegment_;
  if (inside != pressedInside_) {
    pressedInside_ = inside;
    update();
  }
  event->accept();
}

// Only a release over the same segment that was pressed selects it, so dragging off cancels. The
// press state is cleared before selecting, so the repaint shows no pressed shading. Native
// ancestors are told the press ended whether or not anything was selected.
void NativeSegmentorView::mouseReleaseEvent(QMouseEvent* event) {
  Base::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || pressedSegment_ < 0) {
    return;
  }
  int64_t const segment = pressedSegment_;
  bool const inside = SegmentAt(event->position()) == segment;
  pressedSegment_ = -1;
  pressedInside_ = false;
  event->accept();
  update();
  if (inside && isEnabled()) {
    SelectByUser(segment);
  }
  NotifyNativeAncestorsOfMousePressEnd(this);
}

void NativeSegmentorView::keyPressEvent(QKeyEvent* event) {
  int64_t const count = GetSegmentCount();
  // Any modifier other than the keypad flag passes the key on, so shortcuts and Tab reach the rest
  // of the window.
  if (!isEnabled() || count == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    Base::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // In a right-to-left layout the arrows swap. For example, Left there moves to the next
      // index. With nothing selected, the first step goes to the first or the last segment. At
      // either end the selection stays put rather than wrapping.
      bool const right = (event->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
      int64_t target = 0;
      if (selected_ < 0) {
        target = right ? 0 : count - 1;
      } else {
        target = std::clamp<int64_t>(selected_ + (right ? 1 : -1), 0, count - 1);
      }
      MoveKeyboardCursor(target);
      SelectByUser(target);
      update();
      event->accept();
      return;
    }
    case Qt::Key_Space:
      // Space selects the segment under the keyboard cursor; the clamp keeps the index in range.
      SelectByUser(std::clamp<int64_t>(cursor_, 0, count - 1));
      event->accept();
      return;
    default:
      Base::keyPressEvent(event);
      return;
  }
}

void NativeSegmentorView::focusInEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusIn(event->reason());
  Base::focusInEvent(event);
  update();
  // Qt tells assistive technology of the control's focus once this handler
  // returns; the tab under the keyboard cursor, which the user acts on, comes
  // after it, as a native tab list's focused tab does.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The focus can leave before the queued call runs, and then no tab should be announced.
        if (hasFocus()) {
          NotifyAccessibilityFocus();
        }
      },
      Qt::QueuedConnection);
}

void NativeSegmentorView::focusOutEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusOut(event->reason());
  Base::focusOutEvent(event);
  update();
}

// Disabling the control mid-press drops the press, so a later release selects nothing and the
// pressed shading disappears.
void NativeSegmentorView::changeEvent(QEvent* event) {
  Base::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    pressedSegment_ = -1;
    pressedInside_ = false;
    update();
  }
}

}  // namespace Main::Ui
