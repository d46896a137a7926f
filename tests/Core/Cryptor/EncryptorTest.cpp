/*
 * Checks the encryptor's output format and its failure behaviour by reading each output file back
 * with libsodium's secretstream directly, not with the program's decryptor. Open parses the layout
 * these tests expect: a version byte 1, the 24-byte stream header, then chunks that each start
 * with a 4-byte little-endian length, ending with an empty chunk tagged final. Every test builds
 * its inputs in a fresh ScratchFolder and calls the fixture's Encrypt. Encrypt always uses the
 * fixture's key, so Open can decrypt with that same key. The last tests run a full round trip
 * through the decryptor and check the chunk length reader.
 */
#include "Core/Cryptor/Encryptor.hpp"

#include "Core/Cryptor/Decryptor.hpp"

#include "Core/Cryptor/EncryptedFormat.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Support/FileContents.hpp"
#include "Support/NormalUser.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Main::Testing::ReadFileBytes;

using Main::Core::Cryptor::Encryptor;
using Main::Core::Cryptor::SecretKey;
using Main::FileSystem::FileKind;
using Bytes = std::vector<uint8_t>;

Main::FileSystem::Path P(const std::string& text) {
  return Main::FileSystem::MakePath(std::string(text));
}

// Fills the file with mt19937 output, so a given seed always gives the same bytes. Callers pass a
// different seed per size so the cases differ in content.
void WriteBytes(const std::string& path, size_t size, uint32_t seed = 7) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// Uses symlink_status so that a dangling link still counts as existing. The error_code overload
// reports a missing path as not_found instead of throwing.
bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// An encrypted file opened with libsodium directly, independently of the
// program's decryptor.
struct Opened {
  bool ok = false;
  std::vector<uint32_t> chunkLengths;
  Bytes plaintext;  // the data chunks joined
};

// Walks the chunks in order with one pull state. It stops at the first framing or authentication
// problem and records it as a test failure. ok is set only if a final-tagged chunk was reached
// with nothing after it, so a file cut off after its data chunks gives ok false.
Opened Open(const Bytes& file, const SecretKey& key) {
  Opened opened;
  // 25 bytes is the minimum: the version byte plus the 24-byte secretstream header that init_pull
  // reads from file.data() + 1.
  if (file.size() < 25 || file[0] != 1) {
    ADD_FAILURE() << "no version byte and header";
    return opened;
  }
  crypto_secretstream_xchacha20poly1305_state state;
  EXPECT_EQ(crypto_secretstream_xchacha20poly1305_init_pull(&state, file.data() + 1, key.GetBytes()), 0);
  size_t offset = 25;
  bool final = false;
  while (offset < file.size()) {
    EXPECT_FALSE(final) << "bytes after the final chunk";
    // Returns early both when a chunk follows the final one and when fewer than 4 bytes remain for
    // a length prefix.
    if (final || file.size() - offset < 4) {
      return opened;
    }
    // Assembles the length as little-endian. The top byte is cast before shifting by 24 because
    // the byte would otherwise be promoted to int, and a value of 0x80 or more would not fit.
    const uint32_t length = file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 |
                            static_cast<uint32_t>(file[offset + 3]) << 24;
    offset += 4;
    // 17 is the secretstream overhead per chunk, so 17 is an empty chunk. 262144 is the largest
    // chunk: 262127 plaintext bytes plus 17.
    EXPECT_GE(length, 17u);
    EXPECT_LE(length, 262144u);
    // Checks before pulling, so a length larger than the remaining bytes never makes the pull read
    // past the end of the buffer.
    if (length < 17 || file.size() - offset < length) {
      return opened;
    }
    opened.chunkLengths.push_back(length);
    // Each chunk decrypts to its length minus the 17 bytes of overhead.
    Bytes plain(length - 17);
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), nullptr, &tag, file.data() + offset, length,
                                                   nullptr, 0) != 0) {
      ADD_FAILURE() << "chunk " << opened.chunkLengths.size() << " does not authenticate";
      return opened;
    }
    offset += length;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
      EXPECT_TRUE(plain.empty()) << "the final chunk is empty";
      final = true;
    } else {
      EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
      EXPECT_FALSE(plain.empty()) << "data chunks are never empty";
      opened.plaintext.insert(opened.plaintext.end(), plain.begin(), plain.end());
    }
  }
  opened.ok = final;
  return opened;
}

class EncryptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Main::Core::IsSodiumReady());
    key.Generate();
  }

  // Wraps MakeEncryptor()->Encrypt with fixed inputs. The entry name is always "Item", the
  // expected total 1234 ends up in the header record, and the key is the fixture's key.
  Encryptor::Result Encrypt(const std::string& source, FileKind kind, const std::string& output,
                            Encryptor::ProgressFunction progress = {}) {
    Encryptor::Source input;
    input.source = P(source);
    input.kind = kind;
    input.name = P("Item");
    input.expectedTotalBytes = 1234;
    input.key = &key;
    Encryptor::Destination destination;
    destination.file = P(output);
    destination.progress = std::move(progress);
    return Main::Core::Cryptor::MakeEncryptor()->Encrypt(input, destination);
  }

  Main::Testing::ScratchFolder scratch;
  SecretKey key;
};

TEST_F(EncryptorTest, EmptyFolderGivesOneDataChunkAndTheFinalChunk) {
  scratch.MakeFolder("empty");
  const std::string output = scratch / "a.encrypted";
  const Encryptor::Result result = Encrypt(scratch / "empty", FileKind::Directory, output);
  ASSERT_EQ(result.code, Encryptor::Code::Done);
  EXPECT_FALSE(result.error.has_value());
  const Bytes file = ReadFileBytes(output);
  // encryptedBytes must count every byte written, including the version byte and the stream
  // header, so it equals the file size.
  EXPECT_EQ(result.encryptedBytes, static_cast<int64_t>(file.size()));
  const Opened opened = Open(file, key);
  ASSERT_TRUE(opened.ok);
  // Header record (15), entry "Item" (19), Unix attributes (23), Mac attributes (6).
  EXPECT_EQ(opened.plaintext.size(), 63u);
  // 63 plaintext bytes plus 17 gives 80 for the data chunk. The empty final chunk is 17.
  EXPECT_EQ(opened.chunkLengths, (std::vector<uint32_t>{63 + 17, 17}));
  // The last 8 bytes hold 1234 little-endian (0xD2 0x04) and are compared against the start of the
  // plaintext.
  const Bytes header = {0, 10, 0, 0, 0, 1, 1, 0xD2, 0x04, 0, 0, 0, 0, 0, 0};  // total 1234
  EXPECT_TRUE(std::equal(header.begin(), header.end(), opened.plaintext.begin()));

  // The stream header is drawn anew for every file.
  const std::string second = scratch / "b.encrypted";
  ASSERT_EQ(Encrypt(scratch / "empty", FileKind::Directory, second).code, Encryptor::Code::Done);
  const Bytes other = ReadFileBytes(second);
  // Compares bytes 1 to 24, the stream header. The key and the input are the same for both runs,
  // so a difference shows that each output draws its own header.
  EXPECT_FALSE(std::equal(file.begin() + 1, file.begin() + 25, other.begin() + 1));
}

TEST_F(EncryptorTest, ChunksHoldExactly262127PlaintextBytes) {
  // A stored file (".jpg" is not compressed) named by its base name "Item":
  // the stream is 15 (header) + 19 (entry) + 5 + N (content) + 23 + 6 bytes,
  // plus 5 for every further content record where a record ends with a chunk.
  struct Case {
    size_t fileSize;
    size_t streamLength;
    std::vector<uint32_t> chunks;
  };
  // Worked sizes: 262058 gives 34 + 5 + 262058 + 29 = 262126, which fits one 262143-byte chunk.
  // 262059 fills exactly 262127 bytes, so the chunk is 262144. 262060 spills 1 byte, giving an
  // 18-byte chunk. 524196 makes a further content record: 524264 + 5 = 524269, which is 2 × 262127
  // plus 15, so the last data chunk is 32.
  const Case cases[] = {
      {262058, 262126, {262143, 17}},
      {262059, 262127, {262144, 17}},
      {262060, 262128, {262144, 18, 17}},
      {524196, 524269, {262144, 262144, 32, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileSize);
    const std::string source = scratch / "photo.jpg";
    WriteBytes(source, c.fileSize, static_cast<uint32_t>(c.fileSize));
    const std::string output = scratch / ("out-" + std::to_string(c.fileSize));
    const Encryptor::Result result = Encrypt(source, FileKind::RegularFile, output);
    ASSERT_EQ(result.code, Encryptor::Code::Done);
    const Bytes file = ReadFileBytes(output);
    EXPECT_EQ(result.encryptedBytes, static_cast<int64_t>(file.size()));
    const Opened opened = Open(file, key);
    EXPECT_TRUE(opened.ok);
    EXPECT_EQ(opened.plaintext.size(), c.streamLength);
    EXPECT_EQ(opened.chunkLengths, c.chunks);
    // The file's bytes follow the 34 bytes of the header and entry records
    // and the 5 bytes of the content record header.
    const Bytes content = ReadFileBytes(source);
    // Only the first 1000 content bytes are compared. The check at offset 39 still tells whether
    // the content record starts where the layout comment says.
    ASSERT_GE(opened.plaintext.size(), 39u + 1000u);
    EXPECT_TRUE(std::equal(content.begin(), content.begin() + 1000, opened.plaintext.begin() + 39));
  }
}

TEST_F(EncryptorTest, CancelAndFailuresLeaveNoFile) {
  scratch.MakeFolder("tree/sub");
  WriteBytes(scratch / "tree/sub/big.bin", 700000);
  scratch.MakeLink("link", "tree");
  const std::string output = scratch / "out.encrypted";

  // Cancelled at the first report.
  Encryptor::Result result =
      Encrypt(scratch / "tree", FileKind::Directory, output, [](int64_t, int64_t, bool& stop) { stop = true; });
  EXPECT_EQ(result.code, Encryptor::Code::Canceled);
  EXPECT_FALSE(result.error.has_value());
  EXPECT_EQ(result.encryptedBytes, 0);
  EXPECT_FALSE(Exists(output));

  // Cancelled after some chunks were written.
  int64_t encryptedAtStop = 0;
  result = Encrypt(scratch / "tree", FileKind::Directory, output, [&](int64_t, int64_t encrypted, bool& stop) {
    encryptedAtStop = encrypted;
    // Keeps reporting until more than one chunk's worth has been written. The expected count at
    // stop is 25 (version byte and header) + 4 (length prefix) + 262144, i.e. exactly one full
    // chunk.
    stop = encrypted > 262144;
  });
  EXPECT_EQ(result.code, Encryptor::Code::Canceled);
  EXPECT_EQ(encryptedAtStop, 25 + 4 + 262144);
  EXPECT_FALSE(Exists(output));

  // A failure of the tree writer.
  result = Encrypt(scratch / "link", FileKind::SymbolicLink, output);
  ASSERT_EQ(result.code, Encryptor::Code::Failed);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->kind, Encryptor::ErrorKind::BadKindOfFile);
  EXPECT_EQ(result.error->path, P(scratch / "link"));
  EXPECT_FALSE(Exists(output));

  // A folder that does not exist.
  result = Encrypt(scratch / "tree", FileKind::Directory, scratch / "missing/out.encrypted");
  ASSERT_EQ(result.code, Encryptor::Code::Failed);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->kind, Encryptor::ErrorKind::CouldNotWriteFile);
  EXPECT_EQ(result.error->path, P(scratch / "missing/out.encrypted"));
  EXPECT_EQ(result.encryptedBytes, 0);

  // Writing fails half-way (the file size limit stands in for a full disk).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 300000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  result = Encrypt(scratch / "tree", FileKind::Directory, output);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(result.code, Encryptor::Code::Failed);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->kind, Encryptor::ErrorKind::CouldNotWriteFile);
  EXPECT_EQ(result.error->path, P(output));
  EXPECT_FALSE(Exists(output));
}

// What the user may not read ends the backup with a read error naming it, and
// leaves no file.
TEST_F(EncryptorTest, UnreadableSourceItemsAreReadFailures) {
  // Runs as a normal user so that the permission bits below are actually enforced.
  QUORVANE_RUN_AS_NORMAL_USER();
  scratch.MakeFolder("tree/closed");
  scratch.MakeFile("tree/closed/inside.txt");
  WriteBytes(scratch / "tree/secret.bin", 1000);
  const std::string output = scratch / "out.encrypted";
  const struct {
    const char* item;
    mode_t mode;
  } cases[] = {{"tree/secret.bin", 0200}, {"tree/closed", 0300}};
  for (const auto& c : cases) {
    struct stat status {};
    ASSERT_EQ(::stat((scratch / c.item).c_str(), &status), 0);
    ASSERT_EQ(::chmod((scratch / c.item).c_str(), c.mode), 0);
    const Encryptor::Result result = Encrypt(scratch / "tree", FileKind::Directory, output);
    ::chmod((scratch / c.item).c_str(), status.st_mode & 07777);
    ASSERT_EQ(result.code, Encryptor::Code::Failed) << c.item;
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, Encryptor::ErrorKind::CouldNotReadFile) << c.item;
    EXPECT_EQ(result.error->path, P(scratch / c.item));
    EXPECT_FALSE(Exists(output)) << c.item;
  }
}

TEST_F(EncryptorTest, ExistingItemAtTheOutputPathIsNeverTouched) {
  scratch.MakeFolder("empty");
  std::ofstream(scratch / "taken.encrypted") << "precious";
  // The link points to "target", which does not exist. A run that followed the link would create
  // "target".
  scratch.MakeLink("link.encrypted", "target");
  // Both a regular file and a dangling link at the output path must make Encrypt fail with
  // CouldNotWriteFile. Afterwards the file must keep its contents, the link must still be a link,
  // and "target" must not exist.
  for (const std::string name : {"taken.encrypted", "link.encrypted"}) {
    SCOPED_TRACE(name);
    const Encryptor::Result result = Encrypt(scratch / "empty", FileKind::Directory, scratch / name);
    ASSERT_EQ(result.code, Encryptor::Code::Failed);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, Encryptor::ErrorKind::CouldNotWriteFile);
    EXPECT_EQ(result.error->path, P(scratch / name));
  }
  const Bytes kept = ReadFileBytes(scratch / "taken.encrypted");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
  EXPECT_FALSE(Exists(scratch / "target")) << "the link was followed";
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link.encrypted"));
}

TEST_F(EncryptorTest, DecryptorRestoresTheTree) {
  Main::Testing::SampleTree tree;
  const std::string output = scratch / "tree.encrypted";
  // The decryptor restores the tree under the entry name "Item" that the fixture's Encrypt sets,
  // which is why the paths below start with restored + "/Item".
  ASSERT_EQ(Encrypt(tree.Root(), FileKind::Directory, output).code, Encryptor::Code::Done);

  const std::string restored = scratch / "restored";
  Main::Core::Cryptor::Decryptor::Source source;
  source.file = P(output);
  source.key = &key;
  Main::Core::Cryptor::Decryptor::Destination destination;
  destination.folder = P(restored);
  const auto result = Main::Core::Cryptor::MakeDecryptor()->Decrypt(source, destination);
  ASSERT_EQ(result.code, Main::Core::Cryptor::Decryptor::Code::Done);

  const std::string item = restored + "/Item";
  const auto text = [](const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text(item + "/file.txt"), "hello");
  EXPECT_EQ(text(item + "/folder/nested/deep.txt"), "deep");
  EXPECT_TRUE(std::filesystem::is_regular_file(item + "/Grüße.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(item + "/folder/empty"));
  EXPECT_EQ(std::filesystem::read_symlink(item + "/dangling"), "missing-target");
  EXPECT_EQ(std::filesystem::read_symlink(item + "/folder-link"), "folder");
  // The extended attribute is checked only when the sample tree could set one. getxattr must
  // return 5 bytes, the length of the stored value.
  if (tree.HasAttributes()) {
    char value[16] = {};
    const std::string name = std::string("user.") + Main::Testing::SampleTree::kAttributeName;
    EXPECT_EQ(::getxattr((item + "/attributes.txt").c_str(), name.c_str(), value, sizeof value), 5);
    EXPECT_STREQ(value, Main::Testing::SampleTree::kAttributeValue);
  }

  // A wrong key does not open the file.
  SecretKey other;
  other.Generate();
  source.key = &other;
  destination.folder = P(scratch / "wrong");
  const auto wrong = Main::Core::Cryptor::MakeDecryptor()->Decrypt(source, destination);
  EXPECT_EQ(wrong.code, Main::Core::Cryptor::Decryptor::Code::Failed);
}

TEST(ChunkLengthTest, ReadsFourLittleEndianBytesOrReportsShort) {
  // 0x11 0x00 0x04 0x00 read as little-endian gives 0x00040011.
  std::istringstream full(std::string("\x11\x00\x04\x00", 4));
  uint32_t value = 0;
  EXPECT_EQ(Main::Core::Cryptor::ReadChunkLength(full, value), Main::Core::Cryptor::ChunkLengthRead::Read);
  EXPECT_EQ(value, 0x40011u);
  // Two bytes, and likewise an empty stream, are fewer than the 4 a length needs, so both report
  // Short.
  std::istringstream shortInput(std::string("\x11\x00", 2));
  EXPECT_EQ(Main::Core::Cryptor::ReadChunkLength(shortInput, value), Main::Core::Cryptor::ChunkLengthRead::Short);
  std::istringstream empty;
  EXPECT_EQ(Main::Core::Cryptor::ReadChunkLength(empty, value), Main::Core::Cryptor::ChunkLengthRead::Short);
}

}  // namespace
