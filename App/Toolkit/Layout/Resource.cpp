#include "Toolkit/Layout/Resource.hpp"

#include <sstream>
#include <string>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/Log.hpp"
#include "CommonCpp/Zflate/Zflate.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/Layout/Obfuscation.hpp"

namespace Main::Ui::Framer {

std::optional<Main::String> TextFromObfuscatedBytesQ(std::vector<uint8_t> bytes) {
  XorWithObfuscationKey(bytes);

  UniquePtr<Zflate::Inflator> const inflator = Zflate::MakeInflator();
  inflator->Begin(Zflate::Format::Raw);
  // The whole file goes in at once; the inflator's buffer is drained until it
  // has nothing more to give for this input.
  std::string text;
  Zflate::InflatorResult step = inflator->Inflate(bytes.data(), static_cast<int64_t>(bytes.size()));
  for (;;) {
    CHECK(step.GetKind() != Zflate::InflatorResultKind::Error);
    if (step.HasOutput()) {
      text.append(static_cast<char const*>(step.GetOutputData()), static_cast<size_t>(step.GetOutputSize()));
    }
    if (!step.HasPendingOutput()) {
      break;
    }
    step = inflator->Continue();
  }
  bool const ended = step.GetKind() == Zflate::InflatorResultKind::End;
  inflator->End();
  if (!ended) {
    return std::nullopt;
  }
  return Main::MakeStringQ(std::move(text));
}

Main::String TextFromObfuscatedResourceName(FileResource::LayoutName layoutName) {
  Main::String const name = layoutName.ToString();
  FileSystem::Path const path = FileResource::GetApplicationRegistry().GetResourcePath(name);
  std::optional<Main::String> text;
  if (std::optional<std::vector<uint8_t>> bytes = FileSystem::ReadFileQ(path)) {
    text = TextFromObfuscatedBytesQ(std::move(*bytes));
  }
  if (!text) {
    Main::LogStream([&](std::ostringstream& stream) {
      stream << "ERROR: Could not read layout from resource name: " << name.GetStdString();
    });
    CHECK(false);
  }
  return *std::move(text);
}

}  // namespace Main::Ui::Framer
