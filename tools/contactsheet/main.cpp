// qvcontactsheet RESOURCES_FOLDER OUTPUT.png: draws every image of a built
// Resources folder into one labelled PNG, for a person to judge the drawings
// as a user would see them. The left half is the light appearance on the
// light window colour, the right half the dark one on the dark colour. Each
// image is shown at 1x and 2x; one-colour masks are tinted as the toolbar
// tints them; stretchable images are also drawn stretched, with short marks
// outside the picture where their cap insets end. A developer tool: never
// installed.
//
// The catalogue is read with the program's own reader, so the sheet shows
// what the program would load: a name whose PNG is missing is drawn as a red
// box and makes the tool fail after the sheet is written.
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/FileResource/ImageCatalogue.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/Image.hpp"

namespace {

using Main::Ui::AxisMask;
using Main::Ui::Inset;
using Main::Ui::FileResource::ImageCatalogueEntry;

// The window colours and toolbar image tints of the program's two palettes.
QColor const kLightWindow(0xFA, 0xFA, 0xFA);
QColor const kDarkWindow(0x24, 0x24, 0x24);
QColor const kLightText(0x32, 0x32, 0x32);
QColor const kDarkText(0xFF, 0xFF, 0xFF);
QColor const kLightMaskTint = QColor::fromRgbF(0.45f, 0.45f, 0.45f);
QColor const kDarkMaskTint = QColor::fromRgbF(1.0f, 1.0f, 1.0f);
// The cap inset marks: visible on both window colours.
QColor const kInsetMark(0xE0, 0x1B, 0xE0);

// kMargin pads each panel's outer edge. kGap separates the pieces in a cell, a title from its
// detail, and one row from the next. kMarkLength is both the length of an inset mark and the
// padding kept on every side of a picture so the marks fit. kCaptionGap sits above and below the
// row of pictures.
constexpr int kMargin = 16;
constexpr int kGap = 14;
constexpr int kMarkLength = 4;
constexpr int kCaptionGap = 3;

// The registry wants a delegate; reading the catalogue from a stream never asks it.
class FolderDelegate final : public Main::Ui::FileResource::RegistryDelegate {
 public:
  // Resource names resolve by joining them to the folder with "/"; no check is made that the
  // result exists.
  explicit FolderDelegate(std::string folder) : folder_(std::move(folder)) {}
  Main::FileSystem::Path GetResourceFolderPath() override { return Main::FileSystem::MakePath(folder_); }
  Main::FileSystem::Path ResolveResourcePath(Main::String const& name) override {
    return Main::FileSystem::MakePath(folder_ + "/" + name.GetStdString());
  }

 private:
  std::string folder_;
};

// Light fills only a row's left cell, Dark only its right cell, and Both fills both cells from the
// same files.
enum class Variant { Light, Dark, Both };

// Mark positions are in the picture's own pixels, counted from its top-left corner; DrawCell adds
// the picture's drawing origin to them.
struct Piece {
  QImage image;           // drawn at its own pixel size
  std::vector<int> xMarks;  // columns where a cap inset ends
  std::vector<int> yMarks;  // rows where a cap inset ends
  QString caption;
};

struct Cell {
  QString title;
  QString detail;
  std::vector<Piece> pieces;
};

struct Row {
  std::optional<Cell> light;
  std::optional<Cell> dark;
};

bool EndsWith(std::string const& text, std::string const& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A mask is a picture in one colour: only its alpha says anything.
bool IsOneColour(QImage const& image) {
  // ARGB32 is not premultiplied, so the colour channels compared below are true colours and are
  // not scaled down by alpha. This matters because LoadPng hands over premultiplied images.
  QImage const argb = image.convertToFormat(QImage::Format_ARGB32);
  std::optional<QRgb> first;
  for (int y = 0; y < argb.height(); ++y) {
    auto const* line = reinterpret_cast<QRgb const*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      // Nearly transparent edge pixels carry rounded colour; skip them.
      if (qAlpha(line[x]) < 32) {
        continue;
      }
      // Alpha is masked off so only colour is compared. With a tolerance of 2 per channel, a first
      // colour (128,128,128) accepts (130,127,128) but rejects (131,128,128). An image with no
      // pixel at alpha 32 or more counts as one colour.
      QRgb const rgb = line[x] & 0x00FFFFFFu;
      if (!first) {
        first = rgb;
      } else if (std::abs(qRed(rgb) - qRed(*first)) > 2 || std::abs(qGreen(rgb) - qGreen(*first)) > 2 ||
                 std::abs(qBlue(rgb) - qBlue(*first)) > 2) {
        return false;
      }
    }
  }
  return true;
}

// Nine pieces: corners kept, edges stretched along their length, the middle
// both ways; margins are in the bitmap's pixels and keep their size.
QImage Stretched(QImage const& source, Inset const& insetsPx, QSize const& target) {
  QImage result(target, QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Insets are truncated toward zero, so fractional pixel insets lose their fraction here and in
  // MarkInsets alike.
  int const left = static_cast<int>(insetsPx.left);
  int const right = static_cast<int>(insetsPx.right);
  int const top = static_cast<int>(insetsPx.top);
  int const bottom = static_cast<int>(insetsPx.bottom);
  // For example, a source 20 wide with left 6 and right 6, stretched to 100, gives sx {0,6,14,20}
  // and tx {0,6,94,100}. The 8-pixel middle column fills 88 pixels and both 6-pixel caps are
  // copied unscaled.
  int const sx[4] = {0, left, source.width() - right, source.width()};
  int const sy[4] = {0, top, source.height() - bottom, source.height()};
  int const tx[4] = {0, left, target.width() - right, target.width()};
  int const ty[4] = {0, top, target.height() - bottom, target.height()};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      QRect const from(sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row]);
      QRect const to(tx[column], ty[row], tx[column + 1] - tx[column], ty[row + 1] - ty[row]);
      // A slice with no area on either side is skipped. This covers a zero inset, and any slice
      // whose computed width or height is not positive.
      if (from.width() > 0 && from.height() > 0 && to.width() > 0 && to.height() > 0) {
        painter.drawImage(to, source, from);
      }
    }
  }
  return result;
}

QImage MissingBox() {
  // Drawn in the place of a 1x or 2x PNG that could not be loaded, in a red fill that shows on
  // both window colours.
  QImage box(16, 16, QImage::Format_ARGB32_Premultiplied);
  box.fill(QColor(0xE0, 0x1B, 0x24));
  return box;
}

QString DescribeEntry(ImageCatalogueEntry const& entry, QSize const& sizePt) {
  // sizePt is the 1x bitmap's pixel size. When 1x is missing it is a default QSize, printed as
  // "-1x-1 pt". Insets follow in the order left, right, top, bottom, e.g. "24x24 pt, stretchable 4
  // 4 2 2".
  QString text = QStringLiteral("%1x%2 pt").arg(sizePt.width()).arg(sizePt.height());
  if (entry.kind == Main::Ui::FileResource::kStretchableImageKind) {
    text += QStringLiteral(", stretchable %1 %2 %3 %4")
                .arg(entry.insets.left)
                .arg(entry.insets.right)
                .arg(entry.insets.top)
                .arg(entry.insets.bottom);
  }
  return text;
}

class Sheet {
 public:
  explicit Sheet(std::string folder) : folder_(std::move(folder)) {}

  bool Load() {
    // The registry and its delegate live only for this call; everything needed later is copied
    // into rows_.
    FolderDelegate delegate(folder_);
    Main::Ui::FileResource::RegistryImp registry(&delegate);
    std::string const catalogue = folder_ + "/" + Main::Ui::FileResource::GetImageCatalogueFileName().GetStdString();
    std::ifstream stream(catalogue, std::ios::binary);
    // Only an unreadable catalogue fails Load. Missing PNGs are drawn and reported through
    // HasMissingFiles instead.
    if (!stream) {
      std::fprintf(stderr, "qvcontactsheet: cannot read %s\n", catalogue.c_str());
      return false;
    }
    Main::Ui::FileResource::ReadImageCatalogue(stream, registry);
    std::map<std::string, ImageCatalogueEntry> sorted;
    // Copying into a std::map orders the names by byte value, whatever order the registry keeps
    // them in.
    for (auto const& [name, entry] : registry.GetImageCatalogue()) {
      sorted.emplace(name.GetStdString(), entry);
    }
    // Images of one base name share a row: light on the left, dark on the right.
    std::map<std::string, std::vector<std::string>> bases;
    for (auto const& [name, entry] : sorted) {
      // bases is a std::map too, so rows come out in base-name order.
      bases[BaseName(name)].push_back(name);
    }
    for (auto const& [base, names] : bases) {
      Row row;
      for (std::string const& name : names) {
        std::string const fileName = registry.FileNameFromResourceName(Main::String(std::string(name))).GetStdString();
        // alone is true when no other name shares the base, which lets a lone "X-Default" fill
        // both sides of its row.
        AddVariant(row, name, fileName, sorted.at(name), names.size() == 1);
      }
      rows_.push_back(std::move(row));
    }
    return true;
  }

  QImage Draw() const {
    // A fixed family at a fixed pixel size keeps the sheet's layout independent of the display's
    // settings.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QFont bold = font;
    bold.setBold(true);
    QFontMetrics const metrics(font);
    int const lineHeight = metrics.height();

    int lightWidth = 0;
    int darkWidth = 0;
    std::vector<int> rowHeights;
    // Two passes are used: this one measures every cell, and the painting below reuses those
    // numbers. Each panel is as wide as its widest cell, and each row is as tall as the taller of
    // its two cells, so light and dark cells line up.
    for (Row const& row : rows_) {
      int height = 0;
      if (row.light) {
        lightWidth = std::max(lightWidth, CellWidth(*row.light, metrics));
        height = std::max(height, CellHeight(*row.light, lineHeight));
      }
      if (row.dark) {
        darkWidth = std::max(darkWidth, CellWidth(*row.dark, metrics));
        height = std::max(height, CellHeight(*row.dark, lineHeight));
      }
      rowHeights.push_back(height);
    }
    // The height covers the top margin, the heading line and gap, each row with its following gap,
    // and the bottom margin. Both panels share it.
    int const panelHeight = [&] {
      int sum = kMargin + lineHeight + kGap;
      for (int height : rowHeights) {
        sum += height + kGap;
      }
      return sum + kMargin;
    }();
    lightWidth += 2 * kMargin;
    darkWidth += 2 * kMargin;

    // The image starts uninitialised; the two fillRect calls below cover it fully because their
    // widths add up to the sheet's width.
    QImage sheet(lightWidth + darkWidth, panelHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, 0, lightWidth, panelHeight), kLightWindow);
    painter.fillRect(QRect(lightWidth, 0, darkWidth, panelHeight), kDarkWindow);
    painter.setFont(bold);
    painter.setPen(kLightText);
    // The baseline sits at kMargin plus ascent, which puts the top of the heading at kMargin.
    painter.drawText(kMargin, kMargin + metrics.ascent(), QStringLiteral("Light (window %1)").arg(kLightWindow.name()));
    painter.setPen(kDarkText);
    painter.drawText(lightWidth + kMargin, kMargin + metrics.ascent(),
                     QStringLiteral("Dark (window %1)").arg(kDarkWindow.name()));

    int y = kMargin + lineHeight + kGap;
    for (size_t index = 0; index < rows_.size(); ++index) {
      Row const& row = rows_[index];
      if (row.light) {
        DrawCell(painter, *row.light, QPoint(kMargin, y), kLightText, font, bold);
      }
      if (row.dark) {
        DrawCell(painter, *row.dark, QPoint(lightWidth + kMargin, y), kDarkText, font, bold);
      }
      // The next row starts below this row's height as measured earlier, which equals the
      // CellHeight of its taller cell.
      y += rowHeights[index] + kGap;
    }
    return sheet;
  }

  bool HasMissingFiles() const { return missing_; }

 private:
  // "X-Default" and "X-Dark" share the base "X"; other names stand alone.
  static std::string BaseName(std::string const& name) {
    for (std::string const suffix : {"-Default", "-Dark"}) {
      if (EndsWith(name, suffix)) {
        return name.substr(0, name.size() - suffix.size());
      }
    }
    return name;
  }

  std::optional<QImage> LoadPng(std::string const& fileName) {
    QString const path = QString::fromStdString(folder_ + "/" + fileName);
    QImage image;
    // A failure here sets missing_, which is why Load cannot be const.
    if (!QFile::exists(path) || !image.load(path)) {
      std::fprintf(stderr, "qvcontactsheet: missing or unreadable %s\n", qPrintable(path));
      missing_ = true;
      return std::nullopt;
    }
    // Qt reads "@2x" in a file name as a device pixel ratio; the sheet draws pixels.
    image.setDevicePixelRatio(1.0);
    // The premultiplied format matches the sheet and the stretch buffer it is drawn into.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  void AddVariant(Row& row, std::string const& name, std::string const& fileName, ImageCatalogueEntry const& entry,
                  bool alone) {
    // Both scales are loaded for every name; each missing one becomes a red box piece and sets the
    // failure flag.
    std::optional<QImage> const image1 = LoadPng(fileName + ".png");
    std::optional<QImage> const image2 = LoadPng(fileName + "@2x.png");
    Variant variant = Variant::Both;
    // "-Dark" goes right. "-Default" goes left when it has a sibling. Anything else, a lone
    // "-Default" included, goes to both sides.
    if (EndsWith(name, "-Dark")) {
      variant = Variant::Dark;
    } else if (EndsWith(name, "-Default") && !alone) {
      variant = Variant::Light;
    }
    // The mask decision looks only at the 1x image; a one-colour 2x with a missing or multi-colour
    // 1x is not tinted.
    bool const mask = variant == Variant::Both && !EndsWith(name, "-Default") && image1 && IsOneColour(*image1);
    QSize const sizePt = image1 ? image1->size() : QSize();
    QString detail = DescribeEntry(entry, sizePt);
    if (mask) {
      detail += QStringLiteral(", mask");
    } else if (variant == Variant::Both) {
      detail += QStringLiteral(", both appearances");
    }
    // For example, 1x 16x16 with 2x 32x32 passes, while 2x 32x30 is flagged. Nothing is checked
    // when either file is missing.
    if (image2 && image1 && image2->size() != image1->size() * 2) {
      detail += QStringLiteral(", 2x NOT TWICE 1x");
    }
    // A cell is built once per side so that a mask gets that side's tint; the detail text is
    // shared by both.
    auto makeCell = [&](QColor const* tint) {
      Cell cell;
      cell.title = QString::fromStdString(name);
      cell.detail = detail;
      AddPieces(cell, image1, 1, entry, tint);
      AddPieces(cell, image2, 2, entry, tint);
      return cell;
    };
    if (variant != Variant::Dark) {
      row.light = makeCell(mask ? &kLightMaskTint : nullptr);
    }
    if (variant != Variant::Light) {
      row.dark = makeCell(mask ? &kDarkMaskTint : nullptr);
    }
  }

  static void AddPieces(Cell& cell, std::optional<QImage> const& imageQ, int scale, ImageCatalogueEntry const& entry,
                        QColor const* tint) {
    QString const scaleText = QStringLiteral("%1x").arg(scale);
    // Each call adds one or two pieces, so a cell holds 1x, then 1x stretched, then 2x, then 2x
    // stretched (stretched only when stretchable).
    if (!imageQ) {
      cell.pieces.push_back({MissingBox(), {}, {}, scaleText + QStringLiteral(" missing")});
      return;
    }
    // Tinting happens before stretching, so the stretched copy carries the same tint.
    QImage const image = tint != nullptr ? Main::Ui::ImageNs::TintBitmap(*imageQ, *tint) : *imageQ;
    bool const stretchable = entry.kind == Main::Ui::FileResource::kStretchableImageKind;
    // Catalogue insets are in points and become pixels here: a left inset of 4 is 8 pixels at 2x.
    Inset const px{entry.insets.left * scale, entry.insets.right * scale, entry.insets.top * scale,
                   entry.insets.bottom * scale};
    Piece natural{image, {}, {}, scaleText};
    if (stretchable) {
      MarkInsets(natural, px);
    }
    cell.pieces.push_back(std::move(natural));
    if (!stretchable) {
      return;
    }
    bool const horizontal = (static_cast<uint32_t>(entry.axisMask) & static_cast<uint32_t>(AxisMask::Horizontal)) != 0;
    bool const vertical = (static_cast<uint32_t>(entry.axisMask) & static_cast<uint32_t>(AxisMask::Vertical)) != 0;
    // Only axes named in axisMask grow. A 20-wide 1x image becomes max(100, 96) = 100 wide, and a
    // 10-wide one becomes 96. At 2x the floor doubles to 192.
    QSize const target(horizontal ? std::max(image.width() * 5, 96 * scale) : image.width(),
                       vertical ? std::max(image.height() * 3, 48 * scale) : image.height());
    Piece stretched{Stretched(image, px, target), {}, {}, scaleText + QStringLiteral(" stretched")};
    // On the stretched copy, the right and bottom marks are measured from its own larger edges, so
    // they show where the caps end after stretching.
    MarkInsets(stretched, px);
    cell.pieces.push_back(std::move(stretched));
  }

  // A mark where each non-zero inset ends, counted from its own edge.
  static void MarkInsets(Piece& piece, Inset const& px) {
    // A zero inset gets no mark. A right inset of 6 on a 20-wide picture gives a mark at column
    // 14; piece.image must already be set because its size is read.
    auto const add = [](std::vector<int>& marks, double inset, int position) {
      if (inset > 0) {
        marks.push_back(position);
      }
    };
    add(piece.xMarks, px.left, static_cast<int>(px.left));
    add(piece.xMarks, px.right, piece.image.width() - static_cast<int>(px.right));
    add(piece.yMarks, px.top, static_cast<int>(px.top));
    add(piece.yMarks, px.bottom, piece.image.height() - static_cast<int>(px.bottom));
  }

  static int PieceWidth(Piece const& piece, QFontMetrics const& metrics) {
    // A piece is as wide as its picture plus mark room on both sides, or as its caption, whichever
    // is wider.
    return std::max(piece.image.width() + 2 * kMarkLength, metrics.horizontalAdvance(piece.caption));
  }

  static int CellWidth(Cell const& cell, QFontMetrics const& metrics) {
    int pieces = 0;
    for (Piece const& piece : cell.pieces) {
      // Every piece, including the last, is followed by kGap, matching the advance in DrawCell.
      pieces += PieceWidth(piece, metrics) + kGap;
    }
    return std::max({pieces, metrics.horizontalAdvance(cell.title) + kGap + metrics.horizontalAdvance(cell.detail)});
  }

  static int CellHeight(Cell const& cell, int lineHeight) {
    int tallest = 0;
    for (Piece const& piece : cell.pieces) {
      tallest = std::max(tallest, piece.image.height() + 2 * kMarkLength);
    }
    // This must match DrawCell's layout: a title line, a gap, the tallest padded picture, a gap,
    // and then one caption line shared by all pieces.
    return lineHeight + kCaptionGap + tallest + kCaptionGap + lineHeight;
  }

  static void DrawCell(QPainter& painter, Cell const& cell, QPoint origin, QColor const& text, QFont const& font,
                       QFont const& bold) {
    QFontMetrics const metrics(font);
    int const lineHeight = metrics.height();
    painter.setPen(text);
    painter.setFont(bold);
    painter.drawText(origin.x(), origin.y() + metrics.ascent(), cell.title);
    int const titleWidth = QFontMetrics(bold).horizontalAdvance(cell.title);
    painter.setFont(font);
    QColor dim = text;
    // Details and captions are drawn in the text colour at 60% opacity, so they read as secondary
    // to the bold title.
    dim.setAlphaF(0.6f);
    painter.setPen(dim);
    painter.drawText(origin.x() + titleWidth + kGap, origin.y() + metrics.ascent(), cell.detail);

    // Captions share one baseline under the tallest piece, so shorter pictures leave space above
    // their captions.
    int tallest = 0;
    for (Piece const& piece : cell.pieces) {
      tallest = std::max(tallest, piece.image.height() + 2 * kMarkLength);
    }
    int x = origin.x();
    int const top = origin.y() + lineHeight + kCaptionGap;
    for (Piece const& piece : cell.pieces) {
      // The picture is inset by kMarkLength on each side, leaving the padding CellHeight and
      // PieceWidth reserve for the marks.
      QPoint const at(x + kMarkLength, top + kMarkLength);
      painter.drawImage(at, piece.image);
      painter.setPen(kInsetMark);
      for (int mark : piece.xMarks) {
        int const column = at.x() + mark;
        // Each column mark is two kMarkLength-long lines, one above and one below the picture,
        // ending one pixel short of it so the picture stays uncovered.
        painter.drawLine(column, at.y() - kMarkLength, column, at.y() - 1);
        painter.drawLine(column, at.y() + piece.image.height(), column, at.y() + piece.image.height() + kMarkLength - 1);
      }
      for (int mark : piece.yMarks) {
        int const row = at.y() + mark;
        painter.drawLine(at.x() - kMarkLength, row, at.x() - 1, row);
        painter.drawLine(at.x() + piece.image.width(), row, at.x() + piece.image.width() + kMarkLength - 1, row);
      }
      painter.setPen(dim);
      painter.drawText(x, top + tallest + kCaptionGap + metrics.ascent(), piece.caption);
      // The advance uses the same PieceWidth and kGap as CellWidth, so drawn width never exceeds
      // the measured width.
      x += PieceWidth(piece, metrics) + kGap;
    }
  }

  std::string folder_;
  // Rows are filled by Load in base-name order and read by Draw.
  std::vector<Row> rows_;
  bool missing_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means bad arguments; 1 means an unreadable catalogue, an unwritable output, or
  // missing PNGs.
  if (argc != 3) {
    std::fprintf(stderr, "usage: qvcontactsheet RESOURCES_FOLDER OUTPUT.png\n");
    return 2;
  }
  // Text needs a platform plugin; the sheet needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The application object must exist before Draw builds fonts and paints text.
  QGuiApplication app(argc, argv);
  Sheet sheet{std::string(argv[1])};
  if (!sheet.Load()) {
    return 1;
  }
  QString const output = QString::fromLocal8Bit(argv[2]);
  if (!sheet.Draw().save(output, "PNG")) {
    std::fprintf(stderr, "qvcontactsheet: cannot write %s\n", argv[2]);
    return 1;
  }
  // The sheet is written first, so missing images can be seen on it even though the exit status
  // reports failure.
  return sheet.HasMissingFiles() ? 1 : 0;
}
