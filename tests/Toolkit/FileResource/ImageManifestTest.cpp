#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/FileContents.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"
#include "Toolkit/FileResource/ImageManifest.hpp"

namespace Main::Ui::FileResource {
namespace {

using FileSystem::MakePath;

constexpr auto kPlain = kPlainImageKind;
constexpr auto kStretch = kStretchableImageKind;

TEST(ImageManifestTest, ParsesImagesInOrder) {
  std::string const text =
      "\xEF\xBB\xBF# Images of the toolbar\n"
      "Toolbar/Add-Default plain\n"
      "\n"
      "   \t\n"
      "  # indented comment\n"
      "Button-Dark\tstretchable 4 5 06 65535\n"
      "  Box   stretchable\t0 0 0 0   \n"
      "Tag#1 plain";  // no line feed at the end; "#" inside a name is no comment
  ImageManifestParseResult const result = ParseImageManifest(text);
  ASSERT_FALSE(result.error) << result.error->line << ": " << result.error->message;
  std::vector<ImageCatalogueRecord> const expected = {
      {.name = "Toolbar/Add-Default", .kind = kPlain},
      {.name = "Button-Dark", .kind = kStretch, .left = 4, .right = 5, .top = 6, .bottom = 65535},
      {.name = "Box", .kind = kStretch},
      {.name = "Tag#1", .kind = kPlain},
  };
  EXPECT_EQ(result.records, expected);
  EXPECT_TRUE(ParseImageManifest("").records.empty());
  EXPECT_FALSE(ParseImageManifest("# nothing\n\n").error);
}

TEST(ImageManifestTest, RefusesBadLines) {
  struct Case {
    std::string text;
    int64_t line;
    std::string message;
  };
  std::vector<Case> const cases = {
      {"a plain\nb\n", 2, "missing kind after \"b\" (expected \"plain\" or \"stretchable\")"},
      {"a Plain\n", 1, "unknown kind \"Plain\" (expected \"plain\" or \"stretchable\")"},
      {"a stretch 1 2 3 4\n", 1, "unknown kind \"stretch\" (expected \"plain\" or \"stretchable\")"},
      {"a plain 1\n", 1, "a plain image takes no insets"},
      {"a plain # note\n", 1, "a plain image takes no insets"},
      {"a stretchable 1 2 3\n", 1, "a stretchable image takes 4 insets (left right top bottom), found 3"},
      {"a stretchable 1 2 3 4 5\n", 1, "a stretchable image takes 4 insets (left right top bottom), found 5"},
      {"a stretchable 1 2 3 65536\n", 1, "bottom inset \"65536\" is not a whole number from 0 to 65535"},
      {"a stretchable -1 2 3 4\n", 1, "left inset \"-1\" is not a whole number from 0 to 65535"},
      {"a stretchable 1 +2 3 4\n", 1, "right inset \"+2\" is not a whole number from 0 to 65535"},
      {"a stretchable 1 2 3.5 4\n", 1, "top inset \"3.5\" is not a whole number from 0 to 65535"},
      {"a stretchable 1 2 99999999999999999999 4\n", 1,
       "top inset \"99999999999999999999\" is not a whole number from 0 to 65535"},
      {"a plain\r\n", 1, "carriage return in the line (lines end with a line feed alone)"},
      {"\n\na\x01 plain\n", 3, "control character 0x01 in the line"},
      {std::string("a\0b plain\n", 10), 1, "control character 0x00 in the line"},
      {"a plain\nb\xC3\x28 plain\n", 2, "the line is not valid UTF-8"},
      {std::string(65536, 'n') + " plain\n", 1, "the name is longer than 65535 bytes"},
      {"a plain\n# b\na stretchable 1 1 1 1\n", 3, "\"a\" is already listed on line 1"},
      {"x plain\na/b plain\na--b plain\n", 3, "\"a--b\" has the same file name as \"a/b\" on line 2"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    ImageManifestParseResult const result = ParseImageManifest(c.text);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->line, c.line);
    EXPECT_EQ(result.error->message, c.message);
    EXPECT_TRUE(result.records.empty());
  }
  // The longest name is accepted.
  EXPECT_FALSE(ParseImageManifest(std::string(65535, 'n') + " plain").error);
}

TEST(ImageManifestTest, WritesTheCatalogueOrLeavesTheOutputAlone) {
  Testing::ScratchFolder folder;
  Testing::WriteFileText(folder / "images.manifest", "A plain\nB stretchable 1 2 3 4\n");
  auto const output = MakePath(folder / "Images.cat");
  EXPECT_FALSE(WriteImageCatalogueFromManifest(MakePath(folder / "images.manifest"), output));
  EXPECT_EQ(Testing::ReadFileText(output.GetStdString()),
            EncodeImageCatalogue(
                {{.name = "A"}, {.name = "B", .kind = kStretch, .left = 1, .right = 2, .top = 3, .bottom = 4}}));

  Testing::WriteFileText(folder / "bad.manifest", "A plain\nB stretchable 1 2\n");
  EXPECT_EQ(WriteImageCatalogueFromManifest(MakePath(folder / "bad.manifest"), output),
            folder / "bad.manifest:2: a stretchable image takes 4 insets (left right top bottom), found 2");
  EXPECT_EQ(WriteImageCatalogueFromManifest(MakePath(folder / "none.manifest"), output),
            folder / "none.manifest: cannot read the manifest");
  EXPECT_EQ(WriteImageCatalogueFromManifest(MakePath(folder / "images.manifest"), MakePath(folder / "no/Images.cat")),
            folder / "no/Images.cat: cannot write the catalogue");
  EXPECT_EQ(Testing::ReadFileText(output.GetStdString()).size(), 3u + 11u + 2u);  // still the first catalogue
}

}  // namespace
}  // namespace Main::Ui::FileResource
