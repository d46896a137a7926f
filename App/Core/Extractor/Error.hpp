// The outcome of a failed extraction.
#pragma once

#include <cstdint>

#include "CommonCpp/FileSystem/Path.hpp"

namespace Main::Core::Extractor {

// The numbers are those the texts and logs of an extraction have always shown.
enum class ErrorKind : uint32_t {
  DirectoryNotCreated = 0,
  SymbolicLinkNotCreated = 1,
  DangerousSubpath = 2,
  FileNotDeleted = 3,
  UnexpectedExtendedAttributesSubpath = 4,
  SuspiciousExtendedAttributesTarget = 5,
  ExtendedAttributesError = 6,
  FileAlreadyExists = 7,
  MacAttributesError = 8,  // the additional Mac attributes
  ExtendedMacAttributesError = 9,
  FileNotRead = 10,
  SubpathNotRead = 11,
  BadSubpath = 12,
  BadSubpathFileKind = 13,  // a subpath of a kind of file that cannot be extracted
  SuspiciousSubpath = 14,
  EncryptedStreamError = 15,  // typically a wrong secret key
  PlaintextStreamError = 16,
  UnixAttributesError = 17,
  SymbolicLinkError = 18,
  UnsupportedVersion = 19,  // of the archive
  FileNotWritten = 20,
};

struct Error {
  ErrorKind kind = ErrorKind::DirectoryNotCreated;
  FileSystem::Path path;
  // For a failure to make or write what is extracted: the system's error
  // number, 0 when it gave none.
  int systemError = 0;
};

}  // namespace Main::Core::Extractor
