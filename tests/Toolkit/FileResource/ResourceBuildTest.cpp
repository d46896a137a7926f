// The build step that writes the Resources folder (tools/resources), checked
// through the program's own readers, and the texts that ship in it.
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Build.hpp"
#include "Drawing.hpp"
#include "Palette.hpp"
#include "Support/BuiltResources.hpp"
#include "Support/FileContents.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/FileResource/AppIcon.hpp"
#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"
#include "Toolkit/Layout/Resource.hpp"
#include "Toolkit/TestResourceBundle.hpp"

namespace Main::Tools::Resources {
namespace {

namespace fs = std::filesystem;
using Testing::ReadFileText;
using Testing::WriteFileText;

// A layout text with what a careless packer would change: a byte-order mark,
// CR LF line ends and text beyond ASCII.
std::string const kLayoutText = "\xEF\xBB\xBFVIEWS\r\n    Größe\nLAYOUT\n";

std::string const kManifest =
    "# fixture\n"                                                  // 1
    "Dot-Default   Dot.svg     light  4x4   plain\n"               // 2
    "Dot-Dark      Dot.svg     dark   4x4   plain\n"               // 3
    "Bar           Bar.svg     light  12x8  stretchable 4 4 0 0\n"  // 4
    "Frame/Corner  Bar.svg     light  12x8  stretchable 1 0 0 1\n"  // 5
    "Glyph         Glyph.svg   -      2x2   plain\n"               // 6
    "AppIcon64x64  AppIcon.svg -      64x64 plain\n";              // 7

std::string Svg(std::string const& viewBox, std::string const& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox + "\">\n" + body + "\n</svg>\n";
}

// The sources of a small Resources folder.
void WriteSources(std::string const& root) {
  for (char const* folder : {"Layouts", "Images", "Texts"}) {
    fs::create_directories(root + "/" + folder);
  }
  WriteFileText(root + "/Layouts/Main.layout", kLayoutText);
  WriteFileText(root + "/Images/Images.manifest", kManifest);
  WriteFileText(root + "/Images/Palettes.txt",
                "# fixture\nlight Ink #102030\nlight Shade #00000080\n\ndark Ink #E0E0E0\ndark Shade #ffffff40\n");
  WriteFileText(root + "/Images/Dot.svg", Svg("0 0 4 4",
                                              "<rect width=\"4\" height=\"2\" fill=\"{{Ink}}\"/>\n"
                                              "<rect y=\"2\" width=\"4\" height=\"2\" fill=\"{{Shade}}\"/>"));
  WriteFileText(root + "/Images/Bar.svg", Svg("0 0 24 16", "<rect width=\"24\" height=\"16\" style=\"fill:{{Shade}}\"/>"));
  WriteFileText(root + "/Images/Glyph.svg", Svg("0 0 2 2", "<circle cx=\"1\" cy=\"1\" r=\"1\"/>"));
  WriteFileText(root + "/Images/AppIcon.svg", Svg("0 0 64 64", "<rect width=\"64\" height=\"64\" fill=\"#3366cc\"/>"));
  WriteFileText(root + "/Texts/Read Me.txt", "Größe\n");
}

std::optional<std::string> Build(std::string const& sources, std::string const& output,
                                 std::optional<std::string> const& icons = std::nullopt) {
  BuildRequest request{.sources = sources, .output = output, .icons = std::nullopt};
  if (icons) {
    request.icons = *icons;
  }
  return BuildResources(request);
}

std::vector<std::string> FileNames(std::string const& folder) {
  std::vector<std::string> names;
  for (auto const& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

QImage ReadPng(std::string const& path) { return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32); }

TEST(ResourceBuildTest, WritesAFolderTheProgramReads) {
  Testing::ScratchFolder scratch;
  WriteSources(scratch / "src");
  Ui::Testing::TestResourceBundle bundle;
  ASSERT_EQ(Build(scratch / "src", bundle.GetResources(), scratch / "icons"), std::nullopt);

  EXPECT_EQ(FileNames(bundle.GetResources()),
            (std::vector<std::string>{"AppIcon64x64.png", "AppIcon64x64@2x.png", "Bar.png", "Bar@2x.png",
                                      "Dot-Dark.png", "Dot-Dark@2x.png", "Dot-Default.png", "Dot-Default@2x.png",
                                      "Frame--Corner.png", "Frame--Corner@2x.png", "Glyph.png", "Glyph@2x.png",
                                      "Images.cat", "Main.layout", "Read Me.txt"}));
  EXPECT_EQ(ReadFileText(bundle / "Read Me.txt"), "Größe\n");

  // The layout reads back byte for byte through the program's reader.
  Ui::FileResource::RegistryImp& registry = bundle.MakeApplicationRegistry();
  EXPECT_EQ(Ui::Framer::TextFromObfuscatedResourceName(Ui::FileResource::LayoutName("Main.layout")).GetStdString(), kLayoutText);

  // The catalogue reads back with the manifest's kinds, insets and axis masks.
  registry.LoadImageCatalogue();
  using Ui::AxisMask;
  using Ui::Inset;
  std::map<std::string, Ui::FileResource::ImageCatalogueEntry> const expected = {
      {"Dot-Default", {.insets = {}, .kind = 0, .axisMask = AxisMask::None}},
      {"Dot-Dark", {.insets = {}, .kind = 0, .axisMask = AxisMask::None}},
      {"Bar", {.insets = Inset{4, 4, 0, 0}, .kind = 1, .axisMask = AxisMask::Horizontal}},
      {"Frame/Corner",
       {.insets = Inset{1, 0, 0, 1},
        .kind = 1,
        .axisMask = static_cast<AxisMask>(static_cast<uint32_t>(AxisMask::Horizontal) |
                                          static_cast<uint32_t>(AxisMask::Vertical))}},
      {"Glyph", {.insets = {}, .kind = 0, .axisMask = AxisMask::None}},
      {"AppIcon64x64", {.insets = {}, .kind = 0, .axisMask = AxisMask::None}},
  };
  EXPECT_EQ(registry.GetImageCatalogue().size(), expected.size());
  for (auto const& [name, entry] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(registry.GetImageEntryKind(Main::String(std::string(name))), entry.kind);
    EXPECT_EQ(registry.GetImageAxisMask(Main::String(std::string(name))), entry.axisMask);
    if (entry.kind == 1) {
      EXPECT_EQ(registry.GetImageInsets(Main::String(std::string(name))), entry.insets);
    }
  }

  // Drawn at the manifest's size, in the palette's colours; a colour with
  // alpha keeps it.
  for (auto const& [file, width, height] : std::vector<std::tuple<std::string, int, int>>{
           {"Dot-Default", 4, 4}, {"Bar", 12, 8}, {"Frame--Corner", 12, 8}, {"AppIcon64x64", 64, 64}}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadPng(bundle / (file + ".png")).size(), QSize(width, height));
    EXPECT_EQ(ReadPng(bundle / (file + "@2x.png")).size(), QSize(2 * width, 2 * height));
  }
  QImage const light = ReadPng(bundle / "Dot-Default@2x.png");
  QImage const dark = ReadPng(bundle / "Dot-Dark.png");
  EXPECT_EQ(light.pixel(1, 1), qRgba(0x10, 0x20, 0x30, 0xFF));
  EXPECT_EQ(dark.pixel(1, 0), qRgba(0xE0, 0xE0, 0xE0, 0xFF));
  EXPECT_NEAR(qAlpha(light.pixel(1, 7)), 0x80, 1);
  EXPECT_NEAR(qAlpha(dark.pixel(1, 3)), 0x40, 1);
  EXPECT_EQ(qRed(dark.pixel(1, 3)), 0xFF);
  EXPECT_NEAR(qAlpha(ReadPng(bundle / "Bar.png").pixel(6, 4)), 0x80, 1);

  // The desktop's icons: every hicolor size and the drawing itself.
  for (int size : GetHicolorIconSizes()) {
    std::string const side = std::to_string(size);
    EXPECT_EQ(ReadPng(scratch / ("icons/" + side + "x" + side + "/apps/org.quorvane.Quorvane.png")).size(),
              QSize(size, size));
  }
  EXPECT_EQ(ReadFileText(scratch / "icons/scalable/apps/org.quorvane.Quorvane.svg"),
            ReadFileText(scratch / "src/Images/AppIcon.svg"));
}

// A second run replaces the folder whole: nothing of the first stays behind.
TEST(ResourceBuildTest, ReplacesTheWholeFolder) {
  Testing::ScratchFolder scratch;
  WriteSources(scratch / "src");
  ASSERT_EQ(Build(scratch / "src", scratch / "out/Resources"), std::nullopt);
  WriteFileText(scratch / "src/Images/Images.manifest", "Glyph Glyph.svg - 2x2 plain\n");
  fs::remove(scratch / "src/Layouts/Main.layout");
  ASSERT_EQ(Build(scratch / "src", scratch / "out/Resources"), std::nullopt);
  EXPECT_EQ(FileNames(scratch / "out/Resources"),
            (std::vector<std::string>{"Glyph.png", "Glyph@2x.png", "Images.cat", "Read Me.txt"}));
  EXPECT_EQ(FileNames(scratch / "out"), std::vector<std::string>{"Resources"});
}

// Every fault names its file and line, and leaves the last good output as it was.
TEST(ResourceBuildTest, RefusesBadSourcesWithTheirLine) {
  Testing::ScratchFolder scratch;
  WriteSources(scratch / "good");
  std::string const output = scratch / "out/Resources";
  ASSERT_EQ(Build(scratch / "good", output, scratch / "out/icons"), std::nullopt);
  std::string const catalogue = ReadFileText(output + "/Images.cat");
  std::string const icon = ReadFileText(scratch / "out/icons/scalable/apps/org.quorvane.Quorvane.svg");

  struct Case {
    std::string manifestLine;  // added as line 8
    std::string file;          // written into the sources, when not empty
    std::string contents;
    std::string error;  // after the sources' path; "..." ends a prefix
  };
  std::string const line8 = "/Images/Images.manifest:8: ";
  std::string const bad = "Bad Bad.svg - 10x10 plain";
  auto const badSvg = [](std::string const& body) { return Svg("0 0 10 10", body); };
  std::vector<Case> const cases = {
      {"Glyph Glyph.svg - 2x2 plain", "", "", line8 + "\"Glyph\" is already listed on line 6"},
      {"Gone Gone.svg - 2x2 plain", "", "", line8 + "drawing Gone.svg is missing from ..."},
      {"Half Glyph.svg - 20.5x20 plain", "", "",
       line8 + "size \"20.5x20\" is not WIDTHxHEIGHT in whole points from 1 to 4096"},
      {"Wide Bar.svg light 12x8 stretchable 6 6 0 0", "", "",
       line8 + "left and right insets 6+6 leave no middle in a width of 12"},
      {"Flat Bar.svg light 12x8 stretchable 0 0 0 0", "", "",
       line8 + "a stretchable image needs an inset that is not zero (with none it stretches along no axis)"},
      {"Dot-Inactive-Dark Dot.svg dark 4x5 plain", "", "",
       line8 + "variant \"Dot-Inactive-Dark\" is 4x5, \"Dot-Default\" on line 2 is 4x4"},
      {"Bar-Dark Bar.svg dark 12x8 stretchable 4 3 0 0", "", "",
       line8 + "variant \"Bar-Dark\" is stretchable 4 3 0 0, \"Bar\" on line 4 is stretchable 4 4 0 0"},
      {"Odd Glyph.svg pastel 2x2 plain", "", "", line8 + "palette \"pastel\" is not in ..."},
      {"Bare Dot.svg - 4x4 plain", "", "", line8 + "Dot.svg: token {{Ink}} but no palette"},
      {bad, "Images/Bad.svg", badSvg("<defs><filter id=\"f\"/></defs>"),
       line8 + "Bad.svg:2: <filter> is not drawn (no filters, masks, clip paths or text)"},
      {bad, "Images/Bad.svg", badSvg("<g>\n<mask id=\"m\"/></g>"),
       line8 + "Bad.svg:3: <mask> is not drawn (no filters, masks, clip paths or text)"},
      {bad, "Images/Bad.svg", badSvg("<clipPath id=\"c\"><rect width=\"2\" height=\"2\"/></clipPath>"),
       line8 + "Bad.svg:2: <clipPath> is not drawn (no filters, masks, clip paths or text)"},
      {bad, "Images/Bad.svg", badSvg("<text x=\"1\" y=\"8\">A</text>"),
       line8 + "Bad.svg:2: <text> is not drawn (no filters, masks, clip paths or text)"},
      {bad, "Images/Bad.svg", badSvg("<rect width=\"2\" height=\"2\" clip-path=\"url(#c)\"/>"),
       line8 + "Bad.svg:2: attribute clip-path is not drawn (no filters, masks, clip paths or text)"},
      {bad, "Images/Bad.svg", badSvg("<rect width=\"2\" height=\"2\" style=\"fill:red;filter:url(#f)\"/>"),
       line8 + "Bad.svg:2: style property filter is not drawn (no filters, masks, clip paths or text)"},
      {bad, "Images/Bad.svg", badSvg("<pattern id=\"p\"/>"),
       line8 + "Bad.svg:2: <pattern> is not among the elements Qt SVG 6.4 draws"},
      {bad, "Images/Bad.svg", badSvg("<rect width=\"2\" height=\"2\" fill=\"url(#nope)\"/>"),
       line8 + "Bad.svg: Qt SVG: ...Could not resolve property: #nope"},
      {bad, "Images/Bad.svg", badSvg("<rect width=\"2\" height=\"2\">"), line8 + "Bad.svg:3: not well-formed XML: ..."},
      {bad, "Images/Bad.svg", Svg("0 0 10 12", ""), line8 + "Bad.svg: viewBox 10 x 12 is not 10x10 in shape"},
      {"Bad Bad.svg light 10x10 plain", "Images/Bad.svg", badSvg("<rect width=\"2\" height=\"2\" stroke-width=\"{{Shade}}\"/>"),
       line8 + "Bad.svg: token {{Shade}} has alpha and so must be the whole value of a fill, stroke or stop-color"},
      {"", "Images/Palettes.txt", "light Ink #102030\nlight Ink #203040\n",
       "/Images/Palettes.txt:2: token \"Ink\" is already in palette \"light\""},
      {"", "Images/AppIcon.svg", Svg("0 0 64 64", "<rect width=\"64\" height=\"64\" fill=\"{{Ink}}\"/>"),
       "/Images/Images.manifest:7: AppIcon.svg: token {{Ink}} but no palette"},
      {"", "Layouts/Latin1.layout", "Gr\xf6\xdf" "e\n", "/Layouts/Latin1.layout: not UTF-8 text"},
      {"", "Layouts/Notes.txt", "", "/Layouts/Notes.txt: not a layout text (only \".layout\" files belong in ..."},
      {"", "Texts/Windows.txt", "a\r\n", "/Texts/Windows.txt: carriage return in the text (lines end with a line feed alone)"},
  };
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.manifestLine + " " + c.file);
    std::string const sources = scratch / ("case" + std::to_string(index++));
    WriteSources(sources);
    if (!c.manifestLine.empty()) {
      WriteFileText(sources + "/Images/Images.manifest", kManifest + c.manifestLine + "\n");
    }
    if (!c.file.empty()) {
      WriteFileText(sources + "/" + c.file, c.contents);
    }
    std::optional<std::string> const error = Build(sources, output, scratch / "out/icons");
    ASSERT_TRUE(error.has_value());
    size_t const dots = c.error.find("...");
    if (dots == std::string::npos) {
      EXPECT_EQ(*error, sources + c.error);
    } else {
      EXPECT_EQ(error->substr(0, sources.size() + dots), sources + c.error.substr(0, dots));
      EXPECT_NE(error->find(c.error.substr(dots + 3)), std::string::npos) << *error;
    }
    EXPECT_EQ(ReadFileText(output + "/Images.cat"), catalogue);
    EXPECT_EQ(ReadFileText(scratch / "out/icons/scalable/apps/org.quorvane.Quorvane.svg"), icon);
    EXPECT_EQ(FileNames(scratch / "out"), (std::vector<std::string>{"Resources", "icons"}));
  }
}

TEST(ResourceBuildTest, WritesColoursWithAlphaAsQtSvgReadsThem) {
  Palette const palette = {{"Ink", {0x10, 0x20, 0x30, 0xFF}}, {"Shade", {0, 0, 0, 0x80}}, {"Clear", {1, 2, 3, 0}}};
  struct Case {
    std::string svg;
    std::string expected;  // empty when refused
  };
  std::vector<Case> const cases = {
      {"<rect fill=\"{{Ink}}\" stroke='{{Ink}}'/>", "<rect fill=\"#102030\" stroke='#102030'/>"},
      {"<rect fill=\"{{Shade}}\"/>", "<rect fill=\"#000000\" fill-opacity=\"0.502\"/>"},
      {"<rect stroke = '{{Clear}}'/>", "<rect stroke = '#010203' stroke-opacity='0'/>"},
      {"<stop stop-color=\"{{Shade}}\"/>", "<stop stop-color=\"#000000\" stop-opacity=\"0.502\"/>"},
      {"<rect style=\"stroke: {{Shade}}; fill:{{Ink}}\"/>",
       "<rect style=\"stroke: #000000;stroke-opacity:0.502; fill:#102030\"/>"},
      {"<rect style=\"fill:{{Shade}}\"/>", "<rect style=\"fill:#000000;fill-opacity:0.502\"/>"},
      {"<rect color=\"{{Shade}}\"/>", ""},
      {"<rect fill=\"{{Shade}} \"/>", ""},
      {"{{Shade}}", ""},
      {"<rect fill=\"{{Paper}}\"/>", ""},
      {"<rect fill=\"{{Ink\"/>", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.svg);
    auto const result = ApplyPalette(c.svg, &palette);
    if (c.expected.empty()) {
      EXPECT_EQ(result.index(), 1u);
    } else {
      ASSERT_EQ(result.index(), 0u) << std::get<1>(result);
      EXPECT_EQ(std::get<0>(result), c.expected);
    }
  }
  EXPECT_EQ(std::get<0>(ApplyPalette("<svg/>", nullptr)), "<svg/>");
}

TEST(ResourceBuildTest, RefusesBadPaletteLines) {
  struct Case {
    std::string text;
    int64_t line;
    std::string message;
  };
  std::vector<Case> const cases = {
      {"a Ink #1020\n", 1, "colour \"#1020\" is not #RRGGBB or #RRGGBBAA"},
      {"\na Ink #10203g\n", 2, "colour \"#10203g\" is not #RRGGBB or #RRGGBBAA"},
      {"a Ink 102030\n", 1, "colour \"102030\" is not #RRGGBB or #RRGGBBAA"},
      {"a Ink\n", 1, "expected PALETTE TOKEN #RRGGBB or #RRGGBBAA"},
      {"a Ink #102030 # dark\n", 1, "expected PALETTE TOKEN #RRGGBB or #RRGGBBAA"},
      {"- Ink #102030\n", 1, "\"-\" means no palette and cannot name one"},
      {"a {{Ink}} #102030\n", 1, "token \"{{Ink}}\" is not letters, digits, \"_\", \"-\" and \".\""},
      {"a Ink #102030\r\n", 1, "carriage return in the line (lines end with a line feed alone)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    auto const result = ParsePalettes(c.text);
    ASSERT_EQ(result.index(), 1u);
    EXPECT_EQ(std::get<PaletteError>(result).line, c.line);
    EXPECT_EQ(std::get<PaletteError>(result).message, c.message);
  }
  auto const good = ParsePalettes("a Ink #102030\nb Ink #10203040\n");
  ASSERT_EQ(good.index(), 0u);
  EXPECT_EQ(std::get<Palettes>(good).at("b").at("Ink"), (PaletteColor{0x10, 0x20, 0x30, 0x40}));
}

TEST(ResourceBuildTest, ChecksTheBitmapsOfAnImage) {
  QSize const points(20, 10);
  EXPECT_EQ(CheckBitmapSizes(points, QSize(20, 10), QSize(40, 20)), std::nullopt);
  EXPECT_EQ(CheckBitmapSizes(points, QSize(20, 10), QSize(40, 21)),
            "the 2x bitmap is 40x21 pixels, not twice the 1x (40x20)");
  EXPECT_EQ(CheckBitmapSizes(points, QSize(20, 11), QSize(40, 22)), "the 1x bitmap is 20x11 pixels, not 20x10");
  EXPECT_EQ(CheckBitmapSizes(points, QSize(), QSize(40, 20)), "the 1x bitmap is -1x-1 pixels, not 20x10");
}

TEST(ResourceBuildTest, MakesTheWindowIconFromTheResources) {
  Ui::Testing::TestResourceBundle bundle;
  WriteFileText(bundle / "Images.cat", Ui::FileResource::EncodeImageCatalogue({{.name = "AppIcon64x64"}}));
  bundle.WritePng("AppIcon64x64.png", 64, 64, Qt::blue);
  bundle.WritePng("AppIcon64x64@2x.png", 128, 128, Qt::blue);
  Ui::FileResource::RegistryImp& registry = bundle.MakeApplicationRegistry();
  registry.LoadImageCatalogue();
  QList<QSize> const sizes = Ui::FileResource::LoadAppIcon(registry).availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(64, 64)));
  EXPECT_TRUE(sizes.contains(QSize(128, 128)));
}

// The libraries the program links, by the start of their soname, and the
// heading that acknowledges each. The toolchain's own libraries need none.
struct KnownLibrary {
  char const* sonamePrefix;
  char const* heading;  // empty for the toolchain's
};
std::vector<KnownLibrary> const kKnownLibraries = {
    {"libQt6", "Qt 6"},          {"libsodium.so", "libsodium"}, {"libz.so", "zlib"},
    {"libminizip.so", "minizip"}, {"libjsoncpp.so", "JsonCpp"}, {"libsqlite3.so", "SQLite"},
    {"libsecret-1.so", "libsecret"}, {"libglib-2.0.so", "GLib"}, {"libgobject-2.0.so", "GLib"},
    {"libgio-2.0.so", "GLib"},    {"libOpenGL.so", "libglvnd"},  {"libGLX.so", "libglvnd"},
    {"libc.so", ""},              {"libm.so", ""},
    {"libstdc++.so", ""},         {"libgcc_s.so", ""},          {"ld-linux", ""},
    {"libpthread.so", ""},        {"libdl.so", ""},             {"librt.so", ""},
    {"libasan.so", ""},           {"libubsan.so", ""},
};

// What is wrong with the acknowledgements for these sonames, one line each.
std::vector<std::string> UnacknowledgedLibraries(std::vector<std::string> const& sonames,
                                                 std::string const& acknowledgements) {
  std::vector<std::string> problems;
  for (std::string const& soname : sonames) {
    auto const known = std::find_if(kKnownLibraries.begin(), kKnownLibraries.end(),
                                    [&](KnownLibrary const& library) { return soname.starts_with(library.sonamePrefix); });
    if (known == kKnownLibraries.end()) {
      problems.push_back(soname + ": an unknown library (add it to the acknowledgements and this table)");
    } else if (*known->heading != '\0' &&
               acknowledgements.find("\n" + std::string(known->heading) + "\n") == std::string::npos) {
      problems.push_back(soname + ": " + known->heading + " has no section in the acknowledgements");
    }
  }
  return problems;
}

std::vector<std::string> NeededLibraries(std::string const& program) {
  std::vector<std::string> sonames;
  FILE* const pipe = popen(("readelf -d '" + program + "'").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run readelf";
    return sonames;
  }
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string const text = line;
    size_t const open = text.find("Shared library: [");
    if (text.find("(NEEDED)") != std::string::npos && open != std::string::npos) {
      size_t const start = open + 17;
      sonames.push_back(text.substr(start, text.find(']', start) - start));
    }
  }
  EXPECT_EQ(pclose(pipe), 0);
  return sonames;
}

TEST(AcknowledgementsTest, TellsAnUnknownOrUnacknowledgedLibrary) {
  std::string const text = "Acknowledgements\n\nQt 6\nCopyright\n\nzlib\n";
  EXPECT_EQ(UnacknowledgedLibraries({"libQt6Core.so.6", "libz.so.1", "libc.so.6", "libstdc++.so.6"}, text),
            std::vector<std::string>{});
  EXPECT_EQ(UnacknowledgedLibraries({"libz.so.1", "libfoo.so.1", "libsodium.so.23"}, text),
            (std::vector<std::string>{
                "libfoo.so.1: an unknown library (add it to the acknowledgements and this table)",
                "libsodium.so.23: libsodium has no section in the acknowledgements"}));
}

TEST(AcknowledgementsTest, NameEveryLibraryTheProgramLinks) {
  std::string const text = ReadFileText(QUORVANE_RESOURCE_SOURCES "/Texts/Quorvane Acknowledgements.txt");
  ASSERT_FALSE(text.empty());
  std::vector<std::string> const needed = NeededLibraries(QUORVANE_PROGRAM);
  ASSERT_FALSE(needed.empty());
  EXPECT_EQ(UnacknowledgedLibraries(needed, text), std::vector<std::string>{});
  // The shipped folder carries both texts as they are written.
  for (char const* name : {"Quorvane Acknowledgements.txt", "Quorvane EULA.txt"}) {
    EXPECT_EQ(ReadFileText(Main::Testing::BuiltResources() + "/" + name),
              ReadFileText(QUORVANE_RESOURCE_SOURCES "/Texts/" + std::string(name)))
        << name;
  }
}

}  // namespace
}  // namespace Main::Tools::Resources
