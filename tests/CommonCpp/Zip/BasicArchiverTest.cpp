#include "CommonCpp/Zip/BasicArchiver.hpp"

#include "CommonCpp/Zip/BasicUnarchiver.hpp"
#include "CommonCpp/GenericArchiving/ParallelInput.hpp"
#include "ZipTestSupport.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Main::Zip::BasicArchiver;
using Main::Zip::kZipCopyBufferSize;
using ZipTest::P;

// Sets a file's modification time to a local calendar time.
void SetLocalMtime(std::string const& path, int year, int month, int day, int hour, int minute,
                   int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// One line per entry, as Python's zipfile module reads it, after its CRC test of the whole file.
std::string DescribeWithPython(std::string const& archive) {
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "  print('%s|%d|%d|%d|%o|%s|%d' % (i.filename, i.compress_type, i.create_system,\n"
      "        (i.flag_bits >> 11) & 1, i.external_attr >> 16,\n"
      "        '-'.join(str(x) for x in i.date_time), len(z.read(i))))\n";
  const ZipTest::CommandResult r = ZipTest::Run("python3 -c \"" + script + "\" '" + archive + "'");
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

TEST(BasicArchiver, WritesEntriesOtherToolsRead) {
  ZipTest::ScratchFolder dir;
  const std::string big(kZipCopyBufferSize + 1, 'q');
  ZipTest::WriteFile(dir / "src/big.txt", big);
  ZipTest::WriteFile(dir / "src/empty.txt", "");
  ZipTest::WriteFile(dir / "src/Ünïcødé ✓.sh", "#!/bin/sh\n");
  ::chmod((dir / "src/Ünïcødé ✓.sh").c_str(), 0750);
  std::filesystem::create_directories(dir / "src/Sub");
  ::chmod((dir / "src/Sub").c_str(), 0700);
  ASSERT_EQ(::symlink("../x", (dir / "src/link").c_str()), 0);
  SetLocalMtime(dir / "src/big.txt", 2024, 3, 2, 10, 15, 33);
  SetLocalMtime(dir / "src/empty.txt", 1975, 6, 1, 12, 0, 0);

  const std::string archive = dir / "out.zip";
  auto writer = Main::Zip::MakeBasicArchiver();
  ASSERT_FALSE(writer->Open(P(archive)));
  EXPECT_EQ(writer->GetArchivePath(), P(archive));

  std::vector<int64_t> calls;
  auto r = writer->AddFile(P(dir / "src/big.txt"), P("Docs/big.txt"), true,
                           [&](int64_t n, bool&) { calls.push_back(n); });
  EXPECT_FALSE(r.error);
  EXPECT_FALSE(r.canceled);
  EXPECT_EQ(r.bytesWritten, kZipCopyBufferSize + 1);
  EXPECT_EQ(calls, (std::vector<int64_t>{kZipCopyBufferSize, kZipCopyBufferSize + 1}));

  calls.clear();
  r = writer->AddFile(P(dir / "src/empty.txt"), P("Docs/empty.txt"), true,
                      [&](int64_t n, bool&) { calls.push_back(n); });
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.bytesWritten, 0);
  EXPECT_TRUE(calls.empty());

  EXPECT_FALSE(writer->AddFile(P(dir / "src/Ünïcødé ✓.sh"), P("Docs/Ünïcødé ✓.sh"), false, {}).error);
  EXPECT_FALSE(writer->AddDirectory(P(dir / "src/Sub"), P("Docs/Sub")));
  EXPECT_FALSE(writer->AddSymbolicLink(P(dir / "src/link"), P("../x"), P("Docs/link")));
  EXPECT_FALSE(writer->AddDirectory(P(dir / "src"), P("Docs")));
  ASSERT_FALSE(writer->Close());

  const std::string described = DescribeWithPython(archive);
  // name | method | host (3 = Unix) | UTF-8 flag | mode | DOS time | size
  EXPECT_NE(described.find("Docs/big.txt|8|3|1|100644|2024-3-2-10-15-32|262145\n"), std::string::npos)
      << described;
  EXPECT_NE(described.find("Docs/empty.txt|0|3|1|100644|1980-1-1-0-0-0|0\n"), std::string::npos)
      << described;
  EXPECT_NE(described.find("Docs/Ünïcødé ✓.sh|0|3|1|100750|"), std::string::npos) << described;
  EXPECT_NE(described.find("Docs/Sub/|0|3|1|40700|"), std::string::npos) << described;
  EXPECT_NE(described.find("Docs/link|0|3|1|120777|"), std::string::npos) << described;
  EXPECT_NE(described.find("Docs/|0|3|1|40"), std::string::npos) << described;

  const auto test = ZipTest::Run("unzip -t '" + archive + "'");
  EXPECT_EQ(test.status, 0) << test.output;
  const auto listing = ZipTest::Run("unzip -Z '" + archive + "'");
  EXPECT_EQ(listing.status, 0) << listing.output;
  EXPECT_NE(listing.output.find("-rwxr-x---"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("lrwxrwxrwx"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("drwx------"), std::string::npos) << listing.output;

  // The link's data is exactly its target.
  const auto link = ZipTest::Run("unzip -p '" + archive + "' Docs/link");
  EXPECT_EQ(link.output, "../x");
}

TEST(BasicArchiver, ChunksAndCancel) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "exact", std::string(kZipCopyBufferSize, 'a'));
  ZipTest::WriteFile(dir / "long", std::string(3 * kZipCopyBufferSize, 'b'));
  const std::string archive = dir / "out.zip";
  auto writer = Main::Zip::MakeBasicArchiver();
  ASSERT_FALSE(writer->Open(P(archive)));

  std::vector<int64_t> calls;
  auto r = writer->AddFile(P(dir / "exact"), P("exact"), true,
                           [&](int64_t n, bool&) { calls.push_back(n); });
  EXPECT_EQ(calls, (std::vector<int64_t>{kZipCopyBufferSize}));

  r = writer->AddFile(P(dir / "long"), P("long"), true, [&](int64_t, bool& cancel) { cancel = true; });
  EXPECT_FALSE(r.error);
  EXPECT_TRUE(r.canceled);
  EXPECT_EQ(r.bytesWritten, kZipCopyBufferSize);

  // A missing item fails before any entry is opened; later adds still work.
  r = writer->AddFile(P(dir / "missing"), P("missing"), true, {});
  EXPECT_EQ(r.error, BasicArchiver::Error::InputFailed);
  EXPECT_EQ(writer->AddDirectory(P(dir / "missing"), P("missing")), BasicArchiver::Error::InputFailed);
  // A name the format cannot hold is refused, not truncated.
  r = writer->AddFile(P(dir / "exact"), P(std::string(70000, 'n')), true, {});
  EXPECT_EQ(r.error, BasicArchiver::Error::OutputFailed);
  ASSERT_FALSE(writer->Close());

  // The cancelled entry holds the first chunk, with a matching CRC.
  const std::string described = DescribeWithPython(archive);
  EXPECT_NE(described.find("long|8|3|1|100644|"), std::string::npos);
  EXPECT_NE(described.find(std::to_string(kZipCopyBufferSize) + "\n"), std::string::npos);
  EXPECT_EQ(described.find("missing"), std::string::npos);

  EXPECT_EQ(writer->Open(P(dir / "no/such/folder/x.zip")), BasicArchiver::Error::OutputFailed);
}

// Entries our reader finds, walking the whole central directory; -1 when it fails.
int64_t CountEntries(std::string const& archive) {
  auto reader = Main::Zip::MakeBasicUnarchiver();
  if (reader->Open(P(archive))) {
    return -1;
  }
  int64_t count = 0;
  for (;;) {
    const auto next = reader->NextEntry();
    if (next.error) {
      return -1;
    }
    if (!next.hasEntry) {
      break;
    }
    ++count;
  }
  return reader->Close() ? -1 : count;
}

// The classic end record counts up to 65,534 entries; from 65,535 on (0xFFFF marks the count
// as held elsewhere) the archive ends with a Zip64 end record and its locator.
TEST(BasicArchiver, EntryCountsBeyondTheClassicEndRecord) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "empty", "");
  for (uint64_t const count : {uint64_t{65534}, uint64_t{65535}}) {
    SCOPED_TRACE(count);
    const std::string archive = dir / (std::to_string(count) + ".zip");
    auto writer = Main::Zip::MakeBasicArchiver();
    ASSERT_FALSE(writer->Open(P(archive)));
    bool failed = false;
    for (uint64_t i = 0; i < count; ++i) {
      failed = writer->AddFile(P(dir / "empty"), P("e" + std::to_string(i)), true, {}).error || failed;
    }
    ASSERT_FALSE(failed);
    ASSERT_FALSE(writer->Close());

    const std::string bytes = ZipTest::ReadFile(archive);
    const ZipTest::EndRecords end = ZipTest::ReadEndRecords(bytes);
    EXPECT_EQ(end.zip64, count >= 0xFFFF);
    EXPECT_EQ(end.count, count);
    EXPECT_EQ(end.classicCount, std::min<uint64_t>(count, 0xFFFF));
    EXPECT_EQ(end.classicSize, end.size);
    EXPECT_EQ(end.classicOffset, end.offset);
    EXPECT_EQ(ZipTest::ReadCentralDirectory(bytes).size(), count);

    EXPECT_EQ(CountEntries(archive), static_cast<int64_t>(count));

    if (count == 0xFFFF) {
      const std::vector<std::string> commands = {
          "unzip -tq '" + archive + "'", "7z t -bd '" + archive + "'",
          "python3 -c \"import sys, zipfile; assert len(zipfile.ZipFile(sys.argv[1]).infolist()) == " +
              std::to_string(count) + "\" '" + archive + "'"};
      EXPECT_EQ(ZipTest::RunConcurrently(commands), "") << testing::PrintToString(commands);

      // As this writer made such archives before: the classic record alone, with the count
      // 0xFFFF. The reader walks the whole directory.
      ZipTest::WriteFile(dir / "old.zip", bytes.substr(0, bytes.size() - 22 - 76) + bytes.substr(bytes.size() - 22));
      EXPECT_FALSE(ZipTest::ReadEndRecords(ZipTest::ReadFile(dir / "old.zip")).zip64);
      EXPECT_EQ(CountEntries(dir / "old.zip"), static_cast<int64_t>(count));
    }
  }
}

// A file replaced after the walk opened it (by a link, a folder or a pipe) fails, rather than be written as what the path names now; the file left alone is
// written with its bytes and mode.
TEST(BasicArchiver, APreparedFileReplacedSinceItWasReadFails) {
  using Main::GenericArchiving::InputEnumerator;
  using Main::GenericArchiving::ParallelInput;
  using Main::GenericArchiving::ParallelInputOptions;
  ZipTest::ScratchFolder dir;
  enum class Swap { None, Link, Folder, Pipe };
  for (Swap const swap : {Swap::None, Swap::Link, Swap::Folder, Swap::Pipe}) {
    for (int const workers : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "swap " << static_cast<int>(swap) << ", workers " << workers);
      std::string const file = dir / "f";
      std::filesystem::remove_all(file);
      ZipTest::WriteFile(file, "the contents that were read");
      ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
      ParallelInputOptions options;
      options.workers = workers;
      options.plan = Main::Zip::PlanPreparedFile;
      options.wantsContents = [](InputEnumerator::Issue const&) -> std::optional<bool> { return true; };
      ParallelInput input;
      input.Begin(P(file), Main::FileSystem::FileKind::RegularFile, P("f"),
                  InputEnumerator::DirectoryOrder::DirectoryAfterContents, P("/"), options);
      Main::GenericArchiving::PreparedItem item = input.Next();
      ASSERT_NE(item.contents, nullptr);
      if (swap != Swap::None) {
        std::filesystem::remove(file);
      }
      switch (swap) {
        case Swap::None:
          break;
        case Swap::Link:
          std::filesystem::create_symlink("/etc/hostname", file);
          break;
        case Swap::Folder:
          std::filesystem::create_directory(file);
          break;
        case Swap::Pipe:
          ASSERT_EQ(::mkfifo(file.c_str(), 0640), 0);
          break;
      }
      std::string const archive = dir / "a.zip";
      std::filesystem::remove(archive);
      auto writer = Main::Zip::MakeBasicArchiver();
      ASSERT_FALSE(writer->Open(P(archive)).has_value());
      BasicArchiver::AddFileResult const added = writer->AddPreparedFile(P(file), P("f"), *item.contents, {});
      ASSERT_FALSE(writer->Close().has_value());
      input.End();
      if (swap == Swap::None) {
        EXPECT_FALSE(added.error.has_value());
        std::string const listed = DescribeWithPython(archive);
        EXPECT_NE(listed.find("f|8|3|1|100640|"), std::string::npos) << listed;
        EXPECT_NE(listed.find("|27\n"), std::string::npos) << listed;
      } else {
        EXPECT_EQ(added.error, BasicArchiver::Error::InputFailed);
      }
    }
  }
}

TEST(BasicArchiverDeathTest, Misuse) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "f", "x");
  EXPECT_DEATH(
      {
        auto writer = Main::Zip::MakeBasicArchiver();
        writer->Close();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        auto writer = Main::Zip::MakeBasicArchiver();
        (void)writer->Open(P(dir / "a.zip"));
        (void)writer->AddFile(P(dir / "f"), P("/abs"), true, {});
      },
      "Check failed");
  EXPECT_DEATH(
      {
        auto writer = Main::Zip::MakeBasicArchiver();
        (void)writer->Open(P(dir / "b.zip"));
        (void)writer->AddSymbolicLink(P(dir / "f"), P("t"), P("dir/"));
      },
      "Check failed");
}

}  // namespace
