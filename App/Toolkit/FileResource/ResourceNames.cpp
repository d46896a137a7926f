#include "Toolkit/FileResource/ResourceNames.hpp"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::FileResource {

namespace ResourceNameDetail {

std::string_view KeepNameText(std::string text) {
  // A few dozen composed names at most; each is kept once, in a node that
  // never moves, so views of it stay valid like views of a literal.
  static std::mutex mutex;
  static auto* const kept = new std::unordered_set<std::string>();
  std::lock_guard<std::mutex> const lock(mutex);
  return *kept->insert(std::move(text)).first;
}

}  // namespace ResourceNameDetail

namespace {

std::string_view AppearanceSuffix(Appearance appearance) {
  switch (appearance) {
    case Appearance::Default:
      return "-Default";
    case Appearance::Dark:
      return "-Dark";
  }
  CHECK(false);
  return {};
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text;
  text.reserve(a.size() + b.size() + c.size());
  text.append(a).append(b).append(c);
  return text;
}

}  // namespace

ImageName AppearanceImageNames::For(Appearance appearance) const {
  return ImageName(ResourceNameDetail::Kept{},
                   ResourceNameDetail::KeepNameText(Joined(stem_, AppearanceSuffix(appearance))));
}

ImageName FrontnessImageNames::For(WindowFrontness frontness, Appearance appearance) const {
  std::string_view const front = frontness == WindowFrontness::Main ? "-Default" : "-Inactive";
  return ImageName(ResourceNameDetail::Kept{},
                   ResourceNameDetail::KeepNameText(Joined(stem_, front, AppearanceSuffix(appearance))));
}

LayoutName EdgeLayoutNames::For(BarEdge edge) const {
  std::string_view suffix;
  switch (edge) {
    case BarEdge::Top:
      suffix = "-Top.layout";
      break;
    case BarEdge::Bottom:
      suffix = "-Bottom.layout";
      break;
  }
  CHECK(!suffix.empty());
  return LayoutName(ResourceNameDetail::Kept{}, ResourceNameDetail::KeepNameText(Joined(stem_, suffix)));
}

}  // namespace Main::Ui::FileResource
