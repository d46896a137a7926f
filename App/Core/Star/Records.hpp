#pragma once

// The archive record stream: the plaintext of an encrypted backup. A flat
// sequence of records, each a 5-byte header (type, little-endian u32 payload
// length) followed by its payload. This file holds the record codecs, the
// in-archive name guard and the attribute records of archived items.

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"

#include <cstdint>
#include <optional>

namespace Main::Core::Star {

enum class RecordType : uint8_t {
  ArchiveHeader = 0,
  Entry = 1,
  ItemContent = 2,
  UnixAttributes = 3,
  MacAttributes = 4,
  ExtendedAttributes = 5,
  Reserved = 6,
};

// Which attribute records follow an item (a bit set; other bits are ignored).
using AttributesPolicy = uint32_t;
inline constexpr AttributesPolicy kAttributesPolicyUnix = 1;
inline constexpr AttributesPolicy kAttributesPolicyMac = 2;
inline constexpr AttributesPolicy kAttributesPolicyExtended = 4;
inline constexpr AttributesPolicy kAttributesPolicyAll = 7;

inline constexpr int64_t kRecordHeaderLength = 5;
inline constexpr int64_t kArchiveHeaderPayloadLength = 10;
inline constexpr int64_t kEntryFixedPayloadLength = 10;
inline constexpr int64_t kUnixAttributesPayloadLength = 18;
inline constexpr int64_t kMacAttributesPayloadLength = 1;
inline constexpr int64_t kReservedPayloadLength = 17;

struct UnixAttributes {
  std::optional<int64_t> creationTime;
  int64_t modificationTime = 0;
  FileSystem::UnixPermissions permissions;
};

struct RecordHeader {
  std::optional<uint8_t> type;  // empty for a type byte of 7 or more
  uint32_t payloadLength = 0;
};

bool IsValidRecordType(int64_t value);
bool IsValidCompressionFlag(int64_t value);

RecordHeader ReadRecordHeader(const uint8_t* bytes, int64_t length);

void WriteArchiveHeaderRecord(uint8_t* buffer, int64_t version, int64_t oldestReaderVersion,
                              std::optional<int64_t> expectedTotal);
bool ReadArchiveHeaderRecord(const uint8_t* payload, int64_t length, int64_t& version,
                             int64_t& oldestReaderVersion, std::optional<int64_t>& expectedTotal);

int64_t GetEntryRecordPayloadLength(const FileSystem::Path& name);
void WriteEntryRecord(uint8_t* buffer, uint8_t kind, std::optional<int64_t> size, uint8_t compressed,
                      const FileSystem::Path& name);
bool ReadEntryRecord(const uint8_t* payload, int64_t length, uint8_t& kind, std::optional<int64_t>& size,
                     uint8_t& compressed, std::optional<FileSystem::Path>& name);

// Content and extended-attribute records: the header is written with length 0
// and completed with the payload length once the payload is in place.
void BeginContentRecord(uint8_t* buffer, uint8_t** payload);
void EndContentRecord(uint8_t* lengthField, int64_t payloadLength);
void BeginExtendedAttributesRecord(uint8_t* buffer, uint8_t** payload);
void EndExtendedAttributesRecord(uint8_t* lengthField, int64_t payloadLength);

void WriteUnixAttributesRecord(uint8_t* buffer, const UnixAttributes& attributes);
bool ReadUnixAttributesRecord(const uint8_t* payload, int64_t length, UnixAttributes& attributes);

void WriteMacAttributesRecord(uint8_t* buffer, uint8_t locked);
bool ReadMacAttributesRecord(const uint8_t* payload, int64_t length, uint8_t& locked);

uint16_t MakePermissionWord(const FileSystem::UnixPermissions& permissions);
FileSystem::UnixPermissions ReadPermissionWord(uint16_t word);

// True for a relative name whose components hold no "." or ".." step and no
// empty component (see the .cpp for the exact rules).
bool IsSafeArchivePath(const FileSystem::Path& name);

// Attributes of items as stored in and restored from the archive.
std::optional<UnixAttributes> MakeUnixAttributesQ(FileSystem::FileKind kind, const FileSystem::StatusRecord& status);

inline constexpr uint16_t kApplyUnixAttributesDone = 0;
inline constexpr uint16_t kApplyUnixAttributesBadDate = 1;
inline constexpr uint16_t kApplyUnixAttributesRefused = 256;
uint16_t ApplyUnixAttributes(FileSystem::FileKind kind, const FileSystem::Path& path,
                             const UnixAttributes& attributes);

// Whether the attributes' dates name moments (ApplyUnixAttributes refuses them otherwise).
bool HasValidDates(const UnixAttributes& attributes);
// The same onto a file still open for writing, or onto the item in an open
// folder (which must be a link exactly when kind says so).
uint16_t ApplyUnixAttributes(FileSystem::OutputFile& file, const UnixAttributes& attributes);
uint16_t ApplyUnixAttributes(FileSystem::FileKind kind, const FileSystem::OutputPlace& place,
                             const UnixAttributes& attributes);

uint8_t GetMacAttributes(const FileSystem::StatusRecord& status);
bool ApplyMacAttributes(const FileSystem::Path& path, uint8_t locked);

}  // namespace Main::Core::Star
