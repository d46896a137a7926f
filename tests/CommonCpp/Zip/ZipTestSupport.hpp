// Helpers of the Zip tests: a scratch folder, running the system's zip tools, a small
// builder of Zip files byte by byte whose fields can lie, and readers of the central
// directory and end records of a whole archive.
#pragma once

#include "CommonCpp/FileSystem/Path.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ZipTest {

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-zip-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(std::string const& name) const { return path_ + "/" + name; }
  std::string const& Get() const { return path_; }

 private:
  std::string path_;
};

inline Main::FileSystem::Path P(std::string text) {
  return Main::FileSystem::MakePath(std::move(text));
}

inline void WriteFile(std::string const& path, std::string const& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Bytes free for an unprivileged user in the file system holding path (0 when unknown).
inline uint64_t FreeBytes(std::string const& path) {
  struct statvfs status {};
  if (::statvfs(path.c_str(), &status) != 0) {
    return 0;
  }
  return static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
}

inline std::string ReadFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs a shell command line built by the test from fixed text and scratch paths.
// The outside tools run in a UTF-8 locale whatever the caller's is: under the
// C locale some of them refuse or mangle names that are not ASCII.
inline CommandResult Run(std::string const& command) {
  CommandResult result;
  FILE* pipe = ::popen(("export LC_ALL=C.UTF-8; " + command + " 2>&1").c_str(), "r");
  if (!pipe) {
    return result;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    result.output.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs the command lines at the same time. The result holds, for each one that failed, its
// index and the start of its output; it is empty when all succeeded.
inline std::string RunConcurrently(std::vector<std::string> const& commands) {
  std::string script;
  for (size_t i = 0; i < commands.size(); ++i) {
    script += "(out=$( " + commands[i] + " 2>&1 ) || printf 'command " + std::to_string(i) +
              " failed: %.2000s\\n' \"$out\") & ";
  }
  return Run(script + "wait").output;
}

// Lets a reader that waits in open() on the named pipe at path go on (it then reads the
// pipe's end at once); nothing happens when none waits. A test bounded by a deadline calls
// it once the deadline passed, so that it fails rather than hang.
inline void ReleasePipeReaders(std::string const& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
  }
}

// Runs work on a thread of its own and waits for it to end, up to a generous deadline. Work
// still running then is taken to wait on the pipe at path for a writer: it is released until
// it ends, and the answer is false.
inline bool EndsWithoutWaitingOnPipe(std::string const& path, std::function<void()> const& work) {
  std::future<void> done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    ReleasePipeReaders(path);
  }
  done.get();
  return false;
}

// Builds a Zip file of stored entries. Every field the reader relies on can be set to a lie.
class HostileZip {
 public:
  struct Entry {
    std::string name;
    std::string data;
    uint32_t externalAttributes = 0100644u << 16;
    uint16_t versionMadeBy = 0x031E;
    // Bit 3 (sizes in a data descriptor) makes readers skip comparing the local header.
    uint16_t flags = 0;
    // Lies (none by default).
    std::optional<uint32_t> crc;
    std::optional<uint32_t> centralUncompressedSize;
    std::optional<uint32_t> centralCompressedSize;
    std::optional<uint16_t> centralNameLength;
    std::optional<uint32_t> localHeaderOffset;
    // Sizes (and the central header's local header offset) marked 0xFFFFFFFF and held in
    // Zip64 extra fields, as writers may do whatever the values.
    bool zip64 = false;
    std::optional<std::string> centralExtra;  // replaces the central extra field
  };

  static Entry Make(std::string name, std::string data, uint32_t externalAttributes = 0100644u << 16,
                    uint16_t versionMadeBy = 0x031E) {
    Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.externalAttributes = externalAttributes;
    e.versionMadeBy = versionMadeBy;
    return e;
  }

  std::vector<Entry> entries;
  std::optional<uint16_t> entryCount;            // in the end record
  std::optional<uint32_t> centralDirectoryOffset;  // in the end record

  std::string Build() const {
    std::string out;
    std::vector<uint32_t> offsets;
    for (Entry const& e : entries) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      const uint32_t crc = e.crc.value_or(Crc(e.data));
      const uint32_t size = static_cast<uint32_t>(e.data.size());
      std::string extra;
      if (e.zip64) {
        Put16(extra, 1);
        Put16(extra, 16);
        Put64(extra, size);
        Put64(extra, size);
      }
      Put32(out, 0x04034b50);
      Put16(out, e.zip64 ? 45 : 10);  // version needed
      Put16(out, e.flags);
      Put16(out, 0);   // stored
      Put16(out, 0);   // time
      Put16(out, 0x21);  // date: 1980-01-01
      Put32(out, crc);
      Put32(out, e.zip64 ? 0xFFFFFFFF : size);
      Put32(out, e.zip64 ? 0xFFFFFFFF : size);
      Put16(out, static_cast<uint16_t>(e.name.size()));
      Put16(out, static_cast<uint16_t>(extra.size()));
      out += e.name;
      out += extra;
      out += e.data;
    }
    const uint32_t cdStart = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      Entry const& e = entries[i];
      const uint32_t size = static_cast<uint32_t>(e.data.size());
      const uint32_t offset = e.localHeaderOffset.value_or(offsets[i]);
      std::string extra;
      if (e.zip64) {
        Put16(extra, 1);
        Put16(extra, 24);
        Put64(extra, e.centralUncompressedSize.value_or(size));
        Put64(extra, e.centralCompressedSize.value_or(size));
        Put64(extra, offset);
      }
      extra = e.centralExtra.value_or(extra);
      Put32(out, 0x02014b50);
      Put16(out, e.versionMadeBy);
      Put16(out, e.zip64 ? 45 : 10);
      Put16(out, e.flags);
      Put16(out, 0);
      Put16(out, 0);
      Put16(out, 0x21);
      Put32(out, e.crc.value_or(Crc(e.data)));
      Put32(out, e.zip64 ? 0xFFFFFFFF : e.centralCompressedSize.value_or(size));
      Put32(out, e.zip64 ? 0xFFFFFFFF : e.centralUncompressedSize.value_or(size));
      Put16(out, e.centralNameLength.value_or(static_cast<uint16_t>(e.name.size())));
      Put16(out, static_cast<uint16_t>(extra.size()));
      Put16(out, 0);  // comment
      Put16(out, 0);  // disk
      Put16(out, 0);  // internal attributes
      Put32(out, e.externalAttributes);
      Put32(out, e.zip64 ? 0xFFFFFFFF : offset);
      out += e.name;
      out += extra;
    }
    const uint32_t cdSize = static_cast<uint32_t>(out.size()) - cdStart;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, entryCount.value_or(static_cast<uint16_t>(entries.size())));
    Put16(out, entryCount.value_or(static_cast<uint16_t>(entries.size())));
    Put32(out, cdSize);
    Put32(out, centralDirectoryOffset.value_or(cdStart));
    Put16(out, 0);
    return out;
  }

  static uint32_t Crc(std::string const& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<Bytef const*>(data.data()), static_cast<uInt>(data.size())));
  }

 private:
  static void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
  }
  static void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xffff));
    Put16(out, static_cast<uint16_t>(v >> 16));
  }
  static void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
  }
};

inline uint64_t Get(std::string const& bytes, size_t at, int length) {
  uint64_t value = 0;
  for (int i = length - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  }
  return value;
}

// The end records of an archive without a comment, as stored.
struct EndRecords {
  uint64_t classicCount = 0;
  uint64_t classicSize = 0;
  uint64_t classicOffset = 0;
  bool zip64 = false;  // a locator precedes the classic record and leads to a Zip64 end record
  // From the Zip64 end record when there is one, otherwise from the classic record.
  uint64_t count = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

inline EndRecords ReadEndRecords(std::string const& bytes) {
  EndRecords end;
  const size_t at = bytes.size() - 22;
  EXPECT_EQ(Get(bytes, at, 4), 0x06054b50u);
  EXPECT_EQ(Get(bytes, at + 20, 2), 0u);  // no comment
  end.classicCount = Get(bytes, at + 10, 2);
  EXPECT_EQ(Get(bytes, at + 8, 2), end.classicCount);
  end.classicSize = Get(bytes, at + 12, 4);
  end.classicOffset = Get(bytes, at + 16, 4);
  end.zip64 = at >= 20 && Get(bytes, at - 20, 4) == 0x07064b50;
  if (!end.zip64) {
    end.count = end.classicCount;
    end.size = end.classicSize;
    end.offset = end.classicOffset;
    return end;
  }
  const size_t record = static_cast<size_t>(Get(bytes, at - 20 + 8, 8));
  EXPECT_EQ(record + 56 + 20, at);  // nothing between the record, its locator and the classic record
  EXPECT_EQ(Get(bytes, record, 4), 0x06064b50u);
  EXPECT_EQ(Get(bytes, record + 4, 8), 44u);
  end.count = Get(bytes, record + 32, 8);
  EXPECT_EQ(Get(bytes, record + 24, 8), end.count);
  end.size = Get(bytes, record + 40, 8);
  end.offset = Get(bytes, record + 48, 8);
  EXPECT_EQ(end.offset + end.size, record);
  return end;
}

struct CentralEntry {
  std::string name;
  uint16_t versionMadeBy = 0;
  uint16_t flags = 0;
};

inline std::vector<CentralEntry> ReadCentralDirectory(std::string const& bytes) {
  const EndRecords end = ReadEndRecords(bytes);
  std::vector<CentralEntry> entries;
  size_t at = static_cast<size_t>(end.offset);
  for (uint64_t i = 0; i < end.count; ++i) {
    EXPECT_EQ(Get(bytes, at, 4), 0x02014b50u);
    CentralEntry e;
    e.versionMadeBy = static_cast<uint16_t>(Get(bytes, at + 4, 2));
    e.flags = static_cast<uint16_t>(Get(bytes, at + 8, 2));
    const size_t nameLength = Get(bytes, at + 28, 2);
    e.name = bytes.substr(at + 46, nameLength);
    at += 46 + nameLength + Get(bytes, at + 30, 2) + Get(bytes, at + 32, 2);
    entries.push_back(std::move(e));
  }
  EXPECT_EQ(at, end.offset + end.size);
  return entries;
}

}  // namespace ZipTest
