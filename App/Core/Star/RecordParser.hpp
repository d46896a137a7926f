#pragma once

// Cuts an archive record stream, handed over in pieces of any size, into
// records. Records of the small fixed types are delivered whole (gathered
// across pieces when they straddle them); content and extended-attribute
// records are delivered piece by piece as their bytes arrive.

#include <cstdint>
#include <optional>
#include <vector>

namespace Main::Core::Star {

class RecordParser {
 public:
  // The largest buffered record the parser gathers across input pieces.
  static constexpr int64_t kMaximumGatheredPayload = 65536;

  enum class StepKind : uint32_t {
    NeedMoreInput = 0,
    Record = 1,    // a whole record of a buffered type
    Piece = 2,     // part of a streamed record
    TooLarge = 3,  // a buffered record larger than kMaximumGatheredPayload
  };

  struct Step {
    StepKind kind = StepKind::NeedMoreInput;
    std::optional<uint8_t> type;
    const uint8_t* data = nullptr;
    int64_t length = 0;
  };

  RecordParser();

  void Reset();

  // Consumes input from data/length (both advanced) until something is
  // delivered or the input is used up.
  Step Next(const uint8_t*& data, int64_t& length);

  bool IsAtRecordBoundary() const;
  // True until the first record of the stream has been completed.
  bool IsFirstRecord() const { return firstRecord_; }

  static bool IsStreamedType(uint8_t type);

 private:
  static Step Deliver(StepKind kind, std::optional<uint8_t> type, const uint8_t* data, int64_t length);

  int phase_ = 0;  // 0 reading a record header, 1 reading a payload
  std::vector<uint8_t> buffer_;
  std::optional<uint8_t> type_;
  int64_t payloadLength_ = 0;
  int64_t consumed_ = 0;
  bool emitted_ = false;
  bool firstRecord_ = true;
};

}  // namespace Main::Core::Star
