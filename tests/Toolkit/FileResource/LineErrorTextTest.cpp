#include "Toolkit/FileResource/LineErrorText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Main::Ui::FileResource {
namespace {

TEST(LineErrorTextTest, FormsReadAlikeForEveryReader) {
  struct Case {
    Main::String text;
    std::string expected;
  };
  std::vector<Case> const cases = {
      {LineErrorText(3, "Bad line level"), "Line 3: Bad line level"},
      {LineErrorText(12, "Unknown area: " + Quoted("top")), "Line 12: Unknown area: \"top\""},
      {LineColumnErrorText(1, 7, "Bad float: " + Quoted("1e999")), "Line 1, column 7: Bad float: \"1e999\""},
      {LineLevelErrorText(40, 2, "Equation inside root"), "Line 40 (level 2): Equation inside root"},
      {LineErrorText(5, Quoted("")), "Line 5: \"\""},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.text.GetStdString(), c.expected);
  }
}

}  // namespace
}  // namespace Main::Ui::FileResource
