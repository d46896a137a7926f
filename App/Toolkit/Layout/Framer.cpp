/*
 * Turns a layout text into frames for named views. CompileLayoutText parses and then compiles
 * against the views' attribute sets. ProvideResultFromText finds or inserts that compiled entry in
 * the cache, then finds or runs a result for the given rect, unit and scale. ApplyResultToViews
 * writes each frame to its view, and FrameViewsFromText chains both steps in points. A failed
 * parse or compile is turned into a text report, logged, and then stops the program through a
 * check.
 */
#include "Toolkit/Layout/Framer.hpp"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/View.hpp"
#include "CommonCpp/Log.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/Layout/Compiler.hpp"
#include "Toolkit/Layout/Parser.hpp"

namespace Main::Ui::Framer {

namespace {

// Writes the closing "ERROR: title: message" line of the report.
void OutputError(std::ostringstream& report, Main::String const& title, Main::String const& message) {
  report << "ERROR: " << title.GetStdString() << ": " << message.GetStdString() << "\n";
}

}  // namespace

LayoutCompilation CompileLayoutText(Main::String const& text, Parser::Flags const& flags,
                                    AttributeSets const& attributeSets) {
  LayoutCompilation compilation;
  // On a parse failure the compile step is never reached, so the title tells which of the two
  // steps failed.
  Parser::ParseResult parsed = Parser::Parse(text, flags);
  if (!parsed.ok) {
    compilation.title = "Parsing failed";
    compilation.message = parsed.error;
    return compilation;
  }
  // A parse that reports success but carries no definition is a check failure, not an error
  // result.
  CHECK(parsed.definition != nullptr);
  CompileResult compiled = CompileWithAttributes(attributeSets, *parsed.definition);
  if (!compiled.ok) {
    compilation.title = "Compilation failed";
    compilation.message = compiled.error;
    return compilation;
  }
  CHECK(compiled.program != nullptr);
  compilation.ok = true;
  // The pointers are moved out only on full success, so a failed compilation carries neither a
  // definition nor a program.
  compilation.definition = std::move(parsed.definition);
  compilation.program = std::move(compiled.program);
  return compilation;
}

std::string MakeLayoutErrorReport(Main::String const& resourceName, Main::String const& text,
                                  Parser::Flags const& flags, Main::String const& title,
                                  Main::String const& message) {
  std::ostringstream report;
  // With an empty resource name the report prints the whole text instead, each line numbered from
  // 1.
  if (!resourceName.GetStdString().empty()) {
    report << "RESOURCE NAME: " << resourceName.GetStdString() << "\n";
  } else {
    std::vector<std::string> const lines = Main::SplitStdString(text.GetStdString(), "\n");
    int const width = static_cast<int>(std::to_string(lines.size()).size());
    report << "TEXT:\n";
    for (size_t i = 0; i < lines.size(); ++i) {
      report << std::setw(width) << (i + 1) << ": " << lines[i] << "\n";
    }
  }
  // The flags are copied into pairs and sorted, so the report lists them by name whatever order
  // the flags container iterates in.
  std::vector<std::pair<std::string, bool>> sorted;
  for (auto const& [name, value] : flags) {
    sorted.emplace_back(name.GetStdString(), value);
  }
  std::sort(sorted.begin(), sorted.end());
  report << "FLAGS:\n";
  for (auto const& [name, value] : sorted) {
    report << "    " << name << ": " << (value ? "true" : "false") << "\n";
  }
  OutputError(report, title, message);
  return report.str();
}

std::shared_ptr<Result> ProvideResultFromText(Main::String const& resourceName, Main::String const& text,
                                              Parser::Flags const& flags, ViewsMap const& views, Rect rect,
                                              Unit unit, double scale, Cache& cache) {
  // The attribute sets taken from the views are part of the cache key with text and flags, so the
  // same text for views with other attribute sets is compiled separately.
  AttributeSets const attributeSets = GetViewAttributeSets(views);
  CompiledEntry* entry = FindCompiledEntry(cache, text, flags, attributeSets);
  if (entry == nullptr) {
    LayoutCompilation compilation = CompileLayoutText(text, flags, attributeSets);
    if (!compilation.ok) {
      // The report is logged before the check stops the program, so the failing text and flags are
      // visible.
      Main::LogStdString(MakeLayoutErrorReport(resourceName, text, flags, compilation.title, compilation.message));
      CHECK(false);
    }
    entry = &InsertCompiledEntry(
        cache, text, CompiledEntry{flags, attributeSets, std::move(compilation.definition), std::move(compilation.program)});
  }
  // Keep the program even if the entry's list changes below.
  std::shared_ptr<Program> const program = entry->program;
  // The result group shares the entry's key; inside it results are keyed by rect, unit and scale,
  // and a hit is returned shared without running the program.
  ResultGroup& group = ProvideResultGroup(cache, text, flags, attributeSets);
  if (std::shared_ptr<Result> found = FindResult(group, rect, unit, scale)) {
    return found;
  }
  // The new result is shared between the cache and the caller.
  std::shared_ptr<Result> result = RunProgram(views, *program, rect, unit, scale);
  InsertResult(group, ResultEntry{rect, unit, scale, result});
  return result;
}

void ApplyResultToViews(ViewsMap const& views, Result const& result) {
  for (auto const& [name, frame] : result.frames) {
    // views.at throws for a frame whose name is not in views; the check then catches a null view
    // pointer.
    View* const view = views.at(name);
    CHECK(view != nullptr);
    view->SetFramePt(frame);
  }
}

void FrameViewsFromText(Main::String const& resourceName, Main::String const& text, Parser::Flags const& flags,
                        ViewsMap const& views, Cache& cache, Rect rect, double scale) {
  // The unit is always Points on this path; scale is passed through unchanged.
  std::shared_ptr<Result> result =
      ProvideResultFromText(resourceName, text, flags, views, rect, Unit::Points, scale, cache);
  ApplyResultToViews(views, *result);
}

}  // namespace Main::Ui::Framer
