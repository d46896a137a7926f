// The text fields as a screen reader meets them on a real desktop: a
// passphrase typed by keys never reaches the accessibility bus, neither in the
// events nor through the text interface; a field that Tab selects is announced
// first, then its selection, which covers its whole text; leaving it says
// nothing of the selection it drops.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;

std::string const kBullet = "\u2022";

bool OnlyBullets(std::string text) {
  while (text.starts_with(kBullet)) {
    text.erase(0, kBullet.size());
  }
  return text.empty();
}

// Waits for a showing push button that can be pressed and presses it through
// accessibility, as a click does.
void PressButton(RealDesktop& desktop, std::string const& name) {
  std::optional<Accessible> const button =
      desktop.Bus().WaitForQ(desktop.Application(), [&](Accessible const& candidate) {
        return candidate.Role() == ATSPI_ROLE_PUSH_BUTTON && candidate.Name() == name &&
               candidate.HasState(ATSPI_STATE_SHOWING) && candidate.HasState(ATSPI_STATE_SENSITIVE);
      });
  ASSERT_TRUE(button.has_value()) << name << "\n"
                                  << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(button->DoAction("Press")) << name;
}

// Waits until the control with the keyboard focus is of that role and name.
std::optional<Accessible> WaitForFocusQ(RealDesktop& desktop, AtspiRole role, std::string const& name) {
  std::optional<Accessible> focused;
  desktop.Bus().WaitUntil([&] {
    focused = Atspi::FocusedQ(desktop.Application());
    return focused && focused->Role() == role && focused->Name() == name;
  });
  if (focused && focused->Role() == role && focused->Name() == name) {
    return focused;
  }
  return std::nullopt;
}

// In an open panel or a save panel: types the name into its focused name field
// and takes it with Return.
void ChooseInFilePanel(RealDesktop& desktop, std::string const& name) {
  ASSERT_TRUE(WaitForFocusQ(desktop, ATSPI_ROLE_TEXT, "File name:").has_value())
      << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(desktop.Display().TypeText(name));
  ASSERT_TRUE(desktop.Display().PressKey("Return"));
}

// From the first screen to the Secret Key sheet's first page, with the radio
// button of that name chosen by the keyboard, and on by Continue.
void ChooseKeySetupPath(RealDesktop& desktop, std::string const& radioName) {
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+comma"));
  ASSERT_NO_FATAL_FAILURE(PressButton(desktop, "Set up Secret Key\u2026"));
  ASSERT_TRUE(WaitForFocusQ(desktop, ATSPI_ROLE_RADIO_BUTTON, "I'm a new user - generate a new secret key"))
      << Atspi::DumpTree(desktop.Application());
  if (radioName != "I'm a new user - generate a new secret key") {
    ASSERT_TRUE(desktop.PressKeyForFocusQ("Tab").has_value());
    ASSERT_TRUE(WaitForFocusQ(desktop, ATSPI_ROLE_RADIO_BUTTON, radioName).has_value());
  }
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  ASSERT_NO_FATAL_FAILURE(PressButton(desktop, "Continue"));
}

// Types a passphrase, edits it (Backspace, a character, select all and
// Backspace, a last character), and checks that no event of the field and no
// text call on it carries a character of it.
void ExpectPassphraseStaysHidden(RealDesktop& desktop, Accessible const& field) {
  Atspi::AccessibilityBus& bus = desktop.Bus();
  EXPECT_EQ(field.Role(), ATSPI_ROLE_PASSWORD_TEXT) << field.Describe();
  size_t const mark = bus.Mark();
  ASSERT_TRUE(desktop.Display().TypeText("tulip7"));
  ASSERT_TRUE(bus.WaitUntil([&] { return field.CharacterCount() == 6; })) << bus.DescribeSince(mark);
  ASSERT_TRUE(desktop.Display().PressKey("BackSpace"));
  ASSERT_TRUE(desktop.Display().TypeText("8"));
  ASSERT_TRUE(bus.WaitUntil([&] { return field.CharacterCount() == 6; })) << bus.DescribeSince(mark);
  // What the text interface gives, whole and piece by piece.
  std::optional<std::string> const text = field.TextQ();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, kBullet + kBullet + kBullet + kBullet + kBullet + kBullet);
  for (AtspiTextGranularity granularity :
       {ATSPI_TEXT_GRANULARITY_CHAR, ATSPI_TEXT_GRANULARITY_WORD, ATSPI_TEXT_GRANULARITY_LINE}) {
    std::string const piece = field.TextAtOffset(2, granularity);
    EXPECT_FALSE(piece.empty()) << granularity;
    EXPECT_TRUE(OnlyBullets(piece)) << granularity << ": " << piece;
  }
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+a"));
  ASSERT_TRUE(bus.WaitUntil([&] { return field.TextSelections() == std::vector<std::pair<int, int>>{{0, 6}}; }));
  ASSERT_TRUE(desktop.Display().PressKey("BackSpace"));
  ASSERT_TRUE(desktop.Display().TypeText("x"));
  ASSERT_TRUE(bus.WaitUntil([&] { return field.CharacterCount() == 1; })) << bus.DescribeSince(mark);

  int inserted = 0;
  int removed = 0;
  for (Atspi::Event const& event : bus.EventsSince(mark)) {
    if (!(event.source == field) || !event.type.starts_with("object:text-changed:")) {
      continue;
    }
    EXPECT_TRUE(OnlyBullets(event.text)) << event.Describe();
    EXPECT_EQ(event.text.size(), kBullet.size() * static_cast<size_t>(event.detail2)) << event.Describe();
    (event.type == "object:text-changed:insert" ? inserted : removed) += event.detail2;
  }
  // Every edit was announced: 6 + 1 + 1 characters in, 1 + 6 out.
  EXPECT_EQ(inserted, 8) << bus.DescribeSince(mark);
  EXPECT_EQ(removed, 7) << bus.DescribeSince(mark);
}

TEST(TextFieldTest, TheExportSheetsPassphraseNeverReachesTheBus) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  ASSERT_NO_FATAL_FAILURE(ChooseKeySetupPath(desktop, "I'm a new user - generate a new secret key"));
  ASSERT_NO_FATAL_FAILURE(PressButton(desktop, "Done"));
  ASSERT_NO_FATAL_FAILURE(PressButton(desktop, "Export Secret Key\u2026"));
  ASSERT_NO_FATAL_FAILURE(ChooseInFilePanel(desktop, "key"));
  std::optional<Accessible> const field = WaitForFocusQ(desktop, ATSPI_ROLE_PASSWORD_TEXT, "Passphrase");
  ASSERT_TRUE(field.has_value()) << Atspi::DumpTree(desktop.Application());
  ExpectPassphraseStaysHidden(desktop, *field);
}

TEST(TextFieldTest, TheImportSheetsPassphraseNeverReachesTheBus) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  // The sheet asks for the passphrase before it reads the file.
  std::ofstream(std::filesystem::path(desktop.Home()) / "old.encrypted-key") << "not read yet";
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  ASSERT_NO_FATAL_FAILURE(ChooseKeySetupPath(desktop, "I'm an existing user - import an existing secret key"));
  ASSERT_NO_FATAL_FAILURE(ChooseInFilePanel(desktop, "old.encrypted-key"));
  std::optional<Accessible> const field = WaitForFocusQ(desktop, ATSPI_ROLE_PASSWORD_TEXT, "Passphrase");
  ASSERT_TRUE(field.has_value()) << Atspi::DumpTree(desktop.Application());
  ExpectPassphraseStaysHidden(desktop, *field);
}

TEST(TextFieldTest, TabAnnouncesAFieldBeforeItsWholeSelectionAndLeavingItSaysNothing) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  std::filesystem::create_directories(std::filesystem::path(desktop.Home()) / "Documents" / "Music");
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  // The New Item sheet for a folder.
  ASSERT_NO_FATAL_FAILURE(PressButton(desktop, "Add"));
  ASSERT_NO_FATAL_FAILURE(ChooseInFilePanel(desktop, "Documents/Music"));
  ASSERT_TRUE(WaitForFocusQ(desktop, ATSPI_ROLE_TEXT, "Destination").has_value())
      << Atspi::DumpTree(desktop.Application());

  // Tab round to Source, which Tab selects whole.
  std::optional<Accessible> source;
  size_t mark = 0;
  for (int i = 0; i < 10 && !source; ++i) {
    mark = bus.Mark();
    std::optional<Accessible> const focused = desktop.PressKeyForFocusQ("Tab");
    ASSERT_TRUE(focused.has_value()) << bus.DescribeSince(mark);
    if (focused->Role() == ATSPI_ROLE_TEXT && focused->Name() == "Source") {
      source = focused;
    }
  }
  ASSERT_TRUE(source.has_value()) << Atspi::DumpTree(desktop.Application());
  std::string const path = (std::filesystem::path(desktop.Home()) / "Documents" / "Music").string();
  ASSERT_EQ(source->TextQ(), std::optional<std::string>(path));
  int const count = source->CharacterCount();
  EXPECT_EQ(source->TextSelections(), (std::vector<std::pair<int, int>>{{0, count}}));
  // One run of attributes spans the text: read run by run it reads whole.
  for (int offset : {0, count / 2, count - 1}) {
    EXPECT_EQ(source->AttributeRun(offset), std::make_pair(0, count)) << offset;
  }
  // The focus first, then what the field says of its selection and caret.
  bool focusSeen = false;
  for (Atspi::Event const& event : bus.EventsSince(mark)) {
    if (!(event.source == *source)) {
      continue;
    }
    if (event.type == "object:state-changed:focused" && event.detail1 == 1) {
      focusSeen = true;
    }
    if (event.type == "object:text-selection-changed" || event.type == "object:text-caret-moved") {
      EXPECT_TRUE(focusSeen) << bus.DescribeSince(mark);
    }
  }
  EXPECT_TRUE(focusSeen) << bus.DescribeSince(mark);

  // Leaving drops the selection without a word: the next control's focus
  // comes after anything the field would have said.
  mark = bus.Mark();
  ASSERT_TRUE(desktop.PressKeyForFocusQ("Tab").has_value());
  for (Atspi::Event const& event : bus.EventsSince(mark)) {
    EXPECT_FALSE(event.source == *source && event.type == "object:text-selection-changed") << event.Describe();
  }
}

}  // namespace
}  // namespace Main::Testing
