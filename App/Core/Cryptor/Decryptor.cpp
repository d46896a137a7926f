#include "Core/Cryptor/Decryptor.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileDescriptor.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "Core/Cryptor/EncryptedFormat.hpp"
#include "Core/Cryptor/Sodium.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Main::Core::Cryptor {
namespace {

using FileSystem::Path;
using ErrorKind = Decryptor::ErrorKind;
using ReaderErrorKind = Star::Unarchiver::ErrorKind;

ErrorKind MapReaderErrorKind(ReaderErrorKind kind) {
  switch (kind) {
    case ReaderErrorKind::CouldNotCreateDirectory:
      return ErrorKind::CouldNotCreateDirectory;
    case ReaderErrorKind::CouldNotDeleteFile:
      return ErrorKind::CouldNotDeleteFile;
    case ReaderErrorKind::FileAlreadyExists:
      return ErrorKind::FileAlreadyExists;
    case ReaderErrorKind::BadData:
      return ErrorKind::PlaintextStreamError;
    case ReaderErrorKind::MacAttributesError:
      return ErrorKind::MacAttributesError;
    case ReaderErrorKind::ExtendedAttributesError:
      return ErrorKind::ExtendedAttributesError;
    case ReaderErrorKind::CouldNotReadFile:
      return ErrorKind::CouldNotReadFile;
    case ReaderErrorKind::SymbolicLinkError:
      return ErrorKind::SymbolicLinkError;
    case ReaderErrorKind::UnixAttributesError:
      return ErrorKind::UnixAttributesError;
    case ReaderErrorKind::CouldNotWriteFile:
      return ErrorKind::CouldNotWriteFile;
  }
  return ErrorKind::CouldNotCreateDirectory;
}

class DecryptorImp final : public Decryptor {
 public:
  DecryptorImp() : reader_(Star::Unarchiver::MakeInstance()) {}

  Result Decrypt(const Source& source, const Destination& destination) override;

 private:
  // The outcome of reading a fixed number of bytes from the input.
  enum class ReadOutcome { Read, ReadError, Short };

  // The next chunk's plaintext, the proper end of the stream, or the failure met instead.
  struct ChunkOutcome {
    bool ended = false;
    std::optional<ErrorKind> failure;
  };

  ReadOutcome ReadBytes(uint8_t* bytes, int64_t count);
  ChunkOutcome DecryptNextChunk(std::vector<uint8_t>& plaintext);
  void RunChunkLoop(Result& result);
  void Fail(Result& result, ErrorKind kind) const;
  void FailWithReaderError(Result& result) const;
  void ReportProgress(bool& cancel) const;

  std::optional<Path> file_;
  const SecretKey* key_ = nullptr;
  std::optional<Path> folder_;
  GenericArchiving::ExistingFileNamePolicy policy_ = GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber;
  ProgressListener* listener_ = nullptr;
  ProgressFunction progress_;

  std::ifstream input_;
  std::array<uint8_t, kChunkCiphertextSize> ciphertext_{};
  std::array<uint8_t, kStreamHeaderSize> header_{};
  crypto_secretstream_xchacha20poly1305_state state_{};
  std::optional<uint8_t> previousTag_;  // of the last chunk decrypted
  UniquePtr<Star::Unarchiver::Instance> reader_;
};

DecryptorImp::ReadOutcome DecryptorImp::ReadBytes(uint8_t* bytes, int64_t count) {
  input_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
  if (input_.gcount() == count) {
    return ReadOutcome::Read;
  }
  return input_.eof() && !input_.bad() ? ReadOutcome::Short : ReadOutcome::ReadError;
}

void DecryptorImp::Fail(Result& result, ErrorKind kind) const {
  result.code = Code::Failed;
  result.error = Error{kind, file_};
}

// Errors of the reader that name no item (bad record data) name the backup.
void DecryptorImp::FailWithReaderError(Result& result) const {
  CHECK(reader_->GetState() == Star::Unarchiver::State::Failed);
  const Star::Unarchiver::Error& error = reader_->GetError();
  result.code = Code::Failed;
  result.error = Error{MapReaderErrorKind(error.kind), error.path ? error.path : file_, error.systemError};
}

void DecryptorImp::ReportProgress(bool& cancel) const {
  const int64_t processed = reader_->GetProcessedByteCount();
  const int64_t total = reader_->GetTotalByteCount();
  if (listener_ != nullptr) {
    listener_->HandleProgress(processed, total, cancel);
  } else if (progress_) {
    progress_(processed, total, cancel);
  }
}

DecryptorImp::ChunkOutcome DecryptorImp::DecryptNextChunk(std::vector<uint8_t>& plaintext) {
  uint32_t length = 0;
  if (previousTag_) {
    // The end of the file must come right after the final chunk.
    if (input_.peek() == std::char_traits<char>::eof()) {
      if (input_.bad()) {
        return {false, ErrorKind::CouldNotReadFile};
      }
      if (*previousTag_ != crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
        return {false, ErrorKind::StreamError};
      }
      return {true, std::nullopt};
    }
  }
  switch (ReadChunkLength(input_, length)) {
    case ChunkLengthRead::Read:
      break;
    case ChunkLengthRead::ReadError:
      return {false, ErrorKind::CouldNotReadFile};
    case ChunkLengthRead::Short:
      // No chunk at all (a stream holds at least one), or one to three stray bytes.
      return {false, ErrorKind::StreamError};
  }
  if (length < kChunkOverhead || length > kChunkCiphertextSize) {
    return {false, ErrorKind::StreamError};
  }
  switch (ReadBytes(ciphertext_.data(), length)) {
    case ReadOutcome::Read:
      break;
    case ReadOutcome::ReadError:
      return {false, ErrorKind::CouldNotReadFile};
    case ReadOutcome::Short:
      return {false, ErrorKind::StreamError};
  }
  plaintext.resize(static_cast<size_t>(kChunkPlaintextSize));
  unsigned long long plaintextLength = 0;
  unsigned char tag = 0;
  if (crypto_secretstream_xchacha20poly1305_pull(&state_, plaintext.data(), &plaintextLength, &tag,
                                                 ciphertext_.data(), length, nullptr, 0) != 0) {
    return {false, ErrorKind::StreamError};
  }
  CHECK(plaintextLength <= static_cast<unsigned long long>(kChunkPlaintextSize));
  // Only message chunks may be followed by another chunk.
  if (previousTag_ && *previousTag_ != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
    return {false, ErrorKind::StreamError};
  }
  previousTag_ = tag;
  plaintext.resize(static_cast<size_t>(plaintextLength));
  return {};
}

// Chunks are read and decrypted on a thread of their own, a few ahead of the reader, and shown
// to the reader as soon as they are ready, so that its workers inflate what comes next while it
// writes. A failure met ahead is reported in its turn: after every chunk before it has been fed
// and its progress reported, as if it had been met then.
void DecryptorImp::RunChunkLoop(Result& result) {
  const int aheadLimit = std::clamp(16 * Zflate::GetWorkerCount(), 4, 128);
  // The reader's workers keep a chunk's buffer while they inflate from it.
  using Chunk = std::shared_ptr<const std::vector<uint8_t>>;
  struct Decrypted {
    Chunk plaintext;
    ChunkOutcome outcome;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Decrypted> ready;  // decrypted, not yet shown
  int outstanding = 0;          // decrypted and not yet fed
  bool stop = false;
  previousTag_.reset();

  // Only this thread touches the input and the stream state until it is joined.
  std::thread decrypting([&] {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || outstanding < aheadLimit; });
        if (stop) {
          return;
        }
      }
      auto plaintext = std::make_shared<std::vector<uint8_t>>();
      const ChunkOutcome outcome = DecryptNextChunk(*plaintext);
      const bool last = outcome.ended || outcome.failure;
      {
        std::lock_guard<std::mutex> lock(mutex);
        ready.push_back(Decrypted{std::move(plaintext), outcome});
        ++outstanding;
      }
      changed.notify_all();
      if (last) {
        return;
      }
    }
  });
  struct Joiner {
    std::thread& thread;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      changed.notify_all();
      thread.join();
    }
  } joiner{decrypting, mutex, changed, stop};

  std::deque<Chunk> shown;
  std::optional<ChunkOutcome> last;  // the end or the failure that follows the chunks shown
  for (;;) {
    std::deque<Decrypted> taken;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return !ready.empty() || !shown.empty() || last; });
      taken.swap(ready);
    }
    for (Decrypted& decrypted : taken) {
      if (decrypted.outcome.ended || decrypted.outcome.failure) {
        last = decrypted.outcome;
        continue;
      }
      if (!decrypted.plaintext->empty()) {
        reader_->LookAhead(decrypted.plaintext);
      }
      shown.push_back(std::move(decrypted.plaintext));
    }
    if (shown.empty()) {
      CHECK(last.has_value());
      if (last->failure) {
        Fail(result, *last->failure);
      }
      return;
    }
    const std::vector<uint8_t>& plaintext = *shown.front();
    if (!plaintext.empty() && !reader_->Feed(plaintext.data(), static_cast<int64_t>(plaintext.size()))) {
      return FailWithReaderError(result);
    }
    bool cancel = false;
    ReportProgress(cancel);
    if (cancel) {
      result.code = Code::Canceled;
      return;
    }
    shown.pop_front();
    {
      std::lock_guard<std::mutex> lock(mutex);
      --outstanding;
    }
    changed.notify_all();
  }
}

Decryptor::Result DecryptorImp::Decrypt(const Source& source, const Destination& destination) {
  // 1. Arguments.
  CHECK(source.file.has_value());
  CHECK(source.key != nullptr);
  CHECK(destination.folder.has_value());
  CHECK(destination.listener == nullptr || !destination.progress);
  CHECK(IsSodiumInitialized());
  file_ = source.file;
  key_ = source.key;
  folder_ = destination.folder;
  policy_ = destination.policy;
  listener_ = destination.listener;
  progress_ = destination.progress;
  Result result;

  // 2. Open the encrypted file: a regular file only, looked at without waiting (a
  // named pipe of that name would hold the open until a writer came, past Cancel
  // and quit), and then read through that very descriptor.
  input_.close();
  input_.clear();
  FileSystem::FileDescriptor const opened(::open(file_->GetCString(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (opened.Get() >= 0 && ::fstat(opened.Get(), &status) == 0 && S_ISREG(status.st_mode)) {
    FileSystem::OpenInputFileStream(input_, FileSystem::MakePath("/proc/self/fd/" + std::to_string(opened.Get())),
                                    std::ios::binary);
  }
  if (!input_.is_open() || !input_) {
    input_.close();
    Fail(result, ErrorKind::CouldNotReadFile);
    return result;
  }

  // 3. Version byte and stream header.
  bool headerRead = false;
  uint8_t version = 0;
  switch (ReadBytes(&version, 1)) {
    case ReadOutcome::Read:
      if (version != kEncryptedFormatVersion) {
        Fail(result, ErrorKind::UnsupportedVersion);
        break;
      }
      headerRead = true;
      switch (ReadBytes(header_.data(), kStreamHeaderSize)) {
        case ReadOutcome::Read:
          break;
        case ReadOutcome::ReadError:
          Fail(result, ErrorKind::CouldNotReadFile);
          break;
        case ReadOutcome::Short:
          Fail(result, ErrorKind::StreamError);
          break;
      }
      break;
    case ReadOutcome::ReadError:
      Fail(result, ErrorKind::CouldNotReadFile);
      break;
    case ReadOutcome::Short:
      Fail(result, ErrorKind::StreamError);
      break;
  }

  // 4. Start the stream.
  if (result.code == Code::Done &&
      crypto_secretstream_xchacha20poly1305_init_pull(&state_, header_.data(), key_->GetBytes()) != 0) {
    Fail(result, ErrorKind::StreamError);
  }

  // 5. - 7. Begin the reader, decrypt chunk by chunk, end the reader.
  bool begun = false;
  if (result.code == Code::Done) {
    begun = reader_->Begin(*folder_, policy_);
    if (!begun) {
      FailWithReaderError(result);
    }
  }
  if (begun) {
    RunChunkLoop(result);
    // Only a stream that ended properly finishes the item being read.
    if (result.code != Code::Done) {
      reader_->Abandon();
    } else if (!reader_->End()) {
      FailWithReaderError(result);
    }
  }

  // 8. Wipe the stream secrets.
  if (headerRead) {
    sodium_memzero(&state_, sizeof state_);
    sodium_memzero(header_.data(), header_.size());
  }

  // 9. Close the input; the key is not kept beyond the call.
  input_.close();
  key_ = nullptr;

  // 10. The names of the restored items. After a failure or a cancellation
  // the items the reader finished stay in the destination folder.
  if (result.code == Code::Done) {
    result.topLevelNames = reader_->GetTopLevelNames();
  }
  return result;
}

}  // namespace

UniquePtr<Decryptor> MakeDecryptor() {
  return MakeUnique<DecryptorImp>();
}

}  // namespace Main::Core::Cryptor
