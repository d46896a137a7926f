/*
 * Encodes and decodes the records of the archive stream and carries file attributes between the
 * file system and those records. Each record is a type byte and a 32-bit payload length followed
 * by the payload. All multi-byte integers are little-endian, and -1 stands for an absent count or
 * time. Writers fill a caller-provided buffer that must hold header and payload; readers check the
 * payload length and field ranges and assign their outputs only on success. Streamed records get a
 * zero length at Begin, and the real length is patched in at End.
 */
#include "Core/Star/Records.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Time.hpp"

#include <cstring>
#include <string>
#include <string_view>

namespace Main::Core::Star {

namespace {

// Least significant byte first: 0x12345678 is stored as 78 56 34 12.
void PutU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void PutU16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void PutI64(uint8_t* p, int64_t value) {
  // Two's complement bits, so -1 is stored as eight 0xFF bytes.
  const uint64_t bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) {
    p[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

// Reads from the highest byte down, shifting the result up by eight bits each time, so it undoes
// PutU32.
uint32_t GetU32(const uint8_t* p) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | p[i];
  }
  return value;
}

uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int64_t GetI64(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) {
    bits = (bits << 8) | p[i];
  }
  return static_cast<int64_t>(bits);
}

// Header layout: the type byte, then the payload length at offset 1.
void PutHeader(uint8_t* buffer, RecordType type, uint32_t payloadLength) {
  buffer[0] = static_cast<uint8_t>(type);
  PutU32(buffer + 1, payloadLength);
}

// -1 stands for "none"; any other negative value is invalid.
bool ReadOptionalCount(const uint8_t* p, std::optional<int64_t>& out) {
  const int64_t value = GetI64(p);
  if (value == -1) {
    out.reset();
    return true;
  }
  if (value < 0) {
    return false;
  }
  out = value;
  return true;
}

// The view points into the path's own string and is only valid while that path lives.
std::string_view TextOf(const FileSystem::Path& path) {
  const std::string& text = path.GetStdString();
  return std::string_view(text);
}

void BeginStreamedRecord(RecordType type, uint8_t* buffer, uint8_t** payload) {
  CHECK(buffer != nullptr);
  CHECK(payload != nullptr);
  // The length is written as zero for now; EndStreamedRecord overwrites it once the payload size
  // is known, so the payload can be filled in place first.
  PutHeader(buffer, type, 0);
  *payload = buffer + kRecordHeaderLength;
}

void EndStreamedRecord(uint8_t* lengthField, int64_t payloadLength) {
  CHECK(lengthField != nullptr);
  // The length field is 32 bits, so a streamed payload holds at most 4294967295 bytes.
  CHECK(payloadLength >= 0 && payloadLength <= int64_t{UINT32_MAX});
  PutU32(lengthField, static_cast<uint32_t>(payloadLength));
}

// The file kinds an entry may name (0 to 6).
bool IsValidEntryKind(uint8_t value) {
  return value <= 6;
}

}  // namespace

bool IsValidRecordType(int64_t value) {
  CHECK(value >= 0);
  return value <= 6;
}

bool IsValidCompressionFlag(int64_t value) {
  CHECK(value >= 0);
  return value <= 1;
}

RecordHeader ReadRecordHeader(const uint8_t* bytes, int64_t length) {
  CHECK(bytes != nullptr);
  CHECK(length == kRecordHeaderLength);
  RecordHeader header;
  // A type byte above 6 leaves type empty, which RecordParser treats as a record to skip while
  // still consuming its stated length.
  if (IsValidRecordType(bytes[0])) {
    header.type = bytes[0];
  }
  header.payloadLength = GetU32(bytes + 1);
  return header;
}

void WriteArchiveHeaderRecord(uint8_t* buffer, int64_t version, int64_t oldestReaderVersion,
                              std::optional<int64_t> expectedTotal) {
  CHECK(buffer != nullptr);
  CHECK(version >= 1 && version <= 2);
  CHECK(oldestReaderVersion >= 1 && oldestReaderVersion <= 2);
  CHECK(oldestReaderVersion <= version);
  CHECK(!expectedTotal || *expectedTotal >= 0);
  PutHeader(buffer, RecordType::ArchiveHeader, kArchiveHeaderPayloadLength);
  uint8_t* payload = buffer + kRecordHeaderLength;
  // Payload: the version byte, the oldest reader version byte, then the expected total at offset
  // 2, or -1 when unknown.
  payload[0] = static_cast<uint8_t>(version);
  payload[1] = static_cast<uint8_t>(oldestReaderVersion);
  PutI64(payload + 2, expectedTotal.value_or(-1));
}

bool ReadArchiveHeaderRecord(const uint8_t* payload, int64_t length, int64_t& version,
                             int64_t& oldestReaderVersion, std::optional<int64_t>& expectedTotal) {
  CHECK(payload != nullptr || length == 0);
  // The version bytes are passed on as read; only the length and the expected total are validated
  // here.
  if (length != kArchiveHeaderPayloadLength) {
    return false;
  }
  std::optional<int64_t> total;
  if (!ReadOptionalCount(payload + 2, total)) {
    return false;
  }
  version = payload[0];
  oldestReaderVersion = payload[1];
  expectedTotal = total;
  return true;
}

int64_t GetEntryRecordPayloadLength(const FileSystem::Path& name) {
  // WriteEntryRecord writes exactly this many payload bytes after the header.
  return static_cast<int64_t>(TextOf(name).size()) + kEntryFixedPayloadLength;
}

void WriteEntryRecord(uint8_t* buffer, uint8_t kind, std::optional<int64_t> size, uint8_t compressed,
                      const FileSystem::Path& name) {
  CHECK(buffer != nullptr);
  CHECK(!size || *size >= 0);
  const std::string_view text = TextOf(name);
  const int64_t payloadLength = GetEntryRecordPayloadLength(name);
  CHECK(payloadLength <= int64_t{UINT32_MAX});
  PutHeader(buffer, RecordType::Entry, static_cast<uint32_t>(payloadLength));
  uint8_t* payload = buffer + kRecordHeaderLength;
  // Payload: the kind byte, the size at offset 1 (-1 for none), the compression flag at offset 9,
  // then the name's bytes, without a terminator, up to the payload's end.
  payload[0] = kind;
  PutI64(payload + 1, size.value_or(-1));
  payload[9] = compressed;
  std::memcpy(payload + kEntryFixedPayloadLength, text.data(), text.size());
}

bool ReadEntryRecord(const uint8_t* payload, int64_t length, uint8_t& kind, std::optional<int64_t>& size,
                     uint8_t& compressed, std::optional<FileSystem::Path>& name) {
  CHECK(payload != nullptr || length == 0);
  // At least one name byte is required beyond the fixed part, so an empty name is rejected.
  if (length < kEntryFixedPayloadLength + 1) {
    return false;
  }
  if (!IsValidEntryKind(payload[0]) || !IsValidCompressionFlag(payload[9])) {
    return false;
  }
  std::optional<int64_t> decodedSize;
  if (!ReadOptionalCount(payload + 1, decodedSize)) {
    return false;
  }
  std::optional<FileSystem::Path> decodedName = FileSystem::MakePathQ(
      std::string(reinterpret_cast<const char*>(payload + kEntryFixedPayloadLength),
                  static_cast<size_t>(length - kEntryFixedPayloadLength)));
  if (!decodedName) {
    return false;
  }
  // Outputs are assigned only after every field has been checked, so a rejected record leaves them
  // untouched.
  kind = payload[0];
  size = decodedSize;
  compressed = payload[9];
  name = std::move(decodedName);
  return true;
}

void BeginContentRecord(uint8_t* buffer, uint8_t** payload) {
  BeginStreamedRecord(RecordType::ItemContent, buffer, payload);
}

void EndContentRecord(uint8_t* lengthField, int64_t payloadLength) {
  EndStreamedRecord(lengthField, payloadLength);
}

void BeginExtendedAttributesRecord(uint8_t* buffer, uint8_t** payload) {
  BeginStreamedRecord(RecordType::ExtendedAttributes, buffer, payload);
}

void EndExtendedAttributesRecord(uint8_t* lengthField, int64_t payloadLength) {
  EndStreamedRecord(lengthField, payloadLength);
}

// Owner read maps to 0x100 and each later flag to the next lower bit, as in the usual octal mode:
// owner read and write plus group and others read give 0x1A4, which is octal 0644.
uint16_t MakePermissionWord(const FileSystem::UnixPermissions& p) {
  const bool flags[9] = {p.ownerRead,  p.ownerWrite,  p.ownerExecute,  p.groupRead,    p.groupWrite,
                         p.groupExecute, p.othersRead, p.othersWrite, p.othersExecute};
  uint16_t word = 0;
  for (int i = 0; i < 9; ++i) {
    if (flags[i]) {
      word = static_cast<uint16_t>(word | (0x100 >> i));
    }
  }
  return word;
}

FileSystem::UnixPermissions ReadPermissionWord(uint16_t word) {
  // Flag i is tested at 0x100 >> i, so this inverts MakePermissionWord; bits above 0x1FF are
  // ignored.
  auto bit = [word](int i) { return (word & (0x100 >> i)) != 0; };
  FileSystem::UnixPermissions p;
  p.ownerRead = bit(0);
  p.ownerWrite = bit(1);
  p.ownerExecute = bit(2);
  p.groupRead = bit(3);
  p.groupWrite = bit(4);
  p.groupExecute = bit(5);
  p.othersRead = bit(6);
  p.othersWrite = bit(7);
  p.othersExecute = bit(8);
  return p;
}

void WriteUnixAttributesRecord(uint8_t* buffer, const UnixAttributes& attributes) {
  CHECK(buffer != nullptr);
  PutHeader(buffer, RecordType::UnixAttributes, kUnixAttributesPayloadLength);
  uint8_t* payload = buffer + kRecordHeaderLength;
  // Payload: the creation time at offset 0 (-1 when absent), the modification time at 8, and the
  // permission word at 16.
  PutI64(payload, attributes.creationTime.value_or(-1));
  PutI64(payload + 8, attributes.modificationTime);
  PutU16(payload + 16, MakePermissionWord(attributes.permissions));
}

bool ReadUnixAttributesRecord(const uint8_t* payload, int64_t length, UnixAttributes& attributes) {
  CHECK(payload != nullptr || length == 0);
  if (length != kUnixAttributesPayloadLength) {
    return false;
  }
  const int64_t creation = GetI64(payload);
  attributes.creationTime = creation == -1 ? std::nullopt : std::optional<int64_t>(creation);
  attributes.modificationTime = GetI64(payload + 8);
  attributes.permissions = ReadPermissionWord(GetU16(payload + 16));
  return true;
}

void WriteMacAttributesRecord(uint8_t* buffer, uint8_t locked) {
  CHECK(buffer != nullptr);
  PutHeader(buffer, RecordType::MacAttributes, kMacAttributesPayloadLength);
  // The payload is the single locked byte right after the header.
  buffer[kRecordHeaderLength] = locked;
}

bool ReadMacAttributesRecord(const uint8_t* payload, int64_t length, uint8_t& locked) {
  CHECK(payload != nullptr || length == 0);
  if (length != kMacAttributesPayloadLength) {
    return false;
  }
  // Only the lowest bit counts; the other bits of the byte are ignored.
  locked = payload[0] & 1;
  return true;
}

bool IsSafeArchivePath(const FileSystem::Path& name) {
  // Texts derived from the separator, made once for the life of the process.
  struct Marks {
    std::string sep, doubleSep, dotSep, sepDot, sepDotSep, dotDotSep, sepDotDot, sepDotDotSep;
  };
  // Built once, on first call, from the platform separator and reused afterwards.
  static const Marks marks = [] {
    const std::string s(TextOf(FileSystem::GetPathSeparator()));
    return Marks{s, s + s, "." + s, s + ".", s + "." + s, ".." + s, s + "..", s + ".." + s};
  }();
  const std::string_view text = TextOf(name);
  // With a separator of /, these checks reject names such as /a, a/, a//b, ./a, a/., a/./b, ../a,
  // a/.. and a/../b.
  if (text.starts_with(marks.sep) || text.ends_with(marks.sep)) {
    return false;
  }
  if (text.find(marks.doubleSep) != std::string_view::npos) {
    return false;
  }
  if (text.starts_with(marks.dotSep) || text.ends_with(marks.sepDot) ||
      text.find(marks.sepDotSep) != std::string_view::npos) {
    return false;
  }
  if (text.starts_with(marks.dotDotSep) || text.ends_with(marks.sepDotDot) ||
      text.find(marks.sepDotDotSep) != std::string_view::npos) {
    return false;
  }
  return true;
}

std::optional<UnixAttributes> MakeUnixAttributesQ(FileSystem::FileKind kind, const FileSystem::StatusRecord& status) {
  UnixAttributes attributes;
  // Many file systems here record no creation (birth) time at all; such an
  // item is stored without one rather than refused.
  if (status.birthSeconds) {
    const std::optional<DateTime> created = FileSystem::GetCreationDateQ(status);
    if (!created) {
      return std::nullopt;
    }
    const std::optional<int64_t> createdSeconds = MakeTimeFromUtcDateTimeQ(*created);
    if (!createdSeconds) {
      return std::nullopt;
    }
    // A creation time before the epoch is dropped rather than stored, leaving the item without
    // one.
    if (*createdSeconds >= 0) {
      attributes.creationTime = *createdSeconds;
    }
  }
  const std::optional<DateTime> modified = FileSystem::GetModificationDateQ(status);
  if (!modified) {
    return std::nullopt;
  }
  const std::optional<int64_t> modifiedSeconds = MakeTimeFromUtcDateTimeQ(*modified);
  if (!modifiedSeconds) {
    return std::nullopt;
  }
  // A modification time before the epoch is stored as 0.
  attributes.modificationTime = *modifiedSeconds < 0 ? 0 : *modifiedSeconds;
  switch (kind) {
    case FileSystem::FileKind::RegularFile:
    case FileSystem::FileKind::Directory:
      attributes.permissions = FileSystem::MakeUnixPermissions(status);
      break;
    case FileSystem::FileKind::SymbolicLink:
      // A link is stored with all nine permission bits set, octal 0777, rather than with its own
      // mode.
      attributes.permissions = ReadPermissionWord(0777);
      break;
    default:
      // Only files, folders and links may reach here.
      CHECK(false);
  }
  return attributes;
}

uint16_t ApplyUnixAttributes(FileSystem::FileKind kind, const FileSystem::Path& path,
                             const UnixAttributes& attributes) {
  // Applied in order: creation date, modification date, then permissions. The first failure
  // returns its code and leaves the later steps undone. A time that cannot become a date gives
  // kApplyUnixAttributesBadDate, and a refused setter gives kApplyUnixAttributesRefused.
  if (attributes.creationTime) {
    const std::optional<DateTime> date = MakeUtcDateTimeQ(*attributes.creationTime);
    if (!date) {
      return kApplyUnixAttributesBadDate;
    }
    if (!FileSystem::SetCreationDate(path, *date)) {
      return kApplyUnixAttributesRefused;
    }
  }
  const std::optional<DateTime> modified = MakeUtcDateTimeQ(attributes.modificationTime);
  if (!modified) {
    return kApplyUnixAttributesBadDate;
  }
  if (!FileSystem::SetModificationDate(path, *modified)) {
    return kApplyUnixAttributesRefused;
  }
  // Permissions only for what can carry them without following a link: kinds
  // other than files and folders (links, and kinds this program never stores
  // attributes for) keep theirs.
  if (kind == FileSystem::FileKind::RegularFile || kind == FileSystem::FileKind::Directory) {
    if (!FileSystem::SetUnixPermissions(path, attributes.permissions)) {
      return kApplyUnixAttributesRefused;
    }
  }
  return kApplyUnixAttributesDone;
}

namespace {

// The dates of the attributes: none for a creation time that names no moment
// (and false then), the modification date always.
bool ReadAttributeDates(const UnixAttributes& attributes, std::optional<DateTime>& modified) {
  // Linux keeps no settable creation date: a valid one is dropped.
  if (attributes.creationTime && !MakeUtcDateTimeQ(*attributes.creationTime)) {
    return false;
  }
  modified = MakeUtcDateTimeQ(attributes.modificationTime);
  return modified.has_value();
}

}  // namespace

// Runs the same date checks as the two apply functions below without touching any file.
bool HasValidDates(const UnixAttributes& attributes) {
  std::optional<DateTime> modified;
  return ReadAttributeDates(attributes, modified);
}

uint16_t ApplyUnixAttributes(FileSystem::OutputFile& file, const UnixAttributes& attributes) {
  std::optional<DateTime> modified;
  if (!ReadAttributeDates(attributes, modified)) {
    return kApplyUnixAttributesBadDate;
  }
  // Permissions and the modification date go to the open file in a single call.
  return file.SetAttributes(attributes.permissions, modified) ? kApplyUnixAttributesDone
                                                              : kApplyUnixAttributesRefused;
}

uint16_t ApplyUnixAttributes(FileSystem::FileKind kind, const FileSystem::OutputPlace& place,
                             const UnixAttributes& attributes) {
  std::optional<DateTime> modified;
  if (!ReadAttributeDates(attributes, modified)) {
    return kApplyUnixAttributesBadDate;
  }
  // Permissions only for what can carry them without following a link.
  const bool carriesPermissions =
      kind == FileSystem::FileKind::RegularFile || kind == FileSystem::FileKind::Directory;
  // Any kind other than a file or folder is passed as a link and gets no permissions.
  const bool isLink = kind != FileSystem::FileKind::RegularFile && kind != FileSystem::FileKind::Directory;
  const std::optional<FileSystem::UnixPermissions> permissions =
      carriesPermissions ? std::optional(attributes.permissions) : std::nullopt;
  return FileSystem::SetOutputAttributes(place, isLink, permissions, modified) ? kApplyUnixAttributesDone
                                                                               : kApplyUnixAttributesRefused;
}

uint8_t GetMacAttributes(const FileSystem::StatusRecord& status) {
  // 1 when the user immutable flag is set, else 0; this becomes the locked byte of the Mac
  // attributes record.
  return FileSystem::HasUserImmutableFlag(status) ? 1 : 0;
}

bool ApplyMacAttributes(const FileSystem::Path& path, uint8_t locked) {
  // Any nonzero byte sets the flag, and zero clears it.
  return FileSystem::SetUserImmutableFlag(path, locked != 0);
}

}  // namespace Main::Core::Star
