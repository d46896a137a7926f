#include "Toolkit/FileResource/ResourceNames.hpp"

#include <QColor>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Support/BuiltResources.hpp"
#include "Support/FileContents.hpp"
#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"
#include "Toolkit/Layout/LayoutPack.hpp"
#include "Toolkit/Resources/ResourceNameScanner.hpp"
#include "Toolkit/TestResourceBundle.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::ResourceChecks {
namespace {

using FileResource::AppearanceImageNames;
using FileResource::BarEdge;
using FileResource::EdgeLayoutNames;
using FileResource::FrontnessImageNames;
using FileResource::ImageName;
using FileResource::LayoutName;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

std::filesystem::path SourceRoot() { return std::filesystem::path(QUORVANE_TOOLS_DIR).parent_path(); }
std::filesystem::path Fixtures() { return SourceRoot() / "tests/Toolkit/Resources/fixtures"; }

TEST(ResourceNamesTest, ComposersMakeEveryVariantName) {
  struct Case {
    ImageName made;
    std::string expected;
  };
  AppearanceImageNames const themed("ListButtonBg");
  FrontnessImageNames const toolbar("ToolbarButtonBg");
  std::vector<Case> const cases = {
      {ImageName("ListDetails-Default"), "ListDetails-Default"},
      {themed.For(Appearance::Default), "ListButtonBg-Default"},
      {themed.For(Appearance::Dark), "ListButtonBg-Dark"},
      {toolbar.For(WindowFrontness::Main, Appearance::Default), "ToolbarButtonBg-Default-Default"},
      {toolbar.For(WindowFrontness::Main, Appearance::Dark), "ToolbarButtonBg-Default-Dark"},
      {toolbar.For(WindowFrontness::NotMain, Appearance::Default), "ToolbarButtonBg-Inactive-Default"},
      {toolbar.For(WindowFrontness::NotMain, Appearance::Dark), "ToolbarButtonBg-Inactive-Dark"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.made.GetText(), c.expected);
    EXPECT_EQ(c.made.ToString(), Main::String(c.expected.c_str()));
  }
  // A composed name is kept for the process: the same text each time, by identity.
  EXPECT_EQ(themed.For(Appearance::Dark).GetText().data(), themed.For(Appearance::Dark).GetText().data());
  EXPECT_EQ(EdgeLayoutNames("ToolbarView").For(BarEdge::Top), LayoutName("ToolbarView-Top.layout"));
  EXPECT_EQ(EdgeLayoutNames("ToolbarView").For(BarEdge::Bottom).GetText(), "ToolbarView-Bottom.layout");
}

TEST(ResourceNamesDeathTest, ComposersRefuseValuesOutsideTheirEnumerations) {
  EXPECT_DEATH(AppearanceImageNames("Badge").For(static_cast<Appearance>(2)), "Check failed");
  EXPECT_DEATH(EdgeLayoutNames("Bar").For(static_cast<BarEdge>(2)), "Check failed");
}

TEST(ResourceNameScannerTest, CollectsMarkedLiteralsAndRefusesFormsItCannotRead) {
  ScanResult const scan = ScanSources(Fixtures() / "Sources", GetNameForms());
  std::vector<std::string> found;
  for (MarkedLiteral const& literal : scan.literals) {
    found.push_back(literal.marker + " " + literal.literal + " " + literal.where);
  }
  // Not in comments or strings, and not in the file that defines the markers.
  EXPECT_THAT(
      found,
      ElementsAre("ImageName Badge Screens/Places.hpp:10", "ImageName Missing Screens/Places.hpp:11",
                  "ImageName list/Flat Screens/Places.hpp:12", "AppearanceImageNames Halo Screens/Places.hpp:15",
                  "FrontnessImageNames Button Screens/Places.hpp:20", "LayoutName Places.layout Screens/Places.hpp:24",
                  "EdgeLayoutNames Bar Screens/Places.hpp:29"));
  EXPECT_THAT(scan.errors, ElementsAre("Screens/Places.hpp:38: ImageName without one plain string literal"));
}

TEST(ResourceNameScannerTest, CommentsAreBlankedAndLiteralsMarked) {
  std::string const text = "a // ImageName(\"x\")\nb /* c\nd */ \"e // f\" '\"' 1'000 // g\n";
  SourceCode const source = ReadSourceCode(text);
  EXPECT_EQ(source.code.size(), text.size());
  EXPECT_EQ(std::count(source.code.begin(), source.code.end(), '\n'), 3);
  for (std::string const gone : {"ImageName", " c", "d */", "// g"}) {
    EXPECT_EQ(source.code.find(gone), std::string::npos) << gone;
  }
  // Comment marks inside a string stay; a quote in a character literal opens
  // no string; a digit separator opens no character literal.
  size_t const string = source.code.find("\"e // f\" '\"' 1'000");
  ASSERT_NE(string, std::string::npos);
  EXPECT_TRUE(source.inLiteral[string + 3]);
  EXPECT_FALSE(source.inLiteral[source.code.find("1'")]);
  EXPECT_FALSE(source.inLiteral[source.code.find("000")]);
}

// The fixture program's Resources folder: some of what its sources ask for,
// and one image nobody asks for.
void WriteFixtureResources(Testing::TestResourceBundle const& bundle) {
  using FileResource::ImageCatalogueRecord;
  std::vector<ImageCatalogueRecord> records;
  auto const image = [&](std::string const& name, std::string const& file, bool with2x) {
    records.push_back({.name = Main::String(name.c_str())});
    bundle.WritePng(file + ".png", 4, 4, Qt::black);
    if (with2x) {
      bundle.WritePng(file + "@2x.png", 8, 8, Qt::black);
    }
  };
  image("Badge", "Badge", true);
  image("list/Flat", "list--Flat", false);
  image("Halo-Default", "Halo-Default", true);
  for (std::string const name :
       {"Button-Default-Default", "Button-Default-Dark", "Button-Inactive-Default", "Button-Inactive-Dark", "Unused"}) {
    image(name, name, true);
  }
  ASSERT_TRUE(FileResource::WriteImageCatalogue(FileSystem::MakePath(bundle / "Images.cat"), records));
  for (std::string const name : {"Places.layout", "Bar-Top.layout"}) {
    std::vector<uint8_t> const bytes = Framer::PackLayoutText("VIEWS\n");
    Main::Testing::WriteFileText(bundle / name, std::string(bytes.begin(), bytes.end()));
  }
}

TEST(ResourceNameCheckTest, FixtureProgramFailsOnEveryNameItsResourcesLack) {
  Testing::TestResourceBundle bundle;
  WriteFixtureResources(bundle);
  ScanResult const scan = ScanSources(Fixtures() / "Sources", GetNameForms());
  NameCheckReport const report = CheckNamesAgainstResources(scan, GetNameForms(), bundle.GetResources());
  EXPECT_THAT(report.failures,
              UnorderedElementsAre(
                  "Screens/Places.hpp:38: ImageName without one plain string literal",
                  "layout \"Bar-Bottom.layout\" (EdgeLayoutNames(\"Bar\") at Screens/Places.hpp:29) has no file in " +
                      bundle.GetResources(),
                  "image \"Halo-Dark\" (AppearanceImageNames(\"Halo\") at Screens/Places.hpp:15) is not in Images.cat",
                  "image \"Missing\" (ImageName(\"Missing\") at Screens/Places.hpp:11) is not in Images.cat",
                  "image \"list/Flat\" (ImageName(\"list/Flat\") at Screens/Places.hpp:12) has no list--Flat@2x.png"));
  EXPECT_THAT(report.unusedImages, ElementsAre("Unused"));
}

TEST(ResourceNameCheckTest, NamesWithoutAnyImageCatalogueFail) {
  Testing::TestResourceBundle bundle;
  ScanResult scan;
  scan.literals.push_back({"ImageName", "Badge", "A.cpp:1"});
  EXPECT_THAT(CheckNamesAgainstResources(scan, GetNameForms(), bundle.GetResources()).failures,
              ElementsAre("no Images.cat in " + bundle.GetResources()));
  EXPECT_THAT(CheckNamesAgainstResources({}, GetNameForms(), bundle.GetResources()).failures, IsEmpty());
}

// The program itself: every name its sources use is shipped in the Resources
// folder the build writes.
TEST(ResourceNameCheckTest, EveryNameTheProgramUsesIsShipped) {
  std::string const resources = Main::Testing::BuiltResources();
  ScanResult const scan = ScanSources(SourceRoot() / "App", GetNameForms());
  NameCheckReport const report = CheckNamesAgainstResources(scan, GetNameForms(), resources);
  EXPECT_THAT(report.failures, IsEmpty());
  if (!report.unusedImages.empty()) {
    std::string list;
    for (std::string const& name : report.unusedImages) {
      list += " " + name;
    }
    std::cout << "Images.cat entries no code asks for (" << report.unusedImages.size() << "):" << list << "\n";
  }
}

}  // namespace
}  // namespace Main::Ui::ResourceChecks
