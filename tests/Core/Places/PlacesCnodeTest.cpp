/*
 * Tests the places store made by MakePlacesCnode and the selection kept by SelectedPlacesCnode.
 * The store keeps an ordered list of Place records under integer ids, writes them to Places.json
 * in the delegate's data folder after each change, reads them back with Load and signals each
 * change to listeners. The fixture wires one Delegate to both nodes, attaches a SignalRecorder and
 * makes a context that delivers to it. Tests cover the file layout, rejection of malformed or
 * oversized files, id numbering, what a failed save leaves behind, and how the selection follows
 * the list.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Places/PlacesCnodeImp.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Support/FileContents.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SignalRecorder.hpp"

namespace Main::Core {
namespace {

using Main::Testing::ReadFileText;
using Main::Testing::WriteFileText;

using Main::Changeflow::Context;
using Main::Changeflow::MakeContext;
using Main::Changeflow::MakeInertContext;

// Converts C strings to the String and Path types a Place holds.
Place MakePlace(char const* title, char const* source, char const* destination, BackupKind kind) {
  return Place{Main::String(title), FileSystem::MakePath(Main::String(source)),
               FileSystem::MakePath(Main::String(destination)), kind};
}

// Delegate for both nodes: it returns a fixed data folder and whatever places holds; places starts
// empty and is filled by SetUp once the places node exists.
class Delegate final : public PlacesCnodeDelegate, public SelectedPlacesCnodeDelegate {
 public:
  explicit Delegate(std::string const& folder) : folder_(FileSystem::MakePath(Main::String(folder.c_str()))) {}
  FileSystem::Path const& GetDataFolderPath() override { return folder_; }
  std::shared_ptr<PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<PlacesCnode> places;

 private:
  FileSystem::Path folder_;
};

class PlacesCnodeTest : public ::testing::Test {
 protected:
  // The node must be made from the delegate before the delegate can point back at it, and the
  // recorder is attached before any change so every signal is logged.
  void SetUp() override {
    folder_.MakeFolder("data");
    delegate_ = std::make_shared<Delegate>(folder_ / "data");
    node_ = MakePlacesCnode(delegate_);
    delegate_->places = node_;
    recorder_ = TestSupport::SignalRecorder::Make();
    // Signals are heard as names such as Create:1, where the number is the PlaceID of the change.
    recorder_->dataKey = "PlaceID";
    node_->AddListener(recorder_, Main::Changeflow::AnySignalName());
    context_ = MakeContext(recorder_);
  }

  std::string FilePath() const { return folder_ / "data/Places.json"; }

  // Titles by position, which is list order rather than id order.
  std::vector<std::string> TitlesInOrder() {
    std::vector<std::string> titles;
    for (int64_t i = 0; i < node_->GetPlaceCount(); ++i) {
      titles.push_back(node_->GetPlace(node_->GetPlaceIdAt(i)).title.GetStdString());
    }
    return titles;
  }

  Main::Testing::ScratchFolder folder_;
  std::shared_ptr<Delegate> delegate_;
  std::shared_ptr<PlacesCnode> node_;
  std::shared_ptr<TestSupport::SignalRecorder> recorder_;
  Main::Changeflow::ContextPtr context_;
};

// The expected text fixes the layout: tab indentation, keys in alphabetical order, a space before
// each colon, the quotes in the destination escaped and a newline at the end.
TEST_F(PlacesCnodeTest, WritesTheFileInItsLayoutAndReadsItBack) {
  EXPECT_EQ(node_->GetFilePathQ()->GetStdString(), FilePath());
  node_->Create(*context_, MakePlace("Fotos \xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "/home/u/Bilder \xC3\xA9", "/media/b",
                                     BackupKind::Zip), 0);
  node_->Create(*context_, MakePlace("", "/a", "/b \"q\"", BackupKind::Encrypted), 1);
  std::string const expected =
      "{\n"
      "\t\"Places\" : \n"
      "\t[\n"
      "\t\t{\n"
      "\t\t\t\"BackupKind\" : \"Zip\",\n"
      "\t\t\t\"DestinationPath\" : \"/media/b\",\n"
      "\t\t\t\"SourcePath\" : \"/home/u/Bilder \xC3\xA9\",\n"
      "\t\t\t\"Title\" : \"Fotos \xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\"\n"
      "\t\t},\n"
      "\t\t{\n"
      "\t\t\t\"BackupKind\" : \"Encrypted\",\n"
      "\t\t\t\"DestinationPath\" : \"/b \\\"q\\\"\",\n"
      "\t\t\t\"SourcePath\" : \"/a\",\n"
      "\t\t\t\"Title\" : \"\"\n"
      "\t\t}\n"
      "\t],\n"
      "\t\"Version\" : 1\n"
      "}\n";
  EXPECT_EQ(ReadFileText(FilePath()), expected);

  std::vector<Place> before;
  for (int64_t i = 0; i < node_->GetPlaceCount(); ++i) {
    before.push_back(node_->GetPlace(node_->GetPlaceIdAt(i)));
  }
  // Load returns an empty optional on success; the places come back with ids 1 and 2 and compare
  // equal to those written.
  EXPECT_FALSE(node_->Load(*context_).has_value());
  ASSERT_EQ(node_->GetPlaceCount(), 2);
  EXPECT_EQ(node_->GetPlace(1), before[0]);
  EXPECT_EQ(node_->GetPlace(2), before[1]);

  node_->Delete(*context_, 1);
  node_->Delete(*context_, 2);
  // With no places left, the list is written as an empty array on one line.
  EXPECT_EQ(ReadFileText(FilePath()), "{\n\t\"Places\" : [],\n\t\"Version\" : 1\n}\n");
}

// One hand-written file, the error Load must give for it (empty for success) and how many places
// it must leave loaded.
struct MalformedCase {
  char const* name;
  std::string text;
  std::optional<FileError> error;
  int64_t count;
};

TEST_F(PlacesCnodeTest, ReadsOrRejectsHandEditedFiles) {
  std::string const place = R"({"Title": "T", "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"})";
  auto const withPlace = [](std::string const& object) {
    return "{\"Version\": 1, \"Places\": [" + object + "]}";
  };
  auto const bad = std::optional<FileError>(FileError::BadContents);
  // Accepted: comments and a byte order mark, a boolean or fractional Version, and a null or
  // numeric Title. BadContents: anything other than exactly the two root keys or the four
  // exact-case place keys, an unknown kind, an empty source or one containing NUL, unpaired
  // surrogates, deep nesting, and any bad element, which also drops the good one before it. A
  // Version of 2, -1 or null is UnsupportedVersion; bytes that are not UTF-8 give ReadFailed.
  std::vector<MalformedCase> const cases = {
      {"empty list", R"({"Version": 1, "Places": []})", std::nullopt, 0},
      {"comments and BOM", "\xEF\xBB\xBF// kept by hand\n" + withPlace(place), std::nullopt, 1},
      {"version true", R"({"Version": true, "Places": []})", std::nullopt, 0},
      {"version 1.9", R"({"Version": 1.9, "Places": []})", std::nullopt, 0},
      {"null title", withPlace(R"({"Title": null, "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"})"),
       std::nullopt, 1},
      {"numeric title", withPlace(R"({"Title": 5, "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"})"),
       std::nullopt, 1},
      {"empty file", "", bad, 0},
      {"not JSON", "{\"Version\": 1, ", bad, 0},
      {"array root", "[]", bad, 0},
      {"no version", R"({"Places": []})", bad, 0},
      {"version 2", R"({"Version": 2, "Places": []})", FileError::UnsupportedVersion, 0},
      {"version -1", R"({"Version": -1, "Places": []})", FileError::UnsupportedVersion, 0},
      {"version null", R"({"Version": null, "Places": []})", FileError::UnsupportedVersion, 0},
      {"version text", R"({"Version": "1", "Places": []})", bad, 0},
      {"version huge", R"({"Version": 99999999999999999999, "Places": []})", bad, 0},
      {"version 1e300", R"({"Version": 1e300, "Places": []})", bad, 0},
      {"no places", R"({"Version": 1})", bad, 0},
      {"places object", R"({"Version": 1, "Places": {}})", bad, 0},
      {"third root key", R"({"Version": 1, "Places": [], "Extra": 0})", bad, 0},
      {"element not object", withPlace("\"x\""), bad, 0},
      {"fifth key", withPlace(R"({"Title": "T", "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip", "X": 1})"),
       bad, 0},
      {"missing key", withPlace(R"({"Title": "T", "SourcePath": "/s", "BackupKind": "Zip"})"), bad, 0},
      {"wrong case key", withPlace(R"({"title": "T", "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"})"),
       bad, 0},
      {"lower-case kind", withPlace(R"({"Title": "T", "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "zip"})"),
       bad, 0},
      {"array title", withPlace(R"({"Title": [1], "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"})"),
       bad, 0},
      {"empty source", withPlace(R"({"Title": "T", "SourcePath": "", "DestinationPath": "/d", "BackupKind": "Zip"})"),
       bad, 0},
      {"NUL in source",
       withPlace(R"({"Title": "T", "SourcePath": "/a\u0000b", "DestinationPath": "/d", "BackupKind": "Zip"})"), bad, 0},
      {"lone surrogate title",
       withPlace(R"({"Title": "\udc00", "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"})"), bad, 0},
      {"half surrogate pair",
       withPlace(R"({"Title": "\ud800", "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"})"), bad, 0},
      {"good then bad", "{\"Version\": 1, \"Places\": [" + place + ", 7]}", bad, 0},
      {"deep nesting", "{\"Version\": 1, \"Places\": " + std::string(200000, '[') + "}", bad, 0},
      {"invalid UTF-8", "{\"Version\": 1, \"Places\": [], \"\xFF\": 1}", FileError::ReadFailed, 0},
  };
  for (MalformedCase const& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(FilePath(), c.text);
    // Cleared per case so only this Load's signals are compared.
    recorder_->heard.clear();
    // Load must report the case's error, leave exactly count places, and send a single Total
    // signal whether it succeeds or fails.
    EXPECT_EQ(node_->Load(*context_), c.error);
    EXPECT_EQ(node_->GetPlaceCount(), c.count);
    EXPECT_EQ(recorder_->heard, std::vector<std::string>{"Total"});
    // Reading never rewrites the file.
    EXPECT_EQ(ReadFileText(FilePath()), c.text);
  }
}

TEST_F(PlacesCnodeTest, MissingFileIsAnEmptyListAndUnreadableItemsAreReadFailures) {
  // A missing file loads as an empty list, and Load does not create it.
  EXPECT_FALSE(node_->Load(*context_).has_value());
  EXPECT_EQ(node_->GetPlaceCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(FilePath()));

  // A dangling link at the file's path, and then a folder there, both give ReadFailed.
  folder_.MakeLink("data/Places.json", "nowhere");
  EXPECT_EQ(node_->Load(*context_), FileError::ReadFailed);
  std::filesystem::remove(FilePath());
  folder_.MakeFolder("data/Places.json");
  EXPECT_EQ(node_->Load(*context_), FileError::ReadFailed);
}

// An item put at a path, and the error reading it gives.
struct OwnFileCase {
  char const* name;
  // Puts the item at the given path; the named pipe case uses mkfifo.
  std::function<void(std::string const&)> make;
  std::optional<FileError> error;
};

TEST_F(PlacesCnodeTest, OutsizedFilesAndTitlesAndPipesAreReportedWithoutWaiting) {
  // A file with one place whose title is titleSize bytes.
  auto const oneTitled = [](size_t titleSize) {
    return R"({"Version": 1, "Places": [{"Title": ")" + std::string(titleSize, 'x') +
           R"(", "SourcePath": "/s", "DestinationPath": "/d", "BackupKind": "Zip"}]})";
  };
  // Blanks after the document pad the file to the size.
  auto const text = [](std::string contents, size_t size = 0) {
    // Padding only grows the text: a size below its own length changes nothing, so the default of
    // 0 means no padding.
    contents.resize(std::max(contents.size(), size), ' ');
    return [contents](std::string const& path) { WriteFileText(path, contents); };
  };
  auto const bad = std::optional<FileError>(FileError::BadContents);
  // The limits are inclusive: a file of exactly kMaxPlacesFileSize bytes or a title of exactly
  // kMaxPlaceTitleSize bytes loads, and one byte more is BadContents.
  std::vector<OwnFileCase> const cases = {
      {"file at the limit", text(oneTitled(1), kMaxPlacesFileSize), std::nullopt},
      {"file over the limit", text(oneTitled(1), kMaxPlacesFileSize + 1), bad},
      {"title at the limit", text(oneTitled(kMaxPlaceTitleSize)), std::nullopt},
      {"title over the limit", text(oneTitled(kMaxPlaceTitleSize + 1)), bad},
      {"huge title", text(oneTitled(kMaxPlacesFileSize / 2)), bad},
      {"named pipe", [](std::string const& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       FileError::ReadFailed},
  };
  for (OwnFileCase const& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(FilePath());
    c.make(FilePath());
    // A read that waited on the pipe would end the test binary here instead of hanging it.
    ::alarm(30);
    EXPECT_EQ(node_->Load(*context_), c.error);
    ::alarm(0);
    // A failed load leaves no places; a successful one leaves the single place.
    EXPECT_EQ(node_->GetPlaceCount(), c.error ? 0 : 1);
  }
}

TEST_F(PlacesCnodeTest, OverlongTitlesAreCutBeforeACharacterSoTheFileReadsBack) {
  // One byte short of the limit, so a multi-byte character after it cannot fit whole.
  std::string const kept(kMaxPlaceTitleSize - 1, 'x');
  // The two bytes of "\xC3\xA9" would cross the limit: the whole character goes.
  int64_t const id =
      node_->Create(*context_, MakePlace((kept + "\xC3\xA9").c_str(), "/s", "/d", BackupKind::Zip), 0);
  EXPECT_EQ(node_->GetPlace(id).title.GetStdString(), kept);
  // Update cuts the same way; a title of single-byte characters keeps exactly kMaxPlaceTitleSize
  // bytes, and the cut title survives a save and reload.
  Place longer = node_->GetPlace(id);
  longer.title = Main::String(std::string(kMaxPlaceTitleSize + 5, 'y'));
  node_->Update(*context_, id, std::move(longer));
  std::string const cut(kMaxPlaceTitleSize, 'y');
  EXPECT_EQ(node_->GetPlace(id).title.GetStdString(), cut);
  ASSERT_FALSE(node_->Load(*context_).has_value());
  EXPECT_EQ(TitlesInOrder(), std::vector<std::string>{cut});
}

// Create's last argument is the list position, so appending at GetPlaceCount keeps a, b, c in
// order.
TEST_F(PlacesCnodeTest, IdsRestartAtOneOnEveryLoad) {
  for (char const* title : {"a", "b", "c"}) {
    node_->Create(*context_, MakePlace(title, "/s", "/d", BackupKind::Zip), node_->GetPlaceCount());
  }
  ASSERT_FALSE(node_->Load(*context_).has_value());
  EXPECT_EQ(node_->GetPlaceIdAt(0), 1);
  EXPECT_EQ(node_->GetPlaceIdAt(2), 3);
  node_->Delete(*context_, 2);
  // Ids are not reused: with ids 1 to 3 and 2 deleted, the next Create returns 4; the following
  // Load renumbers 1, 2, 3 by position and keeps the order.
  EXPECT_EQ(node_->Create(*context_, MakePlace("d", "/s", "/d", BackupKind::Zip), 0), 4);
  EXPECT_EQ(TitlesInOrder(), (std::vector<std::string>{"d", "a", "c"}));
  ASSERT_FALSE(node_->Load(*context_).has_value());
  EXPECT_EQ((std::vector<int64_t>{node_->GetPlaceIdAt(0), node_->GetPlaceIdAt(1), node_->GetPlaceIdAt(2)}),
            (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(TitlesInOrder(), (std::vector<std::string>{"d", "a", "c"}));
}

TEST_F(PlacesCnodeTest, ChangesAreWrittenThenAnnounced) {
  int64_t const a = node_->Create(*context_, MakePlace("a", "/s", "/d", BackupKind::Zip), 0);
  int64_t const b = node_->Create(*context_, MakePlace("b", "/s", "/d", BackupKind::Zip), 1);
  int64_t const c = node_->Create(*context_, MakePlace("c", "/s", "/d", BackupKind::Zip), 2);
  // Move takes an id and a target position: moving a from 0 to 2 shifts b and c down by one.
  node_->Move(*context_, a, 2);
  EXPECT_EQ(TitlesInOrder(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(node_->GetPlacePosition(a), 2);

  // Nothing changes: no write (the file stays away) and no signal.
  std::filesystem::remove(FilePath());
  node_->Move(*context_, a, 2);
  node_->Update(*context_, b, MakePlace("b", "/s", "/d", BackupKind::Zip));
  EXPECT_FALSE(std::filesystem::exists(FilePath()));

  // A real change rewrites the whole file, so it appears again.
  node_->Update(*context_, b, MakePlace("b2", "/s", "/d", BackupKind::Encrypted));
  EXPECT_NE(ReadFileText(FilePath()).find("\"b2\""), std::string::npos);
  node_->Delete(*context_, c);
  // Only the six real changes are heard: Reorder for the move, and Update and Delete keyed by id;
  // the two no-ops send nothing.
  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"Create:1", "Create:2", "Create:3", "Reorder", "Update:2",
                                                        "Delete:3"}));
  EXPECT_TRUE(node_->HasPlace(a));
  EXPECT_FALSE(node_->HasPlace(c));

  // An inert context delivers nothing, but the change and the write happen.
  recorder_->heard.clear();
  node_->Create(*MakeInertContext(), MakePlace("e", "/s", "/d", BackupKind::Zip), 0);
  EXPECT_TRUE(recorder_->heard.empty());
  EXPECT_NE(ReadFileText(FilePath()).find("\"e\""), std::string::npos);
}

// A failed save sends kSavingFailed before the change's own signal, the change stays in memory,
// and Save keeps returning false while the data path is a file.
TEST_F(PlacesCnodeTest, FailedSaveKeepsTheChangeAndIsAnnouncedFirst) {
  // The data folder has become a file: no temporary file can be made beside the target.
  std::filesystem::remove_all(folder_ / "data");
  folder_.MakeFile("data");
  int64_t const id = node_->Create(*context_, MakePlace("a", "/s", "/d", BackupKind::Zip), 0);
  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"kSavingFailed", "Create:1"}));
  EXPECT_EQ(node_->GetPlace(id).title.GetStdString(), "a");
  EXPECT_FALSE(node_->Save(*context_));
}

TEST_F(PlacesCnodeTest, FullDiskLeavesThePreviousFileIntact) {
  node_->Create(*context_, MakePlace("old", "/s", "/d", BackupKind::Zip), 0);
  std::string const old = ReadFileText(FilePath());

  // A file-size limit makes every write past it fail, as a full disk would (also for root).
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ would otherwise end the process when a write passes the limit; ignoring it turns that
  // into a failed write.
  auto const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 16 bytes is less than the two-place file needs, so the new save cannot be written in full.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  recorder_->heard.clear();
  node_->Create(*context_, MakePlace("new", "/s", "/d", BackupKind::Zip), 1);
  // The limit and handler are restored before any check, so the reads and the later Save work
  // normally.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"kSavingFailed", "Create:2"}));
  EXPECT_EQ(ReadFileText(FilePath()), old);
  // Only Places.json may remain: the failed save must remove its temporary file.
  int files = 0;
  for (auto const& entry : std::filesystem::directory_iterator(folder_ / "data")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
  // With the limit lifted, Save writes the change that was kept in memory.
  EXPECT_TRUE(node_->Save(*context_));
  EXPECT_NE(ReadFileText(FilePath()).find("\"new\""), std::string::npos);
}

// A leftover temporary file beside the target does not affect Load, and Save still succeeds with
// it present.
TEST_F(PlacesCnodeTest, SaveInterruptedBeforeTheRenameLeavesTheOldFile) {
  node_->Create(*context_, MakePlace("old", "/s", "/d", BackupKind::Zip), 0);
  // What a crash between writing the temporary file and renaming it leaves behind.
  WriteFileText(folder_ / "data/.Places.json.00000000deadbeef.tmp", "{\n\t\"Places\" : \n\t[\n\t\t{");
  ASSERT_FALSE(node_->Load(*context_).has_value());
  ASSERT_EQ(node_->GetPlaceCount(), 1);
  EXPECT_EQ(node_->GetPlace(1).title.GetStdString(), "old");
  EXPECT_TRUE(node_->Save(*context_));
}

TEST_F(PlacesCnodeTest, TextsThatCannotBeReadBackAreNotWritten) {
  node_->Create(*context_, MakePlace("ok", "/s", "/d", BackupKind::Zip), 0);
  std::string const old = ReadFileText(FilePath());
  recorder_->heard.clear();
  // The source path contains a byte that is not valid UTF-8, so the text could not be read back.
  node_->Create(*context_, Place{Main::String("x"), FileSystem::MakePath(std::string("/bad\xFF")),
                                 FileSystem::MakePath(Main::String("/d")), BackupKind::Zip}, 1);
  // Create is still announced, after kSavingFailed, and the old file is left unchanged.
  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"kSavingFailed", "Create:2"}));
  EXPECT_EQ(ReadFileText(FilePath()), old);
}

// Create accepts positions 0 to the count, so 2 and -1 with one place stop the program; GetPlace,
// GetPlaceIdAt and Delete need an existing id or index, Move's target must be below the count, and
// the delegate must not be null.
TEST(PlacesCnodeDeathTest, BrokenPreconditionsStopTheProgram) {
  Main::Testing::ScratchFolder folder;
  auto delegate = std::make_shared<Delegate>(folder.Get());
  auto node = MakePlacesCnode(delegate);
  auto context = MakeInertContext();
  node->Create(*context, MakePlace("a", "/s", "/d", BackupKind::Zip), 0);
  EXPECT_DEATH(node->Create(*context, MakePlace("b", "/s", "/d", BackupKind::Zip), 2), "Check failed");
  EXPECT_DEATH(node->Create(*context, MakePlace("b", "/s", "/d", BackupKind::Zip), -1), "Check failed");
  EXPECT_DEATH(node->GetPlace(7), "Check failed");
  EXPECT_DEATH(node->GetPlaceIdAt(1), "Check failed");
  EXPECT_DEATH(node->Delete(*context, 7), "Check failed");
  EXPECT_DEATH(node->Move(*context, 1, 1), "Check failed");
  EXPECT_DEATH(MakePlacesCnode(nullptr), "Check failed");
}

// ---------------------------------------------------------------------------
// The selection

class SelectedPlacesCnodeTest : public PlacesCnodeTest {
 protected:
  // The recorder is removed and added back after the selection attaches, so the selection hears
  // changes first; both recorders write to log_, so their relative order can be checked.
  void SetUp() override {
    PlacesCnodeTest::SetUp();
    // As at start-up: the selection is the items node's first listener.
    node_->RemoveListener(recorder_);
    selection_ = MakeSelectedPlacesCnode(delegate_);
    selection_->Attach();
    log_ = std::make_shared<std::vector<std::string>>();
    selectionListener_ = TestSupport::SignalRecorder::Make();
    selectionListener_->log = log_;
    selection_->AddListener(selectionListener_, SelectedPlacesCnode::Signal_Generic());
    recorder_->log = log_;
    node_->AddListener(recorder_, Main::Changeflow::AnySignalName());
    // Ids 1, 2 and 3 in list order; the log is then cleared so each test sees only its own
    // signals.
    for (char const* title : {"a", "b", "c"}) {
      node_->Create(*context_, MakePlace(title, "/s", "/d", BackupKind::Zip), node_->GetPlaceCount());
    }
    log_->clear();
  }

  std::vector<int64_t> Selected() { return selection_->GetSelectedPlaceIds().GetIds(); }

  std::shared_ptr<SelectedPlacesCnode> selection_;
  std::shared_ptr<TestSupport::SignalRecorder> selectionListener_;
  std::shared_ptr<std::vector<std::string>> log_;
};

// Select appends, so ids keep the order they were selected in; SelectAll replaces them with list
// order.
TEST_F(SelectedPlacesCnodeTest, KeepsTheOrderOfSelectionAndSelectsAllInListOrder) {
  selection_->Select(*context_, 3);
  selection_->Select(*context_, 1);
  EXPECT_EQ(Selected(), (std::vector<int64_t>{3, 1}));
  selection_->SelectAll(*context_);
  EXPECT_EQ(Selected(), (std::vector<int64_t>{1, 2, 3}));
  selection_->SelectAll(*context_);
  selection_->Deselect(*context_, 2);
  selection_->DeselectAll(*context_);
  selection_->DeselectAll(*context_);
  // Only calls that change the selection send Generic: the repeated SelectAll and DeselectAll add
  // nothing, so seven calls log five entries.
  EXPECT_EQ(*log_, (std::vector<std::string>{".Generic", ".Generic", ".Generic", ".Generic", ".Generic"}));
}

TEST_F(SelectedPlacesCnodeTest, FollowsDeletionsAndReloadsBeforeLaterListeners) {
  selection_->Select(*context_, 2);
  log_->clear();
  node_->Delete(*context_, 1);  // not selected
  node_->Delete(*context_, 2);  // selected
  // Deleting an unselected place leaves the selection silent; deleting a selected one drops it and
  // sends Generic before later listeners hear the Delete.
  EXPECT_EQ(*log_, (std::vector<std::string>{"Delete:1", ".Generic", "Delete:2"}));
  EXPECT_TRUE(Selected().empty());

  node_->Create(*context_, MakePlace("d", "/s", "/d", BackupKind::Zip), 0);
  node_->Move(*context_, 3, 0);
  selection_->Select(*context_, 3);
  log_->clear();
  node_->Update(*context_, 3, MakePlace("c2", "/s", "/d", BackupKind::Zip));
  EXPECT_EQ(Selected(), (std::vector<int64_t>{3}));
  ASSERT_FALSE(node_->Load(*context_).has_value());
  EXPECT_TRUE(Selected().empty());
  ASSERT_FALSE(node_->Load(*context_).has_value());
  // An Update keeps the selection. A Load empties it and sends Generic before Total, but only when
  // something was selected: the second Load logs only Total.
  EXPECT_EQ(*log_, (std::vector<std::string>{"Update:3", ".Generic", "Total", ".Generic", "Total"}));

  // After Detach the selection no longer follows deletions, so the deleted id stays selected.
  selection_->Detach();
  selection_->Select(*context_, 1);
  node_->Delete(*context_, 1);
  EXPECT_EQ(Selected(), (std::vector<int64_t>{1}));
}

TEST_F(SelectedPlacesCnodeTest, SelectingTwiceOrDeselectingAnAbsentIdStops) {
  selection_->Select(*context_, 1);
  // Selecting an id that is already selected, or deselecting one that is not, fails a check.
  EXPECT_DEATH(selection_->Select(*context_, 1), "Check failed");
  EXPECT_DEATH(selection_->Deselect(*context_, 2), "Check failed");
}

}  // namespace
}  // namespace Main::Core
