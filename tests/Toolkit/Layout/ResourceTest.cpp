#include "Toolkit/Layout/Resource.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Support/FileContents.hpp"
#include "Toolkit/Layout/LayoutPack.hpp"
#include "Toolkit/Layout/Obfuscation.hpp"
#include "Toolkit/TestResourceBundle.hpp"

namespace Main::Ui::Framer {
namespace {

using FileResource::LayoutName;

// A test bundle whose registry is the application's.
class LayoutResources : public Testing::TestResourceBundle {
 public:
  LayoutResources() { MakeApplicationRegistry(); }

  // Writes the file of a resource (making its subfolders).
  void Write(std::string const& name, std::vector<uint8_t> const& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
    Main::Testing::WriteFileText(*this / name, std::string(bytes.begin(), bytes.end()));
  }
};

// The bytes XORed with the key, written out here rather than through the code
// under test.
std::vector<uint8_t> Obfuscated(std::vector<uint8_t> bytes) {
  std::vector<uint8_t> const& key = GetObfuscationKey();
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] ^= key[i % 16];
  }
  return bytes;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, std::vector<uint8_t> const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string const kSample =
    "VIEWS\n"
    "    Title, Field\n"
    "HLAYOUT\n"
    "    Title, Field:\n"
    "        x = Bounds.x + 20\n"
    "        width = auto\n";

// Printable text that DEFLATE cannot shrink much, from a fixed seed.
std::string NoisyText(size_t length) {
  std::string text;
  uint32_t state = 12345;
  while (text.size() < length) {
    state = state * 1103515245u + 12345u;
    char const c = static_cast<char>(' ' + (state >> 16) % 95);
    text += (text.size() % 80 == 79) ? '\n' : c;
  }
  return text;
}

std::string Repeated(std::string const& piece, size_t atLeast) {
  std::string text;
  while (text.size() < atLeast) {
    text += piece;
  }
  return text;
}

TEST(LayoutResourceTest, PackedTextsReadBackThroughTheRegistry) {
  struct Case {
    LayoutName name;
    std::string text;
  };
  std::vector<Case> const cases = {
      {LayoutName("Empty.layout"), ""},
      {LayoutName("Settings.layout"), kSample},
      {LayoutName("Windows.layout"), "VIEWS\r\n    A\r\nLAYOUT\r\n    A:\r\n        x = 0\r\n"},
      {LayoutName("Unicode.layout"), "// Größe — 日本語 ✓ 🎉\n\xEF\xBB\xBFVIEWS\n"},
      {LayoutName("One byte.layout"), "\n"},
      // Inflates to several times the inflater's 256 KiB buffer from a few KiB.
      {LayoutName("Long.layout"), Repeated(kSample, 1'100'000)},
      {LayoutName("Noisy.layout"), NoisyText(300'000)},
      {LayoutName("Rows/History-DefaultRow.layout"), kSample},
  };
  LayoutResources resources;
  for (Case const& c : cases) {
    resources.Write(std::string(c.name.GetText()), PackLayoutText(c.text));
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.name.GetText()));
    Main::String const text = TextFromObfuscatedResourceName(c.name);
    EXPECT_EQ(text.GetSize(), static_cast<int64_t>(c.text.size()));
    EXPECT_TRUE(text.GetStdString() == c.text);
  }
}

// Any raw DEFLATE stream under the key is read, whatever wrote it.
TEST(LayoutResourceTest, ReadsRawDeflateStreamsUnderTheKey) {
  struct Case {
    char const* name;
    std::vector<uint8_t> stream;
    std::string text;
  };
  std::vector<Case> const cases = {
      {"empty fixed-code block", {0x03, 0x00}, ""},
      {"fixed-code block", {0xcb, 0xc8, 0x04, 0x00}, "hi"},
      {"stored block", {0x01, 0x02, 0x00, 0xfd, 0xff, 'h', 'i'}, "hi"},
      {"stored block, then the final one",
       {0x00, 0x01, 0x00, 0xfe, 0xff, 'h', 0x01, 0x01, 0x00, 0xfe, 0xff, 'i'},
       "hi"},
      {"stored block longer than the key",
       Concat({0x01, 0x14, 0x00, 0xeb, 0xff},
              {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}),
       "0123456789abcdefghij"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Main::String> const text = TextFromObfuscatedBytesQ(Obfuscated(c.stream));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->GetStdString(), c.text);
  }
}

TEST(LayoutResourceTest, StreamsThatDoNotEndOrAreNotUtf8GiveNoText) {
  EXPECT_EQ(TextFromObfuscatedBytesQ({}), std::nullopt);
  // Every proper prefix of a good resource: the stream has not ended yet.
  std::vector<uint8_t> const good = PackLayoutText(kSample);
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(TextFromObfuscatedBytesQ(std::vector<uint8_t>(good.begin(), good.begin() + length)), std::nullopt);
  }
  ASSERT_TRUE(TextFromObfuscatedBytesQ(good).has_value());
  for (std::string const bad : {"VIEWS\xff\n", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "ok\xf4\x90\x80\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(TextFromObfuscatedBytesQ(PackLayoutText(bad)), std::nullopt);
  }
}

// The first frame of a failed check's backtrace is the function with the check
// (or, with no exported name of its own, the one it calls).
std::string FailedIn(std::string const& function) { return "Check failed\n([^\n]*\n)?[^\n]*" + function; }

TEST(LayoutResourceDeathTest, BrokenResourcesStopTheProgram) {
  using ::testing::AllOf;
  using ::testing::ContainsRegex;
  using ::testing::HasSubstr;
  using ::testing::Not;
  // The log entry names the resource, then the check stops the program.
  auto const couldNotRead = ContainsRegex(
      "ERROR: Could not read layout from resource name: Broken\\.layout\n[^\n]*" +
      FailedIn("TextFromObfuscatedResourceName"));
  // Damaged data stops the program at once, without that entry.
  auto const damaged =
      AllOf(ContainsRegex(FailedIn("TextFromObfuscatedBytesQ")), Not(HasSubstr("Could not read layout")));
  std::vector<uint8_t> const good = PackLayoutText(Repeated(kSample, 2000));

  struct Case {
    char const* name;
    std::function<void(LayoutResources&)> make;
    ::testing::Matcher<std::string const&> expected;
  };
  std::vector<Case> const cases = {
      {"empty file", [](LayoutResources& r) { r.Write("Broken.layout", {}); }, couldNotRead},
      {"stream cut short",
       [&](LayoutResources& r) {
         r.Write("Broken.layout", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
       },
       couldNotRead},
      {"text not UTF-8", [](LayoutResources& r) { r.Write("Broken.layout", PackLayoutText("VIEWS\xff\n")); },
       couldNotRead},
      {"a folder", [](LayoutResources& r) { std::filesystem::create_directory(r / "Broken.layout"); },
       couldNotRead},
      {"reserved block type", [](LayoutResources& r) { r.Write("Broken.layout", Obfuscated({0x07, 0x00})); },
       damaged},
      {"stored block whose length check fails",
       [](LayoutResources& r) { r.Write("Broken.layout", Obfuscated({0x01, 0x02, 0x00, 0x00, 0x00, 'h', 'i'})); },
       damaged},
      {"byte after the end of the stream",
       [](LayoutResources& r) { r.Write("Broken.layout", Concat(PackLayoutText("hi"), {0x00})); }, damaged},
      {"no such resource", [](LayoutResources&) {}, ContainsRegex(FailedIn("GetBundleResourceForFileName"))},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          LayoutResources resources;
          c.make(resources);
          TextFromObfuscatedResourceName(LayoutName("Broken.layout"));
        },
        c.expected);
  }
  // Without an application registry there is nothing to read from.
  EXPECT_DEATH(TextFromObfuscatedResourceName(LayoutName("Settings.layout")), FailedIn("GetApplicationRegistry"));
}

}  // namespace
}  // namespace Main::Ui::Framer
