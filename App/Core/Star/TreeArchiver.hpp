#pragma once

// The archive tree writer: makes the archive record stream of one backup
// source, a single file or a whole folder (each folder after everything inside
// it), through the record writer, and delivers it either into a new file or,
// piece by piece, into a buffer owned by the caller. Progress is reported in
// content bytes after every item and every delivered piece, and the caller can
// cancel at either.

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Star/BasicArchiver.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace Main::Core::Star {

class TreeArchiver : public virtual Interface {
 public:
  enum class OutputKind : uint32_t {
    File = 0,
    Buffer = 1,
  };

  enum class Code : uint32_t {
    Done = 0,
    Failed = 1,
    Canceled = 2,
  };

  enum class ErrorKind : uint32_t {
    CouldNotCreateDirectory = 0,  // the temporary folder
    CouldNotDeleteFile = 1,       // the scratch file, or the unfinished output file
    BadKindOfFile = 2,
    ExtendedAttributesError = 3,
    CouldNotReadFile = 4,
    UnixAttributesError = 5,
    CouldNotWriteFile = 6,  // the output file
  };

  struct Error {
    ErrorKind kind = ErrorKind::CouldNotCreateDirectory;
    std::optional<FileSystem::Path> path;
  };

  struct Result {
    Code code = Code::Done;
    std::optional<Error> error;  // present exactly with Failed
  };

  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The first count bytes of the caller's buffer hold the next piece of the
    // stream; the buffer is refilled from its start after the call returns.
    virtual void HandleOutput(int64_t count, int64_t contentBytes, bool& stop) = 0;
    virtual void HandleProgress(int64_t contentBytes, bool& stop) = 0;
  };

  using OutputFunction = std::function<void(int64_t count, int64_t contentBytes, bool& stop)>;
  using ProgressFunction = std::function<void(int64_t contentBytes, bool& stop)>;

  struct Input {
    std::optional<FileSystem::Path> source;  // required
    FileSystem::FileKind sourceKind = FileSystem::FileKind::RegularFile;
    std::optional<FileSystem::Path> baseName;  // required: one plain component
    std::optional<int64_t> expectedTotalContentBytes;
  };

  struct Output {
    OutputKind kind = OutputKind::File;
    // File: required. The file is created; an item already at the path is
    // never replaced (the result is then CouldNotWriteFile).
    std::optional<FileSystem::Path> filePath;
    // Buffer: required, capacity at least 1.
    BasicArchiver::Region buffer;
    // With a delegate both functions stay empty; with File and no delegate
    // the output function stays empty.
    Delegate* delegate = nullptr;
    OutputFunction output;
    ProgressFunction progress;
  };

  virtual Result Archive(const Input& input, const Output& output) = 0;
};

UniquePtr<TreeArchiver> MakeTreeArchiver();

}  // namespace Main::Core::Star
