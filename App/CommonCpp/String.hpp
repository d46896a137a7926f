// Main::String: the program's immutable UTF-8 text value. Copies share one
// reference-counted core, which also caches the native string (QString) for the
// text. String literals are interned per thread (MakeStringFromLiteral).
#pragma once

#include <QString>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CommonCpp/Check.hpp"

namespace Main {

class String {
 public:
  class Core {
   public:
    explicit Core(std::string&& text);
    // A core that starts with its native string already made (must not be null).
    Core(std::string&& text, QString const& native);
    ~Core();
    Core(Core const&) = delete;
    Core& operator=(Core const&) = delete;

    std::string const text;
    // Guards `native`: the only mutable part of a core.
    mutable std::mutex mutex;
    mutable std::optional<QString> native;
  };

  // The shared empty string.
  String();
  // A NUL-terminated text (not validated); null stops the program.
  String(char const* text);  // NOLINT: implicit on purpose
  // Takes the bytes (not validated).
  explicit String(std::string&& text);
  explicit String(std::shared_ptr<Core const> core);

  String(String const&) = default;
  String(String&&) noexcept = default;
  String& operator=(String const&) = default;
  String& operator=(String&&) noexcept = default;
  ~String() = default;

  // Bytes and count (not validated); a null pointer stops the program, also with count 0.
  static String FromBytes(void const* bytes, int64_t count);

  // The UTF-8 bytes.
  std::string const& GetStdString() const {
    CHECK(core_);
    return core_->text;
  }
  char const* GetData() const { return GetStdString().data(); }
  int64_t GetSize() const { return static_cast<int64_t>(GetStdString().size()); }
  bool IsEmpty() const { return GetStdString().empty(); }

  std::shared_ptr<Core const> const& GetCore() const { return core_; }
  // Whether both values share one core.
  bool SharesCoreWith(String const& other) const { return core_ == other.core_; }

  friend bool operator==(String const& a, String const& b) {
    return a.core_ == b.core_ || a.GetStdString() == b.GetStdString();
  }
  friend std::strong_ordering operator<=>(String const& a, String const& b) {
    return a.GetStdString().compare(b.GetStdString()) <=> 0;
  }

 private:
  std::shared_ptr<Core const> core_;
};

// The one core shared by every empty text.
String const& SharedEmptyString();

// A string literal, interned per thread by its address. Pass the length without
// the terminating NUL. The same address with another length stops the program.
String MakeStringFromLiteral(char const* literal, int64_t length);
template <size_t N>
String MakeStringFromLiteral(char const (&literal)[N]) {
  return MakeStringFromLiteral(literal, static_cast<int64_t>(N - 1));
}

// Whether the bytes are well-formed UTF-8 (no truncated sequence, bad lead byte,
// overlong form, surrogate or code point above U+10FFFF). Empty is valid.
bool IsValidUtf8(std::string const& bytes);
bool IsValidUtf8(char const* bytes, int64_t count);

// Validated makers: no value (input untouched) when the bytes are not valid UTF-8.
std::optional<String> MakeStringQ(std::string&& bytes);
String MakeStringFromStream(std::ostringstream const& stream);
// Bytes as UTF-8, or as UTF-16 little-endian when utf16le is set.
std::optional<String> MakeStringQFromBytes(std::vector<uint8_t> const& bytes, bool utf16le);
String MakeStringFromBytesChecked(std::vector<uint8_t> const& bytes, bool utf16le);
// From a native string; no value when it cannot be encoded as UTF-8 (unpaired surrogates).
std::optional<String> MakeStringQ(QString const& native);
String MakeString(QString const& native);

// The native string for the text, made once per core. Invalid UTF-8 stops the program.
QString MakeQString(String const& text);
std::vector<uint8_t> StringToBytes(String const& text);

// Encoding conversions.
// No value for bytes that are not valid UTF-8. A leading UTF-8 byte-order mark
// survives as a leading U+FEFF.
std::optional<QString> MakeQStringFromStdString(std::string const& bytes);
QString MakeQStringFromStdStringChecked(std::string const& bytes);
std::optional<std::string> MakeStdStringQFromQString(QString const& native);
std::string MakeStdStringFromQString(QString const& native);
// The UTF-8 bytes, or their UTF-16 little-endian encoding without byte-order mark.
std::optional<std::vector<uint8_t>> MakeBytesQ(std::string const& text, bool utf16le);
std::optional<std::vector<uint8_t>> MakeBytesQ(String const& text, bool utf16le);
std::vector<uint8_t> MakeBytes(std::string const& text, bool utf16le);
std::vector<uint8_t> MakeBytes(String const& text, bool utf16le);
std::optional<std::string> MakeStdStringQFromBytes(std::vector<uint8_t> const& bytes, bool utf16le);
std::string MakeStdStringFromBytes(std::vector<uint8_t> const& bytes, bool utf16le);
std::vector<uint8_t> MakeUtf16LeBytes(QString const& native);
// Bytes read as UTF-16 little-endian; no value for an odd count or unpaired surrogates.
std::optional<QString> MakeQStringFromBytesQ(std::vector<uint8_t> const& bytes);

}  // namespace Main

template <>
struct std::hash<Main::String> {
  size_t operator()(Main::String const& s) const noexcept {
    return std::hash<std::string>{}(s.GetStdString());
  }
};
