// The failure of one item of a backup run.
#pragma once

#include <cstdint>

#include "CommonCpp/FileSystem/Path.hpp"

namespace Main::Core::Backuper {

// The numbers are those the texts and logs of a run have always shown.
enum class ErrorKind : uint32_t {
  BadSourceFileKind = 0,        // the source is neither a file nor a folder
  NoSourceName = 1,             // no file name in the source
  SourceIsLoop = 2,             // the source is a loop of links
  SourceNotAbsolute = 3,
  SourceNotReadable = 4,
  SourceTildeFailed = 5,        // tilde expansion of the source failed
  DestinationFileExists = 6,
  DestinationNotAbsolute = 7,
  DestinationTildeFailed = 8,   // tilde expansion of the destination failed
  DestinationInsideSource = 9,
  DirectoryNotCreated = 10,
  FileNotDeleted = 11,
  BadKindOfFile = 12,           // a file of a kind that cannot be backed up
  FileNotRead = 13,
  FileNotWritten = 14,
};

struct Error {
  ErrorKind kind = ErrorKind::BadSourceFileKind;
  FileSystem::Path path;
  // Why the system refused, for a failure to make or write the backup or its
  // folder: the system's error number, 0 when it gave none.
  int systemError = 0;
};

}  // namespace Main::Core::Backuper
