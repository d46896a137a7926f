// Streaming deflate and inflate on top of zlib, in raw (RFC 1951) or zlib (RFC 1950) format.
#pragma once

#include "CommonCpp/Interface.hpp"

#include <cstdint>
#include <memory>

namespace Main::Zflate {

enum class Format : uint32_t {
  Raw = 0,   // raw deflate data, no header, no checksum
  Zlib = 1,  // deflate data in the zlib wrapper
};

enum class InflatorResultKind : uint32_t {
  InProgress = 0,
  End = 1,
  Error = 2,
};

// The result of one inflate step. Output bytes live in the inflator's own buffer and stay
// valid until the next call on that inflator.
class InflatorResult {
 public:
  static InflatorResult MakeInProgress(const void* outputData, int64_t outputSize, bool pending);
  static InflatorResult MakeEnd(const void* outputData, int64_t outputSize);
  static InflatorResult MakeError();

  InflatorResultKind GetKind() const { return kind_; }
  bool HasOutput() const;
  const void* GetOutputData() const;
  int64_t GetOutputSize() const;
  bool HasPendingOutput() const;

 private:
  InflatorResult(InflatorResultKind kind, const void* outputData, int64_t outputSize, bool pending);

  InflatorResultKind kind_;
  const void* outputData_;
  int64_t outputSize_;
  bool pending_;
};

class Inflator : public virtual Interface {
 public:
  virtual bool IsActive() const = 0;
  virtual void Begin(Format format) = 0;
  virtual void End() = 0;
  virtual InflatorResult Inflate(const void* data, int64_t size) = 0;
  virtual InflatorResult Continue() = 0;
};

// What a deflator call ended with.
enum class DeflateResult : uint32_t {
  Completed = 0,
  Stopped = 1,  // the delegate asked to stop; the stream is closed
};

struct OutputRegion {
  void* data = nullptr;
  int64_t size = 0;
};

class Deflator : public virtual Interface {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // A writable region the deflator fills; at least one byte.
    virtual OutputRegion GetOutputBuffer() = 0;
    // The first count bytes of the region last given are filled. Setting stop ends the
    // compression.
    virtual void HandleOutput(int64_t count, bool& stop) = 0;
  };

  virtual void Begin(Delegate* delegate, Format format) = 0;
  virtual void End() = 0;
  virtual DeflateResult Deflate(const void* data, int64_t size) = 0;
  virtual DeflateResult Finish() = 0;
};

// Size of the inflator's output buffer: output is handed out in blocks of this size, plus the
// remainder at the end of the stream.
inline constexpr int64_t kInflatorBufferSize = 262144;

UniquePtr<Inflator> MakeInflator();
UniquePtr<Deflator> MakeDeflator();

}  // namespace Main::Zflate
