/*
 * Checks the passphrase-protected key file. EncryptSecretKeyWithPassphrase turns a SecretKey into
 * an 89-byte image, DecryptSecretKeyWithPassphrase turns it back, and WriteKeyFile and ReadKeyFile
 * move images to and from disk. The tests pin the image layout against libsodium called directly
 * and against a stored sample file. They also check that every refused import leaves the key
 * zeroed, that the version byte is judged before the length, and that writing replaces a file with
 * owner-only access and leaves no other file behind. Each fixture test needs IsSodiumReady first.
 */
#include "Core/KeyManager/KeyFile.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Main::Core {
namespace {

using Cryptor::SecretKey;
using Image = std::vector<uint8_t>;

// Byte-wise comparison of two keys over all SecretKey::kSize bytes.
bool SameKey(const SecretKey& a, const SecretKey& b) {
  return std::memcmp(a.GetBytes(), b.GetBytes(), SecretKey::kSize) == 0;
}

// True when every key byte is zero; the tests use it to show that a refused import wipes the key
// it was handed.
bool IsZero(const SecretKey& key) {
  return std::all_of(key.GetBytes(), key.GetBytes() + SecretKey::kSize, [](uint8_t b) { return b == 0; });
}

// Gives a key with every byte set to one value, so a test can tell whether an import overwrote or
// zeroed it.
SecretKey KeyFilledWith(uint8_t byte) {
  SecretKey key;
  std::memset(key.GetMutableBytes(), byte, SecretKey::kSize);
  return key;
}

// The sample key file in tests/data was made once by a separate program that
// calls libsodium directly: key bytes a0..bf, salt 10..1f, nonce 40..57.
const char kSamplePassphrase[] = "correct horse \xc3\xa9t\xc3\xa9";

// Rebuilds the key held in the sample file: byte i is 0xa0 + i, so byte 0 is 0xa0 and byte 31 is
// 0xbf.
SecretKey SampleKey() {
  SecretKey key;
  for (size_t i = 0; i < SecretKey::kSize; ++i) {
    key.GetMutableBytes()[i] = static_cast<uint8_t>(0xa0 + i);
  }
  return key;
}

// Reads a whole file from the test data folder into memory, byte for byte; a file that cannot be
// opened gives an empty image, because the stream then yields no bytes.
Image ReadFixture(const char* name) {
  std::ifstream in(std::string(QUORVANE_TEST_DATA) + "/KeyFile/" + name, std::ios::binary);
  return Image(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(IsSodiumReady()); }
};

TEST_F(KeyFileTest, ExportsDifferEveryTimeAndImportToTheSameKey) {
  SecretKey key;
  key.Generate();
  Image first;
  // second starts with three bytes to show that export replaces what the output held rather than
  // appending to it; its size still comes out as kKeyFileSize.
  Image second = {9, 9, 9};
  ASSERT_EQ(EncryptSecretKeyWithPassphrase(key, String("pass phrase"), first), KeyFileExportResult::Success);
  ASSERT_EQ(EncryptSecretKeyWithPassphrase(key, String("pass phrase"), second), KeyFileExportResult::Success);
  ASSERT_EQ(first.size(), kKeyFileSize);
  ASSERT_EQ(second.size(), kKeyFileSize);
  EXPECT_EQ(first[0], 1);
  EXPECT_NE(first, second);
  // Salt and nonce are both new.
  EXPECT_NE(Image(first.begin() + 1, first.begin() + 17), Image(second.begin() + 1, second.begin() + 17));
  EXPECT_NE(Image(first.begin() + 17, first.begin() + 41), Image(second.begin() + 17, second.begin() + 41));

  for (const Image* image : {&first, &second}) {
    SecretKey imported = KeyFilledWith(0x42);
    EXPECT_EQ(DecryptSecretKeyWithPassphrase(*image, String("pass phrase"), imported), KeyFileImportResult::Success);
    EXPECT_TRUE(SameKey(imported, key));
  }
  // A passphrase differing only in the case of one letter is refused, and the key is zeroed rather
  // than left at 0x42.
  SecretKey imported = KeyFilledWith(0x42);
  EXPECT_EQ(DecryptSecretKeyWithPassphrase(first, String("Pass phrase"), imported),
            KeyFileImportResult::WrongPassphrase);
  EXPECT_TRUE(IsZero(imported));
}

// An image with at least one byte is judged by its version first: {2,0,0,0,0} is too short but
// still reports BadVersion, while {1} has the right version and so reports BadSize. Only the empty
// image, which has no version byte, reports BadSize without a version check. Every refusal zeroes
// the key.
TEST_F(KeyFileTest, VersionIsTestedBeforeSize) {
  Image valid(kKeyFileSize, 0);
  valid[0] = 1;
  Image wrongVersion = valid;
  wrongVersion[0] = 2;
  Image tooLong = valid;
  tooLong.push_back(0);
  Image tooShort(valid.begin(), valid.end() - 1);
  const struct {
    Image image;
    KeyFileImportResult expected;
  } cases[] = {
      {{}, KeyFileImportResult::BadSize},
      {wrongVersion, KeyFileImportResult::BadVersion},
      {tooLong, KeyFileImportResult::BadSize},
      {tooShort, KeyFileImportResult::BadSize},
      {{2, 0, 0, 0, 0}, KeyFileImportResult::BadVersion},
      {{0}, KeyFileImportResult::BadVersion},
      {{1}, KeyFileImportResult::BadSize},
  };
  for (const auto& c : cases) {
    SecretKey key = KeyFilledWith(0x42);
    EXPECT_EQ(DecryptSecretKeyWithPassphrase(c.image, String("x"), key), c.expected) << c.image.size();
    EXPECT_TRUE(IsZero(key));
  }
}

TEST_F(KeyFileTest, AnyChangedByteIsAWrongPassphrase) {
  const Image sample = ReadFixture("sample.key");
  ASSERT_EQ(sample.size(), kKeyFileSize);
  // The first and last byte of salt, nonce, tag and encrypted key (each
  // import costs a full key derivation).
  for (size_t offset : {1, 16, 17, 40, 41, 56, 57, 88}) {
    Image damaged = sample;
    // Flipping the lowest bit of one byte must make the authenticated decryption fail. The import
    // cannot tell damage from a wrong passphrase, so both report WrongPassphrase.
    damaged[offset] ^= 0x01;
    SecretKey key = KeyFilledWith(0x42);
    EXPECT_EQ(DecryptSecretKeyWithPassphrase(damaged, String(kSamplePassphrase), key),
              KeyFileImportResult::WrongPassphrase)
        << "offset " << offset;
    EXPECT_TRUE(IsZero(key));
  }
}

TEST_F(KeyFileTest, ReadsAFileMadeByAnotherProgram) {
  const Image sample = ReadFixture("sample.key");
  SecretKey key;
  ASSERT_EQ(DecryptSecretKeyWithPassphrase(sample, String(kSamplePassphrase), key), KeyFileImportResult::Success);
  EXPECT_TRUE(SameKey(key, SampleKey()));
}

// An exported image opened step by step with libsodium, following the layout.
TEST_F(KeyFileTest, ExportFollowsTheLayout) {
  const SecretKey key = SampleKey();
  Image image;
  ASSERT_EQ(EncryptSecretKeyWithPassphrase(key, String(kSamplePassphrase), image), KeyFileExportResult::Success);
  ASSERT_EQ(image.size(), 89u);
  ASSERT_EQ(image[0], 1);
  std::array<uint8_t, 32> derived{};
  // Derives the 32-byte box key with Argon2id from the passphrase bytes and the 16-byte salt at
  // offset 1, with opslimit 3 and memlimit 64u << 20 bytes (64 MiB). The export must use these
  // same parameters, or the opening below fails.
  ASSERT_EQ(crypto_pwhash_argon2id(derived.data(), derived.size(), kSamplePassphrase, std::strlen(kSamplePassphrase),
                                   image.data() + 1, 3, 64u << 20, crypto_pwhash_argon2id_ALG_ARGON2ID13),
            0);
  std::array<uint8_t, 32> opened{};
  // The 48 bytes from offset 41 are a 16-byte authentication tag followed by the 32-byte encrypted
  // key, the order the easy secretbox form expects; the 24-byte nonce sits at offset 17.
  ASSERT_EQ(crypto_secretbox_open_easy(opened.data(), image.data() + 41, 48, image.data() + 17, derived.data()), 0);
  EXPECT_EQ(std::memcmp(opened.data(), key.GetBytes(), 32), 0);
}

TEST_F(KeyFileTest, WritesAtomicallyWithOwnerOnlyAccess) {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "key-file-test";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Secret.key").string();
  {
    std::ofstream old(path);
    old << "an older file with other contents";
  }
  ::chmod(path.c_str(), 0644);
  const Image image = ReadFixture("sample.key");
  // The old file was made world-readable and the umask is cleared, so the 0600 mode seen
  // afterwards can only come from WriteKeyFile itself, not from the umask or from the file it
  // replaced.
  const mode_t oldMask = ::umask(0);
  const bool written = WriteKeyFile(path, image);
  ::umask(oldMask);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  Image back;
  ASSERT_TRUE(ReadKeyFile(path, back));
  EXPECT_EQ(back, image);
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  // A folder that does not exist: a failure, nothing made.
  EXPECT_FALSE(WriteKeyFile((folder / "missing" / "Secret.key").string(), image));
  // WriteKeyFile does not create missing parent folders.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

  // A file larger than a key file reads back as too large, not as the first 89 bytes.
  const std::string large = (folder / "Large.key").string();
  {
    std::ofstream out(large, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out << std::string(4096, 'x');
  }
  // ReadKeyFile returns the whole file. The size check happens only at import, which sees 89 +
  // 4096 bytes and reports BadSize.
  ASSERT_TRUE(ReadKeyFile(large, back));
  SecretKey key;
  EXPECT_EQ(DecryptSecretKeyWithPassphrase(back, String(kSamplePassphrase), key), KeyFileImportResult::BadSize);
  // A file that does not exist makes ReadKeyFile fail.
  EXPECT_FALSE(ReadKeyFile((folder / "none.key").string(), back));
  std::filesystem::remove_all(folder);
}

// Each death statement runs on its own, and this test has no fixture SetUp, so each statement
// calls IsSodiumReady itself.
TEST(KeyFileDeathTest, EmptyPassphraseIsAProgrammingError) {
  EXPECT_DEATH(
      {
        IsSodiumReady();
        SecretKey key;
        Image image;
        EncryptSecretKeyWithPassphrase(key, String(""), image);
      },
      "Check failed");
  // The image has kKeyFileSize bytes with first byte 1, so the version and size checks pass and
  // only the empty passphrase is left to trip the check.
  EXPECT_DEATH(
      {
        IsSodiumReady();
        SecretKey key;
        Image image(kKeyFileSize, 1);
        DecryptSecretKeyWithPassphrase(image, String(""), key);
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::Core
