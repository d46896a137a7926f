/*
 * Builds the fixed sample tree in a fresh scratch folder, creating folders, files and links
 * through the scratch folder's helpers, then tries to put one user attribute on attributes.txt.
 * The list of relative paths names what the constructor makes, so tests can check a walk or
 * archive against it.
 */
#include "Support/SampleTree.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/xattr.h>

namespace Main::Testing {
namespace {

// Truncates, so a file written twice holds only the last text; a failed write fails the current
// test but does not stop it.
void WriteText(std::string const& path, std::string const& text) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
  EXPECT_TRUE(stream.good()) << path;
}

}  // namespace

// root_ is built from scratch_, which works because scratch_ is declared first and so is
// constructed first.
SampleTree::SampleTree() : root_(scratch_ / "tree") {
  scratch_.MakeFolder("tree/folder/nested");
  scratch_.MakeFolder("tree/folder/empty");
  WriteText(*this / "file.txt", "hello");
  WriteText(*this / "attributes.txt", "x");
  WriteText(*this / "Grüße.txt", "");
  WriteText(*this / ".hidden", "");
  WriteText(*this / "folder/nested/deep.txt", "deep");
  scratch_.MakeLink("tree/dangling", "missing-target");
  scratch_.MakeLink("tree/folder-link", "folder");
  // setxattr takes the full name, so the "user." namespace is prefixed here.
  std::string const name = std::string("user.") + kAttributeName;
  hasAttributes_ = ::setxattr((*this / "attributes.txt").c_str(), name.c_str(), kAttributeValue,
                              std::strlen(kAttributeValue), 0) == 0;
}

// Ten entries, one per item the constructor makes below the root.
std::vector<std::string> SampleTree::AllRelativePaths() {
  return {"file.txt",         "attributes.txt",       "Grüße.txt",    ".hidden",  "folder",
          "folder/nested",    "folder/nested/deep.txt", "folder/empty", "dangling", "folder-link"};
}

}  // namespace Main::Testing
