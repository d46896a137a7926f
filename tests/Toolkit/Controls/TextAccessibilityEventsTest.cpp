// The filter between the text controls' accessibility events and the
// platform's bridge, fed events as Qt feeds it (Qt calls it only while
// assistive technology listens, which it never does on the offscreen
// platform; the real desktop's tests see it at work): what it passes on, and
// in what order.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolkit/Controls/TextAccessibilityEvents.hpp"

namespace Main::Ui {
namespace {

namespace Events = TextAccessibilityEvents;

// What went through, one line an event: "type object [position removed→inserted]".
std::vector<std::string> passed;

void Record(QAccessibleEvent* event) {
  std::string line = std::to_string(event->type()) + " " + event->object()->objectName().toStdString();
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
      line += " " + std::to_string(change->changePosition()) + " +" + change->textInserted().toStdString();
      break;
    }
    case QAccessible::TextRemoved: {
      auto* change = static_cast<QAccessibleTextRemoveEvent*>(event);
      line += " " + std::to_string(change->changePosition()) + " -" + change->textRemoved().toStdString();
      break;
    }
    case QAccessible::TextUpdated: {
      auto* change = static_cast<QAccessibleTextUpdateEvent*>(event);
      line += " " + std::to_string(change->changePosition()) + " -" + change->textRemoved().toStdString() + " +" +
              change->textInserted().toStdString();
      break;
    }
    case QAccessible::TextSelectionChanged: {
      auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
      line += " " + std::to_string(selection->selectionStart()) + "-" + std::to_string(selection->selectionEnd());
      break;
    }
    default:
      break;
  }
  passed.push_back(line);
}

std::string Line(QAccessible::Event type, std::string const& rest) { return std::to_string(type) + " " + rest; }

class TextAccessibilityEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    passed.clear();
    Events::SetSinkForTesting(&Record);
    field_.setObjectName("field");
    other_.setObjectName("other");
  }
  void TearDown() override { Events::SetSinkForTesting(nullptr); }

  QLineEdit field_;
  QLineEdit other_;
};

TEST_F(TextAccessibilityEventsTest, AHiddenTextsChangesPassAsBulletsAtTheSameOffsets) {
  std::string const bullet = "\u2022";
  for (QLineEdit::EchoMode mode : {QLineEdit::Normal, QLineEdit::Password}) {
    SCOPED_TRACE(mode);
    passed.clear();
    field_.setEchoMode(mode);
    QAccessibleTextInsertEvent insert(&field_, 2, "ab");
    QAccessibleTextRemoveEvent remove(&field_, 1, "c");
    QAccessibleTextUpdateEvent update(&field_, 0, "old", "tulip");
    for (QAccessibleEvent* event : std::vector<QAccessibleEvent*>{&insert, &remove, &update}) {
      Events::Filter(event);
    }
    bool const hidden = mode != QLineEdit::Normal;
    auto shown = [&](std::string const& text) {
      std::string mask;
      for (size_t i = 0; i < text.size(); ++i) {
        mask += bullet;
      }
      return hidden ? mask : text;
    };
    EXPECT_EQ(passed, (std::vector<std::string>{Line(QAccessible::TextInserted, "field 2 +" + shown("ab")),
                                                Line(QAccessible::TextRemoved, "field 1 -" + shown("c")),
                                                Line(QAccessible::TextUpdated,
                                                     "field 0 -" + shown("old") + " +" + shown("tulip"))}));
  }
}

TEST_F(TextAccessibilityEventsTest, WhatAFieldSaysWhileTakingTheFocusFollowsItsFocusEvent) {
  {
    Events::FocusInScope const taking(&field_);
    QAccessibleTextSelectionEvent selection(&field_, 0, 5);
    Events::Filter(&selection);
    // Others' events are not held.
    QAccessibleEvent elsewhere(&other_, QAccessible::NameChanged);
    Events::Filter(&elsewhere);
  }
  EXPECT_EQ(passed, (std::vector<std::string>{Line(QAccessible::NameChanged, "other")}));
  QAccessibleEvent focus(&field_, QAccessible::Focus);
  Events::Filter(&focus);
  EXPECT_EQ(passed, (std::vector<std::string>{Line(QAccessible::NameChanged, "other"),
                                              Line(QAccessible::Focus, "field"),
                                              Line(QAccessible::TextSelectionChanged, "field 0-5")}));

  // When no focus event comes, the next turn of the event loop sends them.
  passed.clear();
  {
    Events::FocusInScope const taking(&field_);
    QAccessibleTextCursorEvent caret(&field_, 3);
    Events::Filter(&caret);
  }
  EXPECT_TRUE(passed.empty());
  QApplication::processEvents();
  EXPECT_EQ(passed, (std::vector<std::string>{Line(QAccessible::TextCaretMoved, "field")}));
}

TEST_F(TextAccessibilityEventsTest, TheSelectionAFieldDropsOnLeavingIsNotPassedOn) {
  {
    Events::FocusOutScope const leaving(&field_);
    QAccessibleTextSelectionEvent dropped(&field_, -1, -1);
    Events::Filter(&dropped);
    QAccessibleTextSelectionEvent elsewhere(&other_, 0, 2);
    Events::Filter(&elsewhere);
  }
  QAccessibleTextSelectionEvent later(&field_, 1, 2);
  Events::Filter(&later);
  EXPECT_EQ(passed, (std::vector<std::string>{Line(QAccessible::TextSelectionChanged, "other 0-2"),
                                              Line(QAccessible::TextSelectionChanged, "field 1-2")}));
}

// Between two menus of the bar Qt gives the window's control its focus back
// with the next menu already open; the keyboard stays the menu's.
TEST_F(TextAccessibilityEventsTest, AControlTakingTheFocusWhileAMenuIsOpenIsNotAnnounced) {
  QMenu menu;
  menu.setObjectName("menu");
  menu.addAction(QStringLiteral("About"));
  menu.popup(QPoint(0, 0));
  ASSERT_EQ(QApplication::activePopupWidget(), &menu);
  QAccessibleEvent control(&field_, QAccessible::Focus);
  Events::Filter(&control);
  QAccessibleEvent item(&menu, QAccessible::Focus);
  item.setChild(0);
  Events::Filter(&item);
  menu.hide();
  ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  Events::Filter(&control);
  EXPECT_EQ(passed, (std::vector<std::string>{Line(QAccessible::Focus, "menu"), Line(QAccessible::Focus, "field")}));
}

// A page made ready before it shows empties its field while the focus is
// elsewhere: that caret move is nobody's, and is not passed on; once the field
// has the focus its caret moves are.
TEST_F(TextAccessibilityEventsTest, AFieldWithoutTheFocusSaysNothingOfItsCaret) {
  QAccessibleTextCursorEvent unfocused(&field_, 0);
  Events::Filter(&unfocused);
  EXPECT_EQ(passed, std::vector<std::string>{});

  field_.show();
  QApplication::setActiveWindow(&field_);
  field_.setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(field_.hasFocus());
  passed.clear();
  QAccessibleTextCursorEvent focused(&field_, 2);
  Events::Filter(&focused);
  // Other events of a field without the focus pass as before.
  QAccessibleTextSelectionEvent elsewhere(&other_, 0, 2);
  Events::Filter(&elsewhere);
  EXPECT_EQ(passed, (std::vector<std::string>{Line(QAccessible::TextCaretMoved, "field"),
                                              Line(QAccessible::TextSelectionChanged, "other 0-2")}));
  field_.hide();
}

}  // namespace
}  // namespace Main::Ui
