// Helpers of the Zip tests: a scratch folder, running the system's zip tools, and a small
// builder of Zip files byte by byte whose fields can lie.
#pragma once

#include "CommonCpp/FileSystem/Path.hpp"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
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

inline std::string ReadFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs a shell command line built by the test from fixed text and scratch paths.
inline CommandResult Run(std::string const& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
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
      Put32(out, 0x04034b50);
      Put16(out, 10);  // version needed
      Put16(out, e.flags);
      Put16(out, 0);   // stored
      Put16(out, 0);   // time
      Put16(out, 0x21);  // date: 1980-01-01
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(e.data.size()));
      Put32(out, static_cast<uint32_t>(e.data.size()));
      Put16(out, static_cast<uint16_t>(e.name.size()));
      Put16(out, 0);
      out += e.name;
      out += e.data;
    }
    const uint32_t cdStart = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      Entry const& e = entries[i];
      Put32(out, 0x02014b50);
      Put16(out, e.versionMadeBy);
      Put16(out, 10);
      Put16(out, e.flags);
      Put16(out, 0);
      Put16(out, 0);
      Put16(out, 0x21);
      Put32(out, e.crc.value_or(Crc(e.data)));
      Put32(out, e.centralCompressedSize.value_or(static_cast<uint32_t>(e.data.size())));
      Put32(out, e.centralUncompressedSize.value_or(static_cast<uint32_t>(e.data.size())));
      Put16(out, e.centralNameLength.value_or(static_cast<uint16_t>(e.name.size())));
      Put16(out, 0);  // extra
      Put16(out, 0);  // comment
      Put16(out, 0);  // disk
      Put16(out, 0);  // internal attributes
      Put32(out, e.externalAttributes);
      Put32(out, e.localHeaderOffset.value_or(offsets[i]));
      out += e.name;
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
};

}  // namespace ZipTest
