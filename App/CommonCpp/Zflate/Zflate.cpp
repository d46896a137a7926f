#include "CommonCpp/Zflate/Zflate.hpp"

#include "CommonCpp/Check.hpp"

#include <zlib.h>

#include <cstring>

namespace Main::Zflate {

namespace {

constexpr int64_t kMaxChunk = 4294967295LL;  // what fits in zlib's 32-bit counters

}  // namespace

// ---- InflatorResult ----

InflatorResult::InflatorResult(InflatorResultKind kind, const void* outputData, int64_t outputSize,
                               bool pending)
    : kind_(kind), outputData_(outputData), outputSize_(outputSize), pending_(pending) {
  if (outputData_ != nullptr) {
    CHECK(outputSize_ >= 1);
  } else {
    CHECK(outputSize_ == 0);
  }
}

InflatorResult InflatorResult::MakeInProgress(const void* outputData, int64_t outputSize,
                                              bool pending) {
  return InflatorResult(InflatorResultKind::InProgress, outputData, outputSize, pending);
}

InflatorResult InflatorResult::MakeEnd(const void* outputData, int64_t outputSize) {
  return InflatorResult(InflatorResultKind::End, outputData, outputSize, false);
}

InflatorResult InflatorResult::MakeError() {
  return InflatorResult(InflatorResultKind::Error, nullptr, 0, false);
}

bool InflatorResult::HasOutput() const {
  CHECK(kind_ != InflatorResultKind::Error);
  return outputData_ != nullptr;
}

const void* InflatorResult::GetOutputData() const {
  CHECK(HasOutput());
  return outputData_;
}

int64_t InflatorResult::GetOutputSize() const {
  CHECK(HasOutput());
  return outputSize_;
}

bool InflatorResult::HasPendingOutput() const {
  CHECK(kind_ != InflatorResultKind::Error);
  return pending_;
}

// ---- Inflator ----

namespace {

class InflatorImp final : public Inflator {
 public:
  InflatorImp() { std::memset(&stream_, 0, sizeof(stream_)); }
  ~InflatorImp() override {
    if (initialized_) {
      inflateEnd(&stream_);
    }
  }

  bool IsActive() const override { return active_; }

  void Begin(Format format) override {
    CHECK(!active_);
    CHECK(format == Format::Raw || format == Format::Zlib);
    active_ = true;
    format_ = format;
    fill_ = 0;
    pending_ = false;
    CHECK(!streamOpen_);
    // The zlib state is kept from stream to stream: resetting it is far cheaper than freeing
    // and allocating it again for each of many small streams.
    if (initialized_ && initializedFormat_ != format) {
      inflateEnd(&stream_);
      initialized_ = false;
    }
    if (initialized_) {
      CHECK(inflateReset(&stream_) == Z_OK);
    } else {
      std::memset(&stream_, 0, sizeof(stream_));
      const int rc =
          format == Format::Raw ? inflateInit2(&stream_, -MAX_WBITS) : inflateInit(&stream_);
      CHECK(rc == Z_OK);
      initialized_ = true;
      initializedFormat_ = format;
    }
    streamOpen_ = true;
  }

  void End() override {
    CHECK(active_);
    active_ = false;
    CloseStream();
  }

  InflatorResult Inflate(const void* data, int64_t size) override {
    CHECK(active_);
    CHECK(streamOpen_);
    CHECK(fill_ < kInflatorBufferSize);
    CHECK(!pending_);
    CHECK(size >= 0);
    CHECK(size == 0 || data != nullptr);
    CHECK(size <= kMaxChunk);
    if (size == 0) {
      return InflatorResult::MakeInProgress(nullptr, 0, false);
    }
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream_.avail_in = static_cast<uInt>(size);
    return Step();
  }

  InflatorResult Continue() override {
    CHECK(active_);
    CHECK(streamOpen_);
    CHECK(fill_ < kInflatorBufferSize);
    CHECK(pending_);
    CHECK(stream_.next_in != nullptr);
    pending_ = false;
    return Step();
  }

 private:
  // Ends the use of the current stream; the zlib state stays allocated for the next one.
  void CloseStream() { streamOpen_ = false; }

  // One call of zlib's inflate with whatever input the stream holds and the free part of the
  // buffer, and the result made from it.
  InflatorResult Step() {
    const int64_t space = kInflatorBufferSize - fill_;
    CHECK(streamOpen_);
    CHECK(stream_.next_in != nullptr);
    CHECK(space > 0);
    stream_.next_out = buffer_ + fill_;
    stream_.avail_out = static_cast<uInt>(space);

    const int rc = inflate(&stream_, Z_NO_FLUSH);
    switch (rc) {
      case Z_OK:
      case Z_BUF_ERROR:
      case Z_STREAM_END:
        break;
      case Z_DATA_ERROR:
      case Z_NEED_DICT:
        CloseStream();
        return InflatorResult::MakeError();
      default:
        CHECK(false);
    }

    const int64_t produced = space - static_cast<int64_t>(stream_.avail_out);
    CHECK(produced >= 0);
    CHECK(fill_ + produced <= kInflatorBufferSize);
    fill_ += produced;

    if (rc == Z_STREAM_END) {
      // The stream must end exactly where the input handed over ends; trailing bytes mean
      // the data is damaged (or not one stream).
      const bool trailing = stream_.avail_in > 0;
      CloseStream();
      if (trailing) {
        fill_ = 0;
        return InflatorResult::MakeError();
      }
      const int64_t count = fill_;
      fill_ = 0;
      return InflatorResult::MakeEnd(count > 0 ? buffer_ : nullptr, count);
    }

    const bool pending = stream_.avail_in > 0 || stream_.avail_out == 0;
    pending_ = pending;
    if (rc == Z_OK) {
      if (fill_ == kInflatorBufferSize) {
        fill_ = 0;
        return InflatorResult::MakeInProgress(buffer_, kInflatorBufferSize, pending);
      }
      return InflatorResult::MakeInProgress(nullptr, 0, pending);
    }
    // Buffer error: nothing more can be done with what was handed over.
    if (fill_ >= 1) {
      const int64_t count = fill_;
      fill_ = 0;
      return InflatorResult::MakeInProgress(buffer_, count, pending);
    }
    return InflatorResult::MakeInProgress(nullptr, 0, pending);
  }

  bool active_ = false;
  Format format_ = Format::Raw;
  unsigned char buffer_[kInflatorBufferSize];
  int64_t fill_ = 0;
  bool streamOpen_ = false;      // a stream is being inflated
  bool initialized_ = false;     // stream_ holds zlib state (for initializedFormat_)
  Format initializedFormat_ = Format::Raw;
  z_stream stream_;
  bool pending_ = false;
};

// ---- Deflator ----

class DeflatorImp final : public Deflator {
 public:
  DeflatorImp() { std::memset(&stream_, 0, sizeof(stream_)); }
  ~DeflatorImp() override {
    if (initialized_) {
      deflateEnd(&stream_);
    }
  }

  void Begin(Delegate* delegate, Format format) override {
    CHECK(delegate_ == nullptr);
    CHECK(delegate != nullptr);
    CHECK(format == Format::Raw || format == Format::Zlib);
    delegate_ = delegate;
    format_ = format;
    CHECK(!streamOpen_);
    // The zlib state is kept from stream to stream: resetting it is far cheaper than freeing
    // and allocating it again for each of many small streams, and gives the same output.
    if (initialized_ && initializedFormat_ != format) {
      deflateEnd(&stream_);
      initialized_ = false;
    }
    if (initialized_) {
      CHECK(deflateReset(&stream_) == Z_OK);
    } else {
      std::memset(&stream_, 0, sizeof(stream_));
      const int rc = format == Format::Raw
                         ? deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                                        Z_DEFAULT_STRATEGY)
                         : deflateInit(&stream_, Z_DEFAULT_COMPRESSION);
      CHECK(rc == Z_OK);
      initialized_ = true;
      initializedFormat_ = format;
    }
    streamOpen_ = true;
  }

  void End() override {
    CHECK(delegate_ != nullptr);
    delegate_ = nullptr;
    CloseStream();
  }

  DeflateResult Deflate(const void* data, int64_t size) override {
    CHECK(delegate_ != nullptr);
    return Compress(data, size, false);
  }

  DeflateResult Finish() override {
    CHECK(delegate_ != nullptr);
    return Compress(nullptr, 0, true);
  }

 private:
  // Ends the use of the current stream; the zlib state stays allocated for the next one.
  void CloseStream() { streamOpen_ = false; }

  DeflateResult Compress(const void* data, int64_t size, bool finishing) {
    CHECK(streamOpen_);
    if (data != nullptr) {
      CHECK(size >= 0 && size <= kMaxChunk);
    } else {
      CHECK(size == 0);
    }
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream_.avail_in = static_cast<uInt>(size);
    for (;;) {
      const OutputRegion region = delegate_->GetOutputBuffer();
      CHECK(region.data != nullptr);
      CHECK(region.size >= 1 && region.size <= kMaxChunk);
      stream_.next_out = static_cast<Bytef*>(region.data);
      stream_.avail_out = static_cast<uInt>(region.size);

      const int rc = deflate(&stream_, finishing ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        CHECK(finishing);
      } else {
        CHECK(rc == Z_OK || rc == Z_BUF_ERROR);
      }

      const int64_t produced = region.size - static_cast<int64_t>(stream_.avail_out);
      if (produced > 0) {
        bool stop = false;
        delegate_->HandleOutput(produced, stop);
        if (stop) {
          CloseStream();
          return DeflateResult::Stopped;
        }
      }
      if (stream_.avail_out == 0) {
        continue;
      }
      CHECK(stream_.avail_in == 0);
      if (finishing) {
        CHECK(rc == Z_STREAM_END);
        CloseStream();
      }
      return DeflateResult::Completed;
    }
  }

  Delegate* delegate_ = nullptr;
  Format format_ = Format::Raw;
  bool streamOpen_ = false;   // a stream is being compressed
  bool initialized_ = false;  // stream_ holds zlib state (for initializedFormat_)
  Format initializedFormat_ = Format::Raw;
  z_stream stream_;
};

}  // namespace

UniquePtr<Inflator> MakeInflator() {
  return UniquePtr<Inflator>(new InflatorImp());
}

UniquePtr<Deflator> MakeDeflator() {
  return UniquePtr<Deflator>(new DeflatorImp());
}

}  // namespace Main::Zflate
