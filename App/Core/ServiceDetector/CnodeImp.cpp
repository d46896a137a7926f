#include "Core/ServiceDetector/CnodeImp.hpp"

#include <sqlite3.h>

#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "Core/Model/JsonFile.hpp"

namespace Main::Core::ServiceDetector {

void EnumerateServices(std::function<void(Service)> const& function) {
  CHECK(function);
  function(Service::Dropbox);
  function(Service::GoogleDrive);
}

void EnumerateServices(std::function<void(Service, bool*)> const& function) {
  CHECK(function);
  bool stop = false;
  function(Service::Dropbox, &stop);
  if (stop) {
    return;
  }
  stop = false;
  function(Service::GoogleDrive, &stop);
}

Main::String GetServiceTitle(Service service) {
  switch (service) {
    case Service::Dropbox:
      return Main::MakeStringFromLiteral("Dropbox");
    case Service::GoogleDrive:
      return Main::MakeStringFromLiteral("Google Drive");
    case Service::EndMarker:
      break;
  }
  CHECK(false);
  return {};
}

std::optional<FileSystem::Path> DetectDropboxFolderQ(FileSystem::Path const& home) {
  FileSystem::Path const file = FileSystem::AppendPathComponents(
      home, {FileSystem::MakePathFromLiteral(".dropbox"), FileSystem::MakePathFromLiteral("info.json")});
  std::optional<std::string> const text = FileSystem::ReadTextFileToStdStringQ(file);
  if (!text) {
    return std::nullopt;
  }
  std::optional<::Json::Value> const root = JsonFile::ParseDocumentQ(*text);
  if (!root || !root->isObject() || !root->isMember("personal")) {
    return std::nullopt;
  }
  ::Json::Value const& personal = (*root)["personal"];
  if (!personal.isObject() || !personal.isMember("path")) {
    return std::nullopt;
  }
  std::optional<std::string> path = JsonFile::ConvertToStdStringQ(personal["path"]);
  if (!path) {
    return std::nullopt;
  }
  return FileSystem::MakePathQFromBytes(std::move(*path));
}

namespace {

// Closes the database and finalizes the statement however the read ends.
struct SqliteHandles {
  sqlite3* database = nullptr;
  sqlite3_stmt* statement = nullptr;
  ~SqliteHandles() {
    sqlite3_finalize(statement);
    sqlite3_close(database);
  }
};

}  // namespace

std::optional<FileSystem::Path> DetectGoogleDriveFolderQ(FileSystem::Path const& applicationSupport) {
  FileSystem::Path const file = FileSystem::AppendPathComponents(
      applicationSupport,
      {FileSystem::MakePathFromLiteral("Google"), FileSystem::MakePathFromLiteral("Drive"),
       FileSystem::MakePathFromLiteral("user_default"), FileSystem::MakePathFromLiteral("sync_config.db")});
  if (!FileSystem::Exists(file)) {
    return std::nullopt;
  }
  SqliteHandles handles;
  if (sqlite3_open_v2(file.GetCString(), &handles.database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  // A fixed statement: nothing read from the file becomes part of it.
  static char const kQuery[] = "SELECT data_value FROM data WHERE entry_key = \"local_sync_root_path\"";
  if (sqlite3_prepare_v2(handles.database, kQuery, static_cast<int>(sizeof kQuery - 1), &handles.statement,
                         nullptr) != SQLITE_OK ||
      handles.statement == nullptr) {
    return std::nullopt;
  }
  if (sqlite3_step(handles.statement) != SQLITE_ROW) {
    // No row, or a busy or damaged database.
    return std::nullopt;
  }
  unsigned char const* text = sqlite3_column_text(handles.statement, 0);
  int const length = sqlite3_column_bytes(handles.statement, 0);
  if (text == nullptr || length <= 0) {
    return std::nullopt;
  }
  return FileSystem::MakePathQFromBytes(std::string(reinterpret_cast<char const*>(text), static_cast<size_t>(length)));
}

std::shared_ptr<Cnode> Create(std::shared_ptr<CnodeDelegate> const& delegate) {
  CHECK(delegate);
  return std::make_shared<CnodeImp>(delegate);
}

CnodeImp::CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate) : delegate_(delegate) {
  CHECK(delegate);
  folders_.max_load_factor(1.0f);
}

void CnodeImp::DetectServices() {
  folders_.clear();
  std::optional<FileSystem::Path> const home = FileSystem::GetHomeFolderQ();
  if (!home) {
    return;
  }
  if (std::optional<FileSystem::Path> folder = DetectDropboxFolderQ(*home)) {
    folders_.emplace(Service::Dropbox, std::move(*folder));
  }
  // The Google Drive client keeps its configuration in the Application
  // Support folder, which is $XDG_DATA_HOME (or ~/.local/share) here.
  std::optional<FileSystem::Path> const support = FileSystem::GetApplicationSupportFolderQ();
  if (!support) {
    return;
  }
  if (std::optional<FileSystem::Path> folder = DetectGoogleDriveFolderQ(*support)) {
    folders_.emplace(Service::GoogleDrive, std::move(*folder));
  }
}

void CnodeImp::Detach() {}

void CnodeImp::EnumerateAvailableServices(std::function<void(Service)> const& function) {
  CHECK(function);
  EnumerateServices([&](Service service) {
    if (folders_.find(service) != folders_.end()) {
      function(service);
    }
  });
}

void CnodeImp::EnumerateAvailableServices(std::function<void(Service, bool*)> const& function) {
  CHECK(function);
  EnumerateServices([&](Service service, bool* stop) {
    if (folders_.find(service) != folders_.end()) {
      function(service, stop);
    }
  });
}

std::optional<Service> CnodeImp::GetFirstServiceQ() {
  std::optional<Service> first;
  EnumerateAvailableServices([&first](Service service, bool* stop) {
    first = service;
    *stop = true;
  });
  return first;
}

FileSystem::Path const& CnodeImp::GetServicePath(Service service) {
  auto const found = folders_.find(service);
  CHECK(found != folders_.end());
  return found->second;
}

}  // namespace Main::Core::ServiceDetector
