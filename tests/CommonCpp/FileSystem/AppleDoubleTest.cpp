/*
 * Checks the AppleDouble image format and the packing and unpacking of a file's extended
 * attributes. Image tests read and write big-endian fields at fixed offsets, both to check the
 * layout and to damage valid images, and decoding must refuse every cut-short or damaged image.
 * File tests run in a SampleTree and are skipped when the file system takes no user attributes.
 * They check that packing stores user attributes without their prefix, packs items that have none
 * as the empty template, and does not follow links, and that unpacking restores the attributes and
 * refuses bad input.
 */
#include <gtest/gtest.h>

#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <cstring>
#include <functional>
#include <sys/xattr.h>

namespace Main::FileSystem {
namespace {

using Bytes = std::vector<uint8_t>;
using Attribute = Main::Platform::ExtendedAttribute;

Path P(std::string const& text) { return MakePath(std::string(text)); }

Bytes B(std::string const& text) { return Bytes(text.begin(), text.end()); }

// Reads a big-endian 32-bit value, with the byte at the offset as the most significant.
uint32_t Read32(Bytes const& image, size_t at) {
  return (uint32_t{image[at]} << 24) | (uint32_t{image[at + 1]} << 16) | (uint32_t{image[at + 2]} << 8) |
         image[at + 3];
}

// Inverse of Read32: pass 0 writes bits 24 to 31 and pass 3 writes the low byte.
void Write32(Bytes& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
}

// Attributes are compared in order, so equal sets in different orders count as different.
bool SameContents(AppleDoubleContents const& a, AppleDoubleContents const& b) {
  if (a.finderInfo != b.finderInfo || a.resourceFork != b.resourceFork ||
      a.attributes.size() != b.attributes.size()) {
    return false;
  }
  for (size_t i = 0; i < a.attributes.size(); ++i) {
    if (a.attributes[i].name != b.attributes[i].name || a.attributes[i].value != b.attributes[i].value) {
      return false;
    }
  }
  return true;
}

// The expected image is built in pieces: leading header bytes, a 16-character filler text, an
// entry table, zero fill to 84, a 20-byte piece, then zeros up to 120 bytes.
TEST(AppleDoubleImageTest, EmptyTemplateIsTheCompactEmptyImage) {
  Bytes expected = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
  for (char c : std::string("Mac OS X        ")) {
    expected.push_back(static_cast<uint8_t>(c));
  }
  Bytes const entries = {0, 2, 0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0, 70, 0, 0, 0, 2, 0, 0, 0, 120, 0, 0, 0, 0};
  expected.insert(expected.end(), entries.begin(), entries.end());
  expected.resize(84, 0);  // Finder information and padding
  Bytes const header = {'A', 'T', 'T', 'R', 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 120, 0, 0, 0, 0};
  expected.insert(expected.end(), header.begin(), header.end());
  expected.resize(120, 0);
  EXPECT_EQ(EmptyAppleDoubleTemplate, expected);
}

TEST(AppleDoubleImageTest, AttributesUseTheCompactLayout) {
  // One attribute with a 21-byte name (NUL included) and a 61-byte value: the
  // entry takes 32 bytes, so the value starts at 152 and the image ends at 213.
  AppleDoubleContents contents;
  contents.attributes.push_back({"com.apple.quarantine", Bytes(61, 'q')});
  std::optional<Bytes> const image = EncodeAppleDoubleQ(contents);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 213u);
  EXPECT_EQ(Read32(*image, 26), 9u);
  EXPECT_EQ(Read32(*image, 30), 50u);
  // Worked number: the Finder entry starts at 50 and the data ends at 213, so its length is 213 -
  // 50 = 163.
  EXPECT_EQ(Read32(*image, 34), 163u);  // Finder information runs to the end of the data
  EXPECT_EQ(Read32(*image, 38), 2u);
  EXPECT_EQ(Read32(*image, 42), 213u);
  EXPECT_EQ(Read32(*image, 46), 0u);
  // 152 + 61 = 213, so the attribute value is the last thing in the image.
  EXPECT_EQ(Read32(*image, 92), 213u);   // total size
  EXPECT_EQ(Read32(*image, 96), 152u);   // data start
  EXPECT_EQ(Read32(*image, 100), 61u);   // data length
  EXPECT_EQ((*image)[119], 1);           // one attribute
  EXPECT_EQ(Read32(*image, 120), 152u);  // its value's offset
  EXPECT_EQ(Read32(*image, 124), 61u);
  // The name length byte counts the NUL. The name takes bytes 131 to 151, so the value at 152
  // follows it directly.
  EXPECT_EQ((*image)[130], 21);
  EXPECT_EQ(std::memcmp(image->data() + 131, "com.apple.quarantine\0", 21), 0);
  EXPECT_EQ((*image)[152], 'q');

  // Finder information and a resource fork go to their own entries.
  AppleDoubleContents withFork = contents;
  withFork.finderInfo[0] = 'T';
  withFork.resourceFork = B("fork");
  std::optional<Bytes> const forked = EncodeAppleDoubleQ(withFork);
  ASSERT_TRUE(forked);
  // The 4-byte fork is appended after the attribute data: 213 + 4 = 217, with the fork entry at
  // offset 213 and length 4.
  EXPECT_EQ(forked->size(), 217u);
  EXPECT_EQ((*forked)[50], 'T');
  EXPECT_EQ(Read32(*forked, 42), 213u);
  EXPECT_EQ(Read32(*forked, 46), 4u);
  EXPECT_EQ(std::memcmp(forked->data() + 213, "fork", 4), 0);
}

// MakeAppleDoubleContents moves the FinderInfo and ResourceFork attributes into their own fields,
// leaving 4 of the 6 as plain attributes. The rest include an empty value, a non-ASCII name and a
// 254-byte name, which is the longest that fits because the length byte also counts the NUL.
TEST(AppleDoubleImageTest, RoundTripsAndMapsSpecialAttributes) {
  Bytes finderInfo(32, 0);
  finderInfo[8] = 0x40;
  std::vector<Attribute> const attributes = {
      {"a", B("1")},
      {"empty", {}},
      {"com.apple.FinderInfo", finderInfo},
      {"binary\xff", Bytes{0, 1, 2, 0, 255}},
      {std::string(254, 'n'), Bytes(1000, 7)},
      {"com.apple.ResourceFork", B("resource")},
  };
  AppleDoubleContents const contents = MakeAppleDoubleContents(attributes);
  EXPECT_EQ(contents.finderInfo[8], 0x40);
  EXPECT_EQ(contents.resourceFork, B("resource"));
  EXPECT_EQ(contents.attributes.size(), 4u);

  std::optional<Bytes> const image = EncodeAppleDoubleQ(contents);
  ASSERT_TRUE(image);
  std::optional<AppleDoubleContents> const decoded = DecodeAppleDoubleQ(image->data(), image->size());
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(SameContents(*decoded, contents));

  // Turning the contents back into a list puts FinderInfo first and ResourceFork last, whatever
  // order the input had.
  std::vector<Attribute> const back = MakeExtendedAttributeList(*decoded);
  ASSERT_EQ(back.size(), attributes.size());
  EXPECT_EQ(back.front().name, "com.apple.FinderInfo");
  EXPECT_EQ(back.back().name, "com.apple.ResourceFork");

  // The empty template decodes to nothing at all.
  std::optional<AppleDoubleContents> const empty =
      DecodeAppleDoubleQ(EmptyAppleDoubleTemplate.data(), EmptyAppleDoubleTemplate.size());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(MakeExtendedAttributeList(*empty).empty());

  // Names the format cannot carry.
  for (std::string const& name : {std::string(), std::string(255, 'n'), std::string("a\0b", 3)}) {
    AppleDoubleContents bad;
    bad.attributes.push_back({name, B("v")});
    EXPECT_FALSE(EncodeAppleDoubleQ(bad)) << name.size();
  }
}

TEST(AppleDoubleImageTest, MalformedImagesAreRefused) {
  AppleDoubleContents contents;
  contents.attributes.push_back({"first", B("value-1")});
  contents.attributes.push_back({"second", B("value-2")});
  contents.resourceFork = B("fork");
  Bytes const valid = *EncodeAppleDoubleQ(contents);
  ASSERT_TRUE(DecodeAppleDoubleQ(valid.data(), valid.size()));
  // The first attribute entry sits at 120. Its value offset is at +0, its value length at +4, its
  // name length byte at +10 and its name from +11.
  size_t const firstEntry = 120;
  uint32_t const dataStart = Read32(valid, 96);
  uint32_t const totalSize = Read32(valid, 92);

  // Every cut-short image (the resource fork runs to the very end).
  for (size_t size = 0; size < valid.size(); ++size) {
    Bytes const cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(DecodeAppleDoubleQ(cut.data(), cut.size())) << size;
  }

  struct Case {
    char const* what;
    std::function<void(Bytes&)> damage;
  };
  std::vector<Case> const cases = {
      {"magic", [](Bytes& b) { b[3] = 0x08; }},
      {"version", [](Bytes& b) { Write32(b, 4, 0x00010000); }},
      {"entry count past the end", [](Bytes& b) { b[24] = 0xFF; }},
      {"Finder entry past the end", [](Bytes& b) { Write32(b, 30, 0xFFFFFFF0); }},
      {"Finder entry length overflow", [](Bytes& b) { Write32(b, 34, 0xFFFFFFFF); }},
      {"Finder entry too short", [](Bytes& b) { Write32(b, 34, 31); }},
      {"Finder entry moved", [](Bytes& b) { Write32(b, 30, 52); }},
      {"two Finder entries", [](Bytes& b) { Write32(b, 38, 9); }},
      {"resource fork past the end", [](Bytes& b) { Write32(b, 46, 5); }},
      {"attribute magic", [](Bytes& b) { b[84] = 'X'; }},
      {"total size past the end", [&](Bytes& b) { Write32(b, 92, static_cast<uint32_t>(b.size()) + 1); }},
      {"data start inside the header", [](Bytes& b) { Write32(b, 96, 100); }},
      {"data start past the total", [&](Bytes& b) { Write32(b, 96, totalSize + 1); }},
      {"data length past the total", [&](Bytes& b) { Write32(b, 100, totalSize); }},
      {"more attributes than entries", [](Bytes& b) { b[119] = 3; }},
      {"value before the data", [&](Bytes& b) { Write32(b, firstEntry, dataStart - 4); }},
      {"value past the total", [&](Bytes& b) { Write32(b, firstEntry + 4, totalSize); }},
      {"value offset overflow",
       [&](Bytes& b) {
         // 0xFFFFFFF0 plus a length of 0x20 wraps past 32 bits, so decoding must refuse it and not
         // take the sum as in range.
         Write32(b, firstEntry, 0xFFFFFFF0);
         Write32(b, firstEntry + 4, 0x20);
       }},
      {"name length 0", [&](Bytes& b) { b[firstEntry + 10] = 0; }},
      {"empty name", [&](Bytes& b) { b[firstEntry + 10] = 1; }},
      {"name without its NUL", [&](Bytes& b) { b[firstEntry + 11 + 5] = 'x'; }},
      {"NUL inside the name", [&](Bytes& b) { b[firstEntry + 11 + 2] = 0; }},
      {"name past the entries", [&](Bytes& b) { b[firstEntry + 10] = 0xFF; }},
  };
  // Each damage is applied to a fresh copy, so every case breaks exactly one field.
  for (Case const& c : cases) {
    Bytes damaged = valid;
    c.damage(damaged);
    EXPECT_FALSE(DecodeAppleDoubleQ(damaged.data(), damaged.size())) << c.what;
  }
  // A null image with zero size is refused and not read.
  EXPECT_FALSE(DecodeAppleDoubleQ(nullptr, 0));
}

class AppleDoubleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tree_.HasAttributes()) {
      GTEST_SKIP() << "the temporary file system takes no user attributes";
    }
  }

  // lgetxattr reads the link itself and not its target. Any failure, including a value longer than
  // 256 bytes, gives nullopt.
  std::optional<std::string> GetAttribute(std::string const& path, std::string const& name) {
    char value[256];
    ssize_t const size = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (size < 0) {
      return std::nullopt;
    }
    return std::string(value, static_cast<size_t>(size));
  }

  Testing::SampleTree const tree_;
  // Declared after tree_, so the scratch path is built once the tree exists.
  Path const scratch_ = P(tree_.Scratch() / "scratch.ad");
};

TEST_F(AppleDoubleFileTest, PacksUserAttributesWithoutPrefixAndUnpacksThemBack) {
  AppleDoublePackResult const packed = PackAppleDouble(P(tree_ / "attributes.txt"), scratch_);
  ASSERT_TRUE(packed.succeeded);
  EXPECT_FALSE(packed.isEmpty);
  std::optional<Bytes> const image = ReadFileQ(scratch_);
  ASSERT_TRUE(image);
  std::optional<AppleDoubleContents> const contents = DecodeAppleDoubleQ(image->data(), image->size());
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->attributes.size(), 1u);
  EXPECT_EQ(contents->attributes[0].name, Testing::SampleTree::kAttributeName);
  EXPECT_EQ(contents->attributes[0].value, B(Testing::SampleTree::kAttributeValue));

  Path const target = P(tree_.Scratch() / "restored");
  ASSERT_TRUE(CreateEmptyFile(target));
  // Unpacking puts back the "user." prefix that packing removed.
  ASSERT_TRUE(UnpackAppleDouble(target, scratch_));
  EXPECT_EQ(GetAttribute(target.GetStdString(), std::string("user.") + Testing::SampleTree::kAttributeName),
            Testing::SampleTree::kAttributeValue);
}

TEST_F(AppleDoubleFileTest, ItemsWithoutUserAttributesPackToTheTemplate) {
  // Attributes of other namespaces are not archived (the trusted one needs root).
  ::setxattr((tree_ / "file.txt").c_str(), "trusted.quorvane", "t", 1, 0);
  // A link is packed itself, never its target.
  ASSERT_EQ(::symlink("attributes.txt", (tree_ / "attributes-link").c_str()), 0);
  // Each item must pack to exactly the empty template, with isEmpty set.
  for (std::string const item : {"file.txt", "folder", "dangling", "attributes-link"}) {
    AppleDoublePackResult const packed = PackAppleDouble(P(tree_ / item), scratch_);
    EXPECT_TRUE(packed.succeeded) << item;
    EXPECT_TRUE(packed.isEmpty) << item;
    EXPECT_EQ(ReadFileQ(scratch_), EmptyAppleDoubleTemplate) << item;
  }
  // An item that does not exist makes packing fail.
  EXPECT_FALSE(PackAppleDouble(P(tree_ / "missing"), scratch_).succeeded);
}

TEST_F(AppleDoubleFileTest, PackReplacesTheTargetWithoutFollowingALink) {
  // The target is first a link to file.txt. Packing must replace the link with a regular file and
  // leave file.txt holding "hello".
  ASSERT_EQ(::symlink((tree_ / "file.txt").c_str(), scratch_.GetCString()), 0);
  ASSERT_TRUE(PackAppleDouble(P(tree_ / "attributes.txt"), scratch_).succeeded);
  EXPECT_EQ(GetFileKindQ(scratch_), FileKind::RegularFile);
  EXPECT_EQ(ReadFileQ(P(tree_ / "file.txt")), B("hello"));
}

TEST_F(AppleDoubleFileTest, UnpackRefusesMissingItemsAndMalformedImages) {
  Path const target = P(tree_ / "file.txt");
  Path const image = P(tree_.Scratch() / "image");
  EXPECT_FALSE(UnpackAppleDouble(target, image));  // no image file
  ASSERT_TRUE(PackAppleDouble(P(tree_ / "attributes.txt"), image).succeeded);
  EXPECT_FALSE(UnpackAppleDouble(P(tree_ / "missing"), image));

  Bytes truncated = *ReadFileQ(image);
  // Dropping the last byte makes the image malformed. The refused unpack must then leave the
  // target without the attribute.
  truncated.resize(truncated.size() - 1);
  ASSERT_TRUE(WriteFile(image, truncated));
  EXPECT_FALSE(UnpackAppleDouble(target, image));
  EXPECT_FALSE(GetAttribute(target.GetStdString(), std::string("user.") + Testing::SampleTree::kAttributeName));
}

}  // namespace
}  // namespace Main::FileSystem
