#pragma once

// The layout of an encrypted backup file, shared by the encryptor and the
// decryptor. All integers are little-endian.
//
//   offset 0   1 byte    version (1)
//   offset 1   24 bytes  crypto_secretstream_xchacha20poly1305 stream header
//   offset 25  chunks:   each a 4-byte ciphertext length L (plaintext + 17)
//                        followed by L bytes of ciphertext. Data chunks carry
//                        the archive record stream, 262,127 plaintext bytes
//                        each except the last (1 to 262,127), tagged MESSAGE;
//                        then one empty chunk tagged FINAL, and nothing after.

#include "CommonCpp/FileSystem/SafeOutput.hpp"

#include <sodium.h>

#include <cstdint>
#include <istream>

namespace Main::Core::Cryptor {

inline constexpr uint8_t kEncryptedFormatVersion = 1;
inline constexpr int64_t kStreamHeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
inline constexpr int64_t kChunkOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;
inline constexpr int64_t kChunkCiphertextSize = 262144;
inline constexpr int64_t kChunkPlaintextSize = kChunkCiphertextSize - kChunkOverhead;
inline constexpr int64_t kChunkLengthSize = 4;

static_assert(kStreamHeaderSize == 24);
static_assert(kChunkPlaintextSize == 262127);

// Writes the value as 4 little-endian bytes. Requires an open file and
// 0 <= value < 2^32. True when the file has had no failed write so far.
bool WriteChunkLength(FileSystem::OutputFile& output, int64_t value);

enum class ChunkLengthRead : uint32_t {
  Read = 0,       // 4 bytes were read
  ReadError = 1,  // the stream failed for another reason than the end of the file
  Short = 2,      // fewer than 4 bytes before the end of the file, none included
};

// Reads a 4-byte little-endian chunk length.
ChunkLengthRead ReadChunkLength(std::istream& input, uint32_t& value);

}  // namespace Main::Core::Cryptor
