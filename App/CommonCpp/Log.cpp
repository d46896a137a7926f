#include "CommonCpp/Log.hpp"

#include "Platform/Log.hpp"

#include <iomanip>

namespace Main {

void LogStdString(std::string const& text) {
  if (IsValidUtf8(text)) {
    Platform::WriteLogEntry(text);
    return;
  }
  // Keep the bytes: show them in hexadecimal, as a data object would describe itself.
  static char const kDigits[] = "0123456789abcdef";
  std::string entry = "*** Bad input to LogStdString(): <";
  for (unsigned char byte : text) {
    entry += kDigits[byte >> 4];
    entry += kDigits[byte & 0x0F];
  }
  entry += "> ***";
  Platform::WriteLogEntry(entry);
}

void LogString(String const& text) {
  LogStdString(text.GetStdString());
}

void LogStream(std::function<void(std::ostringstream&)> const& write) {
  std::ostringstream stream;
  write(stream);
  LogStdString(stream.str());
}

void LogData(std::optional<String> const& title, void const* data, int64_t size) {
  CHECK(data != nullptr || size == 0);
  CHECK(size >= 0);
  LogStream([&](std::ostringstream& stream) {
    if (title) {
      stream << title->GetStdString() << ": ";
    }
    auto const* bytes = static_cast<uint8_t const*>(data);
    for (int64_t i = 0; i < size; ++i) {
      if (i > 0) {
        stream << ", ";
      }
      stream << "0x" << std::setfill('0') << std::setw(2) << std::hex
             << static_cast<unsigned>(bytes[i]);
    }
  });
}

void LogDataWithoutTitle(void const* data, int64_t size) {
  LogData(std::nullopt, data, size);
}

void LogBytes(std::optional<String> const& title, std::vector<uint8_t> const& bytes) {
  LogData(title, bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
}

void LogBytesWithoutTitle(std::vector<uint8_t> const& bytes) {
  LogBytes(std::nullopt, bytes);
}

void LogBlankLine() {
  static std::string const kBlank = " ";
  LogStdString(kBlank);
}

}  // namespace Main
