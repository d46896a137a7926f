// The layers' include rules (docs/CONVENTIONS.md), checked over every quoted
// include under App/: no file includes from a layer above its own, nor, inside
// the toolkit and the user interface, from a tier above its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A layer: the top folder under App/ and the layers (itself among them) its
// files may include from. Inside a layer, tiers of folders: a file may not
// include from a higher tier of its own layer. A folder named in no tier takes
// the default tier (-1: none, and then no tier rule applies to it). The folders
// of the default tier are apart: none includes from another.
struct Layer {
  std::string_view folder;
  std::vector<std::string_view> mayInclude;
  std::vector<std::vector<std::string_view>> tiers;
  int defaultTier = -1;
};

std::vector<Layer> const& Layers() {
  static std::vector<Layer> const layers = {
      {"Platform", {"Platform"}, {}},
      {"CommonCpp", {"Platform", "CommonCpp"}, {}},
      {"Core", {"Platform", "CommonCpp", "Core"}, {}},
      // Views are below the windows, controllers and menus that hold them.
      {"Toolkit",
       {"Platform", "CommonCpp", "Toolkit"},
       {{"View"}, {"Window", "Controller", "Menu"}}},
      // The look, the secret key's sheets, the pieces and sheets several
      // screens share, then the screens (every other folder, each apart), the
      // items screen that holds the item pages, the primary window that shows
      // the screens, and the application shell on top.
      {"Ui",
       {"Platform", "CommonCpp", "Core", "Toolkit", "Ui"},
       {{"Theme", "Toolbar"}, {"KeySetup"}, {"Access", "Shared", "Pruning"}, {}, {"Places"}, {"Primary"}, {"App"}},
       3},
  };
  return layers;
}

// The first one or two components of a path relative to App/.
std::pair<std::string, std::string> TopFolders(std::string_view path) {
  size_t const first = path.find('/');
  if (first == std::string_view::npos) {
    return {std::string(path), ""};
  }
  size_t const second = path.find('/', first + 1);
  std::string const sub = second == std::string_view::npos ? "" : std::string(path.substr(first + 1, second - first - 1));
  return {std::string(path.substr(0, first)), sub};
}

Layer const* LayerOf(std::string const& folder) {
  for (Layer const& layer : Layers()) {
    if (layer.folder == folder) {
      return &layer;
    }
  }
  return nullptr;
}

int TierOf(Layer const& layer, std::string const& subfolder) {
  if (subfolder.empty()) {
    return -1;  // a file directly in the layer's folder
  }
  for (size_t i = 0; i < layer.tiers.size(); ++i) {
    auto const& tier = layer.tiers[i];
    if (std::find(tier.begin(), tier.end(), subfolder) != tier.end()) {
      return static_cast<int>(i);
    }
  }
  return layer.defaultTier;
}

// Why `file` may not include `include` (both relative to App/), or nothing
// when it may. Files outside every layer (the program's main) include freely.
std::optional<std::string> Break(std::string_view file, std::string_view include) {
  auto const [fileFolder, fileSub] = TopFolders(file);
  auto const [includeFolder, includeSub] = TopFolders(include);
  Layer const* const from = LayerOf(fileFolder);
  if (from == nullptr) {
    return std::nullopt;
  }
  if (LayerOf(includeFolder) == nullptr) {
    return "includes from outside every layer";
  }
  if (std::find(from->mayInclude.begin(), from->mayInclude.end(), includeFolder) == from->mayInclude.end()) {
    return fileFolder + " may not include from " + includeFolder;
  }
  if (includeFolder == fileFolder) {
    int const fromTier = TierOf(*from, fileSub);
    int const toTier = TierOf(*from, includeSub);
    if (fromTier >= 0 && toTier > fromTier) {
      return fileFolder + "/" + fileSub + " may not include from " + includeFolder + "/" + includeSub;
    }
    if (fromTier >= 0 && fromTier == from->defaultTier && toTier == fromTier && includeSub != fileSub) {
      return fileFolder + "/" + fileSub + " may not include from its neighbour " + includeFolder + "/" + includeSub;
    }
  }
  return std::nullopt;
}

TEST(IncludeRulesTest, TheRulesOfTheLayers) {
  struct {
    char const* file;
    char const* include;
    bool allowed;
  } const cases[] = {
      {"Platform/Log.cpp", "Platform/Log.hpp", true},
      {"Platform/Log.cpp", "CommonCpp/Check.hpp", false},
      {"CommonCpp/Log.cpp", "Platform/Log.hpp", true},
      {"CommonCpp/Log.cpp", "Core/Model/Place.hpp", false},
      {"CommonCpp/Log.cpp", "Toolkit/Color.hpp", false},
      {"Core/Places/PlacesCnode.cpp", "CommonCpp/Check.hpp", true},
      {"Core/Places/PlacesCnode.cpp", "Toolkit/Color.hpp", false},
      {"Core/Places/PlacesCnode.cpp", "Ui/App/Instance.hpp", false},
      {"Toolkit/Color.cpp", "CommonCpp/Check.hpp", true},
      {"Toolkit/Color.cpp", "Core/Model/Place.hpp", false},
      {"Toolkit/Window/Window.cpp", "Toolkit/View/View.hpp", true},
      {"Toolkit/View/View.cpp", "Toolkit/Animator/Animator.hpp", true},
      {"Toolkit/View/View.cpp", "Toolkit/Window/WindowImp.hpp", false},
      {"Toolkit/View/View.cpp", "Toolkit/Controller/Controller.hpp", false},
      {"Toolkit/View/View.cpp", "Toolkit/Menu/Menu.hpp", false},
      {"Toolkit/Menu/Menu.cpp", "Toolkit/Window/WindowImp.hpp", true},
      {"Ui/Theme/Theme.cpp", "Toolkit/Color.hpp", true},
      {"Ui/Toolbar/ToolbarView.cpp", "Ui/Theme/Theme.hpp", true},
      {"Ui/Toolbar/ToolbarView.cpp", "Ui/Places/ListCnode.hpp", false},
      {"Ui/Theme/Theme.cpp", "Ui/App/Instance.hpp", false},
      {"Ui/Places/ListCnode.cpp", "Core/Places/PlacesCnode.hpp", true},
      {"Ui/Places/ListCnode.cpp", "Ui/Toolbar/ToolbarView.hpp", true},
      {"Ui/History/HistoryListCnode.cpp", "Ui/Navigator/NavigatorController.hpp", false},
      {"Ui/Places/PlacesController.hpp", "Ui/ExistingPlace/ExistingPlaceController.hpp", true},
      {"Ui/History/HistoryController.hpp", "Ui/Pruning/PruningController.hpp", true},
      {"Ui/History/HistoryController.hpp", "Ui/Settings/SettingsController.hpp", false},
      {"Ui/History/HistoryController.hpp", "Ui/History/HistoryListCnode.hpp", true},
      {"Ui/ExistingPlace/ExistingPlaceController.hpp", "Ui/Places/PlacesController.hpp", false},
      {"Ui/Shared/ExtractionScreen.hpp", "Ui/KeySetup/Driver.hpp", true},
      {"Ui/Access/CoreAccess.cpp", "Ui/KeySetup/KeySetup.hpp", true},
      {"Ui/KeySetup/Driver.hpp", "Ui/Access/CoreAccess.hpp", false},
      {"Ui/Pruning/PruningController.hpp", "Ui/History/HistoryController.hpp", false},
      {"Ui/SomeNewScreen/Screen.cpp", "Ui/Settings/SettingsController.hpp", false},
      {"Ui/Places/ListCnode.cpp", "Ui/Primary/PrimaryWindow.hpp", false},
      {"Ui/Places/ListCnode.cpp", "Ui/App/Instance.hpp", false},
      {"Ui/SomeNewScreen/Screen.cpp", "Ui/App/Instance.hpp", false},
      {"Ui/Primary/PrimaryWindow.cpp", "Ui/Places/PlacesScreen.hpp", true},
      {"Ui/Primary/PrimaryWindow.cpp", "Ui/App/Instance.hpp", false},
      {"Ui/App/InstanceImp.cpp", "Ui/Primary/PrimaryWindow.hpp", true},
      {"main.cpp", "Ui/App/Instance.hpp", true},
      {"Ui/Places/ListCnode.cpp", "ListCnode.hpp", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
    EXPECT_EQ(!Break(c.file, c.include).has_value(), c.allowed);
  }
}

TEST(IncludeRulesTest, NoFileIncludesFromAboveItsOwnLayerOrTier) {
  fs::path const app = fs::path(QUORVANE_TOOLS_DIR).parent_path() / "App";
  ASSERT_TRUE(fs::is_directory(app)) << app;
  std::regex const quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  size_t files = 0;
  size_t includes = 0;
  for (fs::directory_entry const& entry : fs::recursive_directory_iterator(app)) {
    std::string const extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) {
      continue;
    }
    ++files;
    std::string const file = entry.path().lexically_relative(app).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, quoted)) {
        continue;
      }
      ++includes;
      std::string const include = match[1].str();
      // Every quoted include names its file from App/, the one include folder.
      EXPECT_TRUE(fs::is_regular_file(app / include)) << file << " includes \"" << include << "\"";
      std::optional<std::string> const why = Break(file, include);
      if (why) {
        ADD_FAILURE() << file << " includes \"" << include << "\": " << *why;
      }
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_GT(includes, 1000u);
}

}  // namespace
