/*
 * Drives the record writer over the items of one backup source and routes its output into a new
 * file or into the caller's buffer. Archive checks the request, and Prepare opens the output file,
 * names a scratch file and begins the writer and the parallel item input. Items are then added one
 * by one until the input ends, an error arises or the caller stops, and Finish runs in every case.
 * The writer calls back through the delegate methods to get a region and to hand over filled ones.
 * Those callbacks record a failure or cancel in running_ and runningError_, which RunningResult
 * turns into a Result.
 */
#include "Core/Star/TreeArchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "CommonCpp/GenericArchiving/InputEnumerator.hpp"
#include "CommonCpp/GenericArchiving/ParallelInput.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "Platform/ExtendedAttributes.hpp"

#include <memory>
#include <vector>

namespace Main::Core::Star {

namespace {

using FileSystem::FileKind;
using FileSystem::Path;
using GenericArchiving::InputEnumerator;

// The region the writer fills for file output is 256 KiB, and each handed-over count of it goes to
// one Write.
constexpr int64_t kFileRegionSize = 262144;

// The object is both the public archiver and the writer's delegate: Prepare passes it to
// writer_->Begin.
class TreeArchiverImp final : public TreeArchiver, public BasicArchiver::Instance::Delegate {
 public:
  TreeArchiverImp() : writer_(BasicArchiver::MakeInstance()) {}

  Result Archive(const Input& input, const Output& output) override;

  // The record writer's delegate.
  BasicArchiver::Region GetOutputBuffer() override;
  bool PrefersFullBuffers() override { return true; }
  void HandleOutput(int64_t count, bool& stop) override;
  const Path& GetScratchFilePath() override;

 private:
  // Running lasts until a file write fails (Failed, with runningError_ set) or a caller sets stop
  // (Canceled).
  enum class Running : uint32_t { Running = 0, Failed = 1, Canceled = 2 };

  std::optional<Result> Prepare();
  Result AddItem(const GenericArchiving::PreparedItem& item);
  Result ReportProgress();
  Result Finish();
  Result RunningResult() const;
  Error MakeOutputError(ErrorKind kind) const { return Error{kind, output_.filePath}; }

  Input input_;
  Output output_;
  // Set only when the item input ran to its end, the one case in which Finish keeps the output
  // file.
  bool finished_ = false;
  // Allocated on the first file output and reused by later runs of this object.
  std::unique_ptr<uint8_t[]> fileRegion_;
  FileSystem::OutputFile file_;
  // True once scratchPath_ holds a name, so Finish tries to remove the scratch file from then on.
  bool scratchReady_ = false;
  std::optional<Path> scratchPath_;
  UniquePtr<BasicArchiver::Instance> writer_;
  Running running_ = Running::Running;
  std::optional<Error> runningError_;
  GenericArchiving::ParallelInput items_;
};

// Every attribute record for an item; the extended attributes only when the
// item has some. An item without any would get no ExtendedAttributes record
// either way, and leaving the bit out spares the writer packing an empty image
// into its scratch file, a flushed write that costs more than archiving a
// small file. When the list cannot be read, the writer finds and reports that.
AttributesPolicy GetAttributesPolicy(const Path& source) {
  const std::optional<std::vector<Platform::ExtendedAttribute>> attributes =
      Platform::ReadExtendedAttributesQ(source.GetStdString());
  return attributes && attributes->empty() ? kAttributesPolicyUnix | kAttributesPolicyMac : kAttributesPolicyAll;
}

TreeArchiver::Result MakeFailed(TreeArchiver::ErrorKind kind, std::optional<Path> path) {
  return {TreeArchiver::Code::Failed, TreeArchiver::Error{kind, std::move(path)}};
}

TreeArchiver::Result MakeCanceled() {
  return {TreeArchiver::Code::Canceled, std::nullopt};
}

bool IsDone(const TreeArchiver::Result& result) {
  return result.code == TreeArchiver::Code::Done;
}

TreeArchiver::ErrorKind MapWriterErrorKind(BasicArchiver::ErrorKind kind) {
  const uint32_t value = static_cast<uint32_t>(kind);
  // Writer values 0 to 3 become this archiver's 2 to 5, so 1 becomes 3 (ExtendedAttributesError).
  // Any larger value falls back to CouldNotCreateDirectory.
  return value <= 3 ? static_cast<TreeArchiver::ErrorKind>(value + 2) : TreeArchiver::ErrorKind::CouldNotCreateDirectory;
}

TreeArchiver::Result TreeArchiverImp::Archive(const Input& input, const Output& output) {
  input_ = input;
  output_ = output;
  CHECK(input_.source.has_value());
  CHECK(input_.baseName.has_value());
  if (output_.kind == OutputKind::Buffer) {
    CHECK(output_.buffer.start != nullptr);
    CHECK(output_.buffer.capacity >= 1);
  } else {
    CHECK(output_.kind == OutputKind::File);
    CHECK(output_.filePath.has_value());
  }
  // A delegate replaces both functions. File output has no use for the output function because its
  // bytes go to the file.
  if (output_.delegate != nullptr) {
    CHECK(!output_.output && !output_.progress);
  } else if (output_.kind == OutputKind::File) {
    CHECK(!output_.output);
  }
  // Per-run flags are reset here and in Prepare, before anything reads them.
  finished_ = false;
  scratchReady_ = false;
  scratchPath_.reset();

  // A failed preparation still goes through Finish, which undoes whatever was begun or created.
  // The preparation's own failure is returned in preference to Finish's result.
  if (const std::optional<Result> failed = Prepare()) {
    Finish();
    return *failed;
  }

  Result loop;
  for (;;) {
    const GenericArchiving::PreparedItem item = items_.Next();
    const InputEnumerator::Issue& issue = item.issue;
    // Each issue is an item to add or an enumeration error; anything else means the input has
    // ended.
    if (GenericArchiving::IsItem(issue)) {
      loop = AddItem(item);
      if (!IsDone(loop)) {
        break;
      }
    } else if (GenericArchiving::IsError(issue)) {
      const InputEnumerator::ErrorCode code = GenericArchiving::GetErrorCode(issue);
      const ErrorKind kind = code == InputEnumerator::ErrorCode::UnsupportedSourceKind ? ErrorKind::BadKindOfFile
                             : code == InputEnumerator::ErrorCode::DirectoryReadFailed
                                 ? ErrorKind::CouldNotReadFile
                                 : ErrorKind::CouldNotCreateDirectory;
      loop = MakeFailed(kind, GenericArchiving::GetErrorPath(issue));
      break;
    } else {
      // Only reaching the end of the input sets finished_, without which Finish removes the output
      // file.
      finished_ = true;
      loop = Result{};
      break;
    }
  }

  const Result finishing = Finish();
  // A failure or cancel from the loop wins. Only when the loop was done does the finishing result
  // decide.
  return IsDone(loop) ? finishing : loop;
}

std::optional<TreeArchiver::Result> TreeArchiverImp::Prepare() {
  if (output_.kind == OutputKind::File) {
    if (!fileRegion_) {
      fileRegion_ = std::make_unique<uint8_t[]>(kFileRegionSize);
    }
    // An item already at the path is never replaced, so any outcome but Created ends the run with
    // CouldNotWriteFile.
    if (file_.Create(*output_.filePath) != FileSystem::OutputResult::Created) {
      return MakeFailed(ErrorKind::CouldNotWriteFile, output_.filePath);
    }
  }

  const Path temporaryFolder = FileSystem::GetTemporaryFolder();
  // Another thread may make the folder at the same moment: only its absence
  // afterwards is a failure.
  if (!FileSystem::Exists(temporaryFolder) && !FileSystem::CreateDirectory(temporaryFolder, true) &&
      !FileSystem::Exists(temporaryFolder, FileKind::Directory)) {
    return MakeFailed(ErrorKind::CouldNotCreateDirectory, temporaryFolder);
  }
  // The random UUID keeps this scratch name apart from other runs that share the temporary folder.
  scratchPath_ = FileSystem::AppendPathComponent(temporaryFolder, FileSystem::MakePath(UuidToString(MakeRandomUuid())));
  scratchReady_ = true;

  // Reset before Begin, because Begin may already hand over output and HandleOutput checks for
  // Running.
  running_ = Running::Running;
  runningError_.reset();
  // The header record is 15 bytes: with a region of 16 bytes or more nothing
  // is handed over here. A smaller caller buffer may see a hand-over already.
  if (!writer_->Begin(this, input_.expectedTotalContentBytes)) {
    return RunningResult();
  }

  GenericArchiving::ParallelInputOptions options;
  // Workers match the deflate worker count. DirectoryAfterContents yields each folder after its
  // contents.
  options.workers = Zflate::GetWorkerCount();
  options.wantsContents = Zip::WantsContents;
  items_.Begin(*input_.source, input_.sourceKind, *input_.baseName,
               InputEnumerator::DirectoryOrder::DirectoryAfterContents, FileSystem::GetPathSeparator(),
               std::move(options));
  return std::nullopt;
}

TreeArchiver::Result TreeArchiverImp::AddItem(const GenericArchiving::PreparedItem& item) {
  const InputEnumerator::Issue& issue = item.issue;
  const Path& source = GenericArchiving::GetSourcePath(issue);
  const Path& name = GenericArchiving::GetArchivePath(issue);
  bool added = false;
  // Regular files and alias files both go through AddPreparedFile with the contents the parallel
  // input already read.
  switch (GenericArchiving::GetFileKind(issue)) {
    case FileKind::RegularFile:
      CHECK(item.contents != nullptr);
      added = writer_->AddPreparedFile(source, name, *item.contents, GetAttributesPolicy(source));
      break;
    case FileKind::Directory:
      added = writer_->AddDirectory(source, name, GetAttributesPolicy(source));
      break;
    case FileKind::SymbolicLink:
      added = writer_->AddSymbolicLink(source, name, false);  // targets are always stored
      break;
    case FileKind::AliasFile:
      CHECK(item.contents != nullptr);
      added = writer_->AddPreparedFile(source, name, *item.contents, GetAttributesPolicy(source));
      break;
    case FileKind::Other:
      // FIFOs, sockets and devices have no contents a backup could restore:
      // left out, as the Zip backup leaves them out.
      return Result{};
  }
  // Progress is reported once per added item, after any output its addition handed over.
  if (added) {
    return ReportProgress();
  }
  // A false return is turned into a result from the writer's state: either the writer's own error,
  // mapped, or a cancel that a callback recorded.
  switch (writer_->GetState()) {
    case BasicArchiver::State::Failed: {
      const BasicArchiver::Error& error = writer_->GetError();
      return MakeFailed(MapWriterErrorKind(error.kind), error.path);
    }
    case BasicArchiver::State::Canceled:
      CHECK(running_ != Running::Running);
      return RunningResult();
    case BasicArchiver::State::Ok:
      break;
  }
  CHECK(false);  // the writer returns false only when it failed or was stopped
  return Result{};
}

TreeArchiver::Result TreeArchiverImp::ReportProgress() {
  bool stop = false;
  const int64_t contentBytes = writer_->GetContentByteCount();
  if (output_.delegate != nullptr) {
    output_.delegate->HandleProgress(contentBytes, stop);
  } else if (output_.progress) {
    output_.progress(contentBytes, stop);
  }
  // A stop set by the caller becomes Canceled for this item.
  return stop ? MakeCanceled() : Result{};
}

TreeArchiver::Result TreeArchiverImp::RunningResult() const {
  switch (running_) {
    case Running::Running:
      return Result{};
    case Running::Failed:
      CHECK(runningError_.has_value());
      return Result{Code::Failed, runningError_};
    case Running::Canceled:
      return MakeCanceled();
  }
  return Result{};
}

TreeArchiver::Result TreeArchiverImp::Finish() {
  Result result;
  // keepFirst replaces a Done result with the first step that is not Done, so a later cleanup
  // failure never hides an earlier one.
  const auto keepFirst = [&result](const Result& step) {
    if (IsDone(result) && !IsDone(step)) {
      result = step;
    }
  };

  // Each part is ended only if it was begun, because Finish also runs after a Prepare that stopped
  // partway.
  if (items_.IsBegun()) {
    items_.End();
  }
  if (writer_->IsBegun()) {
    // running_ is reset so that the hand-overs made during End are judged on their own. A cancel
    // or failure from the loop is already held in the loop's result.
    running_ = Running::Running;
    runningError_.reset();
    writer_->End();
    keepFirst(RunningResult());
  }
  if (scratchReady_ && !FileSystem::RemoveItemForcibly(*scratchPath_)) {
    keepFirst(MakeFailed(ErrorKind::CouldNotDeleteFile, scratchPath_));
  }
  // WasCreated limits closing and removal to a file this run made, never an item that was already
  // at the path.
  if (output_.kind == OutputKind::File && file_.WasCreated()) {
    std::optional<Error> error;
    if (!file_.Close()) {
      error = MakeOutputError(ErrorKind::CouldNotWriteFile);
    }
    // Kept only when everything went well, the earlier steps of this
    // finishing included.
    if (!finished_ || error || !IsDone(result)) {
      // A failed close already gives CouldNotWriteFile, so a failed removal is reported only after
      // a close that succeeded.
      if (!file_.RemoveCreated() && !error) {
        error = MakeOutputError(ErrorKind::CouldNotDeleteFile);
      }
    }
    if (error) {
      keepFirst(Result{Code::Failed, error});
    }
  }
  return result;
}

// File output reuses fileRegion_. Buffer output gives the writer the caller's own region, which is
// refilled from its start after each hand-over.
BasicArchiver::Region TreeArchiverImp::GetOutputBuffer() {
  if (output_.kind == OutputKind::File) {
    return {fileRegion_.get(), kFileRegionSize};
  }
  return output_.buffer;
}

// Buffer output passes each piece to the caller, whose stop ends the call at once. File output
// writes the region, and a failed write stops the writer. After either, progress is reported, and
// a stop set there also cancels.
void TreeArchiverImp::HandleOutput(int64_t count, bool& stop) {
  CHECK(running_ == Running::Running);
  const int64_t contentBytes = writer_->GetContentByteCount();
  if (output_.kind == OutputKind::Buffer) {
    if (output_.delegate != nullptr) {
      output_.delegate->HandleOutput(count, contentBytes, stop);
    } else if (output_.output) {
      output_.output(count, contentBytes, stop);
    }
    if (stop) {
      running_ = Running::Canceled;
      return;
    }
  } else if (!file_.Write(fileRegion_.get(), count)) {
    running_ = Running::Failed;
    runningError_ = MakeOutputError(ErrorKind::CouldNotWriteFile);
    stop = true;
    return;
  }
  if (output_.delegate != nullptr) {
    output_.delegate->HandleProgress(contentBytes, stop);
  } else if (output_.progress) {
    output_.progress(contentBytes, stop);
  }
  if (stop) {
    running_ = Running::Canceled;
  }
}

const Path& TreeArchiverImp::GetScratchFilePath() {
  // Only valid once Prepare has named the scratch path.
  CHECK(scratchPath_.has_value());
  return *scratchPath_;
}

}  // namespace

// Each archiver owns the fresh record writer made by its constructor.
UniquePtr<TreeArchiver> MakeTreeArchiver() {
  return MakeUnique<TreeArchiverImp>();
}

}  // namespace Main::Core::Star
