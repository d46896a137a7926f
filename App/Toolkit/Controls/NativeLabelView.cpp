#include "Toolkit/Controls/NativeLabelView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"

namespace Main::Ui {
namespace {

constexpr double kTolerance = kNearlyEqualTolerance;
// The "no limit" extent of a layout box: wide and tall enough for any label.
constexpr double kUnlimitedPt = 999999.0;
constexpr char16_t kEllipsis = 0x2026;
constexpr char16_t kLineSeparator = 0x2028;

double Near(double valuePt, double pixelsPerPoint) { return RoundPtToPixels(valuePt, pixelsPerPoint); }
double Up(double valuePt, double pixelsPerPoint) { return RoundToPixelsNearestOrUp(valuePt, pixelsPerPoint); }
double Down(double valuePt, double pixelsPerPoint) { return RoundToPixelsNearestOrDown(valuePt, pixelsPerPoint); }

// Qt's text layout breaks lines only at its own line separator: the text's
// line feeds (and carriage returns, alone or before a line feed) become one.
QString MakeLayoutText(String const& text) {
  QString result = MakeQString(text);
  result.replace(QStringLiteral("\r\n"), QString(QChar(kLineSeparator)));
  result.replace(QChar(u'\r'), QChar(kLineSeparator));
  result.replace(QChar(u'\n'), QChar(kLineSeparator));
  return result;
}

// How far along the free width a line starts: 0 left, 0.5 centre, 1 right.
double FlushFactor(Halignment halignment) {
  Qt::Alignment const alignment = HalignmentToCoreTextAlignment(halignment);
  if (alignment & Qt::AlignHCenter) {
    return 0.5;
  }
  if (alignment & Qt::AlignRight) {
    return 1.0;
  }
  return 0.0;
}

// One laid-out line: the QTextLine at `index` of `layout`, and the text it shows.
struct ShownLine {
  std::shared_ptr<QTextLayout> layout;
  int index = 0;
  QString text;

  QTextLine Line() const { return layout->lineAt(index); }
};

// One shown line in the layout box (y grows downward from the box's top).
struct LineInfo {
  double originXPt = 0;
  double baselineYPt = 0;
  double roundedOriginXPt = 0;
  double roundedBaselineYPt = 0;
  // The ink of the glyphs relative to the line's origin on its baseline.
  QRectF glyphBounds;
  // The typographic width less trailing whitespace, at least 0.
  double widthPt = 0;
  double ascentPt = 0;
  double descentPt = 0;
};

struct TextHgeometry {
  double officialInsufficientOriginXPt = 0;
  double officialInsufficientWidthPt = 0;
  double extraLeftWidthPt = 0;
  double extraRightWidthPt = 0;
  double fullContainerOfficialOriginXOffsetPt = 0;
  double fullContainerRelativeVisibleTextInsetLeftPt = 0;
  double fullContainerRelativeVisibleTextInsetRightPt = 0;
  double requiredSizeRelativeVisibleTextInsetLeftPt = 0;
  double requiredSizeRelativeVisibleTextInsetRightPt = 0;
};

struct TextVgeometry {
  double officialInsufficientHeightPt = 0;
  double extraTopHeightPt = 0;
  double extraBottomHeightPt = 0;
  double fullContainerRelativeVisibleTextInsetTopPt = 0;
  double fullContainerRelativeVisibleTextInsetBottomPt = 0;
  double requiredSizeRelativeVisibleTextInsetBottomPt = 0;
  double firstBaselineOfficialYPt = 0;
  double firstCenterlineOfficialYPt = 0;
  int64_t lineCount = 0;
};

struct TextGeometry {
  TextHgeometry h;
  TextVgeometry v;
};

// The lines of a text laid out in a box, and how they measure.
struct Measured {
  // How many lines the text takes in the box, before the maximum line count.
  size_t frameLineCount = 0;
  // Where the text the box holds ends.
  qsizetype visibleEnd = 0;
  std::vector<ShownLine> lines;
  std::vector<LineInfo> records;
  TextGeometry geometry;

  double ExtraWidthPt() const { return geometry.h.extraLeftWidthPt + geometry.h.extraRightWidthPt; }
  double ExtraHeightPt() const { return geometry.v.extraTopHeightPt + geometry.v.extraBottomHeightPt; }
};

std::shared_ptr<QTextLayout> MakeTextLayout(QString const& text, QFont const& font, bool wraps) {
  auto layout = std::make_shared<QTextLayout>(text, font);
  QTextOption option;
  // Lines are placed by the label itself (see ComputeLineInfo), so Qt lays
  // every line out flush left.
  option.setAlignment(Qt::AlignLeft);
  option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  return layout;
}

// A layout of the text as one line, with no width limit.
ShownLine MakeSingleLine(QString const& text, QFont const& font) {
  std::shared_ptr<QTextLayout> layout = MakeTextLayout(text, font, false);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  CHECK(line.isValid());
  line.setLeadingIncluded(true);
  line.setLineWidth(kUnlimitedPt);
  line.setPosition(QPointF(0, 0));
  layout->endLayout();
  return ShownLine{std::move(layout), 0, text};
}

QRectF ComputeGlyphBounds(QTextLine const& line) {
  QRectF ink;
  QPointF const origin(line.x(), line.y() + line.ascent());
  for (QGlyphRun const& run : line.glyphRuns()) {
    QRawFont const font = run.rawFont();
    QList<quint32> const indexes = run.glyphIndexes();
    QList<QPointF> const positions = run.positions();
    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
      QRectF const glyph = font.boundingRect(indexes[i]);
      if (glyph.width() > 0 && glyph.height() > 0) {
        ink |= glyph.translated(positions[i] - origin);
      }
    }
  }
  return ink;
}

// originXPt is where the line starts in the layout box; its baseline lies at
// baselineYPt.
LineInfo ComputeLineInfo(ShownLine const& shown, double originXPt, double baselineYPt, double pixelsPerPoint) {
  QTextLine const line = shown.Line();
  LineInfo info;
  info.originXPt = originXPt;
  info.baselineYPt = baselineYPt;
  info.roundedOriginXPt = Near(originXPt, pixelsPerPoint);
  info.roundedBaselineYPt = Near(baselineYPt, pixelsPerPoint);
  info.glyphBounds = ComputeGlyphBounds(line);
  info.widthPt = std::max(line.naturalTextWidth(), 0.0);
  info.ascentPt = line.ascent();
  info.descentPt = line.descent();
  return info;
}

TextHgeometry ComputeTextHgeometry(double w0, double w1, double ppp, Halignment halignment,
                                   std::vector<LineInfo> const& records, std::optional<size_t> limitQ) {
  CHECK(!records.empty());
  CHECK(!limitQ || records.size() >= *limitQ);
  size_t const count = limitQ ? *limitQ : records.size();
  double minOx = 0;
  double maxOfficialEnd = 0;
  double minInkLeft = 0;
  double maxInkRight = 0;
  for (size_t i = 0; i < count; ++i) {
    LineInfo const& record = records[i];
    double const ox = record.roundedOriginXPt;
    double const officialEnd = ox + Up(record.widthPt, ppp);
    double const inkLeft = ox + Down(record.glyphBounds.left(), ppp);
    double const inkRight = ox + Up(record.glyphBounds.right(), ppp);
    if (i == 0) {
      minOx = ox;
      maxOfficialEnd = officialEnd;
      minInkLeft = inkLeft;
      maxInkRight = inkRight;
    } else {
      minOx = std::min(minOx, ox);
      maxOfficialEnd = std::max(maxOfficialEnd, officialEnd);
      minInkLeft = std::min(minInkLeft, inkLeft);
      maxInkRight = std::max(maxInkRight, inkRight);
    }
  }
  TextHgeometry h;
  h.officialInsufficientOriginXPt = minOx;
  h.officialInsufficientWidthPt = std::max(maxOfficialEnd - minOx, 0.0);
  double const lx = std::min(minOx, minInkLeft);
  double const rx = std::max(maxOfficialEnd, maxInkRight);
  h.extraLeftWidthPt = lx < 0 ? -lx : 0;
  h.extraRightWidthPt = std::max(rx - w1, 0.0);
  double offset = 0;
  switch (halignment) {
    case Halignment::Left:
      offset = h.extraLeftWidthPt;
      break;
    case Halignment::Center: {
      offset = Near((w0 - w1) * 0.5, ppp) - h.extraLeftWidthPt;
      double const total = offset + h.extraLeftWidthPt + w1 + h.extraRightWidthPt;
      if (w0 < total - kTolerance) {
        offset -= total - w0;
      }
      offset = std::max(offset, h.extraLeftWidthPt);
      break;
    }
    case Halignment::Right:
      offset = w0 - w1 - h.extraRightWidthPt;
      break;
  }
  h.fullContainerOfficialOriginXOffsetPt = offset;
  h.fullContainerRelativeVisibleTextInsetLeftPt = offset + minInkLeft;
  h.fullContainerRelativeVisibleTextInsetRightPt = w0 - (offset + maxInkRight);
  h.requiredSizeRelativeVisibleTextInsetLeftPt = minInkLeft - lx;
  h.requiredSizeRelativeVisibleTextInsetRightPt = rx - maxInkRight;
  return h;
}

double CenterlineOffsetPt(Font const& font, double ppp) {
  return ComputeCenterlineOffsetPt(font.GetCapHeight(), font.GetXHeight(), ppp);
}

// H is the height of the layout box; y grows downward from its top.
TextVgeometry ComputeTextVgeometry(double height, double ppp, double officialHeight, Font const& font,
                                   int64_t lineCount, LineInfo const& first, LineInfo const& last) {
  double const t0 = first.baselineYPt;
  double const t1 = last.baselineYPt;
  // Ink above the box's top (positive) or the gap below it (negative).
  double const a = -first.glyphBounds.top() - t0;
  // The ink's lowest point, measured up from the last baseline.
  double const m = -last.glyphBounds.bottom();
  double const b = -m - (officialHeight - t1);
  TextVgeometry v;
  v.officialInsufficientHeightPt = officialHeight;
  v.extraTopHeightPt = a > kTolerance ? Up(a, ppp) : 0;
  v.extraBottomHeightPt = b > kTolerance ? Up(b, ppp) : 0;
  v.fullContainerRelativeVisibleTextInsetTopPt = a < -kTolerance ? Down(-a, ppp) : 0;
  double const cb = Near(height - t1, ppp) - v.extraTopHeightPt;
  if (m < -kTolerance) {
    v.fullContainerRelativeVisibleTextInsetBottomPt = cb - Up(-m, ppp);
  } else if (m > kTolerance) {
    v.fullContainerRelativeVisibleTextInsetBottomPt = cb + Down(m, ppp);
  } else {
    v.fullContainerRelativeVisibleTextInsetBottomPt = cb;
  }
  v.requiredSizeRelativeVisibleTextInsetBottomPt =
      std::max(v.extraBottomHeightPt + officialHeight - Up(t1 - m, ppp), 0.0);
  v.firstBaselineOfficialYPt = Near(t0, ppp);
  v.firstCenterlineOfficialYPt = v.firstBaselineOfficialYPt - CenterlineOffsetPt(font, ppp);
  v.lineCount = lineCount;
  return v;
}

TextGeometry ComputeTextGeometry(Font const& font, Halignment halignment, std::vector<LineInfo> const& records,
                                 double w0, double w1, double height, double ppp) {
  TextGeometry geometry;
  if (records.empty()) {
    double const ascender = font.GetAscender();
    TextVgeometry& v = geometry.v;
    v.officialInsufficientHeightPt = Up(ascender, ppp) + Up(font.GetDescender(), ppp);
    v.fullContainerRelativeVisibleTextInsetTopPt = Down(ascender, ppp);
    v.fullContainerRelativeVisibleTextInsetBottomPt =
        std::max(v.officialInsufficientHeightPt - Down(ascender, ppp), 0.0);
    v.requiredSizeRelativeVisibleTextInsetBottomPt = v.fullContainerRelativeVisibleTextInsetBottomPt;
    v.firstBaselineOfficialYPt = Up(ascender, ppp);
    v.firstCenterlineOfficialYPt = v.firstBaselineOfficialYPt - CenterlineOffsetPt(font, ppp);
    return geometry;
  }
  LineInfo const& first = records.front();
  LineInfo const& last = records.back();
  geometry.h = ComputeTextHgeometry(w0, w1, ppp, halignment, records, std::nullopt);
  double officialHeight = 0;
  if (records.size() == 1) {
    officialHeight = Up(first.ascentPt, ppp) + Up(first.descentPt, ppp);
  } else {
    officialHeight =
        Up(first.ascentPt, ppp) + Near(last.baselineYPt - first.baselineYPt, ppp) + Up(last.descentPt, ppp);
  }
  geometry.v = ComputeTextVgeometry(height, ppp, officialHeight, font, static_cast<int64_t>(records.size()), first,
                                    last);
  return geometry;
}

// The width a line needs on the pixel grid, ink included.
double ComputeCandidateWidthPt(LineInfo const& info, double ppp) {
  double const lc = info.glyphBounds.left() < -kTolerance ? Down(info.glyphBounds.left(), ppp) : 0;
  double const rc = Up(info.glyphBounds.right(), ppp);
  double const tc = Up(info.widthPt, ppp);
  return std::max(std::max(tc, rc) - lc, 0.0);
}

bool IsWhitespace(QChar c) { return c.isSpace() || c == QChar(kLineSeparator); }

QString TrimmedRight(QString text) {
  while (!text.isEmpty() && IsWhitespace(text.back())) {
    text.chop(1);
  }
  return text;
}

// The longest start of the text (whole characters, trailing whitespace
// dropped) that fits the width with "…" after it; the token alone when none does.
ShownLine TruncateEnd(QString const& text, QFont const& font, double widthPt) {
  QString const token(QChar{kEllipsis});
  std::vector<qsizetype> boundaries;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary()) {
    boundaries.push_back(position);
  }
  std::optional<ShownLine> best;
  // Widths grow with the prefix: find the last boundary that fits.
  size_t low = 0;
  size_t high = boundaries.size();
  while (low < high) {
    size_t const middle = (low + high) / 2;
    QString const prefix = TrimmedRight(text.left(boundaries[middle]));
    ShownLine candidate = MakeSingleLine(prefix + token, font);
    if (candidate.Line().naturalTextWidth() <= widthPt + kTolerance) {
      best = std::move(candidate);
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return best ? *best : MakeSingleLine(token, font);
}

struct LayoutParameters {
  QString const& text;
  QFont const& font;
  Font const& labelFont;
  Halignment halignment;
  std::optional<int64_t> maxLineCountQ;
  bool ellipsisize;
};

// Lays the text out in a box W1 wide and H high (lines that do not fit in
// the height are dropped), keeps at most the maximum number of lines, ends a
// cut text with "…" when asked, and measures the result for a container W0
// wide.
Measured MeasureText(LayoutParameters const& p, double w0, double w1, double height, double ppp) {
  CheckMaxLineCountQ(p.maxLineCountQ);
  Measured result;
  std::shared_ptr<QTextLayout> frame = MakeTextLayout(p.text, p.font, true);
  std::vector<ShownLine> lines;
  std::vector<double> baselines;
  std::vector<std::pair<qsizetype, qsizetype>> ranges;  // text start, end (separator included)
  qsizetype visibleEnd = 0;
  if (!p.text.isEmpty()) {
    double const overhangAllowance = std::max(-QFontMetricsF(p.font).minRightBearing(), 0.0);
    frame->beginLayout();
    double y = 0;
    for (;;) {
      QTextLine line = frame->createLine();
      if (!line.isValid()) {
        break;
      }
      // Qt ends a text that ends with a line break with an empty line; that
      // break shows no line of its own.
      if (line.textStart() >= p.text.size() && !lines.empty()) {
        break;
      }
      line.setLeadingIncluded(true);
      // Lines break where their typographic width no longer fits; Qt also
      // wants room for the last glyph's ink overhang, so it is given that
      // room, and a line that then comes out too wide is broken again by
      // Qt's own rule.
      line.setLineWidth(std::max(w1, 0.0) + overhangAllowance);
      if (line.naturalTextWidth() > w1 + kTolerance) {
        line.setLineWidth(std::max(w1, 0.0));
      }
      line.setPosition(QPointF(0, y));
      double const baseline = y + line.ascent();
      if (baseline + line.descent() > height + kTolerance) {
        break;
      }
      lines.push_back(ShownLine{frame, line.lineNumber(), p.text.mid(line.textStart(), line.textLength())});
      baselines.push_back(baseline);
      ranges.emplace_back(line.textStart(), line.textStart() + line.textLength());
      visibleEnd = line.textStart() + line.textLength();
      y += line.height();
      if (p.maxLineCountQ && static_cast<int64_t>(lines.size()) > *p.maxLineCountQ) {
        break;  // one line past the maximum tells that the text is cut
      }
    }
    frame->endLayout();
  }
  size_t const count = lines.size();
  result.frameLineCount = count;
  result.visibleEnd = visibleEnd;
  if (count == 0) {
    result.geometry = ComputeTextGeometry(p.labelFont, p.halignment, {}, w0, w1, height, ppp);
    return result;
  }
  bool const notAllVisible = visibleEnd < p.text.size();
  bool const limited = p.maxLineCountQ && static_cast<int64_t>(count) > *p.maxLineCountQ;
  size_t const n = limited ? static_cast<size_t>(*p.maxLineCountQ) : count;
  double const flush = FlushFactor(p.halignment);
  std::vector<LineInfo> records;
  for (size_t i = 0; i < n; ++i) {
    double const widthPt = std::max(lines[i].Line().naturalTextWidth(), 0.0);
    records.push_back(ComputeLineInfo(lines[i], (w1 - widthPt) * flush, baselines[i], ppp));
  }
  lines.resize(n);
  if ((limited || notAllVisible) && p.ellipsisize) {
    // The last kept line is cut at its last whitespace and ends with "…".
    size_t const last = n - 1;
    auto const [start, end] = ranges[last];
    qsizetype cut = end;
    for (qsizetype i = end - 1; i >= start; --i) {
      if (IsWhitespace(p.text[i])) {
        cut = i;
        break;
      }
    }
    QString const kept = p.text.mid(start, cut - start);
    ShownLine replacement = MakeSingleLine(kept + QChar(kEllipsis), p.font);
    LineInfo candidateInfo = ComputeLineInfo(replacement, 0, baselines[last], ppp);
    // The candidate's width counts its ink overhangs, so it is held against
    // the whole container: a layout box narrowed to make room for an
    // overhang would otherwise refuse the very line it was narrowed for.
    if (!(ComputeCandidateWidthPt(candidateInfo, ppp) < std::max(w0, w1) + kTolerance)) {
      // A last line without a break that still does not fit: cut it anywhere.
      replacement = TruncateEnd(lines[last].text, p.font, Down(records[last].widthPt, ppp) - 1.0);
    }
    lines[last] = replacement;
    records[last] = ComputeLineInfo(replacement, 0, baselines[last], ppp);
    double x = 0;
    switch (p.halignment) {
      case Halignment::Left:
        break;
      case Halignment::Center:
        x = std::max(0.0, Near((w1 - records[last].widthPt) * 0.5, ppp));
        break;
      case Halignment::Right: {
        double overhang =
            ComputeTextHgeometry(w0, w1, ppp, Halignment::Right, {records[last]}, std::nullopt).extraRightWidthPt;
        if (last > 0) {
          overhang = std::max(
              overhang, ComputeTextHgeometry(w0, w1, ppp, Halignment::Right, records, last).extraRightWidthPt);
        }
        x = w1 - overhang - Up(records[last].widthPt, ppp);
        break;
      }
    }
    records[last].originXPt = x;
    records[last].roundedOriginXPt = x;
  }
  CHECK(lines.size() == records.size());
  result.geometry = ComputeTextGeometry(p.labelFont, p.halignment, records, w0, w1, height, ppp);
  result.lines = std::move(lines);
  result.records = std::move(records);
  return result;
}

}  // namespace

struct NativeLabelView::Layouts {
  struct Unbounded {
    double pixelsPerPoint = 0;
    TextGeometry textGeometry;
    Size sizePt;
    Inset sizeRelativeVisibleTextInsetPt;
  };
  struct WidthBounded {
    double origWidthPt = 0;
    double finalWidthPt = 0;
    double pixelsPerPoint = 0;
    double heightPt = 0;
    Inset sizeRelativeVisibleTextInsetPt;
  };
  struct Drawing {
    Size origSizePt;
    Size finalSizePt;
    double pixelsPerPoint = 0;
    Measured measured;
  };

  QString text;
  QFont font;
  std::optional<Unbounded> unboundedQ;
  std::optional<WidthBounded> widthBoundedQ;
  std::optional<Drawing> drawingQ;
};

namespace {

// Static text named by the label's text.
class NativeLabelAccessible : public QAccessibleWidget {
 public:
  explicit NativeLabelAccessible(NativeLabelView* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      return MakeQString(static_cast<NativeLabelView*>(widget())->GetText());
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (ShowsNothing(widget())) {
      state.invisible = true;
    }
    return state;
  }
};

}  // namespace

void InstallNativeLabelViewAccessibility() { InstallAccessibleFactoryOnce<NativeLabelView, NativeLabelAccessible>(); }

NativeLabelView::NativeLabelView()
    : font_(StandardRegularFont()), textColor_(StandardLabelColor()), layouts_(std::make_unique<Layouts>()) {
  InstallNativeLabelViewAccessibility();
  // Labels let clicks through to the views behind them.
  SetHitTestingMode(1);
  setFocusPolicy(Qt::NoFocus);
  InvalidateLayouts();
}

NativeLabelView::~NativeLabelView() = default;

String const& NativeLabelView::GetText() const { return text_; }

void NativeLabelView::SetText(String const& text) {
  bool const changed = text != text_;
  text_ = text;
  InvalidateLayouts();
  if (changed && QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

Font const& NativeLabelView::GetFont() const { return font_; }

void NativeLabelView::SetFont(Font const& font) {
  font_ = font;
  InvalidateLayouts();
}

Color const& NativeLabelView::GetTextColor() const { return textColor_; }

void NativeLabelView::SetTextColor(Color const& color) {
  textColor_ = color;
  InvalidateLayouts();
}

Halignment NativeLabelView::GetHalignment() const { return halignment_; }

void NativeLabelView::SetHalignment(Halignment halignment) {
  if (halignment != halignment_) {
    halignment_ = halignment;
    InvalidateLayouts();
  }
}

std::optional<int64_t> NativeLabelView::GetMaxLineCountQ() const { return maxLineCountQ_; }

void NativeLabelView::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  CheckMaxLineCountQ(maxLineCountQ);
  if (maxLineCountQ != maxLineCountQ_) {
    maxLineCountQ_ = maxLineCountQ;
    InvalidateLayouts();
  }
}

bool NativeLabelView::GetEllipsisize() const { return ellipsisize_; }

void NativeLabelView::SetEllipsisize(bool ellipsisize) {
  if (ellipsisize != ellipsisize_) {
    ellipsisize_ = ellipsisize;
    InvalidateLayouts();
  }
}

bool NativeLabelView::GetUnderline() const { return underline_; }

void NativeLabelView::SetUnderline(bool underline) {
  if (underline != underline_) {
    underline_ = underline;
    InvalidateLayouts();
  }
}

// The text layouts of the label, not the view's layout pass (NativeView::InvalidateLayout).
void NativeLabelView::InvalidateLayouts() {  // NOLINT(bugprone-virtual-near-miss)
  layouts_->text = MakeLayoutText(text_);
  layouts_->font = font_.GetNativeFont();
  layouts_->font.setUnderline(underline_);
  layouts_->unboundedQ.reset();
  layouts_->widthBoundedQ.reset();
  layouts_->drawingQ.reset();
  update();
}

namespace {

// The measurement for the full box, then for narrower boxes while the ink
// overhangs it, at most twice, as long as the text takes as many lines. Answers the
// measurement kept and the box it was made for.
template <class Measure>
std::pair<Measured, Size> MeasureNarrowing(Size origSize, bool narrowsHeight, Measure const& measure) {
  Measured first = measure(origSize);
  bool const overhangs =
      first.ExtraWidthPt() >= kTolerance || (narrowsHeight && first.ExtraHeightPt() >= kTolerance);
  if (!overhangs) {
    return {std::move(first), origSize};
  }
  Size finalSize = origSize;
  Measured previous = first;
  for (int pass = 0; pass < 2; ++pass) {
    finalSize.width -= previous.ExtraWidthPt();
    if (narrowsHeight) {
      finalSize.height -= previous.ExtraHeightPt();
    }
    if (finalSize.width < kTolerance || (narrowsHeight && finalSize.height < kTolerance)) {
      break;
    }
    Measured current = measure(finalSize);
    // A narrower box must not break the text differently (a label held to
    // one line would be cut for an overhang of its last glyph's ink).
    if (current.frameLineCount != first.frameLineCount || current.visibleEnd != first.visibleEnd) {
      break;
    }
    bool const fits = finalSize.width + current.ExtraWidthPt() < origSize.width + kTolerance &&
                      (!narrowsHeight || finalSize.height + current.ExtraHeightPt() < origSize.height + kTolerance);
    if (fits || pass == 1) {
      return {std::move(current), finalSize};
    }
    previous = std::move(current);
  }
  return {std::move(first), origSize};
}

}  // namespace

void NativeLabelView::ComputeUnboundedGeometry(double pixelsPerPoint, Size* sizePtQ, Inset* visibleTextInsetPtQ) {
  Layouts& layouts = *layouts_;
  if (!layouts.unboundedQ || !IsNearlyEqual(layouts.unboundedQ->pixelsPerPoint, pixelsPerPoint)) {
    LayoutParameters const parameters{layouts.text, layouts.font, font_, halignment_, maxLineCountQ_, ellipsisize_};
    Measured const measured =
        MeasureText(parameters, kUnlimitedPt, kUnlimitedPt, kUnlimitedPt, pixelsPerPoint);
    TextGeometry const& g = measured.geometry;
    Layouts::Unbounded unbounded;
    unbounded.pixelsPerPoint = pixelsPerPoint;
    unbounded.textGeometry = g;
    unbounded.sizePt = {g.h.officialInsufficientWidthPt + g.h.extraLeftWidthPt + g.h.extraRightWidthPt,
                        g.v.officialInsufficientHeightPt + g.v.extraTopHeightPt + g.v.extraBottomHeightPt};
    unbounded.sizeRelativeVisibleTextInsetPt = {
        g.h.requiredSizeRelativeVisibleTextInsetLeftPt, g.h.requiredSizeRelativeVisibleTextInsetRightPt,
        g.v.fullContainerRelativeVisibleTextInsetTopPt, g.v.requiredSizeRelativeVisibleTextInsetBottomPt};
    layouts.unboundedQ = unbounded;
  }
  if (sizePtQ != nullptr) {
    *sizePtQ = layouts.unboundedQ->sizePt;
  }
  if (visibleTextInsetPtQ != nullptr) {
    *visibleTextInsetPtQ = layouts.unboundedQ->sizeRelativeVisibleTextInsetPt;
  }
}

void NativeLabelView::ComputeWidthBoundedGeometry(double widthPt, double pixelsPerPoint, double* heightPtQ,
                                                  Inset* visibleTextInsetPtQ) {
  Layouts& layouts = *layouts_;
  if (!layouts.widthBoundedQ || !IsNearlyEqual(layouts.widthBoundedQ->origWidthPt, widthPt) ||
      !IsNearlyEqual(layouts.widthBoundedQ->pixelsPerPoint, pixelsPerPoint)) {
    LayoutParameters const parameters{layouts.text, layouts.font, font_, halignment_, maxLineCountQ_, ellipsisize_};
    auto const [measured, finalSize] = MeasureNarrowing({widthPt, kUnlimitedPt}, false, [&](Size size) {
      return MeasureText(parameters, widthPt, size.width, kUnlimitedPt, pixelsPerPoint);
    });
    TextGeometry const& g = measured.geometry;
    Layouts::WidthBounded bounded;
    bounded.origWidthPt = widthPt;
    bounded.finalWidthPt = finalSize.width;
    bounded.pixelsPerPoint = pixelsPerPoint;
    bounded.heightPt = g.v.extraTopHeightPt + g.v.officialInsufficientHeightPt + g.v.extraBottomHeightPt;
    bounded.sizeRelativeVisibleTextInsetPt = {
        g.h.fullContainerRelativeVisibleTextInsetLeftPt, g.h.fullContainerRelativeVisibleTextInsetRightPt,
        g.v.fullContainerRelativeVisibleTextInsetTopPt, g.v.requiredSizeRelativeVisibleTextInsetBottomPt};
    layouts.widthBoundedQ = bounded;
  }
  if (heightPtQ != nullptr) {
    *heightPtQ = layouts.widthBoundedQ->heightPt;
  }
  if (visibleTextInsetPtQ != nullptr) {
    *visibleTextInsetPtQ = layouts.widthBoundedQ->sizeRelativeVisibleTextInsetPt;
  }
}

namespace {

Size DrawingSizeOf(NativeLabelView* view) {
  Size size = view->GetBoundsPt().size;
  // A widget sized by Qt alone (never given a frame) draws in its Qt size.
  if (size.width <= 0 && size.height <= 0) {
    size = {static_cast<double>(view->width()), static_cast<double>(view->height())};
  }
  return size;
}

}  // namespace

Inset NativeLabelView::ComputeVisibleTextInsetPt(double pixelsPerPoint) {
  ProvideDrawing(pixelsPerPoint);
  Layouts::Drawing const& drawing = *layouts_->drawingQ;
  TextGeometry const& g = drawing.measured.geometry;
  return {g.h.fullContainerRelativeVisibleTextInsetLeftPt, g.h.fullContainerRelativeVisibleTextInsetRightPt,
          g.v.fullContainerRelativeVisibleTextInsetTopPt, g.v.fullContainerRelativeVisibleTextInsetBottomPt};
}

double NativeLabelView::ComputeFirstBaselineYPt(double pixelsPerPoint) {
  ComputeUnboundedGeometry(pixelsPerPoint, nullptr, nullptr);
  TextVgeometry const& v = layouts_->unboundedQ->textGeometry.v;
  return v.extraTopHeightPt + v.firstBaselineOfficialYPt;
}

double NativeLabelView::ComputeFirstCenterlineYPt(double pixelsPerPoint) {
  ComputeUnboundedGeometry(pixelsPerPoint, nullptr, nullptr);
  TextVgeometry const& v = layouts_->unboundedQ->textGeometry.v;
  return v.extraTopHeightPt + v.firstCenterlineOfficialYPt;
}

String NativeLabelView::ComputeDrawnText(double pixelsPerPoint) {
  ProvideDrawing(pixelsPerPoint);
  Layouts::Drawing const& drawing = *layouts_->drawingQ;
  QStringList texts;
  for (ShownLine const& line : drawing.measured.lines) {
    QString text = line.text;
    if (!text.isEmpty() && text.back() == QChar(kLineSeparator)) {
      text.chop(1);
    }
    texts.push_back(text);
  }
  return MakeString(texts.join(QChar(u'\n')));
}

void NativeLabelView::ProvideDrawing(double pixelsPerPoint) {
  Layouts& layouts = *layouts_;
  Size const size = DrawingSizeOf(this);
  if (!layouts.drawingQ || !IsNearlyEqual(layouts.drawingQ->origSizePt, size) ||
      !IsNearlyEqual(layouts.drawingQ->pixelsPerPoint, pixelsPerPoint)) {
    LayoutParameters const parameters{layouts.text, layouts.font, font_, halignment_, maxLineCountQ_, ellipsisize_};
    auto [measured, finalSize] = MeasureNarrowing(size, true, [&](Size narrowed) {
      return MeasureText(parameters, size.width, narrowed.width, narrowed.height, pixelsPerPoint);
    });
    layouts.drawingQ = Layouts::Drawing{size, finalSize, pixelsPerPoint, std::move(measured)};
  }
}

void NativeLabelView::paintEvent(QPaintEvent* event) {
  Base::paintEvent(event);
  QPainter painter(this);
  double const pixelsPerPoint = painter.device()->devicePixelRatioF();
  ProvideDrawing(pixelsPerPoint);
  Layouts::Drawing const& drawing = *layouts_->drawingQ;
  Measured const& measured = drawing.measured;
  if (measured.lines.empty()) {
    return;
  }
  // Resolved now, so the text follows the appearance in force.
  painter.setPen(textColor_.GetNativeColor());
  painter.translate(measured.geometry.h.fullContainerOfficialOriginXOffsetPt,
                    measured.geometry.v.extraTopHeightPt);
  for (size_t i = 0; i < measured.lines.size(); ++i) {
    QTextLine const line = measured.lines[i].Line();
    LineInfo const& record = measured.records[i];
    QPointF const position(record.roundedOriginXPt - line.x(),
                           record.roundedBaselineYPt - line.ascent() - line.y());
    line.draw(&painter, position);
  }
}

}  // namespace Main::Ui
