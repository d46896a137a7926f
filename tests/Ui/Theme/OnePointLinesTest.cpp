// Lines one point thick stay whole at every scale: qvshots renders the primary
// window on the Files screen and the History screen with its list on a screen
// of 1 and of 2 pixels per point, and each line is found where it belongs, as
// many device pixels thick as the screen has per point: the border under the
// top bar, the border between the sidebar and the content, every separator of
// a list (under its last row and between its empty rows too), the border above
// the bottom bar and the borders of a row's buttons.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Support/ScratchFolder.hpp"

namespace {

// A line across a probe, in device pixels: where it starts and how thick it is.
struct Line {
  int start = 0;
  int thickness = 0;
  friend bool operator==(Line const&, Line const&) = default;
};

std::ostream& operator<<(std::ostream& stream, Line const& line) {
  return stream << "{" << line.start << ", " << line.thickness << "}";
}

// Lines one point thick at these starts (in points), at the scale.
std::vector<Line> LinesAt(std::vector<int> const& startsPt, int scale) {
  std::vector<Line> lines;
  for (int const start : startsPt) {
    lines.push_back(Line{start * scale, scale});
  }
  return lines;
}

// Along a probe through empty parts of a screen every stretch of one colour is
// either a surface (a bar, a row, a header, the sidebar) or a line: a stretch
// shorter than this is a line.
constexpr int kLongestLinePt = 4;

// The stretches of one colour shorter than kLongestLinePt along the pixels.
std::vector<Line> FindLines(std::vector<QRgb> const& pixels, int scale) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t i = 1; i <= pixels.size(); ++i) {
    if (i < pixels.size() && pixels[i] == pixels[start]) {
      continue;
    }
    int const length = static_cast<int>(i - start);
    if (length < kLongestLinePt * scale) {
      lines.push_back(Line{static_cast<int>(start), length});
    }
    start = i;
  }
  return lines;
}

// The lines across the column at x (in points), from the top down to y1.
std::vector<Line> FindLinesDownColumn(QImage const& picture, int xPt, int y1Pt, int scale) {
  std::vector<QRgb> pixels;
  for (int y = 0; y < y1Pt * scale; ++y) {
    pixels.push_back(picture.pixel(xPt * scale, y));
  }
  return FindLines(pixels, scale);
}

// The lines across the row at y (in points), from the left.
std::vector<Line> FindLinesAlongRow(QImage const& picture, int yPt, int scale) {
  std::vector<QRgb> pixels;
  for (int x = 0; x < picture.width(); ++x) {
    pixels.push_back(picture.pixel(x, yPt * scale));
  }
  return FindLines(pixels, scale);
}

// The upright edges between x0 and x1 within the band from y0 to y1 (in
// points): the columns in which one colour other than the band's background
// (its top left pixel) runs straight down for at least kEdgePt, grouped into
// edges side by side. A button's side runs that far between its rounded
// corners; the letters of its title that run as far lie inside it.
constexpr int kEdgePt = 8;

std::vector<Line> FindUprightEdges(QImage const& picture, int x0Pt, int x1Pt, int y0Pt, int y1Pt, int scale) {
  QRgb const background = picture.pixel(x0Pt * scale, y0Pt * scale);
  auto const isEdge = [&](int x) {
    int run = 0;
    for (int y = y0Pt * scale; y < y1Pt * scale; ++y) {
      QRgb const pixel = picture.pixel(x, y);
      run = pixel != background && y > y0Pt * scale && pixel == picture.pixel(x, y - 1) ? run + 1 : 1;
      if (pixel != background && run >= kEdgePt * scale) {
        return true;
      }
    }
    return false;
  };
  std::vector<Line> edges;
  for (int x = x0Pt * scale; x < x1Pt * scale; ++x) {
    if (!isEdge(x)) {
      continue;
    }
    if (!edges.empty() && edges.back().start + edges.back().thickness == x) {
      ++edges.back().thickness;
    } else {
      edges.push_back(Line{x, 1});
    }
  }
  return edges;
}

// The pictures of the scenes at 1 and at 2 pixels per point, rendered once.
class OnePointLinesTest : public testing::TestWithParam<std::pair<int, char const*>> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new Main::Testing::ScratchFolder;
    for (int const scale : {1, 2}) {
      std::string const output = *folder_ / std::to_string(scale);
      QProcess qvshots;
      qvshots.start(QStringLiteral(QUORVANE_QVSHOTS),
                    QStringList{"--scale", QString::number(scale), QString::fromStdString(output), "primary-files",
                                "history-days"});
      ASSERT_TRUE(qvshots.waitForFinished(120000));
      ASSERT_EQ(qvshots.exitCode(), 0) << qvshots.readAllStandardError().toStdString();
    }
  }

  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  int Scale() const { return GetParam().first; }

  // The picture of the scene in the appearance of the case, at its scale.
  QImage Picture(std::string const& scene) const {
    std::string const path = *folder_ / (std::to_string(Scale()) + "/" + scene + "-" + GetParam().second + ".png");
    QImage picture(QString::fromStdString(path));
    EXPECT_FALSE(picture.isNull()) << path;
    return picture;
  }

  static inline Main::Testing::ScratchFolder* folder_ = nullptr;
};

// The Files screen beside the sidebar (the window is 950 by 550 points, the
// sidebar 200 wide): the top bar 58 points high with its border along its
// bottom edge, three rows of 40 points each under a separator (the first
// under the bar's border), the empty rows' separators at the same pitch, and
// the bottom bar's border 64 points above the window's bottom edge.
TEST_P(OnePointLinesTest, FilesScreenShowsTheBarsBordersAndEverySeparatorOfItsList) {
  QImage const picture = Picture("primary-files");
  ASSERT_EQ(picture.size(), QSize(950, 550) * Scale());
  // Between the rows' titles and their images, where the rows show nothing.
  std::vector<int> starts = {57};
  for (int separator = 57 + 41; separator < 550 - 64; separator += 41) {
    starts.push_back(separator);
  }
  starts.push_back(550 - 64);
  EXPECT_EQ(FindLinesDownColumn(picture, 450, 550 - 40, Scale()), LinesAt(starts, Scale()));
  // Below the sidebar's entries, across an empty row of the list.
  EXPECT_EQ(FindLinesAlongRow(picture, 400, Scale()), LinesAt({199}, Scale()));
}

// The History screen (750 by 550 points) under its top bar: three sections
// under headers of 20 points, of two, one and two rows of 36 points, with a
// separator between the rows of a section and under the last row, the empty
// rows' separators at the same pitch below, the last of them just above the
// bottom bar's border.
TEST_P(OnePointLinesTest, HistoryListShowsEverySeparatorAndWholeButtonBorders) {
  QImage const picture = Picture("history-days");
  ASSERT_EQ(picture.size(), QSize(750, 550) * Scale());
  // Between the rows' titles and their sizes.
  std::vector<int> starts = {57, 58 + 20 + 36, 58 + 3 * 20 + 4 * 36 + 1};
  for (int separator = 58 + 3 * 20 + 5 * 36 + 2; separator < 550 - 64; separator += 37) {
    starts.push_back(separator);
  }
  starts.push_back(550 - 64);
  EXPECT_EQ(FindLinesDownColumn(picture, 300, 550 - 40, Scale()), LinesAt(starts, Scale()));
  // The first row's "Extract..." and "Show" buttons, side by side: the left
  // side of the one and the right side of the other are each one point thick.
  // In the light appearance the buttons are outlines on the row's background
  // (in the dark one their fill differs from it).
  if (std::string(GetParam().second) == "light") {
    std::vector<Line> const edges = FindUprightEdges(picture, 590, 750, 78, 114, Scale());
    ASSERT_GE(edges.size(), 2U);
    EXPECT_EQ(edges.front(), (Line{598 * Scale(), Scale()})) << "Extract...'s left side";
    EXPECT_EQ(edges.back(), (Line{733 * Scale(), Scale()})) << "Show's right side";
  }
}

INSTANTIATE_TEST_SUITE_P(ScalesAndAppearances, OnePointLinesTest,
                         testing::Values(std::pair{1, "light"}, std::pair{2, "light"}, std::pair{1, "dark"},
                                         std::pair{2, "dark"}),
                         [](testing::TestParamInfo<std::pair<int, char const*>> const& info) {
                           return std::to_string(info.param.first) + "PixelsPerPoint_" + info.param.second;
                         });

}  // namespace
