#include "Core/Backuper/PlaceWork.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileDescriptor.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "CommonCpp/GenericArchiving/InputMeasurer.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Threading.hpp"
#include "CommonCpp/Time.hpp"
#include "Core/Backuper/TemporaryFiles.hpp"
#include "Core/Monitor/BackupFileName.hpp"

#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "Core/Cryptor/Encryptor.hpp"

namespace Main::Core::Backuper {

namespace {

using FileSystem::FileKind;
using FileSystem::Path;

constexpr double kReportInterval = 0.2;

PreparedPlace Failed(ErrorKind kind, Path path, int systemError = 0) {
  PreparedPlace result;
  result.error = Error{kind, std::move(path), systemError};
  return result;
}

// The findings of the path checks, each a number of its own enumeration, as
// the run reports them.
ErrorKind KindOfSourceIssue(uint32_t issue) {
  switch (static_cast<SourcePathIssueKind>(issue)) {
    case SourcePathIssueKind::NoName:
      return ErrorKind::NoSourceName;
    case SourcePathIssueKind::NotAbsolute:
      return ErrorKind::SourceNotAbsolute;
    case SourcePathIssueKind::TildeExpansionFailed:
      return ErrorKind::SourceTildeFailed;
  }
  CHECK(false);
  return ErrorKind::NoSourceName;
}

ErrorKind KindOfSourceProblem(GenericArchiving::OutputPathProblem::Kind problem) {
  switch (problem) {
    case GenericArchiving::OutputPathProblem::NotFileOrDirectory:
      return ErrorKind::BadSourceFileKind;
    case GenericArchiving::OutputPathProblem::TooManyPasses:
      return ErrorKind::SourceIsLoop;
    case GenericArchiving::OutputPathProblem::Unresolvable:
      return ErrorKind::SourceNotReadable;
  }
  CHECK(false);
  return ErrorKind::SourceNotReadable;
}

ErrorKind KindOfDestinationIssue(uint32_t issue) {
  switch (static_cast<DestinationPathIssueKind>(issue)) {
    case DestinationPathIssueKind::NotAbsolute:
      return ErrorKind::DestinationNotAbsolute;
    case DestinationPathIssueKind::TildeExpansionFailed:
      return ErrorKind::DestinationTildeFailed;
    case DestinationPathIssueKind::InsideSource:
      return ErrorKind::DestinationInsideSource;
  }
  CHECK(false);
  return ErrorKind::DestinationNotAbsolute;
}

// The writers' failures as the run reports them; a number outside a writer's
// kinds counts as a failure to write the backup.
ErrorKind KindOfZipError(Zip::TreeArchiver::ErrorKind kind) {
  using ZipKind = Zip::TreeArchiver::ErrorKind;
  switch (kind) {
    case ZipKind::CreateFolderFailed:
      return ErrorKind::DirectoryNotCreated;
    case ZipKind::RemoveItemFailed:
      return ErrorKind::FileNotDeleted;
    case ZipKind::PackExtendedAttributesFailed:
    case ZipKind::ReadFailed:
      return ErrorKind::FileNotRead;
    case ZipKind::UnsupportedInput:
      return ErrorKind::BadKindOfFile;
    case ZipKind::WriteFailed:
      return ErrorKind::FileNotWritten;
  }
  return ErrorKind::FileNotWritten;
}

ErrorKind KindOfEncryptorError(Cryptor::Encryptor::ErrorKind kind) {
  using EncryptorKind = Cryptor::Encryptor::ErrorKind;
  switch (kind) {
    case EncryptorKind::CouldNotCreateDirectory:
      return ErrorKind::DirectoryNotCreated;
    case EncryptorKind::CouldNotDeleteFile:
      return ErrorKind::FileNotDeleted;
    case EncryptorKind::BadKindOfFile:
      return ErrorKind::BadKindOfFile;
    case EncryptorKind::ExtendedAttributesError:
    case EncryptorKind::CouldNotReadFile:
    case EncryptorKind::UnixAttributesError:
      return ErrorKind::FileNotRead;
    case EncryptorKind::CouldNotWriteFile:
      return ErrorKind::FileNotWritten;
  }
  return ErrorKind::FileNotWritten;
}

Main::String ConcatToString(Main::String const& a, Path const& b) {
  return Main::String(a.GetStdString() + b.GetStdString());
}

// Throttle shared by the progress functions of one job.
struct Throttle {
  double last = 0;
  bool Due() {
    double const now = Main::GetUnixTimePrecise();
    if (std::fabs(now - last) > kReportInterval) {
      last = now;
      return true;
    }
    return false;
  }
};

// Which file a backup's hidden file is.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

FileIdentity IdentityOf(struct stat const& status) { return {status.st_dev, status.st_ino}; }

// The regular file named name in the open folder, looked at itself.
std::optional<FileIdentity> IdentifyFileIn(int folder, std::string const& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return IdentityOf(status);
}

// Creates the hidden file a backup is written to, exclusively, in the open
// folder that holds backupFilePath: nothing that exists is opened, truncated
// or followed. The guard holds the new file, and made tells it. With create
// false, a free name is only chosen, for a writer that creates its output
// exclusively itself. On a failure errno says why.
std::optional<Path> CreateTemporaryBackupFileQ(int folder, Path const& backupFilePath, Path const& sourceName,
                                               size_t nameLimit, bool create, TemporaryFileGuard& guard,
                                               std::optional<FileIdentity>& made) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    Path const candidate = MakeTemporaryBackupFilePath(backupFilePath, sourceName, attempt, nameLimit);
    if (!create) {
      if (!FileSystem::Exists(candidate)) {
        return candidate;
      }
      continue;
    }
    std::string const name = FileSystem::GetPathNameQ(candidate)->GetStdString();
    int const fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat status {};
      if (::fstat(fd, &status) == 0) {
        made = IdentityOf(status);
      }
      guard.HoldFile(fd);
      return candidate;
    }
    if (errno != EEXIST) {
      return std::nullopt;
    }
  }
  errno = EEXIST;
  return std::nullopt;
}

// Flushes a complete file to disk before it gets its name, so that a crash
// never leaves a backup's name on a file whose contents are not written.
bool SyncFile(Path const& path) {
  int const fd = ::open(path.GetCString(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  bool const ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

void SyncFolder(Path const& path) {
  int const fd = ::open(path.GetCString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);  // best effort: some file systems refuse folder syncs
    ::close(fd);
  }
}

// Removes the job's own temporary file; FileNotDeleted when it exists and stays.
std::optional<Error> RemoveTemporaryFile(Path const& path) {
  if (FileSystem::Exists(path) && !FileSystem::RemoveItem(path)) {
    return Error{ErrorKind::FileNotDeleted, path};
  }
  return std::nullopt;
}

// The same through the open folder it was made in, wherever that folder has
// been moved: only while the name there names the file made.
// FileNotDeleted (naming path) when that file stays.
std::optional<Error> RemoveTemporaryFileIn(int folder, std::string const& name, std::optional<FileIdentity> made,
                                           Path const& path) {
  std::optional<FileIdentity> const there = made ? IdentifyFileIn(folder, name) : std::nullopt;
  if (!there || there->device != made->device || there->inode != made->inode) {
    return std::nullopt;  // gone, or not ours
  }
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
    return Error{ErrorKind::FileNotDeleted, path};
  }
  return std::nullopt;
}

// What the archive of one road came to, before the file is named.
struct RoadResult {
  std::optional<Error> error;
  bool stopped = false;
  // Whether a file at the output path is the road's own (and so may be removed).
  bool outputIsOwn = true;
};

RoadResult ZipArchive(Path const& source, FileKind kind, Path const& name, long long totalBytes,
                      Path const& backupFile, std::shared_ptr<InternalDelegate> const& delegate) {
  RoadResult result;
  if (ReportArchivingProgress(delegate, 0, totalBytes)) {
    result.stopped = true;
    return result;
  }
  Throttle throttle;
  throttle.last = Main::GetUnixTimePrecise();
  Zip::TreeArchiver::ProgressCallback const progress = [&](int64_t processedBytes, bool& stop) {
    if (throttle.Due()) {
      stop = ReportArchivingProgress(delegate, processedBytes, std::max<long long>(totalBytes, processedBytes));
    }
  };
  Zip::TreeArchiver::Result const archived = Zip::TreeArchiver::Archive(
      source, kind, name, backupFile, Zip::TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, progress);
  if (archived.error) {
    result.error = Error{KindOfZipError(archived.error->kind), archived.error->path, archived.error->systemError};
  } else if (archived.canceled) {
    result.stopped = true;
  }
  return result;
}

RoadResult Encrypt(Path const& source, FileKind kind, Path const& name, long long totalBytes, Path const& backupFile,
                   std::shared_ptr<InternalDelegate> const& delegate, TemporaryFileGuard& guard) {
  RoadResult result;
  // The encryptor creates its output itself and removes it on a failure or a
  // stop; what is at the path before it runs is not ours.
  result.outputIsOwn = false;
  Main::UniquePtr<Cryptor::Encryptor> encryptor = Cryptor::MakeEncryptor();
  std::shared_ptr<KeyManager::Cnode> const keyManager = delegate->GetKeyManagerCnode();
  CHECK(keyManager);
  Cryptor::SecretKey const* const key = keyManager->GetKey();
  CHECK(key != nullptr);
  if (ReportArchivingProgress(delegate, 0, totalBytes)) {
    result.stopped = true;
    return result;
  }
  Throttle throttle;
  throttle.last = Main::GetUnixTimePrecise();
  long long lastTotal = totalBytes;
  Cryptor::Encryptor::Source input;
  input.source = source;
  input.kind = kind;
  input.name = name;
  input.expectedTotalBytes = totalBytes;
  input.key = key;
  Cryptor::Encryptor::Destination output;
  output.file = backupFile;
  output.progress = [&](int64_t processedBytes, int64_t, bool& stop) {
    // The encryptor has created its output by its first report: from now on
    // the file itself is held.
    guard.HoldFile(backupFile);
    if (throttle.Due()) {
      lastTotal = std::max<long long>(totalBytes, processedBytes);
      stop = ReportArchivingProgress(delegate, processedBytes, lastTotal);
    }
  };
  Cryptor::Encryptor::Result const encrypted = encryptor->Encrypt(input, output);
  if (encrypted.code == Cryptor::Encryptor::Code::Done) {
    result.outputIsOwn = true;
    if (ReportArchivingProgress(delegate, lastTotal, lastTotal)) {
      result.stopped = true;
    }
  } else if (encrypted.code == Cryptor::Encryptor::Code::Failed) {
    CHECK(encrypted.error.has_value() && encrypted.error->path.has_value());
    result.error = Error{KindOfEncryptorError(encrypted.error->kind), *encrypted.error->path,
                         encrypted.error->systemError};
  } else {
    result.stopped = true;
  }
  return result;
}

}  // namespace

Path MakeTemporaryBackupFilePath(Path const& backupFilePath, Path const& sourceName, int attempt, size_t nameLimit) {
  std::optional<Path> const folder = FileSystem::GetParentPathQ(backupFilePath);
  std::optional<Path> const name = FileSystem::GetPathNameQ(backupFilePath);
  CHECK(folder && name);
  return FileSystem::AppendPathComponent(*folder,
                                         Monitor::MakeTemporaryBackupFileName(*name, sourceName, attempt, nameLimit));
}

std::optional<Path> CommitBackupFileQ(Path const& temporaryPath, Path const& backupFilePath) {
  std::optional<Path> const folder = FileSystem::GetParentPathQ(backupFilePath);
  std::optional<Path> const name = FileSystem::GetPathNameQ(backupFilePath);
  CHECK(folder && name);
  Main::String const prefix = FileSystem::MakeDirectoryPrefix(*folder);
  Path candidate = backupFilePath;
  // Each round either names the file or finds the candidate taken; a name
  // that another program takes between the choice and the move costs a round.
  for (int round = 0; round < 1000; ++round) {
    // MoveItem refuses to replace an existing item.
    if (FileSystem::MoveItem(temporaryPath, candidate)) {
      SyncFolder(*folder);
      return candidate;
    }
    if (!FileSystem::Exists(candidate) || !FileSystem::Exists(temporaryPath)) {
      return std::nullopt;  // a failure other than a clash
    }
    GenericArchiving::NonExistingPath const free =
        GenericArchiving::MakeNonExistingPathQ(GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber, prefix, *name);
    if (free.taken || !free.name) {
      return std::nullopt;
    }
    candidate = FileSystem::AppendPathComponent(*folder, *free.name);
  }
  return std::nullopt;
}

PreparedPlace PreparePlace(Place const& place) {
  CHECK(place.source.has_value());
  CHECK(place.destination.has_value());

  // 1. The source as written.
  PlacePathAnalysis const analysis = AnalyzePlacePath(*place.source);
  if (analysis.issue) {
    return Failed(KindOfSourceIssue(analysis.issue->kind), analysis.issue->path);
  }
  CHECK(analysis.path && analysis.name);

  // 2. The source on disk.
  GenericArchiving::OutputDestination const chosen = GenericArchiving::ChooseOutputPathQ(*analysis.path, analysis.name);
  if (chosen.problem) {
    return Failed(KindOfSourceProblem(chosen.problem->kind), chosen.problem->path);
  }
  CHECK(chosen.resolvedPath && chosen.name);

  // 3. The destination as written.
  PlacePathsCheck const destination = CheckPlacePaths(*place.destination, place.source);
  if (destination.issue) {
    return Failed(KindOfDestinationIssue(destination.issue->kind), destination.issue->path);
  }
  CHECK(destination.destination);
  Path const& folder = *destination.destination;

  // 4. The dated name, or the first free "-N" form of it.
  Path const name = Monitor::MakeBackupFileName(*analysis.name, Main::GetLocalDateTimeNow(), place.backupKind);
  Main::String const prefix = FileSystem::MakeDirectoryPrefix(folder);
  GenericArchiving::NonExistingPath const free =
      GenericArchiving::MakeNonExistingPathQ(GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber, prefix, name);
  if (free.taken || !free.name) {
    return Failed(ErrorKind::DestinationFileExists, FileSystem::MakePath(ConcatToString(prefix, name)));
  }
  Path const backupFilePath = FileSystem::AppendPathComponent(folder, *free.name);

  // 5. The folder, with its missing parents.
  errno = 0;
  FileSystem::CreateDirectory(folder, true);
  int const notCreated = errno;
  if (!FileSystem::Exists(folder, FileKind::Directory)) {
    return Failed(ErrorKind::DirectoryNotCreated, folder, notCreated);
  }

  // 6. The destination must not lie in the source once links are followed.
  FileSystem::FullyResolvePathOptions const all;
  FileSystem::FullyResolvePathResult const resolvedSource = FileSystem::FullyResolvePath(*chosen.resolvedPath, all);
  FileSystem::FullyResolvePathResult const resolvedFolder = FileSystem::FullyResolvePath(folder, all);
  if (resolvedSource.path && resolvedFolder.path) {
    if (*resolvedSource.path == *resolvedFolder.path ||
        FileSystem::IsInsidePathQ(*resolvedSource.path, *resolvedFolder.path) == std::optional<bool>(true)) {
      return Failed(ErrorKind::DestinationInsideSource, *resolvedFolder.path);
    }
  }

  // 7. A name the folder cannot take fails now rather than after the whole
  // archive has been written.
  if (static_cast<size_t>(free.name->GetSize()) > GetFileNameLimit(folder)) {
    return Failed(ErrorKind::FileNotWritten, backupFilePath);
  }

  PreparedPlace result;
  result.sourcePath = chosen.resolvedPath;
  result.sourceFileKind = chosen.fileKind;
  result.sourceName = analysis.name;
  result.destinationDirectoryPath = folder;
  result.backupFilePath = backupFilePath;
  return result;
}

bool ReportSourceMeasurementProgress(std::shared_ptr<InternalDelegate> const& delegate, long long measuredBytes) {
  bool stop = false;
  bool answered = false;
  Main::RunOnMainThreadAndWait([delegate, measuredBytes, &stop, &answered] {
    answered = true;
    delegate->HandleSourceMeasurementProgress(measuredBytes, stop);
  });
  return stop || !answered;
}

bool ReportArchivingProgress(std::shared_ptr<InternalDelegate> const& delegate, long long processedBytes,
                             long long totalBytes) {
  bool stop = false;
  bool answered = false;
  Main::RunOnMainThreadAndWait([delegate, processedBytes, totalBytes, &stop, &answered] {
    answered = true;
    delegate->HandleArchivingProgress(processedBytes, totalBytes, stop);
  });
  return stop || !answered;
}

SourceMeasurement MeasureSource(PreparedPlace const& prepared, std::shared_ptr<InternalDelegate> const& delegate) {
  CHECK(Main::IsNotMainThread());
  CHECK(delegate);
  CHECK(prepared.sourcePath);
  SourceMeasurement result;
  GenericArchiving::InputMeasurerPtr measurer = GenericArchiving::MakeInputMeasurer();
  measurer->Begin(*prepared.sourcePath, prepared.sourceFileKind);
  auto const stopped = [&result] {
    result.stopped = true;
    result.totalBytes = 0;
    return result;
  };
  if (ReportSourceMeasurementProgress(delegate, measurer->GetResult())) {
    return stopped();
  }
  Throttle throttle;
  throttle.last = Main::GetUnixTimePrecise();
  for (;;) {
    GenericArchiving::InputMeasurer::Issue const issue = measurer->Step();
    if (issue.kind == GenericArchiving::InputMeasurer::Issue::End) {
      break;
    }
    if (issue.kind == GenericArchiving::InputMeasurer::Issue::Error) {
      CHECK(issue.errorPath);
      ErrorKind const kind = issue.errorCode == 0 ? ErrorKind::BadKindOfFile : ErrorKind::FileNotRead;
      result.error = Error{kind, *issue.errorPath};
      return result;
    }
    if (throttle.Due() && ReportSourceMeasurementProgress(delegate, measurer->GetResult())) {
      return stopped();
    }
  }
  int64_t const total = measurer->GetResult();
  measurer->End();
  if (ReportSourceMeasurementProgress(delegate, total)) {
    return stopped();
  }
  result.totalBytes = total;
  return result;
}

ArchivingOutcome ArchiveSource(BackupKind kind, PreparedPlace const& prepared, long long const& totalBytes,
                               std::shared_ptr<InternalDelegate> const& delegate) {
  CHECK(Main::IsNotMainThread());
  CHECK(delegate);
  CHECK(kind == BackupKind::Zip || kind == BackupKind::Encrypted);
  CHECK(prepared.sourcePath && prepared.sourceName && prepared.backupFilePath && prepared.destinationDirectoryPath);
  ArchivingOutcome outcome;

  // The item's temporary files that earlier runs left behind go first; the
  // guard then keeps this run's file from the clean-ups of others until the
  // end of this function.
  Path const& folder = *prepared.destinationDirectoryPath;
  Path const& sourceName = *prepared.sourceName;
  size_t const nameLimit = GetFileNameLimit(folder);
  TemporaryFileGuard guard;
  guard.Begin(folder, [&sourceName, nameLimit](Path const& name) {
    return Monitor::IsTemporaryBackupFileName(name, sourceName, nameLimit);
  });

  // The hidden file is made in this folder and removed from it, wherever the
  // folder is moved during the run.
  FileSystem::FileDescriptor const folderFd(::open(folder.GetCString(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::optional<FileIdentity> made;
  std::optional<Path> const temporary =
      folderFd.Get() < 0 ? std::nullopt
                         : CreateTemporaryBackupFileQ(folderFd.Get(), *prepared.backupFilePath, sourceName, nameLimit,
                                                      /*create=*/kind == BackupKind::Zip, guard, made);
  if (!temporary) {
    outcome.error = Error{ErrorKind::FileNotWritten, *prepared.backupFilePath, errno};
    return outcome;
  }
  outcome.temporaryFilePath = temporary;
  std::string const temporaryName = FileSystem::GetPathNameQ(*temporary)->GetStdString();

  RoadResult const road =
      kind == BackupKind::Zip
          ? ZipArchive(*prepared.sourcePath, prepared.sourceFileKind, sourceName, totalBytes, *temporary, delegate)
          : Encrypt(*prepared.sourcePath, prepared.sourceFileKind, sourceName, totalBytes, *temporary, delegate,
                    guard);

  if (!road.error && !road.stopped) {
    if (!SyncFile(*temporary)) {
      outcome.error = Error{ErrorKind::FileNotWritten, *temporary, errno};
    } else if (std::optional<Path> const named = CommitBackupFileQ(*temporary, *prepared.backupFilePath)) {
      outcome.backupFilePath = named;
      outcome.temporaryFilePath.reset();
      return outcome;
    } else {
      outcome.error = Error{ErrorKind::FileNotWritten, *prepared.backupFilePath};
    }
  } else {
    outcome.error = road.error;
    outcome.stopped = !road.error && road.stopped;
  }
  // The hidden file is the writer's business: a failure to write it is a
  // failure to write the backup, and names the backup's file.
  if (outcome.error && outcome.error->path == *temporary) {
    outcome.error->path = *prepared.backupFilePath;
  }
  // Nothing of a failed or stopped backup stays behind; the writers remove
  // their unfinished output themselves, this catches what they left. The
  // encryptor made its file itself: the one of its name in this folder.
  if (kind == BackupKind::Encrypted && road.outputIsOwn) {
    made = IdentifyFileIn(folderFd.Get(), temporaryName);
  }
  if (!road.outputIsOwn) {
    outcome.temporaryFilePath.reset();
  } else if (std::optional<Error> const removal =
                 RemoveTemporaryFileIn(folderFd.Get(), temporaryName, made, *temporary)) {
    if (!outcome.error) {
      outcome.error = removal;
      outcome.stopped = false;
    }
  } else {
    outcome.temporaryFilePath.reset();
  }
  return outcome;
}

std::optional<Error> RemoveBackupFileIfPresent(PreparedPlace const&, ArchivingOutcome const& outcome) {
  if (!outcome.temporaryFilePath) {
    return std::nullopt;
  }
  return RemoveTemporaryFile(*outcome.temporaryFilePath);
}

}  // namespace Main::Core::Backuper
