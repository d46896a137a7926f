// Qt's own line edits, those its dialogs make, as assistive technology reads
// them once the program's factory is installed: named by their label, one run
// of attributes over the whole text, and a hidden text only as bullets.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>

#include <utility>

#include "Toolkit/Controls/LineEditAccessible.hpp"

namespace Main::Ui {
namespace {

TEST(LineEditAccessibleTest, ALineEditReadsWholeAndHidesAHiddenText) {
  InstallLineEditAccessibilityOnce();
  QString const bullets(5, QChar(0x2022));
  struct Case {
    QLineEdit::EchoMode mode;
    QString value;
    QString shown;
  };
  for (Case const& c : {Case{QLineEdit::Normal, "Music", "Music"},
                        Case{QLineEdit::Password, "", bullets},
                        Case{QLineEdit::NoEcho, "", bullets}}) {
    SCOPED_TRACE(c.mode);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("File name:"), &window);
    auto* edit = new QLineEdit(&window);
    label->setBuddy(edit);
    edit->setEchoMode(c.mode);
    edit->setText(QStringLiteral("Music"));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::EditableText);
    EXPECT_EQ(access->text(QAccessible::Name), "File name:");
    EXPECT_EQ(access->text(QAccessible::Value), c.value);
    EXPECT_EQ(access->state().passwordEdit, c.mode != QLineEdit::Normal);
    QAccessibleTextInterface* text = access->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, 5), c.shown);
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), c.shown);
    edit->selectAll();
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 5));
    for (int offset = 0; offset < 5; ++offset) {
      text->attributes(offset, &start, &end);
      EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 5)) << offset;
    }
  }
}

TEST(LineEditAccessibleTest, ASpinBoxStillStandsForItsEditor) {
  InstallLineEditAccessibilityOnce();
  QSpinBox spinBox;
  auto* editor = spinBox.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(editor);
  EXPECT_TRUE(access == nullptr || dynamic_cast<LineEditAccessible*>(access) == nullptr);
}

}  // namespace
}  // namespace Main::Ui
