/*
 * Builds layout resource bytes: the text is compressed as a raw DEFLATE stream into memory through
 * a collecting delegate, and the compressed bytes are then XORed in place with a key.
 * PackLayoutFile reads the source file, refuses text that is not UTF-8, packs it and writes the
 * destination. It returns a message naming the file on failure, or nullopt on success.
 */
#include "Toolkit/Layout/LayoutPack.hpp"

#include <array>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/Zflate/Zflate.hpp"
#include "Toolkit/Layout/Obfuscation.hpp"

namespace Main::Ui::Framer {

namespace {

// Collects the compressed stream in memory.
class CollectingDelegate final : public Zflate::Deflator::Delegate {
 public:
  // Every call hands out the same 64 KiB chunk, so HandleOutput must copy the written bytes before
  // the deflator asks for the buffer again.
  Zflate::OutputRegion GetOutputBuffer() override {
    return Zflate::OutputRegion{.data = chunk_.data(), .size = static_cast<int64_t>(chunk_.size())};
  }
  void HandleOutput(int64_t count, bool& stop) override {
    CHECK(count >= 0 && count <= static_cast<int64_t>(chunk_.size()));
    bytes_.insert(bytes_.end(), chunk_.begin(), chunk_.begin() + count);
    // Never asks the deflator to stop; all output is kept.
    stop = false;
  }
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  std::array<uint8_t, 65536> chunk_{};
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> PackLayoutText(std::string const& text) {
  CollectingDelegate delegate;
  UniquePtr<Zflate::Deflator> const deflator = Zflate::MakeDeflator();
  deflator->Begin(&delegate, Zflate::Format::Raw);
  // The whole text goes in one Deflate call and Finish flushes the rest; a failure in either is a
  // check failure, not an error return.
  CHECK(deflator->Deflate(text.data(), static_cast<int64_t>(text.size())) == Zflate::DeflateResult::Completed);
  CHECK(deflator->Finish() == Zflate::DeflateResult::Completed);
  deflator->End();
  std::vector<uint8_t> bytes = delegate.TakeBytes();
  // The XOR runs after compression, on the compressed bytes only.
  XorWithObfuscationKey(bytes);
  return bytes;
}

std::optional<std::string> PackLayoutFile(FileSystem::Path const& source, FileSystem::Path const& destination) {
  std::optional<std::vector<uint8_t>> const bytes = FileSystem::ReadFileQ(source);
  if (!bytes) {
    return "cannot read " + source.GetStdString();
  }
  std::string text(bytes->begin(), bytes->end());
  // Validation runs before packing, so no file is written for text that is not UTF-8.
  if (!Main::IsValidUtf8(text)) {
    return source.GetStdString() + ": not UTF-8 text";
  }
  if (!FileSystem::WriteFile(destination, PackLayoutText(text))) {
    return "cannot write " + destination.GetStdString();
  }
  return std::nullopt;
}

}  // namespace Main::Ui::Framer
