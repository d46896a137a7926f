#include "CommonCpp/Zflate/Zflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Main::Zflate::DeflateResult;
using Main::Zflate::Format;
using Main::Zflate::InflatorResultKind;
using Main::Zflate::kInflatorBufferSize;

using Bytes = std::vector<unsigned char>;

// Half text-like (compressible), half noise, so both deflate paths get exercised.
Bytes MakeData(int64_t size, uint32_t seed = 7) {
  Bytes data(static_cast<size_t>(size));
  std::mt19937 random(seed);
  for (int64_t i = 0; i < size; ++i) {
    data[static_cast<size_t>(i)] = (i / 4096) % 2 == 0 ? static_cast<unsigned char>("quorvane "[i % 9])
                                                        : static_cast<unsigned char>(random());
  }
  return data;
}

// Collects compressed output in regions of a chosen size.
class CollectingDelegate : public Main::Zflate::Deflator::Delegate {
 public:
  explicit CollectingDelegate(int64_t regionSize) : region_(static_cast<size_t>(regionSize)) {}

  Main::Zflate::OutputRegion GetOutputBuffer() override {
    return {region_.data(), static_cast<int64_t>(region_.size())};
  }
  void HandleOutput(int64_t count, bool& stop) override {
    output.insert(output.end(), region_.begin(), region_.begin() + count);
    ++calls;
    stop = stopAfter > 0 && calls >= stopAfter;
  }

  Bytes output;
  int calls = 0;
  int stopAfter = 0;

 private:
  Bytes region_;
};

Bytes Deflate(const Bytes& input, Format format, int64_t chunk, int64_t regionSize) {
  CollectingDelegate delegate(regionSize);
  auto deflator = Main::Zflate::MakeDeflator();
  deflator->Begin(&delegate, format);
  for (int64_t at = 0; at < static_cast<int64_t>(input.size()); at += chunk) {
    const int64_t n = std::min<int64_t>(chunk, static_cast<int64_t>(input.size()) - at);
    EXPECT_EQ(deflator->Deflate(input.data() + at, n), DeflateResult::Completed);
  }
  EXPECT_EQ(deflator->Finish(), DeflateResult::Completed);
  deflator->End();
  return delegate.output;
}

struct InflateOutcome {
  Bytes output;
  InflatorResultKind last = InflatorResultKind::InProgress;
  std::vector<int64_t> inProgressSizes;  // sizes of output handed out before the end
};

// Feeds the stream in chunks, following the pending protocol, and stops at end or error.
InflateOutcome Inflate(const Bytes& input, Format format, int64_t chunk) {
  InflateOutcome outcome;
  auto inflator = Main::Zflate::MakeInflator();
  inflator->Begin(format);
  auto take = [&](const Main::Zflate::InflatorResult& r) {
    outcome.last = r.GetKind();
    if (r.GetKind() == InflatorResultKind::Error || !r.HasOutput()) {
      return;
    }
    auto* p = static_cast<const unsigned char*>(r.GetOutputData());
    outcome.output.insert(outcome.output.end(), p, p + r.GetOutputSize());
    if (r.GetKind() == InflatorResultKind::InProgress) {
      outcome.inProgressSizes.push_back(r.GetOutputSize());
    }
  };
  for (int64_t at = 0; at < static_cast<int64_t>(input.size()); at += chunk) {
    const int64_t n = std::min<int64_t>(chunk, static_cast<int64_t>(input.size()) - at);
    auto result = inflator->Inflate(input.data() + at, n);
    take(result);
    while (result.GetKind() == InflatorResultKind::InProgress && result.HasPendingOutput()) {
      result = inflator->Continue();
      take(result);
    }
    if (result.GetKind() != InflatorResultKind::InProgress) {
      break;
    }
  }
  inflator->End();
  return outcome;
}

TEST(Zflate, RoundTripsAcrossBufferBoundaries) {
  const int64_t sizes[] = {0, 1, 1000, kInflatorBufferSize - 1, kInflatorBufferSize,
                           kInflatorBufferSize + 1, 3 * kInflatorBufferSize + 7};
  struct Feed {
    int64_t deflateChunk, region, inflateChunk;
  };
  const Feed feeds[] = {{1 << 20, 1 << 16, 1 << 20}, {777, 1, 13}, {65536, 300, 4096}};
  for (Format format : {Format::Raw, Format::Zlib}) {
    for (int64_t size : sizes) {
      for (const Feed& feed : feeds) {
        if (feed.region == 1 && size > kInflatorBufferSize) {
          continue;  // one-byte regions are slow on big inputs and add nothing
        }
        SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << " size "
                                        << size << " chunks " << feed.deflateChunk << "/"
                                        << feed.region << "/" << feed.inflateChunk);
        const Bytes input = MakeData(size);
        const Bytes compressed = Deflate(input, format, feed.deflateChunk, feed.region);
        const InflateOutcome out = Inflate(compressed, format, feed.inflateChunk);
        EXPECT_EQ(out.last, InflatorResultKind::End);
        EXPECT_TRUE(out.output == input);
        for (int64_t n : out.inProgressSizes) {
          EXPECT_EQ(n, kInflatorBufferSize);  // partial blocks only come with the end
        }
      }
    }
  }
}

TEST(Zflate, InteroperatesWithZlib) {
  const Bytes input = MakeData(100000);
  // Our zlib-format output is what zlib's one-shot call reads.
  const Bytes ours = Deflate(input, Format::Zlib, 5000, 4096);
  Bytes back(input.size());
  uLongf backSize = back.size();
  ASSERT_EQ(uncompress(back.data(), &backSize, ours.data(), ours.size()), Z_OK);
  EXPECT_EQ(backSize, input.size());
  EXPECT_TRUE(back == input);
  // And zlib's one-shot output is what we read.
  Bytes theirs(compressBound(input.size()));
  uLongf theirsSize = theirs.size();
  ASSERT_EQ(compress(theirs.data(), &theirsSize, input.data(), input.size()), Z_OK);
  theirs.resize(theirsSize);
  EXPECT_TRUE(Inflate(theirs, Format::Zlib, 1 << 20).output == input);
}

TEST(Zflate, SmallStreamGivesAllOutputWithTheEnd) {
  const Bytes input = MakeData(5000);
  const Bytes compressed = Deflate(input, Format::Raw, 1 << 20, 1 << 16);
  auto inflator = Main::Zflate::MakeInflator();
  inflator->Begin(Format::Raw);

  auto empty = inflator->Inflate(nullptr, 0);
  EXPECT_EQ(empty.GetKind(), InflatorResultKind::InProgress);
  EXPECT_FALSE(empty.HasOutput());
  EXPECT_FALSE(empty.HasPendingOutput());

  auto first = inflator->Inflate(compressed.data(), 10);
  EXPECT_EQ(first.GetKind(), InflatorResultKind::InProgress);
  EXPECT_FALSE(first.HasOutput());
  auto rest = inflator->Inflate(compressed.data() + 10, static_cast<int64_t>(compressed.size()) - 10);
  ASSERT_EQ(rest.GetKind(), InflatorResultKind::End);
  ASSERT_TRUE(rest.HasOutput());
  EXPECT_EQ(rest.GetOutputSize(), 5000);
  EXPECT_FALSE(rest.HasPendingOutput());
  inflator->End();
  EXPECT_FALSE(inflator->IsActive());
  // It can be begun again.
  inflator->Begin(Format::Raw);
  EXPECT_TRUE(inflator->IsActive());
}

TEST(Zflate, FullBufferIsHandedOutAndPending) {
  // One buffer and a bit: the step that fills the buffer hands it out whole and is pending;
  // Continue then produces the rest with the end.
  const Bytes input(static_cast<size_t>(kInflatorBufferSize + 10), 'a');
  const Bytes compressed = Deflate(input, Format::Raw, 1 << 20, 1 << 16);
  auto inflator = Main::Zflate::MakeInflator();
  inflator->Begin(Format::Raw);
  auto r = inflator->Inflate(compressed.data(), static_cast<int64_t>(compressed.size()));
  ASSERT_EQ(r.GetKind(), InflatorResultKind::InProgress);
  ASSERT_TRUE(r.HasOutput());
  EXPECT_EQ(r.GetOutputSize(), kInflatorBufferSize);
  EXPECT_TRUE(r.HasPendingOutput());
  r = inflator->Continue();
  while (r.GetKind() == InflatorResultKind::InProgress && !r.HasOutput() && r.HasPendingOutput()) {
    r = inflator->Continue();
  }
  ASSERT_EQ(r.GetKind(), InflatorResultKind::End);
  EXPECT_EQ(r.GetOutputSize(), 10);
}

TEST(Zflate, EmptyStreamIsComplete) {
  for (Format format : {Format::Raw, Format::Zlib}) {
    const Bytes compressed = Deflate({}, format, 1, 64);
    EXPECT_FALSE(compressed.empty());
    const InflateOutcome out = Inflate(compressed, format, 1 << 20);
    EXPECT_EQ(out.last, InflatorResultKind::End);
    EXPECT_TRUE(out.output.empty());
  }
}

TEST(Zflate, DamagedStreamsGiveErrors) {
  const Bytes input = MakeData(300000);
  const Bytes good = Deflate(input, Format::Zlib, 1 << 20, 1 << 16);

  Bytes flipped = good;
  flipped[flipped.size() / 2] ^= 0xff;
  flipped[flipped.size() / 2 + 1] ^= 0x5a;
  Bytes badChecksum = good;
  badChecksum.back() ^= 1;
  Bytes trailing = good;
  trailing.push_back(0);
  const Bytes garbage(1000, 0xff);
  for (const Bytes* damaged : std::vector<const Bytes*>{&flipped, &badChecksum, &trailing, &garbage}) {
    EXPECT_EQ(Inflate(*damaged, Format::Zlib, 1 << 20).last, InflatorResultKind::Error);
  }

  // A truncated stream never ends; the caller sees input run out without an end result.
  const Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  EXPECT_EQ(Inflate(truncated, Format::Zlib, 1000).last, InflatorResultKind::InProgress);
}

TEST(Zflate, DelegateCanStop) {
  CollectingDelegate delegate(100);
  delegate.stopAfter = 2;
  auto deflator = Main::Zflate::MakeDeflator();
  deflator->Begin(&delegate, Format::Raw);
  const Bytes input = MakeData(50000);
  EXPECT_EQ(deflator->Deflate(input.data(), static_cast<int64_t>(input.size())), DeflateResult::Stopped);
  EXPECT_EQ(delegate.calls, 2);
  deflator->End();
}

// One deflator and one inflator serve many streams in a row, across format changes, a stopped
// stream and a damaged one; every stream comes out exactly as from a fresh deflator.
TEST(Zflate, ReusedStreamsMatchFreshOnes) {
  auto deflator = Main::Zflate::MakeDeflator();
  auto inflator = Main::Zflate::MakeInflator();
  const Format formats[] = {Format::Raw, Format::Raw, Format::Zlib, Format::Zlib, Format::Raw};
  uint32_t seed = 1;
  for (Format format : formats) {
    for (int64_t size : {int64_t{0}, int64_t{5000}, 3 * kInflatorBufferSize}) {
      SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << " size " << size);
      const Bytes input = MakeData(size, ++seed);

      // A stream stopped part-way leaves nothing behind for the next one.
      CollectingDelegate stopping(64);
      stopping.stopAfter = 1;
      deflator->Begin(&stopping, format);
      const Bytes noise = MakeData(200000, seed + 100);
      EXPECT_EQ(deflator->Deflate(noise.data(), static_cast<int64_t>(noise.size())),
                DeflateResult::Stopped);
      deflator->End();

      CollectingDelegate delegate(4096);
      deflator->Begin(&delegate, format);
      EXPECT_EQ(deflator->Deflate(input.data(), static_cast<int64_t>(input.size())),
                DeflateResult::Completed);
      EXPECT_EQ(deflator->Finish(), DeflateResult::Completed);
      deflator->End();
      EXPECT_TRUE(delegate.output == Deflate(input, format, 1 << 20, 4096));

      // A damaged stream, then the good one, on the same inflator.
      const Bytes garbage(100, 0xff);
      inflator->Begin(format);
      EXPECT_EQ(inflator->Inflate(garbage.data(), 100).GetKind(), InflatorResultKind::Error);
      inflator->End();
      inflator->Begin(format);
      Bytes back;
      auto result = inflator->Inflate(delegate.output.data(),
                                      static_cast<int64_t>(delegate.output.size()));
      for (;;) {
        ASSERT_NE(result.GetKind(), InflatorResultKind::Error);
        if (result.HasOutput()) {
          auto* p = static_cast<const unsigned char*>(result.GetOutputData());
          back.insert(back.end(), p, p + result.GetOutputSize());
        }
        if (result.GetKind() == InflatorResultKind::End) {
          break;
        }
        ASSERT_TRUE(result.HasPendingOutput());
        result = inflator->Continue();
      }
      inflator->End();
      EXPECT_TRUE(back == input);
    }
  }
}

class EmptyRegionDelegate : public Main::Zflate::Deflator::Delegate {
 public:
  Main::Zflate::OutputRegion GetOutputBuffer() override { return {buffer_, 0}; }
  void HandleOutput(int64_t, bool&) override {}

 private:
  unsigned char buffer_[1];
};

TEST(ZflateDeathTest, Misuse) {
  EXPECT_DEATH(
      {
        auto inflator = Main::Zflate::MakeInflator();
        inflator->Begin(Format::Raw);
        const Bytes garbage(100, 0xff);
        auto r = inflator->Inflate(garbage.data(), 100);
        (void)r.HasOutput();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        EmptyRegionDelegate delegate;
        auto deflator = Main::Zflate::MakeDeflator();
        deflator->Begin(&delegate, Format::Raw);
        deflator->Finish();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        auto inflator = Main::Zflate::MakeInflator();
        inflator->Begin(Format::Raw);
        inflator->Continue();  // nothing pending
      },
      "Check failed");
}

}  // namespace
