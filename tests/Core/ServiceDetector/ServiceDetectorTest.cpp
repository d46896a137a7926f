/*
 * Tests service detection by building a fake home folder and pointing HOME and XDG_DATA_HOME at
 * it. A Dropbox info.json and a Google Drive sync_config.db are then written into it before each
 * DetectServices call. FixtureHome swaps the environment while it lives and puts the saved values
 * back when destroyed, so each loop iteration gets a fresh folder. One node serves a whole test
 * across several DetectServices calls, and the expectations show that each detection replaces the
 * earlier result instead of adding to it. Available collects the services in the order the node
 * enumerates them.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "Core/ServiceDetector/CnodeImp.hpp"
#include "Support/FileContents.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::Core::ServiceDetector {
namespace {

using Main::Testing::WriteFileText;

// A sync_config.db made with the given statements.
void MakeDatabase(std::string const& path, char const* sql) {
  sqlite3* database = nullptr;
  // ASSERT_EQ inside a void helper returns from the helper only, so a failed open skips the
  // statements while the calling test keeps running.
  ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
  char* message = nullptr;
  // sqlite3_exec leaves message null on success, hence the guard before streaming it into the
  // failure text; sqlite3_free accepts the null that follows.
  EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(database);
}

// Points HOME and XDG_DATA_HOME at a fixture home folder while it lives.
class FixtureHome {
 public:
  // The old values are captured before setenv so the destructor can restore them; both client
  // folders are made here so tests only have to write the files.
  FixtureHome() : home_(std::getenv("HOME")), data_(std::getenv("XDG_DATA_HOME")) {
    folder.MakeFolder(".dropbox");
    folder.MakeFolder(".local/share/Google/Drive/user_default");
    setenv("HOME", folder.Get().c_str(), 1);
    // The Drive database path below sits under this same .local/share, so detection can find it
    // through XDG_DATA_HOME.
    setenv("XDG_DATA_HOME", (folder / ".local/share").c_str(), 1);
  }
  ~FixtureHome() {
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
  }
  // Only a path; the file exists once a test writes it.
  std::string DropboxInfo() const { return folder / ".dropbox/info.json"; }
  std::string DriveDatabase() const { return folder / ".local/share/Google/Drive/user_default/sync_config.db"; }

  Main::Testing::ScratchFolder folder;

 private:
  std::string home_;
  std::string data_;
};

class ServiceDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override { node_ = Create(std::make_shared<CnodeDelegate>()); }
  std::vector<Service> Available() {
    std::vector<Service> services;
    // The one-argument callback form; the test below also uses a form that takes a stop flag.
    node_->EnumerateAvailableServices([&services](Service service) { services.push_back(service); });
    return services;
  }
  std::shared_ptr<Cnode> node_;
};

TEST_F(ServiceDetectorTest, FindsBothClientsDropboxFirst) {
  FixtureHome home;
  WriteFileText(home.DropboxInfo(), R"({"personal": {"path": "/home/u/Dropbox \u00e9", "host": 1}})");
  // Two local_sync_root_path rows are stored; the expectation below shows that the first inserted,
  // /home/u/Google Drive, is the one used.
  MakeDatabase(home.DriveDatabase(),
               "CREATE TABLE data (entry_key TEXT, data_value TEXT);"
               "INSERT INTO data VALUES ('other', 'x');"
               "INSERT INTO data VALUES ('local_sync_root_path', '/home/u/Google Drive');"
               "INSERT INTO data VALUES ('local_sync_root_path', '/second');");
  node_->DetectServices();
  // With both clients found, the first service is Dropbox, matching the enumeration order checked
  // next.
  EXPECT_EQ(node_->GetFirstServiceQ(), Service::Dropbox);
  EXPECT_EQ(Available(), (std::vector<Service>{Service::Dropbox, Service::GoogleDrive}));
  EXPECT_EQ(node_->GetServicePath(Service::Dropbox).GetStdString(), "/home/u/Dropbox \xC3\xA9");
  EXPECT_EQ(node_->GetServicePath(Service::GoogleDrive).GetStdString(), "/home/u/Google Drive");
  int calls = 0;
  // Setting *stop on the first call ends the enumeration, so calls stays at 1 although two
  // services are available.
  node_->EnumerateAvailableServices([&calls](Service, bool* stop) {
    ++calls;
    *stop = true;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GetServiceTitle(Service::GoogleDrive).GetStdString(), "Google Drive");
}

TEST_F(ServiceDetectorTest, OddFilesMeanNotDetected) {
  // Each text is broken or lacks a usable personal path: empty, cut off, not an object, only a
  // business account, path not inside an object, path as an array, empty path, path with an
  // escaped NUL, bytes that are not UTF-8, and 100000 nested brackets.
  std::vector<std::string> const infos = {
      "", "{", "[]", R"({"business": {"path": "/b"}})", R"({"personal": "/p"})", R"({"personal": {"path": ["/p"]}})",
      R"({"personal": {"path": ""}})", R"({"personal": {"path": "/a\u0000b"}})", "\xFF\xFE",
      R"({"personal": {"path": )" + std::string(100000, '[') + "}}",
  };
  for (std::string const& info : infos) {
    SCOPED_TRACE(info.substr(0, 40));
    FixtureHome home;
    WriteFileText(home.DropboxInfo(), info);
    MakeDatabase(home.DriveDatabase(), "CREATE TABLE data (entry_key TEXT, data_value TEXT);"
                                       "INSERT INTO data VALUES ('local_sync_root_path', '/g');");
    node_->DetectServices();
    // Drive is still found every time, so a bad Dropbox file drops only Dropbox.
    EXPECT_EQ(Available(), (std::vector<Service>{Service::GoogleDrive}));
  }

  std::vector<char const*> const databases = {
      "CREATE TABLE other (x);",                                               // no data table
      "CREATE TABLE data (entry_key TEXT, data_value TEXT);",                  // no row
      "CREATE TABLE data (entry_key TEXT, data_value TEXT);"                   // NULL value
      "INSERT INTO data VALUES ('local_sync_root_path', NULL);",
      "CREATE TABLE data (entry_key TEXT, data_value BLOB);"                   // NUL byte
      "INSERT INTO data VALUES ('local_sync_root_path', X'2F6100');",
      "CREATE TABLE data (entry_key TEXT, data_value TEXT);"                   // text with a quote is data only
      "INSERT INTO data VALUES ('local_sync_root_path', '\"; DROP TABLE data; --');",
  };
  for (char const* sql : databases) {
    SCOPED_TRACE(sql);
    FixtureHome home;
    MakeDatabase(home.DriveDatabase(), sql);
    node_->DetectServices();
    // The quoted case is picked out by its SQL; its odd value is read back as an ordinary path, so
    // that case alone gives one service.
    bool const quoted = std::string(sql).find("DROP") != std::string::npos;
    EXPECT_EQ(Available().size(), quoted ? 1u : 0u);
  }

  FixtureHome home;
  // Plain text where the database should be, with no Dropbox file, leaves nothing detected.
  WriteFileText(home.DriveDatabase(), "this is not a database, only some text that is long enough to be looked at");
  node_->DetectServices();
  EXPECT_FALSE(node_->GetFirstServiceQ().has_value());
  // Asking for the path of a service that was not detected fails a check; EXPECT_DEATH runs the
  // call in a child process.
  EXPECT_DEATH(node_->GetServicePath(Service::Dropbox), "Check failed");
}

TEST_F(ServiceDetectorTest, WithoutHomeNothingIsDetected) {
  FixtureHome home;
  WriteFileText(home.DropboxInfo(), R"({"personal": {"path": "/gone/Dropbox"}})");
  node_->DetectServices();
  EXPECT_EQ(node_->GetServicePath(Service::Dropbox).GetStdString(), "/gone/Dropbox");  // not tested for existence
  // The info.json stays in place and XDG_DATA_HOME stays set, yet without HOME the next detection
  // finds nothing.
  unsetenv("HOME");
  node_->DetectServices();
  EXPECT_FALSE(node_->GetFirstServiceQ().has_value());
}

}  // namespace
}  // namespace Main::Core::ServiceDetector
