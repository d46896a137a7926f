#include "Drawing.hpp"

#include <QByteArray>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

namespace Main::Tools::Resources {

namespace {

// What Qt SVG 6.4 draws as a browser does. Everything else is refused, since
// it drops most other elements silently.
std::set<std::string_view> const& DrawnElements() {
  static std::set<std::string_view> const names = {
      "svg",  "g",        "defs",    "title",          "desc",           "metadata", "path", "rect",
      "circle", "ellipse", "line",   "polyline",       "polygon",        "use",      "linearGradient",
      "radialGradient", "stop", "style",
  };
  return names;
}

// Named apart because they look as if they worked: Qt SVG 6.4 skips filters,
// masks and clip paths without a warning, and text needs fonts the build
// machine may not have.
std::set<std::string_view> const& UndrawnLookalikes() {
  static std::set<std::string_view> const names = {"filter", "mask", "clipPath", "text", "tspan", "textArea"};
  return names;
}

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string LineOf(QXmlStreamReader const& reader) { return std::to_string(reader.lineNumber()) + ": "; }

// The messages Qt prints while a drawing is read and painted.
QStringList* gWarnings = nullptr;

void CollectWarning(QtMsgType type, QMessageLogContext const&, QString const& message) {
  if (type != QtDebugMsg && type != QtInfoMsg && gWarnings != nullptr) {
    gWarnings->append(message);
  }
}

class WarningCollector {
 public:
  WarningCollector() {
    gWarnings = &warnings_;
    previous_ = qInstallMessageHandler(CollectWarning);
  }
  ~WarningCollector() {
    qInstallMessageHandler(previous_);
    gWarnings = nullptr;
  }
  WarningCollector(WarningCollector const&) = delete;
  WarningCollector& operator=(WarningCollector const&) = delete;
  QStringList const& GetWarnings() const { return warnings_; }

 private:
  QStringList warnings_;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace

std::optional<std::string> CheckDrawingText(std::string const& svg) {
  QXmlStreamReader reader(QByteArray::fromStdString(svg));
  int metadataDepth = 0;
  while (!reader.atEnd()) {
    QXmlStreamReader::TokenType const token = reader.readNext();
    if (token == QXmlStreamReader::EndElement && metadataDepth > 0) {
      --metadataDepth;
      continue;
    }
    if (token != QXmlStreamReader::StartElement) {
      continue;
    }
    if (metadataDepth > 0) {
      // Whatever an editor keeps in metadata is never drawn.
      ++metadataDepth;
      continue;
    }
    std::string const name = reader.name().toString().toStdString();
    if (UndrawnLookalikes().contains(name)) {
      return LineOf(reader) + "<" + name + "> is not drawn (no filters, masks, clip paths or text)";
    }
    if (!DrawnElements().contains(name)) {
      return LineOf(reader) + "<" + name + "> is not among the elements Qt SVG 6.4 draws";
    }
    if (name == "metadata") {
      metadataDepth = 1;
    }
    for (QXmlStreamAttribute const& attribute : reader.attributes()) {
      std::string const attributeName = attribute.name().toString().toStdString();
      if (attributeName == "filter" || attributeName == "mask" || attributeName == "clip-path") {
        return LineOf(reader) + "attribute " + attributeName + " is not drawn (no filters, masks, clip paths or text)";
      }
      if (attributeName == "style") {
        std::string const style = attribute.value().toString().toStdString();
        for (char const* property : {"filter", "mask", "clip-path"}) {
          size_t const at = style.find(property);
          if (at != std::string::npos && (at == 0 || style[at - 1] == ';' || style[at - 1] == ' ')) {
            return LineOf(reader) + "style property " + property +
                   " is not drawn (no filters, masks, clip paths or text)";
          }
        }
      }
    }
  }
  if (reader.hasError()) {
    return LineOf(reader) + "not well-formed XML: " + reader.errorString().toStdString();
  }
  return std::nullopt;
}

std::variant<QImage, std::string> RenderDrawing(std::string const& svg, QSize const& points, QSize const& pixels) {
  if (auto error = CheckDrawingText(svg)) {
    return *std::move(error);
  }
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  WarningCollector collector;
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  if (!renderer.isValid()) {
    return std::string("Qt SVG cannot read the drawing");
  }
  QRectF const box = renderer.viewBoxF();
  if (box.width() <= 0 || box.height() <= 0) {
    return std::string("the drawing has no size (give it a viewBox)");
  }
  double const shape = box.width() * points.height() - box.height() * points.width();
  if (std::abs(shape) > 1e-6 * box.width() * points.height()) {
    return "viewBox " + NumberText(box.width()) + " x " + NumberText(box.height()) + " is not " +
           std::to_string(points.width()) + "x" + std::to_string(points.height()) + " in shape";
  }
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels.width(), pixels.height()));
  }
  if (!collector.GetWarnings().isEmpty()) {
    return "Qt SVG: " + collector.GetWarnings().join("; ").toStdString();
  }
  return image;
}

std::optional<std::string> CheckBitmapSizes(QSize const& points, QSize const& oneX, QSize const& twoX) {
  auto const text = [](QSize const& size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
  };
  if (oneX != points) {
    return "the 1x bitmap is " + text(oneX) + " pixels, not " + text(points);
  }
  if (twoX != points * 2) {
    return "the 2x bitmap is " + text(twoX) + " pixels, not twice the 1x (" + text(points * 2) + ")";
  }
  return std::nullopt;
}

}  // namespace Main::Tools::Resources
