/*
 * Copies a fresh random QUuid's RFC 4122 byte form into a fixed 16-byte array.
 */
#include "Platform/Uuid.hpp"

#include <QByteArray>
#include <QUuid>

#include <algorithm>

namespace Main::Platform {

std::array<uint8_t, 16> MakeRandomUuidBytes() {
  const QByteArray raw = QUuid::createUuid().toRfc4122();
  std::array<uint8_t, 16> bytes{};
  // The copy is capped at 16 bytes; any byte not filled stays zero.
  std::copy_n(reinterpret_cast<const uint8_t*>(raw.constData()),
              std::min<qsizetype>(raw.size(), 16), bytes.begin());
  return bytes;
}

}  // namespace Main::Platform
