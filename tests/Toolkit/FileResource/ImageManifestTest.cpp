#include "Toolkit/FileResource/ImageManifest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Main::Ui::FileResource {
namespace {

constexpr auto kPlain = kPlainImageKind;
constexpr auto kStretch = kStretchableImageKind;

TEST(ImageManifestTest, ParsesImagesInOrder) {
  std::string const text =
      "\xEF\xBB\xBF# Images of the toolbar\n"
      "Toolbar/Add-Default Add.svg light 16x16 plain\n"
      "\n"
      "   \t\n"
      "  # indented comment\n"
      "Button-Dark\tButton.svg dark 20x24 stretchable 4 5 06 0\n"
      "  Box   Box.svg - 3x65\tstretchable\t0 0 32 32   \n"
      "Tag#1 Tag.svg - 4096x1 plain";  // no line feed at the end; "#" inside a name is no comment
  ImageManifestParseResult const result = ParseImageManifest(text);
  ASSERT_FALSE(result.error) << result.error->line << ": " << result.error->message;
  std::vector<ImageManifestEntry> const expected = {
      {.line = 2, .record = {.name = "Toolbar/Add-Default", .kind = kPlain}, .drawing = "Add.svg",
       .palette = "light", .width = 16, .height = 16},
      {.line = 6, .record = {.name = "Button-Dark", .kind = kStretch, .left = 4, .right = 5, .top = 6, .bottom = 0},
       .drawing = "Button.svg", .palette = "dark", .width = 20, .height = 24},
      {.line = 7, .record = {.name = "Box", .kind = kStretch, .top = 32, .bottom = 32}, .drawing = "Box.svg",
       .palette = std::nullopt, .width = 3, .height = 65},
      {.line = 8, .record = {.name = "Tag#1", .kind = kPlain}, .drawing = "Tag.svg",
       .palette = std::nullopt, .width = 4096, .height = 1},
  };
  EXPECT_EQ(result.entries, expected);
  std::vector<ImageCatalogueRecord> const records = {expected[0].record, expected[1].record, expected[2].record,
                                                     expected[3].record};
  EXPECT_EQ(CatalogueRecordsOf(result.entries), records);
  EXPECT_TRUE(ParseImageManifest("").entries.empty());
  EXPECT_FALSE(ParseImageManifest("# nothing\n\n").error);
}

// Variants of one image agree in size and insets; their drawings and palettes
// may differ.
TEST(ImageManifestTest, AcceptsVariantsThatAgree) {
  std::string const text =
      "Bg-Default-Default a.svg p 20x28 stretchable 8 8 0 0\n"
      "Bg-Default-Dark b.svg q 20x28 stretchable 8 8 0 0\n"
      "Bg-Inactive-Default c.svg p 20x28 stretchable 8 8 0 0\n"
      "Bg-Inactive-Dark c.svg q 20x28 stretchable 8 8 0 0\n"
      "Icon-Default i.svg p 16x16 plain\n"
      "Icon-Dark j.svg - 16x16 plain\n"
      "IconOn-Default i.svg p 18x18 plain\n"  // another image, not a variant of Icon
      "Failure-Default f.svg p 12x12 plain\n";
  ImageManifestParseResult const result = ParseImageManifest(text);
  ASSERT_FALSE(result.error) << result.error->line << ": " << result.error->message;
  EXPECT_EQ(result.entries.size(), 8u);
}

TEST(ImageManifestTest, NamesVariantsAndFiles) {
  struct Case {
    std::string name;
    std::string base;
  };
  std::vector<Case> const cases = {
      {"X-Default", "X"},         {"X-Dark", "X"},           {"X-Default-Default", "X"}, {"X-Default-Dark", "X"},
      {"X-Inactive-Default", "X"}, {"X-Inactive-Dark", "X"}, {"X-Inactive", "X-Inactive"}, {"X", "X"},
      {"-Dark", "-Dark"},         {"X-Dark-Dark", "X-Dark"}, {"Places-Result-Failure-Default", "Places-Result-Failure"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(ImageVariantBaseName(c.name), c.base) << c.name;
  }
  EXPECT_EQ(ImageFileBaseName("a/b/c"), "a--b--c");
  EXPECT_EQ(ImageFileBaseName("plain"), "plain");
}

TEST(ImageManifestTest, RefusesBadLines) {
  struct Case {
    std::string text;
    int64_t line;
    std::string message;
  };
  std::string const fields = "Name a.svg p 20x20 ";
  std::vector<Case> const cases = {
      {"a a.svg p 2x2 plain\nb a.svg p 2x2\n", 2,
       "too few fields after \"b\" (expected DRAWING PALETTE WIDTHxHEIGHT plain|stretchable)"},
      {"a\n", 1, "too few fields after \"a\" (expected DRAWING PALETTE WIDTHxHEIGHT plain|stretchable)"},
      {"a a.png p 2x2 plain\n", 1, "drawing \"a.png\" is not the name of an SVG file beside the manifest"},
      {"a .svg p 2x2 plain\n", 1, "drawing \".svg\" is not the name of an SVG file beside the manifest"},
      {"a x/a.svg p 2x2 plain\n", 1, "drawing \"x/a.svg\" is not the name of an SVG file beside the manifest"},
      {"a a.svg p 20.5x20 plain\n", 1, "size \"20.5x20\" is not WIDTHxHEIGHT in whole points from 1 to 4096"},
      {"a a.svg p 20x20pt plain\n", 1, "size \"20x20pt\" is not WIDTHxHEIGHT in whole points from 1 to 4096"},
      {"a a.svg p 20 plain\n", 1, "size \"20\" is not WIDTHxHEIGHT in whole points from 1 to 4096"},
      {"a a.svg p 0x20 plain\n", 1, "size \"0x20\" is not WIDTHxHEIGHT in whole points from 1 to 4096"},
      {"a a.svg p 20x4097 plain\n", 1, "size \"20x4097\" is not WIDTHxHEIGHT in whole points from 1 to 4096"},
      {fields + "Plain\n", 1, "unknown kind \"Plain\" (expected \"plain\" or \"stretchable\")"},
      {fields + "stretch 1 2 3 4\n", 1, "unknown kind \"stretch\" (expected \"plain\" or \"stretchable\")"},
      {fields + "plain 1\n", 1, "a plain image takes no insets"},
      {fields + "plain # note\n", 1, "a plain image takes no insets"},
      {fields + "stretchable 1 2 3\n", 1, "a stretchable image takes 4 insets (left right top bottom), found 3"},
      {fields + "stretchable 1 2 3 4 5\n", 1, "a stretchable image takes 4 insets (left right top bottom), found 5"},
      {fields + "stretchable 1 2 3 65536\n", 1, "bottom inset \"65536\" is not a whole number from 0 to 65535"},
      {fields + "stretchable -1 2 3 4\n", 1, "left inset \"-1\" is not a whole number from 0 to 65535"},
      {fields + "stretchable 1 +2 3 4\n", 1, "right inset \"+2\" is not a whole number from 0 to 65535"},
      {fields + "stretchable 1 2 3.5 4\n", 1, "top inset \"3.5\" is not a whole number from 0 to 65535"},
      {fields + "stretchable 0 0 0 0\n", 1,
       "a stretchable image needs an inset that is not zero (with none it stretches along no axis)"},
      {fields + "stretchable 10 10 0 0\n", 1, "left and right insets 10+10 leave no middle in a width of 20"},
      {fields + "stretchable 20 0 0 0\n", 1, "left and right insets 20+0 leave no middle in a width of 20"},
      {fields + "stretchable 9 10 0 65535\n", 1, "top and bottom insets 0+65535 leave no middle in a height of 20"},
      {"a a.svg p 2x2 plain\r\n", 1, "carriage return in the line (lines end with a line feed alone)"},
      {"\n\na\x01 a.svg p 2x2 plain\n", 3, "control character 0x01 in the line"},
      {std::string("a\0b a.svg p 2x2 plain\n", 22), 1, "control character 0x00 in the line"},
      {"a a.svg p 2x2 plain\nb\xC3\x28 a.svg p 2x2 plain\n", 2, "the line is not valid UTF-8"},
      {std::string(65536, 'n') + " a.svg p 2x2 plain\n", 1, "the name is longer than 65535 bytes"},
      {"a a.svg p 2x2 plain\n# b\na b.svg q 2x2 plain\n", 3, "\"a\" is already listed on line 1"},
      {"x a.svg p 2x2 plain\na/b a.svg p 2x2 plain\na--b a.svg p 2x2 plain\n", 3,
       "\"a--b\" has the same file name as \"a/b\" on line 2"},
      {"X-Default a.svg p 16x16 plain\nY a.svg p 2x2 plain\nX-Dark a.svg p 16x18 plain\n", 3,
       "variant \"X-Dark\" is 16x18, \"X-Default\" on line 1 is 16x16"},
      {"X-Default a.svg p 16x16 plain\nX-Dark a.svg p 16x16 stretchable 4 4 0 0\n", 2,
       "variant \"X-Dark\" is stretchable 4 4 0 0, \"X-Default\" on line 1 is plain"},
      {"B-Default-Default a.svg p 20x28 stretchable 8 8 0 0\nB-Inactive-Dark a.svg q 20x28 stretchable 8 7 0 0\n", 2,
       "variant \"B-Inactive-Dark\" is stretchable 8 7 0 0, \"B-Default-Default\" on line 1 is stretchable 8 8 0 0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    ImageManifestParseResult const result = ParseImageManifest(c.text);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->line, c.line);
    EXPECT_EQ(result.error->message, c.message);
    EXPECT_TRUE(result.entries.empty());
  }
  // The longest name, and insets that leave a middle of exactly one point, are accepted.
  EXPECT_FALSE(ParseImageManifest(std::string(65535, 'n') + " a.svg p 2x2 plain").error);
  EXPECT_FALSE(ParseImageManifest(fields + "stretchable 10 9 19 0").error);
}

}  // namespace
}  // namespace Main::Ui::FileResource
