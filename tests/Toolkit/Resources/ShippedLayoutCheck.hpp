// The whole-program check of layouts: every layout text the program ships
// compiles with its owning class's real views and flags maps under every
// combination of the flags the class changes. Header-only, so any test binary
// (the toolkit's today, the screens' later) can run it with its classes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Layout/Cache.hpp"
#include "Toolkit/Layout/Framer.hpp"
#include "Toolkit/Layout/Resource.hpp"
#include "Toolkit/Layout/Run.hpp"

namespace Main::Ui::ResourceChecks {

// The maps a class hands the layout engine, as its own code makes them.
struct LayoutTables {
  std::shared_ptr<void> owner;  // keeps the views alive (the controller, row view, ...)
  Framer::ViewsMap views;
  Framer::Parser::Flags flags;  // every flag the layout reads, the fixed ones at their value
};

// One shipped layout and its owning class.
struct ShippedLayout {
  FileResource::LayoutName layout;
  std::function<LayoutTables()> makeTables;
  // The flags the class sets at run time; every combination is compiled.
  std::vector<std::string> changedFlags;
  // Views the class registers but, by design, never lets this layout place.
  std::vector<std::string> neverPlacedViews;
  // For a sheet of fixed width whose height is the bottom of its "End" view.
  std::optional<double> fixedSheetWidth;
};

inline std::string DescribeFlags(Framer::Parser::Flags const& flags) {
  std::map<std::string, bool> const sorted = [&] {
    std::map<std::string, bool> map;
    for (auto const& [name, value] : flags) {
      map[name.GetStdString()] = value;
    }
    return map;
  }();
  std::string text;
  for (auto const& [name, value] : sorted) {
    text += (text.empty() ? "" : ", ") + name + "=" + (value ? "true" : "false");
  }
  return "{" + text + "}";
}

// Whether the program gives the view a frame: the run sets a frame for a view
// exactly when some equation computes its x.
inline bool IsViewPlaced(Framer::Program const& program, Framer::ViewsMap const& views, Main::String const& name) {
  Framer::ObjectId const object = Framer::ObjectId::MakeView(name);
  LayoutAttributes const& attributes = Framer::GetObjectLayoutAttributesFromViews(views, object);
  Framer::ObjectAttributeRef const x(object, attributes.MakeName(StandardLayoutAttributeName::ActualX), false);
  return std::any_of(program.equations.begin(), program.equations.end(),
                     [&](Framer::ProgramEquation const& equation) { return equation.GetTarget() == x; });
}

// The bottom edge of "End" for a root of that width and height, or no value
// when the layout does not place it.
inline std::optional<double> EndBottom(Framer::Program const& program, Framer::ViewsMap const& views, double width,
                                       double height) {
  Main::String const end("End");
  if (!views.contains(end) || !IsViewPlaced(program, views, end)) {
    return std::nullopt;
  }
  std::shared_ptr<Framer::Result> const result =
      Framer::RunProgram(views, program, Rect{{0, 0}, {width, height}}, Unit::Points, 1);
  Rect const frame = result->frames.at(end);
  return frame.origin.y + frame.size.height;
}

// The failures of one layout text against its class, one text each.
inline std::vector<std::string> CheckShippedLayout(ShippedLayout const& entry, Main::String const& text) {
  std::string const name(entry.layout.GetText());
  std::vector<std::string> failures;
  LayoutTables const tables = entry.makeTables();
  for (std::string const& flag : entry.changedFlags) {
    if (!tables.flags.contains(Main::String(flag.c_str()))) {
      failures.push_back(name + ": changes the flag \"" + flag + "\", which its flags map lacks");
    }
  }
  for (std::string const& view : entry.neverPlacedViews) {
    if (!tables.views.contains(Main::String(view.c_str()))) {
      failures.push_back(name + ": never places the view \"" + view + "\", which its views map lacks");
    }
  }
  if (entry.changedFlags.size() > 16) {
    failures.push_back(name + ": more changed flags than the check compiles combinations of");
  }
  if (!failures.empty()) {
    return failures;
  }
  std::vector<std::string> placedViews;
  for (auto const& [view, pointer] : tables.views) {
    std::string const viewName = view.GetStdString();
    if (std::find(entry.neverPlacedViews.begin(), entry.neverPlacedViews.end(), viewName) ==
        entry.neverPlacedViews.end()) {
      placedViews.push_back(viewName);
    }
  }
  std::sort(placedViews.begin(), placedViews.end());

  Framer::AttributeSets const attributeSets = Framer::GetViewAttributeSets(tables.views);
  for (uint64_t combination = 0; combination < (uint64_t{1} << entry.changedFlags.size()); ++combination) {
    Framer::Parser::Flags flags = tables.flags;
    for (size_t i = 0; i < entry.changedFlags.size(); ++i) {
      flags[Main::String(entry.changedFlags[i].c_str())] = ((combination >> i) & 1) != 0;
    }
    std::string const where = name + " with " + DescribeFlags(flags);
    Framer::LayoutCompilation const compilation = Framer::CompileLayoutText(text, flags, attributeSets);
    if (!compilation.ok) {
      failures.push_back(where + ": " + compilation.title.GetStdString() + ": " + compilation.message.GetStdString());
      continue;
    }
    for (std::string const& view : placedViews) {
      if (!IsViewPlaced(*compilation.program, tables.views, Main::String(view.c_str()))) {
        failures.push_back(where + ": the view \"" + view + "\" is not placed");
      }
    }
    if (entry.fixedSheetWidth) {
      // The sheet is made as high as the bottom of "End": that bottom must not
      // follow the root's height, or the sheet has no height of its own.
      std::optional<double> const low = EndBottom(*compilation.program, tables.views, *entry.fixedSheetWidth, 100);
      std::optional<double> const high = EndBottom(*compilation.program, tables.views, *entry.fixedSheetWidth, 900);
      if (!low || !high || !(*low > 0) || std::abs(*low - *high) > 0.001) {
        failures.push_back(where + ": a fixed-width sheet gets no height from \"End\"");
      }
    }
  }
  return failures;
}

// The text of a shipped layout: the built resource, read back through the
// program's own reader; no value when the file is missing or unreadable.
inline std::optional<Main::String> ReadShippedLayoutText(std::filesystem::path const& resources,
                                                         FileResource::LayoutName layout) {
  std::optional<std::vector<uint8_t>> bytes =
      FileSystem::ReadFileQ(FileSystem::MakePath((resources / std::string(layout.GetText())).string()));
  if (!bytes) {
    return std::nullopt;
  }
  return Framer::TextFromObfuscatedBytesQ(std::move(*bytes));
}

// Every layout text of the sources folder ("<name>.layout") against the
// table: each has exactly one owning class, and each owned layout's shipped
// text passes CheckShippedLayout.
inline std::vector<std::string> CheckShippedLayouts(std::vector<ShippedLayout> const& table,
                                                    std::filesystem::path const& sources,
                                                    std::filesystem::path const& resources) {
  std::vector<std::string> failures;
  std::set<std::string> texts;
  if (std::filesystem::is_directory(sources)) {
    for (auto const& file : std::filesystem::directory_iterator(sources)) {
      if (file.is_regular_file() && file.path().extension() == ".layout") {
        texts.insert(file.path().filename().string());
      }
    }
  }
  std::map<std::string, int> owners;
  for (ShippedLayout const& entry : table) {
    ++owners[std::string(entry.layout.GetText())];
  }
  for (std::string const& text : texts) {
    if (!owners.contains(text)) {
      failures.push_back(text + ": no class owns this layout");
    }
  }
  for (auto const& [layout, count] : owners) {
    if (count > 1) {
      failures.push_back(layout + ": owned by " + std::to_string(count) + " entries");
    }
    if (!texts.contains(layout)) {
      failures.push_back(layout + ": no such layout text in " + sources.string());
    }
  }
  for (ShippedLayout const& entry : table) {
    if (!texts.contains(std::string(entry.layout.GetText()))) {
      continue;
    }
    std::optional<Main::String> const text = ReadShippedLayoutText(resources, entry.layout);
    if (!text) {
      failures.push_back(std::string(entry.layout.GetText()) + ": not readable in " + resources.string());
      continue;
    }
    std::vector<std::string> const found = CheckShippedLayout(entry, *text);
    failures.insert(failures.end(), found.begin(), found.end());
  }
  return failures;
}

}  // namespace Main::Ui::ResourceChecks
