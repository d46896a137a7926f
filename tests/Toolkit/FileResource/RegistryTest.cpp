#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Support/BuiltResources.hpp"
#include "Support/FileContents.hpp"
#include "Support/KeptEnvironment.hpp"
#include "Support/NormalUser.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/FileResource/ImageCatalogue.hpp"
#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/TestResourceBundle.hpp"

namespace Main::Ui::FileResource {
namespace {

using FileSystem::MakePath;
using Main::Testing::ReadFileText;
using Main::Testing::WriteFileText;

// A test bundle whose registry has the catalogue loaded.
class TestBundle : public Testing::TestResourceBundle {
 public:
  void WriteCatalogue(std::string const& bytes) const { WriteFileText(*this / "Images.cat", bytes); }

  // A registry over this bundle with the catalogue loaded.
  RegistryImp& Load() {
    RegistryImp& registry = MakeRegistry();
    registry.LoadImageCatalogue();
    return registry;
  }
};

std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

constexpr auto kPlain = kPlainImageKind;
constexpr auto kStretch = kStretchableImageKind;

TEST(ImageCatalogueTest, EncodesLittleEndianRecords) {
  std::vector<ImageCatalogueRecord> const records = {
      {.name = "ab", .kind = kPlain},
      {.name = "c", .kind = kStretch, .left = 1, .right = 0x0203, .top = 0, .bottom = 65535},
      {.name = "", .kind = kPlain},
  };
  std::string const plainAb = Bytes({2, 0, 'a', 'b', 0});
  std::string const stretchableC = Bytes({1, 0, 'c', 1, /* insets */ 1, 0, 3, 2, 0, 0, 255, 255});
  std::string const plainEmpty = Bytes({0, 0, 0});
  EXPECT_EQ(EncodeImageCatalogue(records), plainAb + stretchableC + plainEmpty);
  EXPECT_EQ(EncodeImageCatalogue({}), "");
  std::string const longest(kMaxImageNameLength, 'n');
  EXPECT_EQ(EncodeImageCatalogue({{.name = Main::String(std::string(longest))}}).size(), 2 + longest.size() + 1);
}

TEST(ImageCatalogueTest, WrittenCatalogueReadsBackIdentically) {
  struct Case {
    ImageCatalogueRecord record;
    ImageCatalogueEntry expected;
  };
  std::vector<Case> const cases = {
      {{.name = "Toolbar/Add-Default", .kind = kPlain}, {{}, kPlain, AxisMask::None}},
      {{.name = "", .kind = kPlain}, {{}, kPlain, AxisMask::None}},
      {{.name = "Box-Zero", .kind = kStretch}, {{0, 0, 0, 0}, kStretch, AxisMask::None}},
      {{.name = "Box-Left", .kind = kStretch, .left = 4}, {{4, 0, 0, 0}, kStretch, AxisMask::Horizontal}},
      {{.name = "Box-Right", .kind = kStretch, .right = 1}, {{0, 1, 0, 0}, kStretch, AxisMask::Horizontal}},
      {{.name = "Box-TopBottom", .kind = kStretch, .top = 3, .bottom = 3},
       {{0, 0, 3, 3}, kStretch, AxisMask::Vertical}},
      {{.name = "Box-LeftBottom", .kind = kStretch, .left = 1, .bottom = 1}, {{1, 0, 0, 1}, kStretch, AxisMask::Both}},
      {{.name = "Große Box", .kind = kStretch, .left = 65535, .right = 258, .top = 7, .bottom = 256},
       {{65535, 258, 7, 256}, kStretch, AxisMask::Both}},
  };
  std::vector<ImageCatalogueRecord> records;
  ImageCatalogue expected;
  for (Case const& c : cases) {
    records.push_back(c.record);
    expected[c.record.name] = c.expected;
  }
  // The same name again: the later record wins, also from stretchable to plain and back.
  records.push_back({.name = "Box-Left", .kind = kPlain});
  expected["Box-Left"] = {{}, kPlain, AxisMask::None};
  records.push_back({.name = "Toolbar/Add-Default", .kind = kStretch, .top = 2});
  expected["Toolbar/Add-Default"] = {{0, 0, 2, 0}, kStretch, AxisMask::Vertical};

  TestBundle bundle;
  ASSERT_TRUE(WriteImageCatalogue(MakePath(bundle / "Images.cat"), records));
  RegistryImp& registry = bundle.Load();
  EXPECT_EQ(registry.GetImageCatalogue(), expected);
  for (Case const& c : cases) {
    Main::String const& name = c.record.name;
    SCOPED_TRACE(name.GetStdString());
    ImageCatalogueEntry const& entry = expected.at(name);
    EXPECT_EQ(registry.GetImageEntryKind(name), entry.kind);
    EXPECT_EQ(registry.GetImageAxisMask(name), entry.axisMask);
    if (entry.kind == kStretch) {
      EXPECT_EQ(registry.GetImageInsets(name), entry.insets);
    }
  }
}

TEST(ImageCatalogueTest, EmptyCatalogueLoadsNothing) {
  TestBundle bundle;
  bundle.WriteCatalogue("");
  EXPECT_TRUE(bundle.Load().GetImageCatalogue().empty());
}

// A failed check whose report starts in the named function (or in a helper
// it calls, whose frame has no exported name).
std::string FailedIn(std::string const& function) { return "Check failed\n([^\n]*\n)?[^\n]*" + function; }

TEST(ImageCatalogueDeathTest, MalformedCatalogueStopsTheProgram) {
  std::string const failedInReader = FailedIn("ReadImageCatalogue");
  std::string const good = EncodeImageCatalogue({{.name = "a", .kind = kPlain}, {.name = "b", .kind = kStretch}});
  struct Case {
    char const* name;
    std::string bytes;
  };
  std::vector<Case> const cases = {
      {"stray byte after the last record", good + '\x01'},
      {"name shorter than its length", Bytes({5, 0, 'a', 'b', 'c'})},
      {"kind missing", Bytes({1, 0, 'a'})},
      {"kind 2", Bytes({1, 0, 'a', 2})},
      {"kind 255 after a good record", good + Bytes({1, 0, 'c', 255})},
      {"insets missing", Bytes({1, 0, 'a', 1})},
      {"last inset cut in half", Bytes({1, 0, 'a', 1, 1, 0, 2, 0, 3, 0, 4})},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          TestBundle bundle;
          bundle.WriteCatalogue(c.bytes);
          bundle.Load();
        },
        failedInReader);
  }
  // No catalogue at all, and a catalogue that cannot be read.
  EXPECT_DEATH(
      {
        TestBundle bundle;
        bundle.Load();
      },
      FailedIn("GetBundleResourceForFileName"));
  EXPECT_DEATH(
      {
        TestBundle bundle;
        std::filesystem::create_directory(bundle / "Images.cat");
        bundle.Load();
      },
      failedInReader);
}

TEST(RegistryTest, FindsResourcesInTheBundleFolder) {
  TestBundle bundle;
  bundle.WriteCatalogue("");
  WriteFileText(bundle / "Main.layout", "main");
  std::filesystem::create_directory(bundle / "Places");
  WriteFileText(bundle / "Places/Row.layout", "row");
  WriteFileText(bundle / "README", "plain name");
  Registry& registry = bundle.Load();

  EXPECT_EQ(registry.GetResourcePath("Main.layout").GetStdString(), bundle / "Main.layout");
  EXPECT_EQ(ReadFileText(registry.GetResourcePath("Places/Row.layout").GetStdString()), "row");
  EXPECT_EQ(ReadFileText(registry.GetResourcePath("README").GetStdString()), "plain name");

  BundleRegistryDelegate delegate(bundle.GetBundle());
  EXPECT_EQ(delegate.GetResourceFolderPath().GetStdString(), bundle.GetResources());
}

TEST(RegistryTest, MainBundleIsTheResourcesFolderBesideTheExecutable) {
  BundleRegistryDelegate delegate(FileSystem::GetMainBundle());
  std::filesystem::path const executable = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(delegate.GetResourceFolderPath().GetStdString(), (executable.parent_path() / "Resources").string());
}

// A test run as the user nobody loads the build's resources also when the
// build folder is closed to others, as a checkout in root's home is.
TEST(RegistryTest, AsTheUserNobodyTheBuiltResourcesLoadAlsoFromAClosedBuildFolder) {
  // Root names a copy of the build's resources in a folder only root reaches.
  std::optional<Main::Testing::ScratchFolder> closed;
  TestSupport::KeptEnvironment named;
  struct Restore {
    TestSupport::KeptEnvironment const& kept;
    ~Restore() { kept.Restore(); }
  } const restore{named};
  if (::geteuid() == 0) {
    closed.emplace();
    std::error_code error;
    std::filesystem::copy(Main::Testing::BuiltResources(), *closed / "Resources",
                          std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    named.Set(Main::Testing::kTestResourcesVariable, *closed / "Resources");
  }
  QUORVANE_RUN_AS_NORMAL_USER();
  // What the application loads first (a catalogue it cannot read stops it).
  BundleRegistryDelegate delegate(
      std::make_shared<FileSystem::Bundle const>(MakePath(Main::Testing::BuiltResources())));
  auto const registry = Registry::Make(&delegate);
  registry->LoadImageCatalogue();
  EXPECT_FALSE(dynamic_cast<RegistryImp&>(*registry).GetImageCatalogue().empty());
}

TEST(RegistryTest, AddedEntriesReplaceEarlierOnes) {
  TestBundle bundle;
  bundle.WriteCatalogue(EncodeImageCatalogue({{.name = "Frame", .kind = kStretch, .left = 5, .right = 5}}));
  RegistryImp& registry = bundle.Load();

  registry.AddImageEntryWithInsets("Frame", Inset{0, 0, 0.0005, 2.5});
  EXPECT_EQ(registry.GetImageInsets("Frame"), (Inset{0, 0, 0.0005, 2.5}));
  EXPECT_EQ(registry.GetImageAxisMask("Frame"), AxisMask::Vertical);
  registry.AddImageEntryWithInsets("Frame", Inset{0.0005, -0.0005, 0, 0});  // below the tolerance: no axis
  EXPECT_EQ(registry.GetImageAxisMask("Frame"), AxisMask::None);
  EXPECT_EQ(registry.GetImageEntryKind("Frame"), kStretch);
  registry.AddImageEntryWithInsets("Frame", Inset{0, 0, std::numeric_limits<double>::quiet_NaN(), 0});
  EXPECT_EQ(registry.GetImageAxisMask("Frame"), AxisMask::Vertical);  // not-a-number is not zero

  registry.AddImageEntry("Frame");
  EXPECT_EQ(registry.GetImageCatalogue().at("Frame"), (ImageCatalogueEntry{{}, kPlain, AxisMask::None}));
  registry.AddImageEntry("New");
  EXPECT_EQ(registry.GetImageEntryKind("New"), kPlain);
  EXPECT_EQ(registry.GetImageCatalogue().size(), 2u);
}

TEST(RegistryTest, FileNamesReplaceEverySlash) {
  TestBundle bundle;
  bundle.WriteCatalogue(EncodeImageCatalogue({{.name = "Toolbar/Items/Add"}, {.name = "Plain-Dark"}, {.name = "/x/"}}));
  Registry& registry = bundle.Load();
  EXPECT_EQ(registry.FileNameFromResourceName("Toolbar/Items/Add"), Main::String("Toolbar--Items--Add"));
  EXPECT_EQ(registry.FileNameFromResourceName("Plain-Dark"), Main::String("Plain-Dark"));
  EXPECT_EQ(registry.FileNameFromResourceName("/x/"), Main::String("--x--"));
}

TEST(RegistryTest, InsetsThroughTheApplicationRegistry) {
  TestBundle bundle;
  bundle.WriteCatalogue(
      EncodeImageCatalogue({{.name = "Plain", .kind = kPlain},
                            {.name = "Box", .kind = kStretch, .left = 1, .right = 2, .top = 3, .bottom = 4}}));
  Registry& registry = bundle.Load();
  SetApplicationRegistry(&registry);
  EXPECT_EQ(&GetApplicationRegistry(), &registry);
  EXPECT_EQ(ImageInsetsForResourceName("Box"), (Inset{1, 2, 3, 4}));
  EXPECT_EQ(ImageInsetsForResourceName("Plain"), Inset{});
  SetApplicationRegistry(nullptr);
}

TEST(RegistryDeathTest, MisuseStopsTheProgram) {
  struct Case {
    char const* name;
    void (*call)(Registry& registry);
    char const* failingFunction;
  };
  // The catalogue of every case: "Plain" (plain) and "Box" (stretchable).
  Case const cases[] = {
      {"kind of an unknown name", [](Registry& r) { r.GetImageEntryKind("Missing"); }, "RegistryImp::GetEntry"},
      {"insets of an unknown name", [](Registry& r) { r.GetImageInsets("Missing"); }, "RegistryImp::GetEntry"},
      {"axis mask of an unknown name", [](Registry& r) { r.GetImageAxisMask("Missing"); }, "RegistryImp::GetEntry"},
      {"file name of an unknown name", [](Registry& r) { r.FileNameFromResourceName("Missing/Image"); },
       "RegistryImp::FileNameFromResourceName"},
      {"insets of a plain image", [](Registry& r) { r.GetImageInsets("Plain"); }, "RegistryImp::GetImageInsets"},
      {"path of a missing resource", [](Registry& r) { r.GetResourcePath("Missing.layout"); },
       "GetBundleResourceForFileName"},
      {"path of the empty name", [](Registry& r) { r.GetResourcePath(""); }, "MakePath"},
      {"insets of an unknown name through the application",
       [](Registry& r) {
         SetApplicationRegistry(&r);
         ImageInsetsForResourceName("Missing");
       },
       "RegistryImp::GetEntry"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          TestBundle bundle;
          bundle.WriteCatalogue(
              EncodeImageCatalogue({{.name = "Plain"}, {.name = "Box", .kind = kStretch, .left = 1}}));
          c.call(bundle.Load());
        },
        FailedIn(c.failingFunction));
  }
  EXPECT_DEATH(Registry::Make(nullptr), FailedIn("Registry::Make"));
  EXPECT_DEATH(BundleRegistryDelegate(nullptr), FailedIn("BundleRegistryDelegate::BundleRegistryDelegate"));
  EXPECT_DEATH(GetApplicationRegistry(), FailedIn("GetApplicationRegistry"));
}

}  // namespace
}  // namespace Main::Ui::FileResource
