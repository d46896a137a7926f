// Rendering one SVG drawing to a bitmap with Qt SVG, and refusing what Qt SVG
// 6.4 would draw wrongly or not at all.
//
// Needs no display and no Q*Application: QSvgRenderer paints into a QImage on
// its own, as long as no text is drawn (text needs the font database, and is
// refused before rendering).
#pragma once

#include <QImage>
#include <QSize>

#include <optional>
#include <string>
#include <variant>

namespace Main::Tools::Resources {

// An error in the drawing's text, "LINE: message" with the line in the SVG
// text, or none. Refused: text that is not well-formed XML, and whatever Qt
// SVG 6.4 passes over without a word or draws otherwise than a browser would:
// filters, masks, clip paths and text (as elements, attributes or style
// properties), and every element outside the small set it draws (shapes,
// paths, groups, "use", gradients).
std::optional<std::string> CheckDrawingText(std::string const& svg);

// The drawing rendered to a transparent image of exactly `pixels`, scaled from
// its viewBox, or an error: the text fails CheckDrawingText, Qt SVG cannot
// read it or warns about it (the warning is the message), or the viewBox is
// not of the same shape as `points` (the size the image is drawn at, in
// points).
std::variant<QImage, std::string> RenderDrawing(std::string const& svg, QSize const& points, QSize const& pixels);

// None when the two written bitmaps of an image are `points` at 1x and twice
// that at 2x; otherwise the error.
std::optional<std::string> CheckBitmapSizes(QSize const& points, QSize const& oneX, QSize const& twoX);

}  // namespace Main::Tools::Resources
