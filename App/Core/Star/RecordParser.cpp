/*
 * Runs a two-phase state machine over the caller's input: phase 0 collects the record header, and
 * phase 1 walks the payload. Records of unknown type are skipped. Streamed types come back as
 * pieces that point into the caller's input. Buffered types come back whole, either straight from
 * the input or from buffer_ when they straddle calls. A record counts as finished only after its
 * payload has been delivered; the parser then returns to phase 0 and clears firstRecord_.
 */
#include "Core/Star/RecordParser.hpp"

#include "CommonCpp/Check.hpp"
#include "Core/Star/Records.hpp"

#include <algorithm>

namespace Main::Core::Star {

RecordParser::RecordParser() {
  buffer_.reserve(1024);
}

void RecordParser::Reset() {
  phase_ = 0;
  buffer_.clear();
  type_.reset();
  payloadLength_ = 0;
  consumed_ = 0;
  emitted_ = false;
  firstRecord_ = true;
}

bool RecordParser::IsStreamedType(uint8_t type) {
  return type == static_cast<uint8_t>(RecordType::ItemContent) ||
         type == static_cast<uint8_t>(RecordType::ExtendedAttributes);
}

RecordParser::Step RecordParser::Deliver(StepKind kind, std::optional<uint8_t> type, const uint8_t* data,
                                         int64_t length) {
  CHECK(data != nullptr || length == 0);
  CHECK(length >= 0);
  return Step{kind, type, data, length};
}

bool RecordParser::IsAtRecordBoundary() const {
  if (phase_ == 0) {
    return buffer_.empty();
  }
  return consumed_ == payloadLength_ && emitted_;
}

RecordParser::Step RecordParser::Next(const uint8_t*& data, int64_t& length) {
  CHECK(data != nullptr);
  CHECK(length >= 1);
  for (;;) {
    // Also reached when the input ends right after the header of an empty record; that record is
    // then delivered on the next call.
    if (length == 0) {
      return Step{};
    }
    if (phase_ == 0) {
      const uint8_t* header = nullptr;
      // A whole header available at a record start is decoded in place without copying; otherwise
      // bytes are gathered in buffer_ until the header is complete.
      if (buffer_.empty() && length >= kRecordHeaderLength) {
        header = data;
        data += kRecordHeaderLength;
        length -= kRecordHeaderLength;
      } else {
        const int64_t missing = kRecordHeaderLength - static_cast<int64_t>(buffer_.size());
        const int64_t take = std::min(missing, length);
        buffer_.insert(buffer_.end(), data, data + take);
        data += take;
        length -= take;
        if (static_cast<int64_t>(buffer_.size()) < kRecordHeaderLength) {
          continue;
        }
        header = buffer_.data();
      }
      const RecordHeader decoded = ReadRecordHeader(header, kRecordHeaderLength);
      type_ = decoded.type;
      payloadLength_ = decoded.payloadLength;
      phase_ = 1;
      buffer_.clear();
      consumed_ = 0;
      emitted_ = false;
      continue;
    }

    if (consumed_ < payloadLength_) {
      const int64_t take = std::min(payloadLength_ - consumed_, length);
      const uint8_t* piece = data;
      data += take;
      length -= take;
      consumed_ += take;
      emitted_ = true;
      if (!type_) {
        continue;  // not a record type of ours: skipped
      }
      if (IsStreamedType(*type_)) {
        return Deliver(StepKind::Piece, type_, piece, take);
      }
      if (buffer_.empty() && take == payloadLength_) {
        // A record that arrives whole in one input piece is handed back without copying, pointing
        // into the caller's input; a gathered one points into buffer_, which the next record
        // clears.
        return Deliver(StepKind::Record, type_, piece, take);
      }
      if (static_cast<int64_t>(buffer_.size()) + take > kMaximumGatheredPayload) {
        // The piece has already been consumed from the input but is not kept.
        return Step{StepKind::TooLarge, type_, nullptr, 0};
      }
      buffer_.insert(buffer_.end(), piece, piece + take);
      if (static_cast<int64_t>(buffer_.size()) == payloadLength_) {
        return Deliver(StepKind::Record, type_, buffer_.data(), payloadLength_);
      }
      continue;
    }

    // The whole payload has been consumed.
    if (emitted_) {
      phase_ = 0;
      buffer_.clear();
      firstRecord_ = false;
      continue;
    }
    // A record with an empty payload.
    emitted_ = true;
    if (type_) {
      return Deliver(IsStreamedType(*type_) ? StepKind::Piece : StepKind::Record, type_, data, 0);
    }
  }
}

}  // namespace Main::Core::Star
