/*
 * Builds the resources folder from a sources tree: layout texts are packed, manifest images are
 * rendered to 1x and 2x PNGs plus a catalogue, texts are checked and copied, and hicolor icons are
 * rendered when asked for. Each output is first built in a staging folder that mkdtemp makes
 * beside its target. Each step returns its first error at once, and the staging folder's
 * destructor then deletes the partial work. Only after every step succeeds are the staged folders
 * swapped in, resources first and icons second.
 */
#include "Build.hpp"

#include <QImageReader>
#include <QString>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <variant>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Drawing.hpp"
#include "Palette.hpp"
#include "Toolkit/FileResource/ImageCatalogue.hpp"
#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"
#include "Toolkit/FileResource/ImageManifest.hpp"
#include "Toolkit/Layout/LayoutPack.hpp"

namespace Main::Tools::Resources {

namespace fs = std::filesystem;

namespace {

using Error = std::optional<std::string>;

// These names are looked up inside the Images sources folder.
constexpr char kManifestFileName[] = "Images.manifest";
constexpr char kPalettesFileName[] = "Palettes.txt";
constexpr char kIconDrawingFileName[] = "AppIcon.svg";

// Returns nothing for a missing path, a path that is not a regular file, or a read error. The
// error_code overload keeps is_regular_file from throwing.
std::optional<std::string> ReadFileQ(fs::path const& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    return std::nullopt;
  }
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  if (stream.bad()) {
    return std::nullopt;
  }
  return std::move(bytes).str();
}

// Bytes can be any container with data() and size(), such as a std::string or the encoded
// catalogue. The stream is checked after close(), so an error while flushing at close is also
// reported.
template <typename Bytes>
Error WriteFile(fs::path const& path, Bytes const& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  if (!stream) {
    return "cannot write " + path.string();
  }
  return std::nullopt;
}

// The regular files of a folder, sorted by name; none when it does not exist.
std::vector<fs::path> FilesOf(fs::path const& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return files;
  }
  for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A folder made beside the target, filled, then swapped in whole for it.
class StagingFolder {
 public:
  // path_ stays empty until Make succeeds; the destructor removes whatever path_ names at that
  // time.
  explicit StagingFolder(fs::path target) : target_(std::move(target)) {}
  ~StagingFolder() {
    if (!path_.empty()) {
      std::error_code ignored;
      fs::remove_all(path_, ignored);
    }
  }
  StagingFolder(StagingFolder const&) = delete;
  StagingFolder& operator=(StagingFolder const&) = delete;

  Error Make() {
    std::error_code error;
    // A bare target name uses the current folder. An error from create_directories is not checked
    // here; mkdtemp then fails and reports it.
    fs::path const parent = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    fs::create_directories(parent, error);
    // Resources becomes ".Resources-XXXXXX" in the target's own parent, so the later rename or
    // exchange stays on one file system.
    std::string pattern = (parent / ("." + target_.filename().string() + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      return "cannot make a folder beside " + target_.string();
    }
    path_ = pattern;
    // mkdtemp makes the folder readable only by its owner; this widens it to rwxr-xr-x so the
    // swapped-in output is readable like a normal folder.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec, error);
    return std::nullopt;
  }

  fs::path const& GetPath() const { return path_; }

  // Puts the staged folder in the target's place; what was there goes with
  // this object.
  Error Commit() {
    std::error_code error;
    // symlink_status counts even a dangling link as present. An existing target is exchanged
    // atomically, so path_ then names the old content and the destructor deletes it. A fresh
    // target is renamed into place, and path_ is cleared so nothing is removed.
    if (fs::exists(fs::symlink_status(target_, error))) {
      if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
        return "cannot replace " + target_.string();
      }
    } else if (std::rename(path_.c_str(), target_.c_str()) != 0) {
      return "cannot write " + target_.string();
    } else {
      path_.clear();
    }
    return std::nullopt;
  }

 private:
  fs::path target_;
  fs::path path_;
};

// Gives a prefix such as "Images/Images.manifest:12: ".
std::string At(fs::path const& file, int64_t line) { return file.string() + ":" + std::to_string(line) + ": "; }

// Text files must be valid UTF-8 with LF-only line ends; a single '\r' anywhere fails the build.
Error CheckText(fs::path const& path, std::string const& text) {
  if (!Main::IsValidUtf8(text)) {
    return path.string() + ": not UTF-8 text";
  }
  if (text.find('\r') != std::string::npos) {
    return path.string() + ": carriage return in the text (lines end with a line feed alone)";
  }
  return std::nullopt;
}

// Any file without the ".layout" extension stops the build, and each layout keeps its file name in
// the output.
Error PackLayouts(fs::path const& folder, fs::path const& output) {
  for (fs::path const& file : FilesOf(folder)) {
    if (file.extension() != ".layout") {
      return file.string() + ": not a layout text (only \".layout\" files belong in " + folder.string() + ")";
    }
    auto const source = FileSystem::MakePathQ(file.string());
    auto const destination = FileSystem::MakePathQ((output / file.filename()).string());
    // Converting a name that comes from a real directory listing is expected to succeed.
    CHECK(source && destination);
    if (auto error = Ui::Framer::PackLayoutFile(*source, *destination)) {
      return error;
    }
  }
  return std::nullopt;
}

// Each text is validated and then written byte for byte under its own name.
Error CopyTexts(fs::path const& folder, fs::path const& output) {
  for (fs::path const& file : FilesOf(folder)) {
    if (file.extension() != ".txt") {
      return file.string() + ": not a text (only \".txt\" files belong in " + folder.string() + ")";
    }
    auto const text = ReadFileQ(file);
    if (!text) {
      return "cannot read " + file.string();
    }
    if (auto error = CheckText(file, *text)) {
      return error;
    }
    if (auto error = WriteFile(output / file.filename(), *text)) {
      return error;
    }
  }
  return std::nullopt;
}

std::optional<std::string> SavePng(QImage const& image, fs::path const& path) {
  if (!image.save(QString::fromStdString(path.string()), "PNG")) {
    return "cannot write " + path.string();
  }
  return std::nullopt;
}

QSize PngSize(fs::path const& path) { return QImageReader(QString::fromStdString(path.string())).size(); }

Error RenderImage(Ui::FileResource::ImageManifestEntry const& entry, std::string const& svg, fs::path const& output) {
  // Points stay the same for both renders; pixels are points × scale, so a 24×16 entry gives 24×16
  // and 48×32 pixel images. paths[scale - 1] picks the matching file.
  QSize const points(entry.width, entry.height);
  std::string const base = Ui::FileResource::ImageFileBaseName(entry.record.name.GetStdString());
  fs::path const paths[2] = {output / (base + ".png"), output / (base + "@2x.png")};
  for (int scale : {1, 2}) {
    auto rendered = RenderDrawing(svg, points, points * scale);
    if (auto* message = std::get_if<std::string>(&rendered)) {
      // A message starting with a digit carries its own line number and joins as "file:3: …"; any
      // other message joins as "file: …".
      return entry.drawing + ":" + (message->front() >= '0' && message->front() <= '9' ? "" : " ") + *message;
    }
    if (auto error = SavePng(std::get<QImage>(rendered), paths[scale - 1])) {
      return error;
    }
  }
  // The saved PNGs are read back, and their sizes are checked against the entry's points.
  return CheckBitmapSizes(points, PngSize(paths[0]), PngSize(paths[1]));
}

Error RenderImages(fs::path const& folder, fs::path const& output) {
  fs::path const manifestPath = folder / kManifestFileName;
  auto const manifest = ReadFileQ(manifestPath);
  if (!manifest) {
    return "cannot read the image manifest " + manifestPath.string();
  }
  Ui::FileResource::ImageManifestParseResult const parsed = Ui::FileResource::ParseImageManifest(*manifest);
  if (parsed.error) {
    return At(manifestPath, parsed.error->line) + parsed.error->message;
  }

  Palettes palettes;
  fs::path const palettesPath = folder / kPalettesFileName;
  if (auto const text = ReadFileQ(palettesPath)) {
    auto result = ParsePalettes(*text);
    if (auto* error = std::get_if<PaletteError>(&result)) {
      return At(palettesPath, error->line) + error->message;
    }
    palettes = std::get<Palettes>(std::move(result));
  }

  for (Ui::FileResource::ImageManifestEntry const& entry : parsed.entries) {
    std::string const where = At(manifestPath, entry.line);
    Palette const* palette = nullptr;
    if (entry.palette) {
      auto const found = palettes.find(*entry.palette);
      if (found == palettes.end()) {
        return where + "palette \"" + *entry.palette + "\" is not in " + palettesPath.string();
      }
      palette = &found->second;
    }
    auto const drawing = ReadFileQ(folder / entry.drawing);
    if (!drawing) {
      return where + "drawing " + entry.drawing + " is missing from " + folder.string();
    }
    // Index 0 holds the recoloured SVG text and index 1 an error message; a null palette leaves
    // the colours unchanged.
    auto svg = ApplyPalette(*drawing, palette);
    if (svg.index() == 1) {
      return where + entry.drawing + ": " + std::get<1>(svg);
    }
    if (auto error = RenderImage(entry, std::get<0>(svg), output)) {
      // Errors from rendering get the manifest line as a prefix, so the message names both the
      // manifest line and the drawing.
      return where + *error;
    }
  }
  // The catalogue is written only after every image has rendered.
  std::vector<Ui::FileResource::ImageCatalogueRecord> const records = CatalogueRecordsOf(parsed.entries);
  return WriteFile(output / Ui::FileResource::GetImageCatalogueFileName().GetStdString(),
                   Ui::FileResource::EncodeImageCatalogue(records));
}

Error RenderIcons(fs::path const& drawingPath, fs::path const& output) {
  auto const drawing = ReadFileQ(drawingPath);
  if (!drawing) {
    return "cannot read the icon drawing " + drawingPath.string();
  }
  // The scalable icon is installed as it is drawn: it cannot wait for a palette.
  if (auto const plain = ApplyPalette(*drawing, nullptr); plain.index() == 1) {
    return drawingPath.string() + ": " + std::get<1>(plain);
  }
  std::string const fileName = std::string(kDesktopIconName);
  for (int size : GetHicolorIconSizes()) {
    QSize const pixels(size, size);
    // Icons render one to one, with the point size equal to the pixel size, e.g. 48 gives
    // 48x48/apps.
    auto rendered = RenderDrawing(*drawing, pixels, pixels);
    if (auto* message = std::get_if<std::string>(&rendered)) {
      return drawingPath.string() + ":" + (message->front() >= '0' && message->front() <= '9' ? "" : " ") + *message;
    }
    fs::path const apps = output / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    // This is the throwing overload, so a failure raises filesystem_error rather than returning a
    // message.
    fs::create_directories(apps);
    if (auto error = SavePng(std::get<QImage>(rendered), apps / (fileName + ".png"))) {
      return error;
    }
  }
  fs::path const scalable = output / "scalable" / "apps";
  fs::create_directories(scalable);
  return WriteFile(scalable / (fileName + ".svg"), *drawing);
}

}  // namespace

std::vector<int> const& GetHicolorIconSizes() {
  // Eight square sizes; each one becomes its own NxN/apps folder of the icon theme.
  static std::vector<int> const sizes = {16, 22, 24, 32, 48, 64, 128, 256};
  return sizes;
}

std::optional<std::string> BuildResources(BuildRequest const& request) {
  std::error_code error;
  if (!fs::is_directory(request.sources, error)) {
    return "no resource sources at " + request.sources.string();
  }
  // Each StagingFolder's destructor deletes its staged folder on any early return below.
  StagingFolder resources(request.output);
  if (auto failed = resources.Make()) {
    return failed;
  }
  if (auto failed = PackLayouts(request.sources / "Layouts", resources.GetPath())) {
    return failed;
  }
  if (auto failed = RenderImages(request.sources / "Images", resources.GetPath())) {
    return failed;
  }
  if (auto failed = CopyTexts(request.sources / "Texts", resources.GetPath())) {
    return failed;
  }
  std::optional<StagingFolder> icons;
  if (request.icons) {
    icons.emplace(*request.icons);
    if (auto failed = icons->Make()) {
      return failed;
    }
    if (auto failed = RenderIcons(request.sources / "Images" / kIconDrawingFileName, icons->GetPath())) {
      return failed;
    }
  }
  // Both are complete: only now does either replace what was there.
  if (auto failed = resources.Commit()) {
    return failed;
  }
  // The resources folder has already been replaced when this commit runs, so an icon commit error
  // leaves the new resources in place.
  if (icons) {
    return icons->Commit();
  }
  return std::nullopt;
}

}  // namespace Main::Tools::Resources
