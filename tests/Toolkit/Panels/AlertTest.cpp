// Alerts: the four message-box forms with their buttons, keys and handlers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/App/FakeApp.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/Panels/PanelTestHelpers.hpp"

namespace Main::Ui {
namespace {

using Testing::AnswerModalWidgetWhenUp;

// Turns a UTF-8 literal into the toolkit's String by way of QString, so non-ASCII text such as
// curly quotes survives.
String S(char const* text) {
  return MakeString(QString::fromUtf8(text));
}

// What one shown alert looked like.
struct Seen {
  // Button titles in on-screen order, left to right.
  std::vector<std::string> titles;
  int defaultIndex = -1;  // -1 none
  // An index into the titles, -1 when there is no escape button.
  int escapeIndex = -1;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::string text;
  std::string informativeText;
  Qt::WindowModality modality = Qt::NonModal;
};

// Linear search by pointer. It returns -1 for a null button, which is what a box without a default
// or escape button reports.
int IndexOf(std::vector<QPushButton*> const& buttons, QAbstractButton* button) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == button) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The alert's push buttons in the order they stand on screen, left to right.
std::vector<QPushButton*> ButtonsOnScreen(QMessageBox* box) {
  std::vector<QPushButton*> buttons;
  for (QAbstractButton* button : box->buttons()) {
    buttons.push_back(qobject_cast<QPushButton*>(button));
  }
  // The order of box->buttons() is not the order on screen, because the button layout places
  // buttons by role. Sorting by the x position inside the box gives the visual order the tests
  // speak in.
  std::sort(buttons.begin(), buttons.end(), [box](QPushButton* a, QPushButton* b) {
    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
  });
  return buttons;
}

// The snapshot has to be taken inside the answer callback, before a click closes the box.
Seen Look(QMessageBox* box) {
  Seen seen;
  std::vector<QPushButton*> buttons = ButtonsOnScreen(box);
  for (QPushButton* button : buttons) {
    seen.titles.push_back(button->text().toStdString());
  }
  seen.defaultIndex = IndexOf(buttons, box->defaultButton());
  seen.escapeIndex = IndexOf(buttons, box->escapeButton());
  seen.icon = box->icon();
  seen.text = box->text().toStdString();
  seen.informativeText = box->informativeText().toStdString();
  seen.modality = box->windowModality();
  return seen;
}

// Runs the form with handlers that log "1" and "2"; the answer sees the box.
using Form = std::function<void(std::function<void()> h1, std::function<void()> h2)>;

// One alert form with its expected on-screen titles and the screen indexes of its default and
// escape buttons.
struct FormCase {
  char const* name;
  Form show;
  std::vector<std::string> titles;  // on screen, left to right
  int defaultIndex;
  int escapeIndex;
};

// Built once and shared by reference. A KeyCase's formIndex is a position in this list: 0 is one
// button, 1 with cancel, 2 cancel first and 3 two buttons.
std::vector<FormCase> const& FormCases() {
  static const std::vector<FormCase> cases = {
      {"one button",
       [](auto h1, auto) { ShowMessageBox(nullptr, 1, S("Message"), S("Details"), S("OK"), h1); },
       {"OK"}, 0, -1},
      {"with cancel",
       [](auto h1, auto h2) {
         ShowMessageBoxWithCancel(nullptr, 1, S("Message"), S("Details"), S("Retry"), h1, S("Cancel"), h2);
       },
       {"Retry", "Cancel"}, 0, 1},
      {"with cancel first",
       [](auto h1, auto h2) {
         // Here "Cancel" is passed first, with h1, and "Remove" second, with h2. On screen,
         // though, Remove stands left and Cancel right, and Cancel at index 1 is both the default
         // and the escape button.
         ShowMessageBoxWithCancelFirst(nullptr, 1, S("Message"), S("Details"), S("Cancel"), h1, S("Remove"), h2);
       },
       {"Remove", "Cancel"}, 1, 1},
      {"with two buttons",
       [](auto h1, auto h2) {
         // Unlike "with cancel", this form has no escape button, so its second button is not a
         // cancel.
         ShowMessageBoxWithTwoButtons(nullptr, 1, S("Message"), S("Details"), S("Save"), h1, S("Cancel"), h2);
       },
       {"Save", "Cancel"}, 0, -1},
  };
  return cases;
}

TEST(AlertTest, EachFormShowsItsButtonsAndCallsTheClickedButtonsHandler) {
  // Runs every form once for each of its buttons, clicking a different one each time.
  for (FormCase const& c : FormCases()) {
    for (size_t clicked = 0; clicked < c.titles.size(); ++clicked) {
      std::string log;
      Seen seen;
      // The answer is registered before show, because show does not return until the alert has
      // been answered. The log and snapshot are complete once it returns.
      AnswerModalWidgetWhenUp([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed assertion here leaves only the callback, so no click happens and the alert
        // would stay up.
        ASSERT_NE(box, nullptr);
        seen = Look(box);
        ButtonsOnScreen(box)[clicked]->click();
      });
      c.show([&] { log += "1"; }, [&] { log += "2"; });
      EXPECT_EQ(seen.titles, c.titles) << c.name;
      EXPECT_EQ(seen.defaultIndex, c.defaultIndex) << c.name;
      EXPECT_EQ(seen.escapeIndex, c.escapeIndex) << c.name;
      EXPECT_EQ(seen.text, "Message") << c.name;
      EXPECT_EQ(seen.informativeText, "Details") << c.name;
      EXPECT_EQ(seen.icon, QMessageBox::Warning) << c.name;
      EXPECT_EQ(seen.modality, Qt::ApplicationModal) << c.name;
      // The handler of the button clicked, once: "Cancel" of the cancel-first
      // form is its first pair.
      const std::string& title = c.titles[clicked];
      // In the cancel-first form, the handlers do not follow screen order. Clicking index 1
      // ("Cancel") must log "1", and index 0 ("Remove") must log "2". The other forms log "1" for
      // index 0.
      const bool firstPair = std::string(c.name) == "with cancel first" ? title == "Cancel" : clicked == 0;
      EXPECT_EQ(log, firstPair ? "1" : "2") << c.name << " clicked " << title;
      // After the answer, no modal widget may remain up.
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
  }
}

// Sends a key to the alert; when it did not end the alert, clicks the button
// at closeIndex. Returns the handler log and whether the key ended it.
struct KeyCase {
  char const* name;
  int formIndex;
  int key;
  Qt::KeyboardModifiers modifiers;
  // Whether the key alone closes the alert. The expected log is checked only when it does.
  bool ends;
  char const* log;
};

TEST(AlertTest, ReturnEscapeAndControlPeriodAnswerOnlyTheChosenButtons) {
  const std::vector<KeyCase> cases = {
      {"one button: Return", 0, Qt::Key_Return, Qt::NoModifier, true, "1"},
      {"one button: keypad Enter", 0, Qt::Key_Enter, Qt::KeypadModifier, true, "1"},
      {"one button: Escape does nothing", 0, Qt::Key_Escape, Qt::NoModifier, false, ""},
      {"with cancel: Return", 1, Qt::Key_Return, Qt::NoModifier, true, "1"},
      {"with cancel: Escape", 1, Qt::Key_Escape, Qt::NoModifier, true, "2"},
      {"with cancel: Control-period does nothing", 1, Qt::Key_Period, Qt::ControlModifier, false, ""},
      {"cancel first: Return", 2, Qt::Key_Return, Qt::NoModifier, true, "1"},
      {"cancel first: Escape", 2, Qt::Key_Escape, Qt::NoModifier, true, "1"},
      {"cancel first: Control-period", 2, Qt::Key_Period, Qt::ControlModifier, true, "1"},
      {"two buttons: Return", 3, Qt::Key_Return, Qt::NoModifier, true, "1"},
      {"two buttons: Escape does nothing", 3, Qt::Key_Escape, Qt::NoModifier, false, ""},
  };
  for (KeyCase const& c : cases) {
    std::string log;
    bool ended = false;
    AnswerModalWidgetWhenUp([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      // Focus on a button must not make it answer Return.
      ButtonsOnScreen(box).back()->setFocus();
      // The key goes straight to the box, so the focus set just above is the only focus in play.
      QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
      QApplication::sendEvent(box, &press);
      // A box that is still visible means the key did not answer it.
      ended = !box->isVisible();
      if (!ended) {
        // The front button is clicked so that show returns. Its "-" mark keeps that forced answer
        // apart from a key answer.
        log += "-";
        ButtonsOnScreen(box).front()->click();
      }
    });
    FormCases()[static_cast<size_t>(c.formIndex)].show([&] { log += "1"; }, [&] { log += "2"; });
    EXPECT_EQ(ended, c.ends) << c.name;
    // When the key did not end the alert, the log holds "-" plus the front button's handler and is
    // not compared.
    if (c.ends) {
      EXPECT_EQ(log, c.log) << c.name;
    }
  }
}

TEST(AlertTest, WithoutAReturnButtonReturnDoesNothingAndEscapeTakesTheCancelButton) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    std::string log;
    bool ended = false;
    Seen seen;
    AnswerModalWidgetWhenUp([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      seen = Look(box);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(box, &press);
      ended = !box->isVisible();
      if (!ended) {
        ButtonsOnScreen(box).front()->click();
      }
    });
    // Three buttons with a cancel index of 2, where "C" has an empty handler. The expected result
    // is no default button and "C" as the escape button.
    RunAlert(true, 2, S("Message"), S(""), {{S("A"), [&] { log += "A"; }}, {S("B"), [&] { log += "B"; }}, {S("C"), {}}},
             2, 2);
    EXPECT_EQ(seen.titles, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(seen.defaultIndex, -1);
    EXPECT_EQ(seen.escapeIndex, 2);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    // Escape chose "C", whose empty handler leaves nothing in the log.
    EXPECT_EQ(ended, key == Qt::Key_Escape);
    // Return leaves the alert open, so the front button "A" is clicked and logs "A".
    EXPECT_EQ(log, key == Qt::Key_Escape ? "" : "A");
  }
}

TEST(AlertTest, TheAlertRunsInTheApplicationsModalSessionUnlessNested) {
  auto app = std::make_shared<Testing::FakeApp>();
  // The fake app is made the process app for this test and cleared at the end, so no later test
  // sees it.
  SetProcessAppBase(app.get());
  for (bool nested : {false, true}) {
    bool inSession = false;
    AnswerModalWidgetWhenUp([&](QWidget* modal) {
      // This holds when the alert put the app into a modal session without registering a top modal
      // window of its own.
      inSession = app->HasModalWindows() && app->GetTopModalWindowQ() == nullptr;
      ButtonsOnScreen(qobject_cast<QMessageBox*>(modal)).front()->click();
    });
    // The non-nested run comes first, then the nested one. Each must leave no modal windows
    // behind.
    RunAlert(nested, 1, S("Message"), S("Details"), {{S("OK"), {}}}, 0, std::nullopt);
    EXPECT_EQ(inSession, !nested);
    EXPECT_FALSE(app->HasModalWindows());
  }
  SetProcessAppBase(nullptr);
}

// Work that ends while the user has an alert up can bring up its own alert
// (an extraction failing while another row's alert waits): it runs inside
// the session already running, and the session ends with the first alert.
// A second session used to stop the program.
TEST(AlertTest, AnAlertThatComesWhileAnotherIsUpRunsInsideItsSession) {
  auto app = std::make_shared<Testing::FakeApp>();
  SetProcessAppBase(app.get());
  std::string log;
  // The outer callback registers the inner answer and then raises the second alert from within the
  // first alert's modal loop.
  AnswerModalWidgetWhenUp([&](QWidget* first) {
    auto* const outer = qobject_cast<QMessageBox*>(first);
    AnswerModalWidgetWhenUp([&, outer](QWidget* second) {
      auto* const inner = qobject_cast<QMessageBox*>(second);
      // Confirms that the second modal widget is a new box, not the outer one seen again.
      log += inner != outer ? "inner up, " : "same box, ";
      ButtonsOnScreen(inner).front()->click();
    });
    RunAlert(false, 2, S("Extraction failed"), S(""), {{S("OK"), [&] { log += "inner answered, "; }}}, 0,
             std::nullopt);
    // The inner alert has been answered here. The session must still be running, because only the
    // outer alert ends it.
    log += app->IsInModalSession() ? "still in session, " : "session ended, ";
    ButtonsOnScreen(outer).front()->click();
  });
  RunAlert(false, 1, S("Select a folder"), S(""), {{S("OK"), [&] { log += "outer answered"; }}}, 0, std::nullopt);
  // The inner alert is shown and answered before the outer one, and the session outlives the inner
  // alert.
  EXPECT_EQ(log, "inner up, inner answered, still in session, outer answered");
  EXPECT_FALSE(app->IsInModalSession());
  EXPECT_FALSE(app->HasModalWindows());
  SetProcessAppBase(nullptr);
}

TEST(AlertTest, StylesGiveTheirIcons) {
  // Styles 0–2 each have their own icon. Style 3 and the out-of-range -1 both give a Warning icon.
  const std::vector<std::pair<AlertStyle, QMessageBox::Icon>> cases = {
      {0, QMessageBox::Critical}, {1, QMessageBox::Warning}, {2, QMessageBox::Information},
      {3, QMessageBox::Warning},  {-1, QMessageBox::Warning},
  };
  for (auto const& [style, icon] : cases) {
    // MakeAlertBox only builds the box without showing it, and unique_ptr deletes it at the end of
    // each pass.
    std::unique_ptr<QMessageBox> box(MakeAlertBox(style, S("M"), S("I"), {{S("OK"), {}}}, 0, std::nullopt));
    EXPECT_EQ(box->icon(), icon) << style;
  }
}

TEST(AlertTest, TextsAndTitlesShowAsTheyAreGiven) {
  // Markup is text and "&" no mnemonic: a file name in a text or a title
  // with an ampersand shows unchanged.
  const QString message = "<b>a</b>.zip";
  // This text mixes markup, curly quotes and a bare "&", which rich text or mnemonic handling
  // would change.
  const QString informative = "<i>Can't</i> read \u201c<b>.zip\u201d & more";
  std::unique_ptr<QMessageBox> box(MakeAlertBox(1, MakeString(message), MakeString(informative),
                                                {{S("Save & Quit"), {}}, {S("Cancel"), {}}}, 0, 1));
  int labels = 0;
  // Both texts are found by label text, and each must be set as plain text so the markup shows
  // literally.
  for (QLabel* label : box->findChildren<QLabel*>()) {
    if (label->text() == message || label->text() == informative) {
      ++labels;
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
  }
  EXPECT_EQ(labels, 2);
  // value(0) gives null rather than failing when the box has no buttons, and the assertion below
  // catches that case.
  QAbstractButton* save = box->buttons().value(0);
  ASSERT_NE(save, nullptr);
  // Qt shows a literal ampersand in a button title only when it is doubled. The empty shortcut
  // confirms that no mnemonic was made.
  EXPECT_EQ(save->text(), "Save && Quit");
  EXPECT_TRUE(save->shortcut().isEmpty());
}

TEST(AlertDeathTest, BrokenButtonListsAndCancelIndexes) {
  struct DeathCase {
    char const* name;
    std::vector<AlertButton> buttons;
    AlertCancelMode mode;
    std::optional<int64_t> cancelIndex;
  };
  const std::vector<AlertButton> one = {{S("OK"), {}}};
  const std::vector<AlertButton> two = {{S("OK"), {}}, {S("Cancel"), {}}};
  // Each case breaks one rule the alert checks: at least one button; a cancel index only with two
  // or more buttons, not 0 and within range; mode 2 only with two or more buttons; and mode 1 only
  // with a cancel index.
  const std::vector<DeathCase> cases = {
      {"no buttons", {}, 0, std::nullopt},
      {"cancel index with one button", one, 0, 0},
      {"cancel index 0", two, 0, 0},
      {"cancel index past the end", two, 0, 2},
      {"mode 2 with one button", one, 2, std::nullopt},
      {"mode 1 without a cancel index", two, 1, std::nullopt},
  };
  for (DeathCase const& c : cases) {
    // The case name is streamed after the check, so a case that does not die is named in the
    // failure.
    EXPECT_DEATH(RunAlert(true, 1, S("M"), S("I"), c.buttons, c.mode, c.cancelIndex), "Check failed") << c.name;
  }
}

}  // namespace
}  // namespace Main::Ui
