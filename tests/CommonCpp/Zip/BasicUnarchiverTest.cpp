#include "CommonCpp/Zip/BasicUnarchiver.hpp"

#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "ZipTestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Main::FileSystem::FileKind;
using Main::Zip::BasicUnarchiver;
using ErrorKind = BasicUnarchiver::ErrorKind;
using ZipTest::HostileZip;
using ZipTest::P;

struct Extracted {
  std::optional<BasicUnarchiver::Error> error;  // the first error met
  std::vector<std::string> names;               // entry paths extracted
};

// Extracts every entry as the tree unarchiver would (folder attributes last), stopping at
// the first error.
Extracted ExtractAll(std::string const& archive, std::string const& destination,
                     BasicUnarchiver::TopLevelChooser const& chooser = {}) {
  Extracted out;
  auto reader = Main::Zip::MakeBasicUnarchiver();
  if ((out.error = reader->Open(P(archive)))) {
    return out;
  }
  const auto prefix = P(destination + "/");
  std::vector<std::pair<int, std::string>> folders;
  for (int pass = 0; pass < 2 && !out.error; ++pass) {
    reader->RewindEntries();
    for (;;) {
      auto next = reader->NextEntry();
      if (next.error) {
        out.error = next.error;
        break;
      }
      if (!next.hasEntry) {
        break;
      }
      auto output = reader->MakeOutputPathForCurrentEntry(prefix, chooser);
      if (output.taken) {
        out.error = BasicUnarchiver::Error{ErrorKind::ItemExists, *output.takenPath};
        break;
      }
      const auto& o = *output.outputPath;
      const FileKind kind = reader->GetEntryKind();
      if (pass == 1) {
        if (kind == FileKind::Directory && (out.error = reader->ApplyEntryAttributes(o))) {
          break;
        }
        continue;
      }
      if (kind == FileKind::RegularFile) {
        out.error = reader->ExtractFile(o, nullptr).error;
      } else if (kind == FileKind::Directory) {
        out.error = reader->ExtractDirectory(o, false);
      } else {
        out.error = reader->ExtractSymbolicLink(o);
      }
      if (!out.error && kind != FileKind::Directory) {
        out.error = reader->ApplyEntryAttributes(o);
      }
      if (out.error) {
        break;
      }
      out.names.push_back(reader->GetEntryPath().GetStdString());
    }
  }
  auto closed = reader->Close();
  if (!out.error) {
    out.error = closed;
  }
  return out;
}

std::string WriteArchive(ZipTest::ScratchFolder const& dir, HostileZip const& zip,
                         std::string const& name = "hostile.zip") {
  ZipTest::WriteFile(dir / name, zip.Build());
  return dir / name;
}

uint32_t ModeOf(std::string const& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(BasicUnarchiver, ReadsWhatTheWriterWrites) {
  ZipTest::ScratchFolder dir;
  const std::string big(3 * Main::Zip::kZipCopyBufferSize + 5, 'z');
  ZipTest::WriteFile(dir / "src/big", big);
  ZipTest::WriteFile(dir / "src/empty", "");
  ::chmod((dir / "src/big").c_str(), 0640);
  std::filesystem::create_directories(dir / "src/Sub");
  ::chmod((dir / "src/Sub").c_str(), 0750);
  ASSERT_EQ(::symlink("../big", (dir / "src/Sub/link").c_str()), 0);
  struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "src/big").c_str(), times, 0);

  {
    auto writer = Main::Zip::MakeBasicArchiver();
    ASSERT_FALSE(writer->Open(P(dir / "a.zip")));
    EXPECT_FALSE(writer->AddFile(P(dir / "src/big"), P("Top/big"), true, {}).error);
    EXPECT_FALSE(writer->AddFile(P(dir / "src/empty"), P("Top/empty"), true, {}).error);
    EXPECT_FALSE(writer->AddSymbolicLink(P(dir / "src/Sub/link"), P("../big"), P("Top/Sub/link")));
    EXPECT_FALSE(writer->AddDirectory(P(dir / "src/Sub"), P("Top/Sub")));
    EXPECT_FALSE(writer->AddDirectory(P(dir / "src"), P("Top")));
    ASSERT_FALSE(writer->Close());
  }

  auto reader = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(reader->Open(P(dir / "a.zip")));
  auto next = reader->NextEntry();
  ASSERT_TRUE(next.hasEntry);
  EXPECT_EQ(reader->GetEntryPath(), P("Top/big"));
  EXPECT_EQ(reader->GetEntryKind(), FileKind::RegularFile);
  EXPECT_EQ(reader->GetEntrySize(), static_cast<int64_t>(big.size()));
  std::vector<int64_t> calls;
  BasicUnarchiver::ProgressCallback progress = [&](int64_t n, bool&) { calls.push_back(n); };
  // Renamed top level through the chooser; asked once per top-level name.
  int asked = 0;
  BasicUnarchiver::TopLevelChooser chooser = [&](Main::FileSystem::Path const& top) {
    ++asked;
    EXPECT_EQ(top, P("Top"));
    return BasicUnarchiver::TopLevelChoice{false, P("Top-2")};
  };
  const auto prefix = P(dir / "out/");
  auto out = reader->MakeOutputPathForCurrentEntry(prefix, chooser);
  ASSERT_FALSE(out.taken);
  EXPECT_EQ(*out.outputPath, P(dir / "out/Top-2/big"));
  auto extracted = reader->ExtractFile(*out.outputPath, &progress);
  EXPECT_FALSE(extracted.error);
  EXPECT_EQ(calls.back(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_FALSE(reader->ApplyEntryAttributes(*out.outputPath));
  EXPECT_EQ(ZipTest::ReadFile(dir / "out/Top-2/big"), big);
  EXPECT_EQ(ModeOf(dir / "out/Top-2/big"), 0640u);
  struct stat st {};
  ::stat((dir / "out/Top-2/big").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1700000000);

  // Extracting to the same path again is refused, and the entry data is closed again.
  EXPECT_EQ(reader->ExtractFile(*out.outputPath, nullptr).error->kind, ErrorKind::ItemExists);
  ASSERT_FALSE(reader->Close());
  EXPECT_EQ(reader->GetTopLevelNames().at("Top"), Main::String("Top-2"));

  // The whole archive, with the same chooser result kept per top-level name.
  const Extracted all = ExtractAll(dir / "a.zip", dir / "all", chooser);
  ASSERT_FALSE(all.error) << all.error->path.GetStdString();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ZipTest::ReadFile(dir / "all/Top-2/empty"), "");
  char target[64] = {};
  ASSERT_EQ(::readlink((dir / "all/Top-2/Sub/link").c_str(), target, sizeof(target)), 6);
  EXPECT_STREQ(target, "../big");
  EXPECT_EQ(ModeOf(dir / "all/Top-2/Sub"), 0750u);

  // A cancel leaves the part written so far.
  auto again = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(again->Open(P(dir / "a.zip")));
  ASSERT_TRUE(again->NextEntry().hasEntry);
  BasicUnarchiver::ProgressCallback cancelling = [](int64_t, bool& cancel) { cancel = true; };
  auto cancelled = again->ExtractFile(P(dir / "partial"), &cancelling);
  EXPECT_FALSE(cancelled.error);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(std::filesystem::file_size(dir / "partial"), static_cast<uintmax_t>(Main::Zip::kZipCopyBufferSize));

  // A chooser that finds no name: the taken path is the prefix and the name.
  auto taken = again->MakeOutputPathForCurrentEntry(
      prefix, [](Main::FileSystem::Path const&) { return BasicUnarchiver::TopLevelChoice{true, {}}; });
  EXPECT_TRUE(taken.taken);
  EXPECT_EQ(*taken.takenPath, P(dir / "out/Top"));
  EXPECT_TRUE(Main::Zip::IsOpenableZipArchive(P(dir / "a.zip")));
  EXPECT_FALSE(Main::Zip::IsOpenableZipArchive(P(dir / "src/big")));
}

TEST(BasicUnarchiver, ReadsArchivesOfTheZipTool) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "Docs/a.txt", std::string(100000, 'a'));
  ZipTest::WriteFile(dir / "Docs/Sub/b.txt", "bee\n");
  ASSERT_EQ(::symlink("Sub/b.txt", (dir / "Docs/link").c_str()), 0);
  auto zipped = ZipTest::Run("cd '" + dir.Get() + "' && zip -q -r -y plain.zip Docs");
  ASSERT_EQ(zipped.status, 0) << zipped.output;
  // Streamed to a pipe: sizes and CRC in a data descriptor after the data.
  zipped = ZipTest::Run("cd '" + dir.Get() + "' && zip -q - Docs/Sub/b.txt | cat > stream.zip");
  ASSERT_EQ(zipped.status, 0) << zipped.output;
  // Read from standard input, the entry carries the mode of the pipe: not a kind we extract.
  zipped = ZipTest::Run("cd '" + dir.Get() + "' && printf 'x\\n' | zip -q - - > stdin.zip");
  ASSERT_EQ(zipped.status, 0) << zipped.output;

  Extracted plain = ExtractAll(dir / "plain.zip", dir / "plain");
  ASSERT_FALSE(plain.error) << static_cast<int>(plain.error->kind);
  EXPECT_EQ(ZipTest::ReadFile(dir / "plain/Docs/a.txt"), std::string(100000, 'a'));
  EXPECT_EQ(ZipTest::ReadFile(dir / "plain/Docs/link"), "bee\n");  // through the extracted link
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "plain/Docs/link"));

  Extracted stream = ExtractAll(dir / "stream.zip", dir / "stream");
  ASSERT_FALSE(stream.error) << static_cast<int>(stream.error->kind);
  EXPECT_EQ(ZipTest::ReadFile(dir / "stream/Docs/Sub/b.txt"), "bee\n");
  const Extracted fromStdin = ExtractAll(dir / "stdin.zip", dir / "stdin");
  ASSERT_TRUE(fromStdin.error);
  EXPECT_EQ(fromStdin.error->kind, ErrorKind::UnsupportedEntryKind);

}

TEST(BasicUnarchiver, NameGuard) {
  for (const char* name : {"a/../b", "./a", "/etc/x", "a//b", "a\\..\\b", "..", ".", "a/.", "a\\",
                           "\\x", "a/./b", "../"}) {
    EXPECT_TRUE(Main::Zip::IsUnsafeEntryPath(P(name))) << name;
  }
  for (const char* name : {"a\\b", "..a/b", "a..", "a/b.c", ".hidden/x"}) {
    EXPECT_FALSE(Main::Zip::IsUnsafeEntryPath(P(name))) << name;
  }
}

TEST(BasicUnarchiver, RefusesBadEntries) {
  struct Case {
    const char* name;
    uint32_t externalAttributes;
    std::string data;
    ErrorKind expected;
  };
  const std::string longTarget(32769, 't');
  const Case cases[] = {
      {"../evil", 0100644u << 16, "x", ErrorKind::UnsafeEntryName},
      {"/etc/evil", 0100644u << 16, "x", ErrorKind::UnsafeEntryName},
      {"a/../../evil", 0100644u << 16, "x", ErrorKind::UnsafeEntryName},
      {"../", 040755u << 16, "", ErrorKind::UnsafeEntryName},
      {"/", 040755u << 16, "", ErrorKind::EntryKindMismatch},
      {"file/", 0100644u << 16, "", ErrorKind::EntryKindMismatch},
      {"dir", 040755u << 16, "", ErrorKind::EntryKindMismatch},
      {"perm-only", 0644u << 16, "x", ErrorKind::UnsupportedEntryKind},
      {"fifo", 010644u << 16, "", ErrorKind::UnsupportedEntryKind},
      {"long-link", 0120777u << 16, longTarget, ErrorKind::BadSymbolicLinkTarget},
      {"empty-link", 0120777u << 16, "", ErrorKind::BadSymbolicLinkTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipTest::ScratchFolder dir;
    HostileZip zip;
    zip.entries.push_back(HostileZip::Make(c.name, c.data, c.externalAttributes));
    const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, c.expected);
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
  }
}

TEST(BasicUnarchiver, AcceptsEntriesWithoutUnixModes) {
  ZipTest::ScratchFolder dir;
  HostileZip zip;
  zip.entries.push_back(HostileZip::Make("plain/", "", 0, 0x0014));
  zip.entries.push_back(HostileZip::Make("plain/file", "data", 0, 0x0014));
  zip.entries.push_back(HostileZip::Make("dosdir/", "", 0x10, 0x0014));
  zip.entries.push_back(HostileZip::Make("link", "plain/file", 0120777u << 16));
  const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
  ASSERT_FALSE(r.error) << static_cast<int>(r.error->kind);
  EXPECT_EQ(ModeOf(dir / "out/plain/file"), 0644u);
  EXPECT_EQ(ModeOf(dir / "out/plain"), 0755u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out/dosdir"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out/link"));

  // The longest target read is 32,768 bytes; the system then refuses a target that long.
  HostileZip longest;
  longest.entries.push_back(HostileZip::Make("max-link", std::string(32768, 'l'), 0120777u << 16));
  const Extracted tooLong = ExtractAll(WriteArchive(dir, longest, "longest.zip"), dir / "out2");
  ASSERT_TRUE(tooLong.error);
  EXPECT_EQ(tooLong.error->kind, ErrorKind::CouldNotCreateSymbolicLink);
}

TEST(BasicUnarchiver, NeverWritesThroughExtractedLinks) {
  ZipTest::ScratchFolder dir;
  std::filesystem::create_directories(dir / "outside");
  HostileZip zip;
  zip.entries.push_back(HostileZip::Make("top/escape", dir / "outside", 0120777u << 16));
  zip.entries.push_back(HostileZip::Make("top/escape/planted", "gotcha", 0100644u << 16));
  zip.entries.push_back(HostileZip::Make("top/escape/dir/", "", 040755u << 16));
  const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, ErrorKind::UnsafeEntryName);
  EXPECT_EQ(r.error->path, P("top/escape/planted"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
}

TEST(BasicUnarchiver, DamagedArchivesGiveArchiveErrors) {
  const std::string content(5000, 'c');
  auto good = [&] {
    HostileZip zip;
    zip.entries.push_back(HostileZip::Make("a", content));
    zip.entries.push_back(HostileZip::Make("b", "second"));
    return zip;
  };
  std::vector<std::pair<const char*, std::string>> archives;
  {
    HostileZip z = good();
    z.entries[0].crc = 0x12345678;
    archives.emplace_back("bad crc", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[0].centralUncompressedSize = 9000;  // claims more than the data holds
    archives.emplace_back("size lie", z.Build());
  }
  {
    // With bit 3 the local header is not compared; the data is read by the central sizes.
    HostileZip z = good();
    z.entries[0].flags = 8;
    z.entries[0].centralUncompressedSize = 9000;
    archives.emplace_back("size lie, data descriptor", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[0].centralUncompressedSize = 100;  // claims less
    archives.emplace_back("short size lie", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[1].centralNameLength = 0xffff;
    archives.emplace_back("name length", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[1].localHeaderOffset = 0x7fffffff;
    archives.emplace_back("local header offset", z.Build());
  }
  {
    HostileZip z = good();
    z.entryCount = 60000;
    archives.emplace_back("entry count", z.Build());
  }
  {
    HostileZip z = good();
    z.centralDirectoryOffset = 0xfffffff0;
    archives.emplace_back("directory offset", z.Build());
  }
  {
    const std::string whole = good().Build();
    archives.emplace_back("truncated", whole.substr(0, whole.size() - 30));
    archives.emplace_back("data cut", whole.substr(0, 2000) + whole.substr(4000));
  }
  archives.emplace_back("no entries", HostileZip().Build());
  archives.emplace_back("empty file", "");

  for (auto const& [label, bytes] : archives) {
    SCOPED_TRACE(label);
    ZipTest::ScratchFolder dir;
    ZipTest::WriteFile(dir / "x.zip", bytes);
    const Extracted r = ExtractAll(dir / "x.zip", dir / "out");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, ErrorKind::ArchiveError);
    EXPECT_EQ(r.error->path, P(dir / "x.zip"));
  }
}

TEST(BasicUnarchiver, SurvivesRandomDamage) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "src/a", std::string(20000, 'a') + "tail");
  ZipTest::WriteFile(dir / "src/b", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  {
    auto writer = Main::Zip::MakeBasicArchiver();
    ASSERT_FALSE(writer->Open(P(dir / "good.zip")));
    writer->AddFile(P(dir / "src/a"), P("d/a"), true, {});
    writer->AddFile(P(dir / "src/b"), P("d/b"), false, {});
    writer->AddDirectory(P(dir / "src"), P("d"));
    ASSERT_FALSE(writer->Close());
  }
  const std::string good = ZipTest::ReadFile(dir / "good.zip");
  std::mt19937 random(1234);
  for (int round = 0; round < 150; ++round) {
    std::string damaged = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      damaged[random() % damaged.size()] = static_cast<char>(random());
    }
    ZipTest::WriteFile(dir / "bad.zip", damaged);
    const std::string out = dir / ("out" + std::to_string(round));
    ExtractAll(dir / "bad.zip", out);  // any result but a crash or a hang
    EXPECT_FALSE(std::filesystem::exists(dir / "d"));
  }
}

TEST(BasicUnarchiverDeathTest, Misuse) {
  ZipTest::ScratchFolder dir;
  HostileZip zip;
  zip.entries.push_back(HostileZip::Make("a", "x"));
  const std::string archive = WriteArchive(dir, zip);
  EXPECT_DEATH(
      {
        auto reader = Main::Zip::MakeBasicUnarchiver();
        reader->NextEntry();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        auto reader = Main::Zip::MakeBasicUnarchiver();
        (void)reader->Open(P(archive));
        reader->NextEntry();
        (void)reader->ExtractDirectory(P(dir / "o"), false);  // the entry is a file
      },
      "Check failed");
  EXPECT_DEATH(
      {
        auto reader = Main::Zip::MakeBasicUnarchiver();
        (void)reader->Open(P(archive));
        reader->NextEntry();
        reader->MakeOutputPathForCurrentEntry(P(dir / "no-separator"), {});
      },
      "Check failed");
}

}  // namespace
