// The names by which the program reads its resources: images (entries of
// "Images.cat") and layouts ("Settings.layout"). The image loaders and the
// layout reader take these types only, and a name comes about in one of two
// ways, both of which a whole-program check finds by reading the sources,
// without running any screen:
//   - written out, as a string literal checked at compile time:
//       ImageName("ListDetails-Default"), LayoutName("Settings.layout");
//   - composed at run time by one of the composers below from a stem written
//     out the same way: AppearanceImageNames("ListButtonBg").For(appearance).
//     The check calls every composer for every value of its inputs.
// So write the type's name directly before the parenthesised literal (no
// macros, no concatenated literals): that is the form the check reads. A new
// kind of composition gets its own composer here and a row in the check's
// composer table (tests/Toolkit/Resources/ResourceNameScanner.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CommonCpp/String.hpp"
#include "Toolkit/Appearance.hpp"

namespace Main::Ui {
enum class WindowFrontness : uint32_t;
}

namespace Main::Ui::FileResource {

// Makes names from text found by the whole-program check; nothing else may.
class ResourceNameCheckAccess;

namespace ResourceNameDetail {

// Marks the constructors that take text already kept for the process.
struct Kept {};

// A literal the check reads exactly as the compiler does: not empty, printable
// ASCII without quote or backslash. Anything else does not compile.
template <size_t N>
consteval std::string_view CheckNameLiteral(char const (&literal)[N]) {
  static_assert(N >= 2, "a resource name is not empty");
  for (size_t i = 0; i + 1 < N; ++i) {
    char const c = literal[i];
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
      throw "resource names are printable ASCII without quote or backslash";
    }
  }
  return std::string_view(literal, N - 1);
}

template <size_t N>
consteval std::string_view CheckLayoutNameLiteral(char const (&literal)[N]) {
  std::string_view const text = CheckNameLiteral(literal);
  if (!text.ends_with(".layout") || text.size() == 7) {
    throw "a layout resource name ends in \".layout\"";
  }
  return text;
}

// The text kept until exit, so names can refer to it like to a literal.
std::string_view KeepNameText(std::string text);

}  // namespace ResourceNameDetail

// The name of an image resource: its "Images.cat" entry, and the files
// "<name>.png" and "<name>@2x.png" with every "/" written "--".
class ImageName {
 public:
  template <size_t N>
  consteval explicit ImageName(char const (&literal)[N]) : text_(ResourceNameDetail::CheckNameLiteral(literal)) {}

  std::string_view GetText() const { return text_; }
  Main::String ToString() const { return Main::String(std::string(text_)); }
  friend bool operator==(ImageName const& a, ImageName const& b) { return a.text_ == b.text_; }

 private:
  friend class AppearanceImageNames;
  friend class FrontnessImageNames;
  friend class ResourceNameCheckAccess;
  ImageName(ResourceNameDetail::Kept, std::string_view text) : text_(text) {}

  std::string_view text_;
};

// The name of a layout resource, "<name>.layout", a file of the Resources folder.
class LayoutName {
 public:
  template <size_t N>
  consteval explicit LayoutName(char const (&literal)[N])
      : text_(ResourceNameDetail::CheckLayoutNameLiteral(literal)) {}

  std::string_view GetText() const { return text_; }
  Main::String ToString() const { return Main::String(std::string(text_)); }
  friend bool operator==(LayoutName const& a, LayoutName const& b) { return a.text_ == b.text_; }

 private:
  friend class EdgeLayoutNames;
  friend class ResourceNameCheckAccess;
  LayoutName(ResourceNameDetail::Kept, std::string_view text) : text_(text) {}

  std::string_view text_;
};

// A themed image: "<stem>-Default" in the light appearance, "<stem>-Dark" in
// the dark one.
class AppearanceImageNames {
 public:
  template <size_t N>
  consteval explicit AppearanceImageNames(char const (&stem)[N]) : stem_(ResourceNameDetail::CheckNameLiteral(stem)) {}

  // Another appearance stops the program.
  ImageName For(Appearance appearance) const;

 private:
  friend class ResourceNameCheckAccess;
  AppearanceImageNames(ResourceNameDetail::Kept, std::string_view stem) : stem_(stem) {}

  std::string_view stem_;
};

// A themed image that also follows its window's frontness:
// "<stem>-Default-<appearance suffix>" in the main window,
// "<stem>-Inactive-<appearance suffix>" in any other.
class FrontnessImageNames {
 public:
  template <size_t N>
  consteval explicit FrontnessImageNames(char const (&stem)[N]) : stem_(ResourceNameDetail::CheckNameLiteral(stem)) {}

  // An appearance other than Default and Dark stops the program.
  ImageName For(WindowFrontness frontness, Appearance appearance) const;

 private:
  friend class ResourceNameCheckAccess;
  FrontnessImageNames(ResourceNameDetail::Kept, std::string_view stem) : stem_(stem) {}

  std::string_view stem_;
};

// The edge of the window a bar is laid out along.
enum class BarEdge : int32_t {
  Top = 0,
  Bottom = 1,
};

// A bar's layout per edge: "<stem>-Top.layout", "<stem>-Bottom.layout".
class EdgeLayoutNames {
 public:
  template <size_t N>
  consteval explicit EdgeLayoutNames(char const (&stem)[N]) : stem_(ResourceNameDetail::CheckNameLiteral(stem)) {}

  // Another edge stops the program.
  LayoutName For(BarEdge edge) const;

 private:
  friend class ResourceNameCheckAccess;
  EdgeLayoutNames(ResourceNameDetail::Kept, std::string_view stem) : stem_(stem) {}

  std::string_view stem_;
};

}  // namespace Main::Ui::FileResource
