#pragma once

// The encryptor: writes an encrypted backup of one source (a file or a folder
// tree). The archive tree writer fills a plaintext buffer of one chunk with
// the archive record stream; every full buffer is sealed with
// crypto_secretstream_xchacha20poly1305 under the secret key and written at
// once, so neither the backup nor its encrypted form is ever held whole. See
// EncryptedFormat.hpp for the file layout.
//
// The output file is created by the encryptor: an item already at its path is
// never opened, emptied or replaced (the result is then CouldNotWriteFile). A
// failed or cancelled encryption removes the file it created, and only that.

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Cryptor/SecretKey.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace Main::Core::Cryptor {

class Encryptor : public virtual Interface {
 public:
  enum class Code : uint32_t {
    Done = 0,
    Failed = 1,
    Canceled = 2,
  };

  // The values of the archive tree writer's error kinds, passed through.
  enum class ErrorKind : uint32_t {
    CouldNotCreateDirectory = 0,
    CouldNotDeleteFile = 1,  // also: the unfinished output file cannot be removed
    BadKindOfFile = 2,
    ExtendedAttributesError = 3,
    CouldNotReadFile = 4,
    UnixAttributesError = 5,
    CouldNotWriteFile = 6,  // the output file cannot be created, written or closed
  };

  class ProgressListener {
   public:
    virtual ~ProgressListener() = default;
    virtual void HandleProgress(int64_t contentBytes, int64_t encryptedBytes, bool& stop) = 0;
  };

  // Content bytes archived so far, encrypted bytes written so far; setting
  // stop cancels the encryption.
  using ProgressFunction = std::function<void(int64_t contentBytes, int64_t encryptedBytes, bool& stop)>;

  struct Source {
    std::optional<FileSystem::Path> source;  // required
    FileSystem::FileKind kind = FileSystem::FileKind::RegularFile;
    std::optional<FileSystem::Path> name;  // required: the in-archive name of the source
    std::optional<int64_t> expectedTotalBytes;
    // Required; not owned, read without copying, unchanged during Encrypt.
    const SecretKey* key = nullptr;
  };

  struct Destination {
    std::optional<FileSystem::Path> file;  // required; must not exist yet
    // At most one of the two; both may be absent.
    ProgressListener* listener = nullptr;
    ProgressFunction progress;
  };

  struct Error {
    ErrorKind kind = ErrorKind::CouldNotCreateDirectory;
    std::optional<FileSystem::Path> path;
    // With CouldNotWriteFile: the system's error number, 0 when it gave none.
    int systemError = 0;
  };

  struct Result {
    Code code = Code::Done;
    std::optional<Error> error;  // present exactly with Failed
    int64_t encryptedBytes = 0;  // with Done: the size of the file; otherwise 0
  };

  // Requires libsodium to be initialised.
  virtual Result Encrypt(const Source& source, const Destination& destination) = 0;
};

// A new encryptor, for one backup.
UniquePtr<Encryptor> MakeEncryptor();

}  // namespace Main::Core::Cryptor
