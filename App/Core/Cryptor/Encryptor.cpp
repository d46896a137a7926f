/*
 * Writes an encrypted backup. Encrypt checks its inputs, starts a secretstream state from the key,
 * creates the output file and writes the version byte and stream header. It then runs the tree
 * archiver into the one-chunk plaintext buffer, and each HandleOutput call seals the filled prefix
 * as a MESSAGE chunk through PushChunk. A write failure there is kept in ownFailure_ and stops the
 * archiver, which then ends as cancelled, and Encrypt reports it as that failure. After a finished
 * archive an empty FINAL chunk closes the stream, the state and header are zeroed, and CloseOutput
 * closes the file, removing it after any failure or cancellation.
 */
#include "Core/Cryptor/Encryptor.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "Core/Cryptor/EncryptedFormat.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/Star/TreeArchiver.hpp"

#include <sodium.h>

#include <array>

namespace Main::Core::Cryptor {

bool WriteChunkLength(FileSystem::OutputFile& output, int64_t value) {
  CHECK(output.IsOpen());
  // The upper bound is what four bytes can hold; for example 262144 is written as 00 00 04 00, low
  // byte first.
  CHECK(value >= 0 && value <= 0xFFFFFFFFLL);
  const uint8_t bytes[kChunkLengthSize] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  output.Write(bytes, kChunkLengthSize);
  return output.IsGood();
}

ChunkLengthRead ReadChunkLength(std::istream& input, uint32_t& value) {
  uint8_t bytes[kChunkLengthSize] = {};
  input.read(reinterpret_cast<char*>(bytes), kChunkLengthSize);
  if (input.gcount() == kChunkLengthSize) {
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return ChunkLengthRead::Read;
  }
  // Hitting the end of the file without a bad stream is Short even when 1 to 3 bytes were read;
  // those bytes are dropped.
  return input.eof() && !input.bad() ? ChunkLengthRead::Short : ChunkLengthRead::ReadError;
}

namespace {

// Serves as its own tree archiver delegate, so the archiver's output and progress calls reach the
// file and the caller's progress listener.
class EncryptorImp final : public Encryptor, public Star::TreeArchiver::Delegate {
 public:
  EncryptorImp() : treeArchiver_(Star::MakeTreeArchiver()) {}

  Result Encrypt(const Source& source, const Destination& destination) override;

  // The tree writer's delegate.
  void HandleOutput(int64_t count, int64_t contentBytes, bool& stop) override;
  void HandleProgress(int64_t contentBytes, bool& stop) override;

 private:
  // False when the chunk could not be written (the result says why).
  bool PushChunk(int64_t count, uint8_t tag);
  Result MakeWriteFailure() const;
  void CloseOutput(Result& result);

  Source source_;
  Destination destination_;
  UniquePtr<Star::TreeArchiver> treeArchiver_;
  std::array<uint8_t, kChunkPlaintextSize> plaintext_{};
  // Set only by HandleOutput, when a chunk write fails, so that the archiver's Canceled result can
  // be told apart from a user cancellation.
  std::optional<Result> ownFailure_;
  crypto_secretstream_xchacha20poly1305_state state_{};
  std::array<uint8_t, kStreamHeaderSize> header_{};
  std::array<uint8_t, kChunkCiphertextSize> ciphertext_{};
  FileSystem::OutputFile file_;
  // The bytes written to the file so far: 25 for the version and header, then 4 + L for each chunk
  // of ciphertext length L.
  int64_t encryptedBytes_ = 0;
};

bool IsDone(const Encryptor::Result& result) {
  return result.code == Encryptor::Code::Done;
}

Encryptor::Result EncryptorImp::MakeWriteFailure() const {
  Result result;
  result.code = Code::Failed;
  result.error = Error{ErrorKind::CouldNotWriteFile, destination_.file, file_.GetSystemError()};
  return result;
}

Encryptor::Result EncryptorImp::Encrypt(const Source& source, const Destination& destination) {
  source_ = source;
  destination_ = destination;
  CHECK(source_.source.has_value());
  CHECK(source_.name.has_value());
  CHECK(destination_.file.has_value());
  CHECK(source_.key != nullptr);
  // At most one progress target, so HandleProgress never has to choose between two.
  CHECK(destination_.listener == nullptr || !destination_.progress);
  CHECK(IsSodiumInitialized());
  Result result;
  encryptedBytes_ = 0;

  // The key is read here and nowhere else.
  CHECK(crypto_secretstream_xchacha20poly1305_init_push(&state_, header_.data(), source_.key->GetBytes()) == 0);

  // Create must make a new file; an existing item at the path counts as a write failure and is
  // left untouched.
  if (file_.Create(*destination_.file) != FileSystem::OutputResult::Created) {
    result = MakeWriteFailure();
  }

  if (IsDone(result)) {
    const uint8_t version = kEncryptedFormatVersion;
    if (!file_.Write(&version, 1) || !file_.Write(header_.data(), kStreamHeaderSize)) {
      result = MakeWriteFailure();
    } else {
      encryptedBytes_ = 1 + kStreamHeaderSize;
    }
  }

  if (IsDone(result)) {
    ownFailure_.reset();
    Star::TreeArchiver::Input input;
    input.source = source_.source;
    input.sourceKind = source_.kind;
    input.baseName = source_.name;
    input.expectedTotalContentBytes = source_.expectedTotalBytes;
    Star::TreeArchiver::Output output;
    output.kind = Star::TreeArchiver::OutputKind::Buffer;
    // The archiver fills at most one chunk of plaintext before each HandleOutput call, so every
    // data chunk fits PushChunk's bound.
    output.buffer = {plaintext_.data(), kChunkPlaintextSize};
    output.delegate = this;
    const Star::TreeArchiver::Result archived = treeArchiver_->Archive(input, output);
    switch (archived.code) {
      case Star::TreeArchiver::Code::Done:
        break;
      case Star::TreeArchiver::Code::Failed: {
        CHECK(archived.error.has_value());
        const uint32_t kind = static_cast<uint32_t>(archived.error->kind);
        result.code = Code::Failed;
        // Kinds 1 to 6 keep their value; any other kind, 0 included, becomes
        // CouldNotCreateDirectory.
        result.error = Error{kind >= 1 && kind <= 6 ? static_cast<ErrorKind>(kind) : ErrorKind::CouldNotCreateDirectory,
                             archived.error->path};
        break;
      }
      case Star::TreeArchiver::Code::Canceled:
        // A stop requested by HandleOutput looks like a cancellation to the archiver, so the saved
        // write failure takes its place here.
        if (ownFailure_) {
          result = *ownFailure_;
        } else {
          result.code = Code::Canceled;
        }
        break;
    }
  }

  // The FINAL chunk is written only after a finished archive, so a failed or cancelled stream
  // never gets a valid ending.
  if (IsDone(result) && !PushChunk(0, crypto_secretstream_xchacha20poly1305_TAG_FINAL)) {
    result = MakeWriteFailure();
  }

  // The state and header are zeroed on every path, whatever the result, once no more chunks will
  // be pushed.
  sodium_memzero(&state_, sizeof state_);
  sodium_memzero(header_.data(), header_.size());

  // Only a file this call created is closed or removed.
  if (file_.WasCreated()) {
    CloseOutput(result);
  }
  // For example one 100-byte data chunk gives 25 + (4 + 117) + (4 + 17) = 167 bytes.
  result.encryptedBytes = IsDone(result) ? encryptedBytes_ : 0;
  return result;
}

void EncryptorImp::CloseOutput(Result& result) {
  Result closing;
  if (!file_.Close()) {
    closing = MakeWriteFailure();
  }
  // The file is removed after any failure or cancellation, and also when closing it failed.
  if (!IsDone(result) || !IsDone(closing)) {
    if (!file_.RemoveCreated() && IsDone(closing)) {
      closing.code = Code::Failed;
      closing.error = Error{ErrorKind::CouldNotDeleteFile, destination_.file};
    }
  }
  // A closing or removal failure becomes the result only when everything before it succeeded; an
  // earlier failure or cancellation stays the result.
  if (IsDone(result) && !IsDone(closing)) {
    result = closing;
  }
}

bool EncryptorImp::PushChunk(int64_t count, uint8_t tag) {
  CHECK(count >= 0 && count <= kChunkPlaintextSize);
  CHECK(crypto_secretstream_xchacha20poly1305_push(&state_, ciphertext_.data(), nullptr, plaintext_.data(),
                                                   static_cast<unsigned long long>(count), nullptr, 0, tag) == 0);
  // The ciphertext is the plaintext plus 17 bytes: 262127 + 17 = 262144 for a full chunk, 0 + 17 =
  // 17 for the final one.
  const int64_t length = count + kChunkOverhead;
  if (!WriteChunkLength(file_, length)) {
    return false;
  }
  encryptedBytes_ += kChunkLengthSize;
  if (!file_.Write(ciphertext_.data(), length)) {
    return false;
  }
  encryptedBytes_ += length;
  return true;
}

void EncryptorImp::HandleOutput(int64_t count, int64_t /*contentBytes*/, bool& stop) {
  if (!PushChunk(count, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)) {
    // Setting stop ends the archive; Encrypt then reports this failure in place of the archiver's
    // cancellation.
    ownFailure_ = MakeWriteFailure();
    stop = true;
  }
}

void EncryptorImp::HandleProgress(int64_t contentBytes, bool& stop) {
  if (destination_.listener != nullptr) {
    destination_.listener->HandleProgress(contentBytes, encryptedBytes_, stop);
  } else if (destination_.progress) {
    destination_.progress(contentBytes, encryptedBytes_, stop);
  }
}

}  // namespace

UniquePtr<Encryptor> MakeEncryptor() {
  return MakeUnique<EncryptorImp>();
}

}  // namespace Main::Core::Cryptor
