#include "Core/KeyManager/KeyFile.hpp"

#include "CommonCpp/Check.hpp"
#include "Platform/FileOperations.hpp"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Main::Core {
namespace {

constexpr size_t kSaltOffset = 1;
constexpr size_t kNonceOffset = kSaltOffset + crypto_pwhash_SALTBYTES;
constexpr size_t kSealedOffset = kNonceOffset + crypto_secretbox_NONCEBYTES;
constexpr size_t kSealedSize = crypto_secretbox_MACBYTES + Cryptor::SecretKey::kSize;
static_assert(crypto_pwhash_SALTBYTES == 16 && crypto_secretbox_NONCEBYTES == 24 && kSealedSize == 48);
static_assert(kSealedOffset + kSealedSize == kKeyFileSize);

constexpr unsigned long long kOpsLimit = 3;
constexpr size_t kMemLimit = size_t{64} * 1024 * 1024;

// The key derived from the passphrase; wiped when it goes out of scope.
class DerivedKey {
 public:
  DerivedKey() = default;
  DerivedKey(const DerivedKey&) = delete;
  DerivedKey& operator=(const DerivedKey&) = delete;
  ~DerivedKey() { WipeMemory(bytes_.data(), bytes_.size()); }

  bool Derive(const char* passphrase, size_t length, const uint8_t* salt) {
    return crypto_pwhash(bytes_.data(), bytes_.size(), passphrase, length, salt, kOpsLimit, kMemLimit,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
  }
  const uint8_t* GetBytes() const { return bytes_.data(); }

 private:
  std::array<uint8_t, crypto_secretbox_KEYBYTES> bytes_{};
};

}  // namespace

KeyFileExportResult EncryptSecretKeyWithPassphrase(const Cryptor::SecretKey& key, const char* passphrase,
                                                   size_t passphraseLength, std::vector<uint8_t>& image) {
  CHECK(passphraseLength > 0);
  CHECK(IsSodiumInitialized());
  image.clear();
  std::array<uint8_t, kKeyFileSize> made{};
  made[0] = kKeyFileVersion;
  randombytes_buf(made.data() + kSaltOffset, crypto_pwhash_SALTBYTES);
  {
    DerivedKey derived;
    if (!derived.Derive(passphrase, passphraseLength, made.data() + kSaltOffset)) {
      return KeyFileExportResult::KeyDerivationFailed;
    }
    randombytes_buf(made.data() + kNonceOffset, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(made.data() + kSealedOffset, key.GetBytes(), Cryptor::SecretKey::kSize,
                          made.data() + kNonceOffset, derived.GetBytes());
  }
  image.assign(made.begin(), made.end());
  return KeyFileExportResult::Success;
}

KeyFileExportResult EncryptSecretKeyWithPassphrase(const Cryptor::SecretKey& key, const String& passphrase,
                                                   std::vector<uint8_t>& image) {
  const std::string& bytes = passphrase.GetStdString();
  return EncryptSecretKeyWithPassphrase(key, bytes.data(), bytes.size(), image);
}

KeyFileImportResult DecryptSecretKeyWithPassphrase(const std::vector<uint8_t>& image, const char* passphrase,
                                                   size_t passphraseLength, Cryptor::SecretKey& key) {
  CHECK(passphraseLength > 0);
  key.Wipe();
  if (image.empty()) {
    return KeyFileImportResult::BadSize;
  }
  if (image[0] != kKeyFileVersion) {
    return KeyFileImportResult::BadVersion;
  }
  if (image.size() != kKeyFileSize) {
    return KeyFileImportResult::BadSize;
  }
  DerivedKey derived;
  if (!derived.Derive(passphrase, passphraseLength, image.data() + kSaltOffset)) {
    return KeyFileImportResult::KeyDerivationFailed;
  }
  if (crypto_secretbox_open_easy(key.GetMutableBytes(), image.data() + kSealedOffset, kSealedSize,
                                 image.data() + kNonceOffset, derived.GetBytes()) != 0) {
    key.Wipe();
    return KeyFileImportResult::WrongPassphrase;
  }
  return KeyFileImportResult::Success;
}

KeyFileImportResult DecryptSecretKeyWithPassphrase(const std::vector<uint8_t>& image, const String& passphrase,
                                                   Cryptor::SecretKey& key) {
  const std::string& bytes = passphrase.GetStdString();
  return DecryptSecretKeyWithPassphrase(image, bytes.data(), bytes.size(), key);
}

bool WriteKeyFile(const std::string& path, const std::vector<uint8_t>& image) {
  return Platform::WriteFileAtomically(path, image.data(), image.size(), 0600);
}

bool ReadKeyFile(const std::string& path, std::vector<uint8_t>& image) {
  image.clear();
  // Non-blocking, so that a named pipe given as the file cannot hang the read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    const int savedErrno = !statted ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    ::close(fd);
    errno = savedErrno;
    return false;
  }
  std::array<uint8_t, kKeyFileSize + 1> buffer{};
  size_t total = 0;
  bool ok = true;
  while (total < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) {
      break;
    }
    total += static_cast<size_t>(got);
  }
  const int savedErrno = errno;
  ::close(fd);
  if (!ok) {
    errno = savedErrno;
    return false;
  }
  image.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(total));
  return true;
}

}  // namespace Main::Core
