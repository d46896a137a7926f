/*
 * Checks how layout text becomes a packed resource and back. PackLayoutText compresses the text
 * into a raw DEFLATE stream and XORs it with a fixed 16-byte key that restarts every 16 bytes, and
 * the reading function undoes both steps. PackLayoutFile does the same from one file to another
 * and returns an error text, or nullopt on success. The tests pin the key's shape, the exact bytes
 * for tiny inputs, round trips over varied texts, and failures that leave no output file.
 */
#include "Toolkit/Layout/LayoutPack.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Support/FileContents.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/Layout/Obfuscation.hpp"
#include "Toolkit/Layout/Resource.hpp"

namespace Main::Ui::Framer {
namespace {

using FileSystem::MakePath;

TEST(LayoutObfuscationTest, KeyRepeatsEverySixteenBytesAndUndoesItself) {
  std::vector<uint8_t> const& key = GetObfuscationKey();
  ASSERT_EQ(key.size(), 16u);
  // The key is one shared vector: each call returns the same object.
  EXPECT_EQ(&GetObfuscationKey(), &key);
  // A key of zeros would leave the stream readable as it is.
  EXPECT_NE(key, std::vector<uint8_t>(16, 0));

  // 33 zero bytes are 2×16 + 1, so the XOR yields the key twice and then key[0], which shows the
  // key restarts at every sixteenth byte. A second XOR restores the zeros.
  std::vector<uint8_t> bytes(33, 0);
  XorWithObfuscationKey(bytes);
  std::vector<uint8_t> expected = key;
  expected.insert(expected.end(), key.begin(), key.end());
  expected.push_back(key[0]);
  EXPECT_EQ(bytes, expected);
  XorWithObfuscationKey(bytes);
  EXPECT_EQ(bytes, std::vector<uint8_t>(33, 0));

  // An empty buffer is accepted and stays empty.
  std::vector<uint8_t> empty;
  XorWithObfuscationKey(empty);
  EXPECT_TRUE(empty.empty());
}

// The resource is the text's raw DEFLATE stream (no zlib header or trailer)
// under the key.
TEST(LayoutPackTest, WritesRawDeflateUnderTheKey) {
  std::vector<uint8_t> const& key = GetObfuscationKey();
  // Byte i of the stream is XORed with key[i], so each expected value is written as a stream byte
  // ^ a key byte.
  EXPECT_EQ(PackLayoutText(""), (std::vector<uint8_t>{uint8_t(0x03 ^ key[0]), uint8_t(0x00 ^ key[1])}));
  EXPECT_EQ(PackLayoutText("hi"), (std::vector<uint8_t>{uint8_t(0xcb ^ key[0]), uint8_t(0xc8 ^ key[1]),
                                                        uint8_t(0x04 ^ key[2]), uint8_t(0x00 ^ key[3])}));
}

TEST(LayoutPackTest, TextsRoundTrip) {
  std::string long_;
  // Adds rows until the text passes 700,000 bytes, so the stream crosses the key boundary many
  // times.
  for (int i = 0; long_.size() < 700'000; ++i) {
    long_ += "Row" + std::to_string(i) + ":\n    x = Bounds.x + " + std::to_string(i % 97) + "px\n";
  }
  std::vector<std::string> const texts = {
      "",
      "\n",
      "VIEWS\n    Title\nLAYOUT\n    Title:\n        x = 0\n",
      "VIEWS\r\n    A\r\n",
      "// Größe — 日本語 ✓ 🎉\n",
      "\xEF\xBB\xBF// a byte-order mark stays\n",
      long_,
  };
  for (std::string const& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    std::optional<Main::String> const back = TextFromObfuscatedBytesQ(PackLayoutText(text));
    ASSERT_TRUE(back.has_value());
    // Compared with == inside EXPECT_TRUE, so a failure does not print the whole long text.
    EXPECT_TRUE(back->GetStdString() == text);
  }
}

TEST(LayoutPackTest, PacksAFileByteForByte) {
  Testing::ScratchFolder scratch;
  std::string const text = "\xEF\xBB\xBFVIEWS\r\n    Größe\n";
  Testing::WriteFileText(scratch / "Sizes.layout-text", text);
  Testing::WriteFileText(scratch / "Sizes.layout", "an older resource");
  // A nullopt result means success. The existing destination is replaced, and the bytes written
  // match PackLayoutText of the file's exact bytes, byte-order mark and CRLF included.
  EXPECT_EQ(PackLayoutFile(MakePath(scratch / "Sizes.layout-text"), MakePath(scratch / "Sizes.layout")),
            std::nullopt);
  std::vector<uint8_t> const written = Testing::ReadFileBytes(scratch / "Sizes.layout");
  EXPECT_EQ(written, PackLayoutText(text));
  std::optional<Main::String> const back = TextFromObfuscatedBytesQ(written);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->GetStdString(), text);
}

TEST(LayoutPackTest, RefusesWhatItCannotReadOrWrite) {
  Testing::ScratchFolder scratch;
  Testing::WriteFileText(scratch / "Good.layout-text", "VIEWS\n");
  Testing::WriteFileText(scratch / "Latin1.layout-text", "Gr\xf6\xdf" "e\n");
  scratch.MakeFolder("Folder.layout-text");
  struct Case {
    std::string source;
    std::string destination;
    std::string message;
  };
  std::vector<Case> const cases = {
      {"Missing.layout-text", "Out.layout", "cannot read " + scratch / "Missing.layout-text"},
      {"Folder.layout-text", "Out.layout", "cannot read " + scratch / "Folder.layout-text"},
      {"Latin1.layout-text", "Out.layout", scratch / "Latin1.layout-text" + ": not UTF-8 text"},
      {"Good.layout-text", "No folder/Out.layout", "cannot write " + scratch / "No folder/Out.layout"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.source);
    // Each failure returns a message naming the path that failed, and no destination file exists
    // afterwards.
    EXPECT_EQ(PackLayoutFile(MakePath(scratch / c.source), MakePath(scratch / c.destination)), c.message);
    EXPECT_FALSE(std::filesystem::exists(scratch / c.destination));
  }
}

}  // namespace
}  // namespace Main::Ui::Framer
