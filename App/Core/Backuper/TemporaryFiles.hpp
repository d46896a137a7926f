// The hidden temporary files backups are written to, shared between runs of
// the program: a run removes the leftovers of runs that ended without removing
// theirs (a killed process), never a file that another run is writing.
//
// How runs agree, with flock locks (which belong to an open file description,
// so two descriptors opened separately exclude each other even in one
// process):
// - a writer holds an exclusive lock on its temporary file from right after it
//   is created until it has been renamed or removed;
// - the moment between creating a file and locking it is covered by a shared
//   lock on the destination folder, which the writer takes before the file is
//   created and gives up once its file is locked (or at the end, when it never
//   gets that far);
// - a clean-up runs only under an exclusive lock on the folder, taken without
//   waiting (a busy folder is cleaned at a later backup), and removes a
//   leftover only while it can lock it itself, and only when the name still
//   names the file it locked.
// Where the file system has no locks nothing is removed.
#pragma once

#include <cstddef>
#include <functional>

#include "CommonCpp/FileSystem/Path.hpp"

namespace Main::Core::Backuper {

// The longest file name the folder takes: its file system's limit, at most
// the writer's limit of 255 bytes (also when the folder cannot be asked).
size_t GetFileNameLimit(FileSystem::Path const& folder);

// Whether a name (one component) is a leftover to remove.
using LeftoverPredicate = std::function<bool(FileSystem::Path const& name)>;

// One writer's locks. Background thread; everything is released by End or
// the destructor.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard() = default;
  TemporaryFileGuard(TemporaryFileGuard const&) = delete;
  TemporaryFileGuard& operator=(TemporaryFileGuard const&) = delete;
  ~TemporaryFileGuard() { End(); }

  // Before the temporary file is created: removes the unheld regular files of
  // the folder whose names the predicate accepts (when the folder is not
  // busy), then holds the folder shared. Links are never followed.
  void Begin(FileSystem::Path const& folder, LeftoverPredicate const& isLeftover);
  // The temporary file, right after the writer created it exclusively on this
  // descriptor, which the guard then owns.
  bool HoldFile(int descriptor);
  // The temporary file created by another component: opened by path. Only
  // the first call does anything; later ones return its answer.
  bool HoldFile(FileSystem::Path const& path);
  bool HoldsFile() const { return fileDescriptor_ >= 0; }
  void End();

 private:
  void ReleaseFolder();

  int folderDescriptor_ = -1;
  int fileDescriptor_ = -1;
  bool triedPath_ = false;
};

}  // namespace Main::Core::Backuper
