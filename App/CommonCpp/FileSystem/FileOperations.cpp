#include "CommonCpp/FileSystem/FileOperations.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "CommonCpp/Threading.hpp"
#include "Platform/FileOperations.hpp"
#include "Platform/Trash.hpp"

#include <sys/stat.h>

namespace Main::FileSystem {
namespace {

// Opens the file and returns its size with the read position at the start;
// none when it cannot be opened or measured.
std::optional<int64_t> OpenForWholeRead(Path const& path, std::ifstream& stream) {
  // A folder opens as a stream too, and its "size" is a huge seek position.
  std::optional<StatusRecord> const status = StatQ(path);
  if (!status || (status->mode & S_IFMT) != S_IFREG) {
    return std::nullopt;
  }
  stream = MakeInputFileStream(path, std::ios_base::binary);
  if (!stream) {
    return std::nullopt;
  }
  stream.seekg(0, std::ios_base::end);
  std::streamoff const size = stream.tellg();
  if (!stream || size < 0) {
    return std::nullopt;
  }
  stream.seekg(0, std::ios_base::beg);
  if (!stream) {
    return std::nullopt;
  }
  return static_cast<int64_t>(size);
}

}  // namespace

std::ifstream MakeInputFileStream(Path const& path, std::ios_base::openmode mode) {
  return std::ifstream(path.GetStdString(), mode | std::ios_base::in);
}

std::ofstream MakeOutputFileStream(Path const& path, std::ios_base::openmode mode) {
  return std::ofstream(path.GetStdString(), mode | std::ios_base::out);
}

void OpenInputFileStream(std::ifstream& stream, Path const& path, std::ios_base::openmode mode) {
  stream.open(path.GetStdString(), mode | std::ios_base::in);
}

void OpenOutputFileStream(std::ofstream& stream, Path const& path, std::ios_base::openmode mode) {
  stream.open(path.GetStdString(), mode | std::ios_base::out);
}

std::optional<std::vector<uint8_t>> ReadFileQ(Path const& path) {
  std::ifstream stream;
  std::optional<int64_t> const size = OpenForWholeRead(path, stream);
  if (!size) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(*size));
  if (*size > 0) {
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(*size));
    if (!stream || stream.gcount() != static_cast<std::streamsize>(*size)) {
      return std::nullopt;
    }
  }
  return bytes;
}

std::optional<std::string> ReadTextFileToStdStringQ(Path const& path) {
  std::ifstream stream;
  std::optional<int64_t> size = OpenForWholeRead(path, stream);
  if (!size) {
    return std::nullopt;
  }
  if (*size >= 3) {
    char mark[3] = {};
    stream.read(mark, 3);
    if (!stream) {
      return std::nullopt;
    }
    if (static_cast<uint8_t>(mark[0]) == 0xEF && static_cast<uint8_t>(mark[1]) == 0xBB &&
        static_cast<uint8_t>(mark[2]) == 0xBF) {
      *size -= 3;
    } else {
      stream.seekg(0, std::ios_base::beg);
    }
  }
  std::string text(static_cast<size_t>(*size), '\0');
  if (*size > 0) {
    stream.read(text.data(), static_cast<std::streamsize>(*size));
    if (stream.bad()) {
      return std::nullopt;
    }
    text.resize(static_cast<size_t>(stream.gcount()));
  }
  if (!Main::IsValidUtf8(text)) {
    return std::nullopt;
  }
  return text;
}

std::optional<Main::String> ReadTextFileQ(Path const& path) {
  std::optional<std::string> text = ReadTextFileToStdStringQ(path);
  if (!text) {
    return std::nullopt;
  }
  return Main::String(std::move(*text));
}

bool WriteFile(Path const& path, uint8_t const* bytes, int64_t length, std::optional<uint32_t> createMode) {
  static uint8_t const nothing = 0;
  if (length < 1 || bytes == nullptr) {
    return Main::Platform::WriteFileAtomically(path.GetStdString(), &nothing, 0, createMode);
  }
  return Main::Platform::WriteFileAtomically(path.GetStdString(), bytes, static_cast<size_t>(length), createMode);
}

bool WriteFile(Path const& path, std::vector<uint8_t> const& bytes, std::optional<uint32_t> createMode) {
  return WriteFile(path, bytes.data(), static_cast<int64_t>(bytes.size()), createMode);
}

bool WriteFile(Path const& path, std::string const& bytes, std::optional<uint32_t> createMode) {
  return WriteFile(path, reinterpret_cast<uint8_t const*>(bytes.data()), static_cast<int64_t>(bytes.size()),
                   createMode);
}

bool WriteFile(Path const& path, Main::String const& text, std::optional<uint32_t> createMode) {
  return WriteFile(path, text.GetStdString(), createMode);
}

bool CreateEmptyFile(Path const& path) { return Main::Platform::CreateEmptyFile(path.GetStdString()); }

bool CreateDirectory(Path const& path, bool intermediates) {
  if (intermediates && Exists(path)) {
    return false;
  }
  return Main::Platform::CreateDirectory(path.GetStdString(), intermediates);
}

bool CreateSymbolicLink(Path const& link, Path const& target) {
  return Main::Platform::CreateSymbolicLink(link.GetStdString(), target.GetStdString());
}

bool CreateAliasFile(Path const& /*alias*/, Path const& /*target*/) { return false; }

bool CopyItem(Path const& source, Path const& destination) {
  return Main::Platform::CopyTree(source.GetStdString(), destination.GetStdString());
}

bool MoveItem(Path const& source, Path const& destination) {
  return Main::Platform::MoveItem(source.GetStdString(), destination.GetStdString());
}

bool RemoveItem(Path const& path) { return Main::Platform::RemoveTree(path.GetStdString()); }

std::optional<Path> MakeAbsoluteCompactPathQ(Path const& path) {
  std::optional<Path> const absolute = MakeAbsolutePathQ(path);
  if (!absolute) {
    return std::nullopt;
  }
  return MakeCompactPathQ(*absolute);
}

bool MoveItemToTrash(Path const& path) {
  std::optional<Path> const absolute = MakeAbsoluteCompactPathQ(path);
  return absolute && Main::Platform::MoveToTrash(absolute->GetStdString());
}

bool MoveItemsToTrash(std::vector<Path> const& paths, std::function<void(bool)> completion) {
  CHECK(Main::IsMainThread());
  CHECK(!paths.empty());
  CHECK(completion);
  std::vector<std::string> absolutePaths;
  absolutePaths.reserve(paths.size());
  for (Path const& path : paths) {
    std::optional<Path> const absolute = MakeAbsoluteCompactPathQ(path);
    if (!absolute) {
      return false;
    }
    absolutePaths.push_back(absolute->GetStdString());
  }
  Main::Platform::MoveToTrashInBackground(std::move(absolutePaths), [completion = std::move(completion)](bool moved) {
    CHECK(Main::IsMainThread());
    completion(moved);
  });
  return true;
}

}  // namespace Main::FileSystem
