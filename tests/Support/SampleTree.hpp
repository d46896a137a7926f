// A small folder tree for walking and archiving tests, built in a scratch
// folder:
//
//   <root>/
//     file.txt           "hello" (5 bytes)
//     attributes.txt     "x", with the attribute user.org.quorvane.test = "value"
//                        (when the file system takes user attributes)
//     Grüße.txt          empty, a name that is not ASCII
//     .hidden            empty
//     folder/
//       nested/
//         deep.txt       "deep" (4 bytes)
//       empty/
//     dangling           link to "missing-target", which does not exist
//     folder-link        link to "folder"
#pragma once

#include "Support/ScratchFolder.hpp"

#include <string>
#include <vector>

namespace Main::Testing {

class SampleTree {
 public:
  SampleTree();

  // The tree's root folder, without a trailing separator.
  std::string const& Root() const { return root_; }
  std::string operator/(std::string const& relative) const { return root_ + "/" + relative; }
  // The scratch folder that holds the root (room for outputs beside it).
  ScratchFolder const& Scratch() const { return scratch_; }

  // Whether attributes.txt got its user attribute.
  bool HasAttributes() const { return hasAttributes_; }

  static constexpr char const* kAttributeName = "org.quorvane.test";  // without "user."
  static constexpr char const* kAttributeValue = "value";

  // Every item below the root, as paths relative to it, folders included.
  static std::vector<std::string> AllRelativePaths();

 private:
  ScratchFolder scratch_;
  std::string root_;
  bool hasAttributes_ = false;
};

}  // namespace Main::Testing
