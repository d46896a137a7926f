// Adds up the bytes a backup of one source will copy: the sizes of its
// regular files (and alias files), found through the same item sequence the
// archivers write, so that archiving progress can be compared with it.
// Folders, symbolic links (never followed) and other kinds count 0. Driven
// step by step so that the caller can report the running total; it also
// finds, before anything is written, the errors that would stop archiving.
// A new measurer is idle; Begin, Step until the end issue, End; it may be
// begun again. One thread per measurer; meant for a background thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/InputEnumerator.hpp"
#include "CommonCpp/Interface.hpp"

namespace Main::GenericArchiving {

class InputMeasurer : public virtual Main::Interface {
 public:
  enum class ErrorCode : uint32_t {
    UnsupportedSourceKind = 0,  // the source is neither a regular file nor a folder
    ReadFailed = 1,             // a folder could not be read or a file's size could not be read
  };

  // What Step returns. An item issue carries nothing else: the item was
  // counted (or needed no counting).
  struct Issue {
    enum Kind : uint32_t {
      Item = 0,
      End = 1,
      Error = 2,
    };

    uint32_t kind = Item;
    uint32_t errorCode = 0;                     // errors: an ErrorCode
    std::optional<FileSystem::Path> errorPath;  // errors
  };

  virtual bool IsBegun() const = 0;
  // Not begun. The total starts at 0.
  virtual void Begin(FileSystem::Path const& source, FileSystem::FileKind sourceKind) = 0;
  // Begun.
  virtual void End() = 0;
  // Begun. Measures the next item. After the end issue, further calls return
  // the end issue again; after an error, the next call goes on with the next
  // item.
  virtual Issue Step() = 0;
  // Begun. The byte total so far; final once Step has returned the end issue.
  virtual int64_t GetResult() const = 0;
};

using InputMeasurerPtr = Main::UniquePtr<InputMeasurer>;

// A new, idle measurer.
InputMeasurerPtr MakeInputMeasurer();

InputMeasurer::Issue MakeError(InputMeasurer::ErrorCode code, FileSystem::Path const& path);

// The error accessors require an error issue; anything else stops the program.
uint32_t GetKind(InputMeasurer::Issue const& issue);
InputMeasurer::ErrorCode GetErrorCode(InputMeasurer::Issue const& issue);
FileSystem::Path const& GetErrorPath(InputMeasurer::Issue const& issue);

class InputMeasurerImp final : public InputMeasurer {
 public:
  InputMeasurerImp();
  ~InputMeasurerImp() override;
  InputMeasurerImp(InputMeasurerImp const&) = delete;
  InputMeasurerImp& operator=(InputMeasurerImp const&) = delete;

  bool IsBegun() const override;
  void Begin(FileSystem::Path const& source, FileSystem::FileKind sourceKind) override;
  void End() override;
  Issue Step() override;
  int64_t GetResult() const override;

 private:
  bool begun_ = false;
  InputEnumeratorPtr enumerator_;
  int64_t total_ = 0;
};

}  // namespace Main::GenericArchiving
