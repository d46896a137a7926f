/*
 * Tests the settings node, which keeps the user's choices in Settings.json inside the data folder
 * its delegate names. Each test loads first and then calls setters with a change context built on
 * a SignalRecorder, which records every heard signal by name, with a number for the Setting
 * signal. A setter that changes a value writes the file at once and announces Setting; a write
 * that fails is announced as SavingFailed from the caller's context. The load tests feed
 * hand-written files and check the reported FileError, that loading never rewrites the file, and
 * which values survive a partial read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Core/Settings/CnodeImp.hpp"
#include "Support/FileContents.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SignalRecorder.hpp"

namespace Main::Core::Settings {
namespace {

using Main::Testing::ReadFileText;
using Main::Testing::WriteFileText;

using History::PruningMode;

class Delegate final : public CnodeDelegate {
 public:
  // The folder string is turned into a FileSystem::Path once; GetDataFolderPath hands out a
  // reference to that member.
  explicit Delegate(std::string const& folder) : folder_(FileSystem::MakePath(Main::String(folder.c_str()))) {}
  FileSystem::Path const& GetDataFolderPath() override { return folder_; }

 private:
  FileSystem::Path folder_;
};

class SettingsCnodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder must exist before Create, because every save writes into it.
    folder_.MakeFolder("data");
    node_ = Create(std::make_shared<Delegate>(folder_ / "data"));
    recorder_ = TestSupport::SignalRecorder::Make();
    // Setting this key makes heard entries for the Setting signal carry a number, as in Setting:4.
    recorder_->uint32Key = "Setting";
    node_->AddListener(recorder_, Main::Changeflow::AnySignalName());
    // The context is made after the listener is added, and all setter calls below go through it.
    context_ = Main::Changeflow::MakeContext(recorder_);
  }

  std::string FilePath() const { return folder_ / "data/Settings.json"; }

  Main::Testing::ScratchFolder folder_;
  std::shared_ptr<Cnode> node_;
  std::shared_ptr<TestSupport::SignalRecorder> recorder_;
  Main::Changeflow::ContextPtr context_;
};

TEST_F(SettingsCnodeTest, WritesEveryMemberInKeyOrderAndReadsItBack) {
  // With no file present, Load reports no error, gives the defaults and writes nothing.
  node_->Load();
  EXPECT_FALSE(node_->GetLoadErrorQ().has_value());
  EXPECT_EQ(node_->GetPruningMode(), PruningMode::Keep3MostRecentBackups);
  EXPECT_EQ(node_->GetLastUsedPlaceBackupKind(), BackupKind::Encrypted);
  EXPECT_FALSE(std::filesystem::exists(FilePath()));

  // The first setter writes the whole file: members sorted by key and indented with tabs, the
  // default modes and Version 1 included, and the path's UTF-8 bytes written raw, not escaped.
  node_->SetLastUsedPlaceSettings(*context_, FileSystem::MakePath(Main::String("/home/u/\xC3\x9C" "ber")),
                                  FileSystem::MakePath(Main::String("/media/b")), BackupKind::Zip);
  EXPECT_EQ(ReadFileText(FilePath()),
            "{\n"
            "\t\"LastUsedPlaceBackupKind\" : \"Zip\",\n"
            "\t\"LastUsedPlaceDestinationDirectoryPath\" : \"/media/b\",\n"
            "\t\"LastUsedPlaceSourcePath\" : \"/home/u/\xC3\x9C" "ber\",\n"
            "\t\"PlaceSortingMode\" : \"AZ\",\n"
            "\t\"PruningMode\" : \"Keep3MostRecentBackups\",\n"
            "\t\"Version\" : 1\n"
            "}\n");
  node_->SetPruningMode(*context_, PruningMode::Keep10MostRecentBackups);
  // Passing nullopt for all three removes their keys from the file instead of writing empty
  // values.
  node_->SetLastUsedPlaceSettings(*context_, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(ReadFileText(FilePath()),
            "{\n\t\"PlaceSortingMode\" : \"AZ\",\n\t\"PruningMode\" : \"Keep10MostRecentBackups\",\n"
            "\t\"Version\" : 1\n}\n");

  node_->SetLastUsedPlaceSettings(*context_, FileSystem::MakePath(Main::String("/s")), std::nullopt,
                                  BackupKind::Encrypted);
  // ResetToDefaults changes only memory; the Load after it proves the last values set (source /s,
  // no destination, Encrypted) were saved.
  node_->ResetToDefaults();
  EXPECT_EQ(node_->GetPruningMode(), PruningMode::Keep3MostRecentBackups);
  node_->Load();
  EXPECT_FALSE(node_->GetLoadErrorQ().has_value());
  EXPECT_EQ(node_->GetLastUsedPlaceSourcePathQ()->GetStdString(), "/s");
  EXPECT_FALSE(node_->GetLastUsedPlaceDestinationDirectoryPathQ().has_value());
  EXPECT_EQ(node_->GetLastUsedPlaceBackupKindQ(), BackupKind::Encrypted);
  EXPECT_EQ(node_->GetPruningMode(), PruningMode::Keep10MostRecentBackups);
}

TEST_F(SettingsCnodeTest, AnnouncesAppliedChangesOnlyAndInItsOwnContext) {
  node_->Load();
  // A value equal to the stored one neither writes the file nor signals, so these two calls leave
  // no trace.
  node_->SetPruningMode(*context_, PruningMode::Keep3MostRecentBackups);  // stored already
  node_->SetPlaceSortingMode(*context_, PlaceSortingMode::AZ);            // stored already
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
  node_->SetPruningMode(*context_, PruningMode::Keep1MostRecentBackup);
  // The pruning change gives Setting:4, and each of these two all-nullopt calls records Setting:0.
  node_->SetLastUsedPlaceSettings(*context_, std::nullopt, std::nullopt, std::nullopt);
  node_->SetLastUsedPlaceSettings(*context_, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"Setting:4", "Setting:0", "Setting:0"}));
  // "Setting" goes out in a change of the node's own, not the caller's.
  EXPECT_EQ(recorder_->origins[0], static_cast<Main::Changeflow::NodeBase*>(node_.get()));
}

TEST_F(SettingsCnodeTest, FailedWriteKeepsTheValueAndIsAnnouncedAfterTheChange) {
  node_->Load();
  // A plain file put where the data folder was makes every later save fail.
  std::filesystem::remove_all(folder_ / "data");
  folder_.MakeFile("data");
  node_->SetPruningMode(*context_, PruningMode::Keep5MostRecentBackups);
  // Setting is heard first, then SavingFailed, and the next check shows SavingFailed comes from
  // the caller's context.
  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"Setting:4", "SavingFailed"}));
  EXPECT_EQ(recorder_->origins[1], static_cast<Main::Changeflow::NodeBase*>(recorder_.get()));
  EXPECT_EQ(node_->GetPruningMode(), PruningMode::Keep5MostRecentBackups);
  recorder_->heard.clear();
  // An explicit Save still fails and announces SavingFailed alone, with no Setting because nothing
  // changed.
  node_->Save();
  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"SavingFailed"}));
}

struct FileCase {
  char const* name;
  std::string text;
  // The error GetLoadErrorQ must report; nullopt means a clean load.
  std::optional<FileError> error;
};

TEST_F(SettingsCnodeTest, ReadsOrRejectsHandEditedFiles) {
  std::string const modes = R"("PlaceSortingMode": "AZ", "PruningMode": "Keep2MostRecentBackups")";
  auto const bad = std::optional<FileError>(FileError::BadContents);
  // Version, PlaceSortingMode and PruningMode are required and unknown members are ignored; 1.0
  // counts as version 1; mode names match case-sensitively and only listed modes pass, so Keep4
  // fails; version 2 is UnsupportedVersion, and raw invalid UTF-8 is ReadFailed, not BadContents.
  std::vector<FileCase> const cases = {
      {"minimal", "{\"Version\": 1, " + modes + "}", std::nullopt},
      {"version 1.0 and extra member", "{\"Version\": 1.0, \"Other\": [1], " + modes + "}", std::nullopt},
      {"empty source path", "{\"Version\": 1, \"LastUsedPlaceSourcePath\": \"\", " + modes + "}", std::nullopt},
      {"version only", R"({"Version": 1})", bad},
      {"array", "[1]", bad},
      {"number", "7", bad},
      {"broken", "{\"Version\": 1, ", bad},
      {"version 2", "{\"Version\": 2, " + modes + "}", FileError::UnsupportedVersion},
      {"version text", "{\"Version\": \"1\", " + modes + "}", bad},
      {"pruning case", R"({"Version": 1, "PlaceSortingMode": "AZ", "PruningMode": "keep2MostRecentBackups"})", bad},
      {"pruning 4", R"({"Version": 1, "PlaceSortingMode": "AZ", "PruningMode": "Keep4MostRecentBackups"})", bad},
      {"pruning number", R"({"Version": 1, "PlaceSortingMode": "AZ", "PruningMode": 2})", bad},
      {"sorting missing", R"({"Version": 1, "PruningMode": "Keep2MostRecentBackups"})", bad},
      {"kind lower case", "{\"Version\": 1, \"LastUsedPlaceBackupKind\": \"zip\", " + modes + "}", bad},
      {"source object", "{\"Version\": 1, \"LastUsedPlaceSourcePath\": {}, " + modes + "}", bad},
      {"lone surrogate kind", "{\"Version\": 1, \"LastUsedPlaceBackupKind\": \"\\udc00\", " + modes + "}", bad},
      {"deep nesting", "{\"Version\": 1, \"X\": " + std::string(100000, '[') + "}", bad},
      {"invalid UTF-8", "{\"Version\": 1, \"\xC3\": 0, " + modes + "}", FileError::ReadFailed},
  };
  for (FileCase const& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(FilePath(), c.text);
    node_->Load();
    EXPECT_EQ(node_->GetLoadErrorQ(), c.error);
    // Load leaves the file exactly as written, whether it accepted it or not.
    EXPECT_EQ(ReadFileText(FilePath()), c.text);
  }
  // Loading announces nothing, even when it fails.
  EXPECT_TRUE(recorder_->heard.empty());

  // Values read before the failing member stay; the rest keep their defaults.
  WriteFileText(FilePath(), R"({"Version": 1, "LastUsedPlaceSourcePath": "/s", "LastUsedPlaceBackupKind": "Zip",)"
                       R"( "PlaceSortingMode": "AZ", "PruningMode": "Keep1"})");
  // Keep1 is not a listed pruning name, so the read stops there after the source path and kind
  // were taken.
  node_->Load();
  EXPECT_EQ(node_->GetLoadErrorQ(), FileError::BadContents);
  EXPECT_EQ(node_->GetLastUsedPlaceSourcePathQ()->GetStdString(), "/s");
  EXPECT_EQ(node_->GetLastUsedPlaceBackupKindQ(), BackupKind::Zip);
  EXPECT_EQ(node_->GetPruningMode(), PruningMode::Keep3MostRecentBackups);
}

TEST_F(SettingsCnodeTest, AnOutsizedFileOrAPipeIsReportedWithoutWaiting) {
  // Blanks after the document pad the file to the size.
  auto const padded = [](int64_t size) {
    // A well-formed document, padded with spaces to the exact size; it has to stay shorter than
    // kMaxSettingsFileSize.
    std::string contents = R"({"Version": 1, "PlaceSortingMode": "AZ", "PruningMode": "Keep2MostRecentBackups"})";
    contents.resize(static_cast<size_t>(size), ' ');
    return [contents](std::string const& path) { WriteFileText(path, contents); };
  };
  struct Case {
    char const* name;
    std::function<void(std::string const&)> make;
    std::optional<FileError> error;
  };
  std::vector<Case> const cases = {
      {"file at the limit", padded(kMaxSettingsFileSize), std::nullopt},
      {"file over the limit", padded(kMaxSettingsFileSize + 1), FileError::BadContents},
      {"named pipe", [](std::string const& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       FileError::ReadFailed},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's file is removed first so mkfifo can create the pipe at the same path.
    std::filesystem::remove(FilePath());
    c.make(FilePath());
    // A read that waited on the pipe would end the test binary here instead of hanging it.
    ::alarm(30);
    // SIGALRM's default action ends the process, so a read that blocks on the pipe ends the run
    // after 30 seconds.
    node_->Load();
    ::alarm(0);
    EXPECT_EQ(node_->GetLoadErrorQ(), c.error);
    // Only a file that was read sets its values.
    EXPECT_EQ(node_->GetPruningMode(),
              c.error ? PruningMode::Keep3MostRecentBackups : PruningMode::Keep2MostRecentBackups);
  }
}

TEST(SettingsModesTest, TablesListEveryModeInOrder) {
  std::vector<std::string> texts;
  History::EnumeratePruningModes([&texts](PruningMode mode) {
    // The enumeration order must match the string table; the expected list runs from one kept
    // backup up to ten.
    texts.push_back(History::MakePruningModeToStringDmap().Get(mode).GetStdString());
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"Keep1MostRecentBackup", "Keep2MostRecentBackups",
                                             "Keep3MostRecentBackups", "Keep5MostRecentBackups",
                                             "Keep10MostRecentBackups"}));
  EXPECT_EQ(MakePlaceSortingModeToStringDmap().FindBackwardQ(Main::String("AZ")), PlaceSortingMode::AZ);
  // Backward lookup of sorting mode names is case-sensitive, so az is not found.
  EXPECT_FALSE(MakePlaceSortingModeToStringDmap().FindBackwardQ(Main::String("az")).has_value());
  // Creating a node without a delegate fails a check; EXPECT_DEATH runs it in a child process.
  EXPECT_DEATH(Create(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Core::Settings
