#include "CommonCpp/String.hpp"

#include <utf8.h>

#include <cstring>
#include <unordered_map>
#include <utility>

namespace Main {

// ---------------------------------------------------------------------------
// Core

String::Core::Core(std::string&& text) : text(std::move(text)) {}

String::Core::Core(std::string&& text, QString const& native) : text(std::move(text)) {
  CHECK(!native.isNull());
  this->native = native;
}

String::Core::~Core() {
  std::lock_guard<std::mutex> lock(mutex);
  native.reset();
}

// ---------------------------------------------------------------------------
// String

using Core = String::Core;

String const& SharedEmptyString() {
  static String const empty(std::make_shared<Core const>(std::string()));
  return empty;
}

namespace {

String MakeFromStdString(std::string&& text) {
  if (text.empty()) {
    return SharedEmptyString();
  }
  return String(std::make_shared<Core const>(std::move(text)));
}

}  // namespace

String::String() : core_(SharedEmptyString().core_) {}

String::String(char const* text) {
  CHECK(text != nullptr);
  if (*text == '\0') {
    core_ = SharedEmptyString().core_;
  } else {
    core_ = std::make_shared<Core const>(std::string(text));
  }
}

String::String(std::string&& text) {
  if (text.empty()) {
    core_ = SharedEmptyString().core_;
  } else {
    core_ = std::make_shared<Core const>(std::move(text));
  }
}

String::String(std::shared_ptr<Core const> core) : core_(std::move(core)) {
  CHECK(core_);
}

String String::FromBytes(void const* bytes, int64_t count) {
  CHECK(bytes != nullptr);
  CHECK(count >= 0);
  if (count == 0) {
    return SharedEmptyString();
  }
  return String(std::string(static_cast<char const*>(bytes), static_cast<size_t>(count)));
}

// ---------------------------------------------------------------------------
// Literal interning, per thread

namespace {

// Trivially destructible, so it stays readable during the thread's teardown.
thread_local bool t_literalCacheUsable = true;

struct LiteralCache {
  explicit LiteralCache(bool* usable) : usable(usable) { map.max_load_factor(1.0f); }
  ~LiteralCache() {
    *usable = false;
    map.clear();
  }
  LiteralCache(LiteralCache const&) = delete;
  LiteralCache& operator=(LiteralCache const&) = delete;

  bool* usable;
  std::unordered_map<void const*, String> map;
};

LiteralCache& GetLiteralCache() {
  thread_local LiteralCache cache(&t_literalCacheUsable);
  return cache;
}

}  // namespace

String MakeStringFromLiteral(char const* literal, int64_t length) {
  if (!t_literalCacheUsable) {
    return String::FromBytes(literal, length);
  }
  LiteralCache& cache = GetLiteralCache();
  auto found = cache.map.find(literal);
  if (found != cache.map.end()) {
    CHECK(found->second.GetSize() == length);
    return found->second;
  }
  String made = String::FromBytes(literal, length);
  cache.map.emplace(literal, made);
  return made;
}

// ---------------------------------------------------------------------------
// Validation and makers

bool IsValidUtf8(char const* bytes, int64_t count) {
  CHECK(count >= 0);
  if (count == 0) {
    return true;
  }
  CHECK(bytes != nullptr);
  return utf8::is_valid(bytes, bytes + count);
}

bool IsValidUtf8(std::string const& bytes) {
  return utf8::is_valid(bytes.begin(), bytes.end());
}

std::optional<String> MakeStringQ(std::string&& bytes) {
  if (!IsValidUtf8(bytes)) {
    return std::nullopt;
  }
  return MakeFromStdString(std::move(bytes));
}

String MakeStringFromStream(std::ostringstream const& stream) {
  return MakeFromStdString(stream.str());
}

std::optional<String> MakeStringQFromBytes(std::vector<uint8_t> const& bytes, bool utf16le) {
  if (utf16le) {
    std::optional<QString> native = MakeQStringFromBytesQ(bytes);
    if (!native) {
      return std::nullopt;
    }
    return MakeStringQ(*native);
  }
  std::string text(bytes.begin(), bytes.end());
  return MakeStringQ(std::move(text));
}

String MakeStringFromBytesChecked(std::vector<uint8_t> const& bytes, bool utf16le) {
  std::optional<String> made = MakeStringQFromBytes(bytes, utf16le);
  CHECK(made);
  return std::move(*made);
}

std::optional<String> MakeStringQ(QString const& native) {
  std::optional<std::string> bytes = MakeStdStringQFromQString(native);
  if (!bytes) {
    return std::nullopt;
  }
  if (native.isEmpty()) {
    return SharedEmptyString();
  }
  return String(std::make_shared<Core const>(std::move(*bytes), native));
}

String MakeString(QString const& native) {
  std::optional<String> made = MakeStringQ(native);
  CHECK(made);
  return std::move(*made);
}

// ---------------------------------------------------------------------------
// Bridges

QString MakeQString(String const& text) {
  std::shared_ptr<Core const> const& core = text.GetCore();
  CHECK(core);
  std::lock_guard<std::mutex> lock(core->mutex);
  if (!core->native) {
    std::optional<QString> native = MakeQStringFromStdString(core->text);
    CHECK(native);
    core->native = std::move(*native);
  }
  return *core->native;
}

std::vector<uint8_t> StringToBytes(String const& text) {
  std::string const& bytes = text.GetStdString();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::optional<QString> MakeQStringFromStdString(std::string const& bytes) {
  if (!IsValidUtf8(bytes)) {
    return std::nullopt;
  }
  QString native = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  bool hasBom = bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xEF &&
                static_cast<uint8_t>(bytes[1]) == 0xBB && static_cast<uint8_t>(bytes[2]) == 0xBF;
  if (hasBom && (native.isEmpty() || native.at(0).unicode() != 0xFEFF)) {
    // Keep the byte-order mark as the first character.
    native.prepend(QChar(0xFEFF));
  }
  return native;
}

QString MakeQStringFromStdStringChecked(std::string const& bytes) {
  std::optional<QString> native = MakeQStringFromStdString(bytes);
  CHECK(native);
  return std::move(*native);
}

std::optional<std::string> MakeStdStringQFromQString(QString const& native) {
  if (!native.isValidUtf16()) {
    return std::nullopt;
  }
  QByteArray utf8 = native.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

std::string MakeStdStringFromQString(QString const& native) {
  std::optional<std::string> bytes = MakeStdStringQFromQString(native);
  CHECK(bytes);
  return std::move(*bytes);
}

namespace {

std::vector<uint8_t> EncodeUtf16Le(QString const& native) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(native.size()) * 2);
  for (QChar unit : native) {
    char16_t value = unit.unicode();
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> MakeBytesQ(std::string const& text, bool utf16le) {
  if (!IsValidUtf8(text)) {
    return std::nullopt;
  }
  if (!utf16le) {
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  std::optional<QString> native = MakeQStringFromStdString(text);
  if (!native) {
    return std::nullopt;
  }
  return EncodeUtf16Le(*native);
}

std::optional<std::vector<uint8_t>> MakeBytesQ(String const& text, bool utf16le) {
  if (!IsValidUtf8(text.GetStdString())) {
    return std::nullopt;
  }
  if (!utf16le) {
    return StringToBytes(text);
  }
  return EncodeUtf16Le(MakeQString(text));
}

std::vector<uint8_t> MakeBytes(std::string const& text, bool utf16le) {
  std::optional<std::vector<uint8_t>> bytes = MakeBytesQ(text, utf16le);
  CHECK(bytes);
  return std::move(*bytes);
}

std::vector<uint8_t> MakeBytes(String const& text, bool utf16le) {
  std::optional<std::vector<uint8_t>> bytes = MakeBytesQ(text, utf16le);
  CHECK(bytes);
  return std::move(*bytes);
}

std::optional<std::string> MakeStdStringQFromBytes(std::vector<uint8_t> const& bytes, bool utf16le) {
  if (utf16le) {
    std::optional<QString> native = MakeQStringFromBytesQ(bytes);
    if (!native) {
      return std::nullopt;
    }
    return MakeStdStringQFromQString(*native);
  }
  std::string text(bytes.begin(), bytes.end());
  if (!IsValidUtf8(text)) {
    return std::nullopt;
  }
  return text;
}

std::string MakeStdStringFromBytes(std::vector<uint8_t> const& bytes, bool utf16le) {
  std::optional<std::string> text = MakeStdStringQFromBytes(bytes, utf16le);
  CHECK(text);
  return std::move(*text);
}

std::vector<uint8_t> MakeUtf16LeBytes(QString const& native) {
  CHECK(native.isValidUtf16());
  return EncodeUtf16Le(native);
}

std::optional<QString> MakeQStringFromBytesQ(std::vector<uint8_t> const& bytes) {
  if (bytes.empty()) {
    return QString(QLatin1StringView(""));
  }
  if (bytes.size() % 2 != 0) {
    return std::nullopt;
  }
  QString native;
  native.reserve(static_cast<qsizetype>(bytes.size() / 2));
  for (size_t i = 0; i < bytes.size(); i += 2) {
    native.append(QChar(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))));
  }
  if (!native.isValidUtf16()) {
    return std::nullopt;
  }
  return native;
}

}  // namespace Main
