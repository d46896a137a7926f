// The layout engine's entry for screens: one call per layout pass frames the
// named views from a layout text, through the screen class's cache.
#pragma once

#include <memory>
#include <string>

#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Layout/Cache.hpp"
#include "Toolkit/Layout/Condition.hpp"
#include "Toolkit/Layout/Evaluation.hpp"
#include "Toolkit/Layout/Run.hpp"
#include "Toolkit/Layout/Unit.hpp"

namespace Main::Ui::Framer {

// Parse, then compile against the given attribute sets. On failure, title is
// "Parsing failed" or "Compilation failed" and message the step's own text.
struct LayoutCompilation {
  bool ok = false;
  std::shared_ptr<Definition::Instance> definition;
  std::shared_ptr<Program> program;
  Main::String title;
  Main::String message;
};
LayoutCompilation CompileLayoutText(Main::String const& text, Parser::Flags const& flags,
                                    AttributeSets const& attributeSets);

// The log entry for a layout that does not parse or compile: the resource
// name (or, without one, the numbered text), the flags by name, the error.
std::string MakeLayoutErrorReport(Main::String const& resourceName, Main::String const& text,
                                  Parser::Flags const& flags, Main::String const& title,
                                  Main::String const& message);

// The result for this text, flags, views and geometry, from the cache or made
// and cached. A layout that does not parse or compile is logged and stops the
// program: layouts are part of the application.
std::shared_ptr<Result> ProvideResultFromText(Main::String const& resourceName, Main::String const& text,
                                              Parser::Flags const& flags, ViewsMap const& views, Rect rect,
                                              Unit unit, double scale, Cache& cache);

// Sets each named view's frame; a name missing from views throws std::out_of_range.
void ApplyResultToViews(ViewsMap const& views, Result const& result);

// One layout pass in points: provide the result, then apply it.
void FrameViewsFromText(Main::String const& resourceName, Main::String const& text, Parser::Flags const& flags,
                        ViewsMap const& views, Cache& cache, Rect rect, double scale);

}  // namespace Main::Ui::Framer
