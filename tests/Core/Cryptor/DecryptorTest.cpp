#include "Core/Cryptor/Decryptor.hpp"

#include "CommonCpp/Zflate/Workers.hpp"
#include "Core/Cryptor/Encryptor.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/Star/StarStreamTestSupport.hpp"

#include "Support/TreeSnapshot.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using namespace StarTest;
using namespace Main::Core::Star;
using Main::Core::Cryptor::Decryptor;
using Main::Core::Cryptor::SecretKey;
using Kind = Decryptor::ErrorKind;

constexpr size_t kPlaintextPerChunk = 262127;

// An encrypted backup in pieces: the version byte and stream header, then each
// chunk with its length field.
struct Sealed {
  Bytes prefix;
  std::vector<Bytes> chunks;

  Bytes All() const {
    Bytes all = prefix;
    for (const Bytes& chunk : chunks) {
      all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
  }
};

// Seals a record stream the way the encrypted format lays it out, straight
// with libsodium. finalAt tags that data chunk FINAL instead of MESSAGE;
// chunkSize other than the format's makes chunks too large for a reader.
Sealed Seal(const Bytes& stream, const SecretKey& key, size_t finalAt = SIZE_MAX,
            size_t chunkSize = kPlaintextPerChunk) {
  Sealed sealed;
  crypto_secretstream_xchacha20poly1305_state state;
  sealed.prefix.resize(1 + crypto_secretstream_xchacha20poly1305_HEADERBYTES);
  sealed.prefix[0] = 1;
  crypto_secretstream_xchacha20poly1305_init_push(&state, sealed.prefix.data() + 1, key.GetBytes());
  const auto push = [&](const uint8_t* data, size_t length, uint8_t tag) {
    const size_t sealedLength = length + crypto_secretstream_xchacha20poly1305_ABYTES;
    Bytes chunk = {static_cast<uint8_t>(sealedLength), static_cast<uint8_t>(sealedLength >> 8),
                   static_cast<uint8_t>(sealedLength >> 16), static_cast<uint8_t>(sealedLength >> 24)};
    chunk.resize(4 + sealedLength);
    crypto_secretstream_xchacha20poly1305_push(&state, chunk.data() + 4, nullptr, data, length, nullptr, 0, tag);
    sealed.chunks.push_back(std::move(chunk));
  };
  for (size_t offset = 0; offset < stream.size(); offset += chunkSize) {
    const bool final = sealed.chunks.size() == finalAt;
    push(stream.data() + offset, std::min(chunkSize, stream.size() - offset),
         final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
  }
  push(nullptr, 0, crypto_secretstream_xchacha20poly1305_TAG_FINAL);
  return sealed;
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(random());
  }
  return bytes;
}

void SetTime(const fs::path& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Everything below two roots but the user attributes, which the tests check
// where the file system takes them, and the dates of links: a link carries no
// attribute record, so it gets the time it was made.
std::vector<std::string> CompareTrees(const fs::path& expected, const fs::path& actual) {
  return Main::Testing::CompareTrees(expected, actual, {.root = false, .linkTimes = false, .attributes = false});
}

std::vector<std::string> List(const fs::path& root) { return Main::Testing::ListTree(root); }

class Decryption : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Main::Core::IsSodiumReady());
    root_ = MakeTestFolder("decryptor");
    key_.Generate();
  }

  void TearDown() override {
    // Read-only folders made by the tests.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.is_directory() && !entry.is_symlink()) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    fs::remove_all(root_);
  }

  // The record stream of the items below root_, named relative to it, in the
  // order given (folders after their contents).
  Bytes Archive(const std::vector<std::string>& names, bool compressed = false,
                AttributesPolicy policy = kAttributesPolicyAll, int64_t region = kPlaintextPerChunk) {
    CollectingDelegate delegate(region, true, root_ / "scratch");
    auto writer = BasicArchiver::MakeInstance();
    EXPECT_TRUE(writer->Begin(&delegate, std::nullopt));
    for (const std::string& name : names) {
      const fs::path path = root_ / name;
      bool added = false;
      if (fs::is_symlink(path)) {
        added = writer->AddSymbolicLink(P(path.string()), P(name), compressed);
      } else if (fs::is_directory(path)) {
        added = writer->AddDirectory(P(path.string()), P(name), policy);
      } else {
        added = writer->AddFile(P(path.string()), P(name), compressed, policy);
      }
      EXPECT_TRUE(added) << name;
    }
    EXPECT_TRUE(writer->End());
    return delegate.output;
  }

  Decryptor::Result Decrypt(const Bytes& file, const fs::path& destination,
                            Decryptor::ProgressFunction progress = {}, const SecretKey* key = nullptr,
                            Decryptor::ProgressListener* listener = nullptr) {
    WriteBytes(BackupPath(), file);
    auto decryptor = Main::Core::Cryptor::MakeDecryptor();
    Decryptor::Source source;
    source.file = P(BackupPath().string());
    source.key = key != nullptr ? key : &key_;
    Decryptor::Destination target;
    target.folder = P(destination.string());
    target.listener = listener;
    target.progress = std::move(progress);
    return decryptor->Decrypt(source, target);
  }

  fs::path BackupPath() const { return root_ / "backup.encrypted"; }

  void ExpectFailure(const Decryptor::Result& result, Kind kind, const std::string& what) {
    EXPECT_EQ(result.code, Decryptor::Code::Failed) << what;
    ASSERT_TRUE(result.error.has_value()) << what;
    EXPECT_EQ(result.error->kind, kind) << what;
    EXPECT_EQ(result.error->path, P(BackupPath().string())) << what;
    EXPECT_TRUE(result.topLevelNames.empty()) << what;
  }

  fs::path root_;
  SecretKey key_;
};

TEST_F(Decryption, RestoresTreeWithAttributes) {
  const fs::path source = root_ / "Top";
  fs::create_directories(source / "sub" / "deeper");
  const Bytes big = RandomBytes(300000, 7);  // two data chunks
  WriteBytes(source / "big.bin", big);
  WriteBytes(source / "empty", {});
  WriteBytes(source / "sub" / "note.txt", Bytes{'h', 'i'});
  fs::create_symlink("../big.bin", source / "sub" / "link");
  fs::permissions(source / "sub" / "note.txt", fs::perms(0640));
  fs::permissions(source / "sub", fs::perms(0750));
  const bool withAttributes = setxattr((source / "sub" / "note.txt").c_str(), "user.test", "value", 5, 0) == 0;
  SetTime(source / "sub" / "note.txt", 1000000000);
  SetTime(source / "sub" / "deeper", 1200000000);
  SetTime(source / "sub", 1300000000);

  for (const bool compressed : {false, true}) {
    const Bytes stream = Archive({"Top/big.bin", "Top/empty", "Top/sub/note.txt", "Top/sub/link", "Top/sub/deeper",
                                  "Top/sub", "Top"},
                                 compressed);
    const Sealed sealed = Seal(stream, key_);
    const fs::path destination = MakeTestFolder("restored");
    std::vector<std::pair<int64_t, int64_t>> reports;
    const auto progress = [&](int64_t processed, int64_t total, bool&) { reports.emplace_back(processed, total); };

    Decryptor::Result result = Decrypt(sealed.All(), destination, progress);
    ASSERT_EQ(result.code, Decryptor::Code::Done) << compressed;
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(CompareTrees(source, destination / "Top"), std::vector<std::string>{}) << compressed;
    EXPECT_EQ(result.topLevelNames, (Unarchiver::TopLevelNames{{P("Top"), P("Top")}}));
    if (withAttributes) {
      char value[8] = {};
      EXPECT_EQ(getxattr((destination / "Top" / "sub" / "note.txt").c_str(), "user.test", value, 8), 5);
    }
    // One report per chunk, the final one included.
    ASSERT_EQ(reports.size(), sealed.chunks.size());
    for (const auto& [processed, total] : reports) {
      EXPECT_LE(processed, total);
    }
    EXPECT_EQ(reports.back().first, static_cast<int64_t>(big.size()) + 2);

    // Extracting again picks a free name, as the program's extraction does.
    result = Decrypt(sealed.All(), destination);
    ASSERT_EQ(result.code, Decryptor::Code::Done);
    EXPECT_EQ(result.topLevelNames, (Unarchiver::TopLevelNames{{P("Top"), P("Top-2")}}));
    EXPECT_EQ(CompareTrees(source, destination / "Top-2"), std::vector<std::string>{});
  }
}

// Record streams that fill the last data chunk exactly, and by one byte more.
TEST_F(Decryption, ChunkBoundaries) {
  for (const size_t target : {kPlaintextPerChunk, kPlaintextPerChunk + 1}) {
    // The stream of one stored file grows byte for byte with the file (in one
    // content record: the writer's region is larger than the stream).
    size_t fileSize = target - 100;
    Bytes stream;
    for (int attempt = 0; attempt < 2; ++attempt) {
      WriteBytes(root_ / "f", RandomBytes(fileSize, static_cast<uint32_t>(target)));
      stream = Archive({"f"}, false, 0, int64_t{1} << 20);
      fileSize += target - stream.size();
    }
    ASSERT_EQ(stream.size(), target);
    const Sealed sealed = Seal(stream, key_);
    ASSERT_EQ(sealed.chunks.size(), target == kPlaintextPerChunk ? 2u : 3u);

    const fs::path destination = MakeTestFolder("boundary");
    const Decryptor::Result result = Decrypt(sealed.All(), destination);
    ASSERT_EQ(result.code, Decryptor::Code::Done) << target;
    EXPECT_EQ(fs::file_size(destination / "f"), fs::file_size(root_ / "f"));
    std::ifstream restored(destination / "f", std::ios::binary);
    std::ifstream original(root_ / "f", std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(restored), std::istreambuf_iterator<char>(),
                           std::istreambuf_iterator<char>(original), std::istreambuf_iterator<char>()));
  }
}

// Whatever is wrong with the file, the result is a failure; what was in the
// destination before is left alone (restored items go under a free name).
TEST_F(Decryption, DamagedFilesAreRefusedAndLeaveWhatWasThere) {
  fs::create_directories(root_ / "Top" / "ro");
  WriteBytes(root_ / "Top" / "a.bin", RandomBytes(200000, 1));
  WriteBytes(root_ / "Top" / "ro" / "b.bin", RandomBytes(150000, 2));
  fs::permissions(root_ / "Top" / "ro", fs::perms(0555));
  const Bytes stream = Archive({"Top/a.bin", "Top/ro/b.bin", "Top/ro", "Top"});
  const Sealed good = Seal(stream, key_);
  ASSERT_EQ(good.chunks.size(), 3u);
  const size_t headerEnd = good.prefix.size();
  const size_t firstChunkEnd = headerEnd + good.chunks[0].size();

  SecretKey otherKey;
  otherKey.Generate();
  const Bytes all = good.All();
  const auto changed = [&](const std::function<void(Bytes&)>& change) {
    Bytes bytes = all;
    change(bytes);
    return bytes;
  };
  const auto withChunks = [&](std::vector<Bytes> chunks) { return Sealed{good.prefix, std::move(chunks)}.All(); };

  struct Case {
    const char* what;
    Bytes file;
    Kind kind;
    const SecretKey* key = nullptr;
  };
  const Case cases[] = {
      {"version 0", changed([](Bytes& b) { b[0] = 0; }), Kind::UnsupportedVersion},
      {"version 2", changed([](Bytes& b) { b[0] = 2; }), Kind::UnsupportedVersion},
      {"header byte", changed([](Bytes& b) { b[5] ^= 0x20; }), Kind::StreamError},
      {"first chunk byte", changed([&](Bytes& b) { b[headerEnd + 1000] ^= 1; }), Kind::StreamError},
      {"second chunk byte", changed([&](Bytes& b) { b[firstChunkEnd + 1000] ^= 1; }), Kind::StreamError},
      {"final chunk byte", changed([](Bytes& b) { b[b.size() - 3] ^= 1; }), Kind::StreamError},
      {"length field", changed([&](Bytes& b) { b[firstChunkEnd] ^= 1; }), Kind::StreamError},
      {"length field 0", changed([&](Bytes& b) { std::fill_n(b.begin() + firstChunkEnd, 4, 0); }),
       Kind::StreamError},
      {"final chunk dropped", withChunks({good.chunks[0], good.chunks[1]}), Kind::StreamError},
      {"last data chunk dropped", withChunks({good.chunks[0], good.chunks[2]}), Kind::StreamError},
      {"final chunk twice", withChunks({good.chunks[0], good.chunks[1], good.chunks[2], good.chunks[2]}),
       Kind::StreamError},
      {"one byte appended", changed([](Bytes& b) { b.push_back(0); }), Kind::StreamError},
      {"four bytes appended", changed([](Bytes& b) { b.insert(b.end(), {17, 0, 0, 0}); }), Kind::StreamError},
      {"final tag in the middle", Seal(stream, key_, 0).All(), Kind::StreamError},
      {"cut inside a chunk", changed([&](Bytes& b) { b.resize(firstChunkEnd + 500); }), Kind::StreamError},
      {"cut inside a length", changed([&](Bytes& b) { b.resize(firstChunkEnd + 2); }), Kind::StreamError},
      {"chunk too large", Seal(stream, key_, SIZE_MAX, kPlaintextPerChunk + 1).All(), Kind::StreamError},
      {"header only", Bytes(all.begin(), all.begin() + static_cast<long>(headerEnd)), Kind::StreamError},
      {"short header", Bytes(all.begin(), all.begin() + 10), Kind::StreamError},
      {"version byte only", Bytes{1}, Kind::StreamError},
      {"empty file", Bytes{}, Kind::StreamError},
      {"another key", all, Kind::StreamError, &otherKey},
  };
  for (const Case& c : cases) {
    const fs::path destination = MakeTestFolder("damaged");
    fs::create_directories(destination / "Top");
    WriteBytes(destination / "Top" / "keep", Bytes{'k'});
    const Decryptor::Result result = Decrypt(c.file, destination, {}, c.key);
    ExpectFailure(result, c.kind, c.what);
    for (const std::string& name : List(destination)) {
      EXPECT_TRUE(name == "Top" || name == "Top/keep" || name.rfind("Top-2", 0) == 0) << c.what << ": " << name;
      // A restored file is whole: the one being written when the stream failed is removed.
      if (name.rfind("Top-2/", 0) == 0 && fs::is_regular_file(destination / name)) {
        EXPECT_EQ(ReadAll(destination / name), ReadAll(root_ / "Top" / name.substr(6))) << c.what << ": " << name;
      }
    }
    std::ifstream keep(destination / "Top" / "keep", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keep), std::istreambuf_iterator<char>()), "k") << c.what;
  }

  // The undamaged file restores.
  const fs::path destination = MakeTestFolder("undamaged");
  EXPECT_EQ(Decrypt(all, destination).code, Decryptor::Code::Done);
  EXPECT_EQ(fs::file_size(destination / "Top" / "ro" / "b.bin"), 150000u);

  // A named pipe or a folder of the backup's name is no backup: refused at once, never
  // waited on.
  for (const char* const kind : {"pipe", "folder"}) {
    const fs::path fake = root_ / (std::string(kind) + ".encrypted");
    if (std::string(kind) == "pipe") {
      ASSERT_EQ(::mkfifo(fake.c_str(), 0600), 0);
    } else {
      fs::create_directories(fake);
    }
    auto decryptor = Main::Core::Cryptor::MakeDecryptor();
    Decryptor::Source source;
    source.file = P(fake.string());
    source.key = &key_;
    Decryptor::Destination target;
    target.folder = P(MakeTestFolder(kind).string());
    const Decryptor::Result result = decryptor->Decrypt(source, target);
    EXPECT_EQ(result.code, Decryptor::Code::Failed) << kind;
    ASSERT_TRUE(result.error.has_value()) << kind;
    EXPECT_EQ(result.error->kind, Kind::CouldNotReadFile) << kind;
  }
}

// Authentic streams with hostile records: nothing is written outside the
// destination.
TEST_F(Decryption, HostileAuthenticStreamsStayInside) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  WriteBytes(outside / "keep", Bytes{'k'});
  const std::string outsideText = outside.string();
  struct Case {
    const char* what;
    Bytes stream;
  };
  const Case cases[] = {
      {"parent component", Join({HeaderRecord(), EntryRecord(0, "../escape"), ContentRecord("x")})},
      {"absolute name", Join({HeaderRecord(), EntryRecord(0, outsideText + "/abs"), ContentRecord("x")})},
      {"through a link",
       Join({HeaderRecord(), EntryRecord(2, "Top/l"), ContentRecord(outsideText), EntryRecord(0, "Top/l/x"),
             ContentRecord("x")})},
      {"top-level link then bad data",
       Join({HeaderRecord(), EntryRecord(2, "L"), ContentRecord(outsideText), EntryRecord(0, "M"),
             ContentRecord("x"), UnixRecord(0, 0644), UnixRecord(0, 0644)})},
      {"stream cut inside a record", Join({HeaderRecord(), EntryRecord(0, "Top"), RawRecord(2, Bytes{'x'})})},
  };
  for (const Case& c : cases) {
    Bytes stream = c.stream;
    if (std::string(c.what) == "stream cut inside a record") {
      stream.pop_back();  // the content record's length says one byte more
    }
    const fs::path destination = MakeTestFolder("hostile");
    const Decryptor::Result result = Decrypt(Seal(stream, key_).All(), destination);
    ExpectFailure(result, Kind::PlaintextStreamError, c.what);
    EXPECT_EQ(List(outside), std::vector<std::string>{"keep"}) << c.what;
    EXPECT_FALSE(fs::exists(root_ / "escape")) << c.what;
  }
}

TEST_F(Decryption, CancelStopsAfterOneChunk) {
  WriteBytes(root_ / "a.bin", RandomBytes(600000, 3));
  const Sealed sealed = Seal(Archive({"a.bin"}), key_);
  ASSERT_EQ(sealed.chunks.size(), 4u);
  struct Canceller : Decryptor::ProgressListener {
    void HandleProgress(int64_t, int64_t, bool& cancel) override {
      ++calls;
      cancel = true;
    }
    int calls = 0;
  } listener;
  const fs::path destination = MakeTestFolder("cancel");
  const Decryptor::Result result = Decrypt(sealed.All(), destination, {}, nullptr, &listener);
  EXPECT_EQ(result.code, Decryptor::Code::Canceled);
  EXPECT_FALSE(result.error.has_value());
  EXPECT_EQ(listener.calls, 1);
  // The file it was writing is removed.
  EXPECT_EQ(List(destination), std::vector<std::string>{});
}

TEST_F(Decryption, RestoresWhatTheEncryptorWrote) {
  const fs::path source = root_ / "Docs";
  fs::create_directories(source / "sub");
  WriteBytes(source / "a.bin", RandomBytes(400000, 4));
  WriteBytes(source / "sub" / "b.txt", Bytes{'b'});
  fs::create_symlink("../a.bin", source / "sub" / "link");
  SetTime(source / "sub", 1300000000);

  auto encryptor = Main::Core::Cryptor::MakeEncryptor();
  Main::Core::Cryptor::Encryptor::Source input;
  input.source = P(source.string());
  input.kind = Main::FileSystem::FileKind::Directory;
  input.name = P("Docs");
  input.key = &key_;
  Main::Core::Cryptor::Encryptor::Destination output;
  output.file = P((root_ / "docs.encrypted").string());
  ASSERT_EQ(encryptor->Encrypt(input, output).code, Main::Core::Cryptor::Encryptor::Code::Done);

  std::ifstream in(root_ / "docs.encrypted", std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const fs::path destination = MakeTestFolder("encryptor");
  const Decryptor::Result result = Decrypt(file, destination);
  ASSERT_EQ(result.code, Decryptor::Code::Done);
  // Encrypted backups keep no attribute record for links.
  EXPECT_EQ(CompareTrees(source, destination / "Docs"), std::vector<std::string>{});
}

// Contents are inflated ahead on worker threads while items are written in order: one worker
// and many leave the very same tree, with the same result and progress, when the backup
// restores, when a chunk in the middle does not authenticate, when a file's compressed data
// is damaged in the middle, and when the user cancels in the middle.
TEST_F(Decryption, RestoresAlikeOnOneWorkerAndOnMany) {
  const int64_t sizes[] = {0, 1, 700, 70000, 300000, 600000};
  std::mt19937 random(9);
  std::vector<std::string> names;
  int count = 0;
  for (int folder = 0; folder < 2; ++folder) {
    const std::string folderName = "Top/s" + std::to_string(folder);
    fs::create_directories(root_ / folderName);
    for (const int64_t size : sizes) {
      Bytes data(static_cast<size_t>(size));
      const bool text = count % 2 == 0;
      for (uint8_t& byte : data) {
        byte = text ? static_cast<uint8_t>('a' + random() % 4) : static_cast<uint8_t>(random());
      }
      names.push_back(folderName + "/f" + std::to_string(count++));
      WriteBytes(root_ / names.back(), data);
      SetTime(root_ / names.back(), 1000000000);
    }
    fs::permissions(root_ / folderName, fs::perms(0750));
    SetTime(root_ / folderName, 1300000000);
    names.push_back(folderName);
  }
  names.push_back("Top");
  const Bytes stream = Archive(names, true);

  // Bytes that no deflate stream takes, inside the data of a text file of the second folder.
  Bytes badContent = stream;
  const std::string marker = "Top/s1/f10";
  const auto at = std::search(badContent.begin(), badContent.end(), marker.begin(), marker.end());
  ASSERT_NE(at, badContent.end());
  std::fill_n(at + 2000, 64, 0xFF);

  const Sealed sealed = Seal(stream, key_);
  ASSERT_GE(sealed.chunks.size(), 6u);
  Sealed badChunk = sealed;
  badChunk.chunks[4][1000] ^= 1;

  struct Case {
    const char* what;
    Bytes file;
    int cancelAt;  // progress report that cancels, -1 for none
    std::optional<Kind> kind;
  };
  const Case cases[] = {
      {"whole", sealed.All(), -1, std::nullopt},
      {"chunk in the middle does not authenticate", badChunk.All(), -1, Kind::StreamError},
      {"compressed data damaged in the middle", Seal(badContent, key_).All(), -1, Kind::PlaintextStreamError},
      {"cancelled in the middle", sealed.All(), 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Decryptor::Result> results;
    std::vector<std::vector<std::pair<int64_t, int64_t>>> reports(2);
    std::vector<Main::Testing::TreeSnapshot> trees;
    for (const int workers : {1, 8}) {
      Main::Zflate::SetWorkerCount(workers);
      auto& mine = reports[results.size()];
      const auto progress = [&mine, &c](int64_t processed, int64_t total, bool& cancel) {
        mine.emplace_back(processed, total);
        cancel = static_cast<int>(mine.size()) == c.cancelAt;
      };
      const fs::path destination = MakeTestFolder("alike");
      results.push_back(Decrypt(c.file, destination, progress));
      // Folders keep their dates only once everything is restored.
      trees.push_back(Main::Testing::TakeSnapshot(
          destination.string(), {.root = false, .times = !c.kind && c.cancelAt < 0, .attributes = false}));
    }
    Main::Zflate::SetWorkerCount(0);
    EXPECT_EQ(results[0].code, results[1].code);
    EXPECT_EQ(results[0].error.has_value(), results[1].error.has_value());
    if (results[0].error && results[1].error) {
      EXPECT_EQ(results[0].error->kind, results[1].error->kind);
      EXPECT_EQ(results[0].error->path, results[1].error->path);
    }
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(Main::Testing::CompareSnapshots(trees[0], trees[1]), std::vector<std::string>{});
    if (c.kind) {
      ExpectFailure(results[1], *c.kind, c.what);
    } else if (c.cancelAt >= 0) {
      EXPECT_EQ(results[1].code, Decryptor::Code::Canceled);
    } else {
      ASSERT_EQ(results[1].code, Decryptor::Code::Done);
    }
  }
  // The whole backup restores the source.
  const fs::path destination = MakeTestFolder("whole");
  ASSERT_EQ(Decrypt(sealed.All(), destination).code, Decryptor::Code::Done);
  EXPECT_EQ(CompareTrees(root_ / "Top", destination / "Top"), std::vector<std::string>{});
}

}  // namespace
