#include "Core/Extractor/Extraction.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Threading.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zip/TreeUnarchiver.hpp"
#include "Core/Cryptor/Decryptor.hpp"

namespace Main::Core::Extractor {

namespace {

using DelegatePtr = std::shared_ptr<InternalDelegate>;

// One road's throttle: a report is due once more than the interval has passed
// since the last one (or since the road started).
class Throttle {
 public:
  Throttle() : lastReport_(GetUnixTimePrecise()) {}

  bool IsDue() {
    double const now = GetUnixTimePrecise();
    if (!(std::fabs(now - lastReport_) > kProgressReportInterval)) {
      return false;
    }
    lastReport_ = now;
    return true;
  }

 private:
  double lastReport_;
};

// Each report waits until the node's handler has run on the main thread. When
// the handler cannot run (the main loop is gone: the program is shutting
// down), the job is told to stop.
bool ReportMeasurementProgress(DelegatePtr const& delegate, int64_t measuredBytes) {
  bool ran = false;
  bool cancel = false;
  RunOnMainThreadAndWait([&] {
    ran = true;
    delegate->HandleMeasurementProgress(measuredBytes, &cancel);
  });
  return cancel || !ran;
}

bool ReportUnarchivingProgress(DelegatePtr const& delegate, int64_t doneBytes, int64_t totalBytes) {
  bool ran = false;
  bool cancel = false;
  RunOnMainThreadAndWait([&] {
    ran = true;
    delegate->HandleUnarchivingProgress(doneBytes, totalBytes, &cancel);
  });
  return cancel || !ran;
}

// The unarchivers' failures as the extraction reports them; a number outside
// an unarchiver's kinds counts as a failure to create a folder.
ErrorKind MapZipErrorKind(Zip::TreeUnarchiver::ErrorKind kind) {
  using ZipKind = Zip::TreeUnarchiver::ErrorKind;
  switch (kind) {
    case ZipKind::CouldNotCreateDirectory:
      return ErrorKind::DirectoryNotCreated;
    case ZipKind::CouldNotCreateSymbolicLink:
      return ErrorKind::SymbolicLinkNotCreated;
    case ZipKind::BadEntryName:
      return ErrorKind::DangerousSubpath;
    case ZipKind::CouldNotDeleteFile:
      return ErrorKind::FileNotDeleted;
    case ZipKind::UnexpectedExtendedAttributesEntry:
      return ErrorKind::UnexpectedExtendedAttributesSubpath;
    case ZipKind::UnsupportedExtendedAttributesTarget:
      return ErrorKind::SuspiciousExtendedAttributesTarget;
    case ZipKind::CouldNotApplyExtendedAttributes:
      return ErrorKind::ExtendedAttributesError;
    case ZipKind::ItemExists:
      return ErrorKind::FileAlreadyExists;
    case ZipKind::ArchiveError:
      return ErrorKind::FileNotRead;
    case ZipKind::BadSymbolicLinkTarget:
      return ErrorKind::SubpathNotRead;
    case ZipKind::EntryKindMismatch:
      return ErrorKind::BadSubpath;
    case ZipKind::UnsupportedEntryKind:
      return ErrorKind::BadSubpathFileKind;
    case ZipKind::UnsafeEntryName:
      return ErrorKind::SuspiciousSubpath;
    case ZipKind::CouldNotWriteFile:
      return ErrorKind::FileNotWritten;
  }
  return ErrorKind::DirectoryNotCreated;
}

ExtractionResult ZipUnarchive(FileSystem::Path const& backup, FileSystem::Path const& destination,
                              DelegatePtr const& delegate) {
  Throttle throttle;
  // Apply the "__MACOSX" attribute entries to the extracted items; skip those
  // that belong to no extracted item.
  Zip::TreeUnarchiver::AppleMacExtendedAttributesPolicy const policy{1, 0};
  Zip::TreeUnarchiver::Result result = Zip::TreeUnarchiver::Unarchive(
      backup, destination, GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber, policy,
      [&](int64_t measuredBytes, bool& cancel) {
        if (throttle.IsDue()) {
          cancel = ReportMeasurementProgress(delegate, measuredBytes);
        }
      },
      [&](int64_t doneBytes, int64_t totalBytes, bool& cancel) {
        if (throttle.IsDue()) {
          cancel = ReportUnarchivingProgress(delegate, doneBytes, std::max(doneBytes, totalBytes));
        }
      });
  ExtractionResult extraction;
  if (result.error) {
    extraction.errorQ = Error{MapZipErrorKind(result.error->kind), result.error->path, result.error->systemError};
  } else if (result.cancelled) {
    extraction.canceled = true;
  } else {
    // The unarchiver names "__MACOSX" like any other top-level item, but with
    // this policy nothing is ever written there: it is no created item.
    for (auto& [name, chosen] : result.topLevelNames) {
      std::optional<FileSystem::Path> const entryPath = FileSystem::MakePathQ(name);
      if (entryPath && Zip::TreeUnarchiver::IsAppleDoubleAreaPath(*entryPath)) {
        continue;
      }
      extraction.createdNames.emplace(name, std::move(chosen));
    }
  }
  return extraction;
}

ErrorKind MapDecryptorErrorKind(Cryptor::Decryptor::ErrorKind kind) {
  using DecryptorKind = Cryptor::Decryptor::ErrorKind;
  switch (kind) {
    case DecryptorKind::CouldNotCreateDirectory:
      return ErrorKind::DirectoryNotCreated;
    case DecryptorKind::CouldNotDeleteFile:
      return ErrorKind::FileNotDeleted;
    case DecryptorKind::FileAlreadyExists:
      return ErrorKind::FileAlreadyExists;
    case DecryptorKind::MacAttributesError:
      return ErrorKind::MacAttributesError;
    case DecryptorKind::ExtendedAttributesError:
      return ErrorKind::ExtendedMacAttributesError;
    case DecryptorKind::CouldNotReadFile:
      return ErrorKind::FileNotRead;
    case DecryptorKind::StreamError:
      return ErrorKind::EncryptedStreamError;
    case DecryptorKind::PlaintextStreamError:
      return ErrorKind::PlaintextStreamError;
    case DecryptorKind::UnixAttributesError:
      return ErrorKind::UnixAttributesError;
    case DecryptorKind::SymbolicLinkError:
      return ErrorKind::SymbolicLinkError;
    case DecryptorKind::UnsupportedVersion:
      return ErrorKind::UnsupportedVersion;
    case DecryptorKind::CouldNotWriteFile:
      return ErrorKind::FileNotWritten;
  }
  return ErrorKind::DirectoryNotCreated;
}

ExtractionResult Decrypt(FileSystem::Path const& backup, FileSystem::Path const& destination,
                         DelegatePtr const& delegate) {
  UniquePtr<Cryptor::Decryptor> decryptor = Cryptor::MakeDecryptor();
  // Valid for the whole road: the node retained the key for the run.
  std::shared_ptr<KeyManager::Cnode> const keyManager = delegate->GetKeyManagerCnode();
  CHECK(keyManager);
  Cryptor::SecretKey const* const key = keyManager->GetKey();

  Throttle throttle;
  int64_t lastTotal = 0;
  Cryptor::Decryptor::Source source;
  source.file = backup;
  source.key = key;
  Cryptor::Decryptor::Destination output;
  output.folder = destination;
  output.policy = GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber;
  output.progress = [&](int64_t doneBytes, int64_t totalBytes, bool& cancel) {
    if (throttle.IsDue()) {
      cancel = ReportUnarchivingProgress(delegate, doneBytes, totalBytes);
    }
    lastTotal = totalBytes;
  };
  Cryptor::Decryptor::Result result = decryptor->Decrypt(source, output);

  ExtractionResult extraction;
  switch (result.code) {
    case Cryptor::Decryptor::Code::Done:
      // One last report shows a full bar; a cancel read by it still counts.
      if (ReportUnarchivingProgress(delegate, lastTotal, lastTotal)) {
        extraction.canceled = true;
      } else {
        for (auto const& [name, chosen] : result.topLevelNames) {
          extraction.createdNames.emplace(name.GetString(), chosen.GetString());
        }
      }
      break;
    case Cryptor::Decryptor::Code::Failed:
      CHECK(result.error);
      // A failure that names no item concerns the backup file itself.
      extraction.errorQ = Error{MapDecryptorErrorKind(result.error->kind), result.error->path.value_or(backup),
                                result.error->systemError};
      break;
    default:
      extraction.canceled = true;
      break;
  }
  return extraction;
}

}  // namespace

ExtractionResult RunExtraction(BackupKind kind, FileSystem::Path const& backup, FileSystem::Path const& destination,
                               std::shared_ptr<InternalDelegate> const& delegate) {
  CHECK(IsNotMainThread());
  CHECK(delegate);
  switch (kind) {
    case BackupKind::Encrypted:
      return Decrypt(backup, destination, delegate);
    case BackupKind::Zip:
      return ZipUnarchive(backup, destination, delegate);
    default:
      CHECK(false);
      return {};
  }
}

}  // namespace Main::Core::Extractor
