// layout: compiles a layout text for plain views and prints the frames it
// gives for one root size, to try layouts out without building a screen.
#include "Command.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Toolkit/Layout/AttributesOnlyView.hpp"
#include "Toolkit/Layout/Compiler.hpp"
#include "Toolkit/Layout/Framer.hpp"
#include "Toolkit/Layout/Parser.hpp"
#include "Toolkit/Layout/Run.hpp"
#include "Toolkit/View/View.hpp"

namespace Qvtool {
namespace {

namespace Ui = Main::Ui;
namespace Framer = Main::Ui::Framer;

// The whole text must be consumed: "320" gives 320, while "320px", "" or " 320" give nothing.
// from_chars also takes "-5" and "nan", which the callers then deal with.
std::optional<double> ParseNumber(std::string const& text) {
  double value = 0;
  char const* const end = text.data() + text.size();
  auto const [rest, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || rest != end) {
    return std::nullopt;
  }
  return value;
}

std::string ShortestText(double value) {
  char buffer[64];
  auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Every argument error ends here with exit 2.
int Usage() {
  std::fprintf(stderr, "usage: qvtool layout FILE.layout --bounds WIDTHxHEIGHT [--scale S] [--flag NAME | --flag NAME=0]...\n");
  return 2;
}

// Prints the engine's parse or compile message and exits with 1.
int Fail(Main::String const& message) {
  std::fprintf(stderr, "%s\n", message.GetStdString().c_str());
  return 1;
}

// layout FILE.layout --bounds WIDTHxHEIGHT [--scale S] [--flag NAME | --flag NAME=0]...
// Prints "NAME X Y WIDTH HEIGHT" in points for each view of the VIEWS
// section, in declaration order. Exit 0; 1 with the engine's message when the
// layout does not parse or compile; 2 for bad arguments.
int Layout(std::vector<std::string> const& args) {
  // args[0] is the layout file; every later argument is an option followed by its value.
  if (args.empty()) {
    return Usage();
  }
  std::optional<double> width;
  std::optional<double> height;
  double scale = 1;
  Framer::Parser::Flags flags;
  // Each pass takes two arguments. For {f, --bounds, 320x480}, i=1 reads the value at 2, and the
  // loop ends at i=3. An option left without a value is a usage error.
  for (size_t i = 1; i < args.size(); ++i) {
    if (i + 1 >= args.size()) {
      return Usage();
    }
    std::string const& option = args[i];
    std::string const& value = args[++i];
    if (option == "--bounds") {
      // The split is at the first 'x': "320x480" gives 320 and 480, and "320x" fails because the
      // height text is empty. If --bounds is given more than once, the last one wins.
      size_t const x = value.find('x');
      if (x == std::string::npos) {
        return Usage();
      }
      width = ParseNumber(value.substr(0, x));
      height = ParseNumber(value.substr(x + 1));
      if (!width || !height) {
        return Usage();
      }
    } else if (option == "--scale") {
      std::optional<double> const parsed = ParseNumber(value);
      // The negated comparison rejects zero, negatives and NaN, since NaN > 0 is false.
      if (!parsed || !(*parsed > 0)) {
        return Usage();
      }
      scale = *parsed;
    } else if (option == "--flag") {
      // "--flag dark" and "--flag dark=1" both set true, and "dark=0" sets false. "=1" (empty
      // name) and "dark=yes" are rejected. A repeated name keeps its last setting.
      size_t const equals = value.find('=');
      std::string const name = value.substr(0, equals);
      std::string const setting = equals == std::string::npos ? "1" : value.substr(equals + 1);
      if (name.empty() || (setting != "0" && setting != "1")) {
        return Usage();
      }
      flags[Main::String(std::string(name))] = setting == "1";
    } else {
      return Usage();
    }
  }
  // Checking width alone is enough: --bounds either sets width and height together or exits.
  if (!width) {
    return Usage();
  }
  std::ifstream file(args[0], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "Could not read %s\n", args[0].c_str());
    return 1;
  }
  std::ostringstream content;
  content << file.rdbuf();
  Main::String const text(content.str());

  Framer::Parser::ParseResult const parsed = Framer::Parser::Parse(text, flags);
  if (!parsed.ok) {
    return Fail(parsed.error);
  }
  // Every view is a plain one: the standard frame attributes only, no natural
  // size.
  std::shared_ptr<Ui::LayoutAttributes> const plain =
      Ui::LayoutAttributes::Make(Ui::StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](Ui::LayoutAttributes&) {});
  std::vector<std::unique_ptr<Framer::AttributesOnlyView>> views;
  Framer::ViewsMap viewsMap;
  // One plain view is made for each declared name, and all of them share one attribute set. The
  // views vector owns them, while viewsMap holds raw pointers, so the vector must outlive the
  // compile and run steps.
  for (Main::String const& name : parsed.definition->views) {
    views.push_back(std::make_unique<Framer::AttributesOnlyView>(plain));
    viewsMap[name] = views.back().get();
  }
  Framer::CompileResult const compiled = Framer::Compile(viewsMap, *parsed.definition);
  if (!compiled.ok) {
    return Fail(compiled.error);
  }
  std::shared_ptr<Framer::Result> const result =
      Framer::RunProgram(viewsMap, *compiled.program, Ui::Rect{{0, 0}, {*width, *height}}, Ui::Unit::Points, scale);
  for (Main::String const& name : parsed.definition->views) {
    // at() throws if the run gave no frame for a declared view.
    Ui::Rect const& frame = result->frames.at(name);
    std::printf("%s %s %s %s %s\n", name.GetStdString().c_str(), ShortestText(frame.origin.x).c_str(),
                ShortestText(frame.origin.y).c_str(), ShortestText(frame.size.width).c_str(),
                ShortestText(frame.size.height).c_str());
  }
  return 0;
}

// The registration stores the same usage text that Usage prints.
const CommandRegistration layoutRegistration("layout",
                                             "FILE.layout --bounds WIDTHxHEIGHT [--scale S] [--flag NAME | --flag NAME=0]...",
                                             Layout);

}  // namespace
}  // namespace Qvtool
