#pragma once

// The decryptor: restores an encrypted backup (see EncryptedFormat.hpp) into a
// destination folder. Each chunk is authenticated and decrypted with the
// secret key and its plaintext handed to the archive record reader, which
// creates the items as their records arrive. Chunks are read and decrypted on
// a thread of their own, up to 16 per worker (at most 128) ahead of the
// reader, and shown to it early, so that its workers inflate the next files
// while it writes them in order; memory stays bounded by the worker count.
//
// Only a file that is the encryptor's whole output is accepted: a stream that
// ends before its final chunk, a final chunk that is not the last one, or any
// byte after it is a StreamError. A backup is untrusted even when it
// authenticates: the record reader writes only inside the destination folder.
// A failed or cancelled decryption removes what it created in the destination
// (the top-level items, and the destination folder itself when it made it).

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Star/Unarchiver.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace Main::Core::Cryptor {

class Decryptor : public virtual Interface {
 public:
  enum class Code : uint32_t {
    Done = 0,
    Failed = 1,
    Canceled = 2,
  };

  enum class ErrorKind : uint32_t {
    CouldNotCreateDirectory = 0,
    CouldNotDeleteFile = 1,
    FileAlreadyExists = 2,
    MacAttributesError = 3,
    ExtendedAttributesError = 4,
    CouldNotReadFile = 5,       // the encrypted file cannot be opened or read
    StreamError = 6,            // malformed, cut short, or does not authenticate (as with a wrong key)
    PlaintextStreamError = 7,   // bad record data inside an authentic stream
    UnixAttributesError = 8,
    SymbolicLinkError = 9,
    UnsupportedVersion = 10,    // the version byte is not 1
    CouldNotWriteFile = 11,
  };

  class ProgressListener {
   public:
    virtual ~ProgressListener() = default;
    virtual void HandleProgress(int64_t processed, int64_t total, bool& cancel) = 0;
  };

  // Content bytes restored so far and the expected total; setting cancel stops
  // the decryption after the current chunk.
  using ProgressFunction = std::function<void(int64_t processed, int64_t total, bool& cancel)>;

  struct Source {
    std::optional<FileSystem::Path> file;  // required
    // Required; not owned, read without copying, unchanged during Decrypt.
    const SecretKey* key = nullptr;
  };

  struct Destination {
    std::optional<FileSystem::Path> folder;  // required
    GenericArchiving::ExistingFileNamePolicy policy = GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber;
    // At most one of the two; both may be absent.
    ProgressListener* listener = nullptr;
    ProgressFunction progress;
  };

  struct Error {
    ErrorKind kind = ErrorKind::StreamError;
    // Always present: the item concerned, or the encrypted file.
    std::optional<FileSystem::Path> path;
    // For a failure to make or write an output: the system's error number, 0
    // when it gave none.
    int systemError = 0;
  };

  struct Result {
    Code code = Code::Done;
    std::optional<Error> error;  // present exactly with Failed
    // With Done: each first in-archive component and the name it received in
    // the destination folder; otherwise empty.
    Star::Unarchiver::TopLevelNames topLevelNames;
  };

  // Requires libsodium to be initialised.
  virtual Result Decrypt(const Source& source, const Destination& destination) = 0;
};

// A new decryptor, for one extraction.
UniquePtr<Decryptor> MakeDecryptor();

}  // namespace Main::Core::Cryptor
