// The text field: its core and facade against the real widget offscreen, the
// user's typing, pasting and keys as key events, what reaches the delegate,
// the secure field's secrecy, and its look in both appearances.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/StringOps.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowCoreImp.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using TextFieldView::BorderKind;

using Testing::SendKey;

void Type(QWidget* widget, QString const& text) {
  for (QChar c : text) {
    SendKey(widget, 0, Qt::NoModifier, QString(c));
  }
}

void SendShortcut(QWidget* widget, QKeySequence::StandardKey standardKey) {
  QKeyCombination const combination = QKeySequence(standardKey)[0];
  SendKey(widget, combination.key(), combination.keyboardModifiers());
}

class RecordingDelegate : public TextFieldView::Delegate {
 public:
  std::vector<std::string> events;
  bool letFocusGo = true;

  void TextFieldView_HandleFocused(TextFieldView::Instance*) override { events.push_back("focused"); }
  void TextFieldView_HandleTextChanged(TextFieldView::Instance* field) override {
    events.push_back("text " + field->GetText().GetStdString());
  }
  void TextFieldView_HandleEnter(TextFieldView::Instance*) override { events.push_back("enter"); }
  bool TextFieldView_ShouldUnfocusOnMouseDown(TextFieldView::Instance*, View*) override { return letFocusGo; }
  void TextFieldView_HandleUnfocused(TextFieldView::Instance*) override { events.push_back("unfocused"); }
  void TextFieldView_HandleRefocused(TextFieldView::Instance*) override { events.push_back("refocused"); }
};

// A window holding fields, shown and active.
class FieldWindow {
 public:
  explicit FieldWindow(int fieldCount = 1) {
    root_ = Testing::MakeLoggingView("root", &log_);
    for (int i = 0; i < fieldCount; ++i) {
      std::shared_ptr<TextFieldView::Instance> field = TextFieldView::Make();
      field->SetFramePt({{10, 10 + 40.0 * i}, {200, 24}});
      root_->AddSubviewPtr(field.get());
      fields.push_back(field);
    }
    window_->SetContentSizePt({220, 10 + 40.0 * fieldCount});
    window_->SetRootViewQ(root_);
    window_->GetNativeWindow()->show();
    window_->GetNativeWindow()->activateWindow();
    QApplication::processEvents();
  }
  ~FieldWindow() { window_->SetRootViewQ(nullptr); }

  TextFieldView::Instance* Field(size_t i = 0) const { return fields.at(i).get(); }
  NativeTextFieldView* Native(size_t i = 0) const {
    return dynamic_cast<TextFieldView::InstanceImp*>(Field(i))->GetTextFieldCore()->GetNativeTextField();
  }
  QWidget* GetNativeWindow() const { return window_->GetNativeWindow(); }
  WindowImp* GetWindow() const { return window_.get(); }
  View* Root() const { return root_.get(); }

  std::vector<std::shared_ptr<TextFieldView::Instance>> fields;

 private:
  Testing::AnimatorScope animator_;
  Testing::Log log_;
  std::shared_ptr<WindowImp> window_ = WindowImp::Make();
  std::shared_ptr<View> root_;
};

TEST(TextFieldViewTest, TheUsersEditsReachTheDelegateOnceAndTheProgramsNever) {
  auto delegate = std::make_shared<RecordingDelegate>();
  FieldWindow window;
  // Showing the window gave the field no focus of its own.
  EXPECT_FALSE(window.Field()->IsFocused());
  window.Field()->SetDelegate(delegate);
  window.Field()->FocusIfPossible();
  EXPECT_TRUE(window.Field()->IsFocused());
  Type(window.Native(), "ab");
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"focused", "text a", "text ab"}));
  delegate->events.clear();

  window.Field()->SetText("xyz");
  EXPECT_EQ(window.Field()->GetText().GetStdString(), "xyz");
  window.Field()->SetText("line\none\ttwo\x01");
  EXPECT_EQ(window.Field()->GetText().GetStdString(), "line one two");
  EXPECT_EQ(window.Native()->text(), "line one two");
  EXPECT_TRUE(delegate->events.empty());

  // Undo is the user's too.
  Type(window.Native(), "!");
  SendShortcut(window.Native(), QKeySequence::Undo);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"text line one two!", "text line one two"}));
}

TEST(TextFieldViewTest, EnterIsReportedOnlyWhileTheFieldHandlesIt) {
  auto delegate = std::make_shared<RecordingDelegate>();
  FieldWindow window;
  window.Field()->FocusIfPossible();
  SendKey(window.Native(), Qt::Key_Return);  // no delegate: still taken, nothing to tell
  window.Field()->SetDelegate(delegate);
  SendKey(window.Native(), Qt::Key_Return);
  SendKey(window.Native(), Qt::Key_Enter, Qt::KeypadModifier);
  window.Field()->SetHandlesEnter(false);
  SendKey(window.Native(), Qt::Key_Return);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"enter", "enter"}));
}

TEST(TextFieldViewTest, PastedTextArrivesCleanedWithinTheLimit) {
  struct Case {
    char const* name;
    QString before;
    std::optional<int64_t> limit;
    QString pasted;
    QString after;
    bool reported;
  };
  std::vector<Case> const cases = {
      {"tab, line feed and control characters", "", std::nullopt, "a\tb\x01" "c\r\nd", "a bc d", true},
      {"clean text as it is", "x", std::nullopt, "yz", "xyz", true},
      {"only control characters change nothing", "x", std::nullopt, "\x01\x02", "x", false},
      {"cut to the limit", "abc", 5, "1234", "abc12", true},
      {"cleaned, then cut", "", 3, "\x01" "a\tbcd", "a b", true},
      {"no room left", "abc", 3, "z", "abc", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto delegate = std::make_shared<RecordingDelegate>();
    FieldWindow window;
    window.Field()->SetText(MakeString(c.before));
    window.Native()->SetMaxLengthQ(c.limit);
    window.Field()->FocusIfPossible();
    window.Field()->SetDelegate(delegate);
    window.Native()->end(false);
    QApplication::clipboard()->setText(c.pasted);
    SendShortcut(window.Native(), QKeySequence::Paste);
    EXPECT_EQ(window.Native()->text(), c.after);
    EXPECT_EQ(MakeQString(window.Field()->GetText()), c.after);
    EXPECT_EQ(delegate->events.size(), c.reported ? 1U : 0U);
  }
}

TEST(TextFieldViewTest, TypingStopsAtTheLimit) {
  FieldWindow window;
  window.Native()->SetMaxLengthQ(2);
  window.Field()->FocusIfPossible();
  Type(window.Native(), "\xC3\xA9" "bc");  // é counts as one
  EXPECT_EQ(window.Native()->text(), QString::fromUtf8("\xC3\xA9" "b"));
}

TEST(TextFieldViewTest, SecureFieldKeepsItsTextFromClipboardAndAccessibility) {
  FieldWindow window;
  window.Field()->SetPlaceholder("Passphrase");
  window.Field()->SetSecure(true);
  window.Field()->SetText("hunter2");
  ASSERT_NE(dynamic_cast<NativeSecureTextFieldView*>(window.Native()), nullptr);
  EXPECT_EQ(window.Native()->echoMode(), QLineEdit::Password);
  window.Field()->FocusIfPossible();
  QApplication::clipboard()->setText("untouched");
  SendShortcut(window.Native(), QKeySequence::SelectAll);
  SendShortcut(window.Native(), QKeySequence::Copy);
  SendShortcut(window.Native(), QKeySequence::Cut);
  EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
  EXPECT_EQ(window.Field()->GetText().GetStdString(), "hunter2");
  EXPECT_FALSE(window.Native()->dragEnabled());

  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(window.Native());
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->role(), QAccessible::EditableText);
  EXPECT_EQ(access->text(QAccessible::Name), "Passphrase");
  for (QAccessible::Text t : {QAccessible::Value, QAccessible::Description, QAccessible::Help}) {
    EXPECT_FALSE(access->text(t).contains("hunter")) << t;
  }
  EXPECT_TRUE(access->text(QAccessible::Value).isEmpty());
  // The text interface shows a bullet per character, never the characters.
  ASSERT_NE(access->textInterface(), nullptr);
  EXPECT_EQ(access->textInterface()->text(0, -1), QString(7, QChar(0x2022)));
  EXPECT_EQ(access->textInterface()->characterCount(), 7);
  EXPECT_EQ(access->valueInterface(), nullptr);
  EXPECT_TRUE(access->state().passwordEdit);
  EXPECT_TRUE(access->state().focused);

  // Input methods ask for the text around the cursor through a query event.
  Qt::InputMethodQueries const textQueries =
      Qt::ImSurroundingText | Qt::ImCurrentSelection | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;
  QInputMethodQueryEvent query(textQueries);
  QApplication::sendEvent(window.Native(), &query);
  for (Qt::InputMethodQuery q :
       {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor}) {
    EXPECT_FALSE(query.value(q).toString().contains("hunter")) << q;
  }
}

TEST(TextFieldViewTest, PlainFieldAccessibility) {
  FieldWindow window;
  window.Field()->SetPlaceholder("Name");
  window.Field()->SetText("Ada");
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(window.Native());
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->role(), QAccessible::EditableText);
  EXPECT_EQ(access->text(QAccessible::Name), "Name");
  EXPECT_EQ(access->text(QAccessible::Value), "Ada");
  EXPECT_TRUE(access->state().focusable);
  EXPECT_FALSE(access->state().disabled);
  window.Field()->SetEnabled(false);
  EXPECT_TRUE(access->state().disabled);
  // A name given to the widget wins over the placeholder.
  window.Native()->setAccessibleName("Full name");
  window.Field()->SetPlaceholder("Other");
  EXPECT_EQ(access->text(QAccessible::Name), "Full name");
}

TEST(TextFieldViewTest, TabSelectsTheWholeTextAndOneAttributeRunSpansIt) {
  // A screen reader reads a field's selection by its offsets and its text run
  // by run: both cover the whole text, in the plain field and the secure one.
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure);
    FieldWindow window(2);
    window.Field(1)->SetSecure(secure);
    window.Field(1)->SetText("Music");
    window.Field(0)->FocusIfPossible();
    SendKey(window.Native(0), Qt::Key_Tab);
    ASSERT_TRUE(window.Field(1)->IsFocused());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(window.Native(1));
    ASSERT_NE(access, nullptr);
    QAccessibleTextInterface* text = access->textInterface();
    ASSERT_NE(text, nullptr);
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), secure ? QString(5, QChar(0x2022)) : QString("Music"));
    for (int offset = 0; offset < 5; ++offset) {
      text->attributes(offset, &start, &end);
      EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 5)) << offset;
    }
  }
}

TEST(TextFieldViewTest, CharacterBoxesLieWhereTheFieldDrawsTheCharacters) {
  // Screen magnifiers and mouse review find a character by its box: the
  // field's own hit test puts a point inside each box at that character, also
  // when the text is scrolled and for the secure field's mask.
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure);
    FieldWindow window;
    window.Field()->SetSecure(secure);
    window.Field()->SetText("Wide and narrow: WWWWiiii, then a long tail past the right edge");
    window.Field()->FocusIfPossible();
    window.Native()->end(false);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(window.Native())->textInterface();
    ASSERT_NE(text, nullptr);
    QRect const field(window.Native()->mapToGlobal(QPoint(0, 0)), window.Native()->size());
    int shown = 0;
    for (int offset = 0; offset < text->characterCount(); ++offset) {
      QRect const box = text->characterRect(offset);
      ASSERT_FALSE(box.isNull()) << offset;
      if (!field.contains(box)) {
        continue;
      }
      ++shown;
      EXPECT_EQ(text->offsetAtPoint(QPoint(box.left() + box.width() / 4, box.center().y())), offset) << offset;
    }
    EXPECT_GT(shown, 10);
    EXPECT_TRUE(text->characterRect(text->characterCount()).isNull());
  }
}

TEST(TextFieldViewTest, TextSetThroughAccessibilityCountsAsTyped) {
  // Dictation and voice control replace the text through accessibility: the
  // field takes it as typed, through the filter, and reports it once.
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure);
    auto delegate = std::make_shared<RecordingDelegate>();
    FieldWindow window;
    window.Field()->SetSecure(secure);
    window.Field()->SetText("first");
    window.Field()->SetDelegate(delegate);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(window.Native());
    ASSERT_NE(access, nullptr);
    ASSERT_NE(access->editableTextInterface(), nullptr);
    ASSERT_NE(access->textInterface(), nullptr);
    access->editableTextInterface()->replaceText(0, access->textInterface()->characterCount(), "sec\nond");
    EXPECT_EQ(window.Field()->GetText().GetStdString(), "sec ond");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"text sec ond"}));
    access->editableTextInterface()->insertText(0, "a ");
    EXPECT_EQ(window.Field()->GetText().GetStdString(), "a sec ond");
  }
}

TEST(TextFieldViewTest, SwitchingToSecureAndBackKeepsTextFocusAndSelectionUnreported) {
  auto delegate = std::make_shared<RecordingDelegate>();
  FieldWindow window;
  window.Field()->SetText("abcdefgh");
  window.Field()->FocusIfPossible();
  window.Field()->SetDelegate(delegate);
  window.Native()->SetFocusedSelectedRangeIfPossible({2, 3});
  for (bool secure : {true, false}) {
    SCOPED_TRACE(secure);
    window.Field()->SetSecure(secure);
    EXPECT_EQ(window.Native()->IsSecure(), secure);
    EXPECT_TRUE(window.Field()->IsFocused());
    EXPECT_EQ(window.Native()->GetFocusedSelectedRange(), (TextRange{2, 3}));
    EXPECT_EQ(window.Native()->text(), "abcdefgh");
  }
  EXPECT_TRUE(delegate->events.empty());
}

TEST(TextFieldViewTest, FocusAskedOutsideAWindowIsTakenOnceInside) {
  Testing::AnimatorScope animator;
  Testing::Log log;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  std::shared_ptr<TextFieldView::Instance> pending = TextFieldView::Make();
  std::shared_ptr<TextFieldView::Instance> cancelled = TextFieldView::Make();
  std::shared_ptr<TextFieldView::Instance> disabled = TextFieldView::Make();
  pending->FocusIfPossible();
  cancelled->FocusIfPossible();
  cancelled->UnfocusIfNeeded();
  disabled->SetEnabled(false);
  disabled->FocusIfPossible();
  disabled->SetEnabled(true);
  root->SetSubviews({cancelled, disabled, pending});
  EXPECT_FALSE(pending->IsFocused());
  window->SetContentSizePt({100, 100});
  window->SetRootViewQ(root);
  window->GetNativeWindow()->show();
  window->GetNativeWindow()->activateWindow();
  QApplication::processEvents();
  EXPECT_TRUE(pending->IsFocused());
  EXPECT_FALSE(cancelled->IsFocused());
  EXPECT_FALSE(disabled->IsFocused());
  // Taken once: moving the view to another window does not take it again.
  pending->UnfocusIfNeeded();
  window->SetRootViewQ(nullptr);
  std::shared_ptr<WindowImp> other = WindowImp::Make();
  other->SetRootViewQ(root);
  EXPECT_FALSE(pending->IsFocused());
  other->SetRootViewQ(nullptr);
}

TEST(TextFieldViewTest, WhileTheWindowIsBeingShownOnlyTheProgramsRequestFocuses) {
  FieldWindow window;
  NativeTextFieldView* const native = window.Native();
  ASSERT_FALSE(window.Field()->IsFocused());
  WindowCoreImp::FromWindow(window.GetWindow())->NativeWindowRootController_HandleViewWillAppear();
  native->setFocus(Qt::OtherFocusReason);
  EXPECT_FALSE(window.Field()->IsFocused());
  window.Field()->FocusIfPossible();
  EXPECT_TRUE(window.Field()->IsFocused());
  native->clearFocus();
  WindowCoreImp::FromWindow(window.GetWindow())->NativeWindowRootController_HandleViewDidAppear();
  // Once the window is up any focus is taken.
  native->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(window.Field()->IsFocused());
}

TEST(TextFieldViewTest, TabWithNowhereToGoSelectsTheTextAndReportsRefocus) {
  auto first = std::make_shared<RecordingDelegate>();
  FieldWindow window(2);
  window.Field(0)->SetDelegate(first);
  window.Field(0)->SetText("abc");
  window.Field(0)->FocusIfPossible();
  SendKey(window.Native(0), Qt::Key_Tab);
  EXPECT_TRUE(window.Field(1)->IsFocused());
  EXPECT_EQ(first->events, (std::vector<std::string>{"focused", "unfocused"}));

  window.Field(1)->SetEnabled(false);
  window.Field(0)->FocusIfPossible();
  first->events.clear();
  SendKey(window.Native(0), Qt::Key_Tab);
  EXPECT_TRUE(window.Field(0)->IsFocused());
  EXPECT_EQ(window.Native(0)->selectedText(), "abc");
  EXPECT_EQ(first->events, (std::vector<std::string>{"refocused"}));
}

TEST(TextFieldViewTest, TheDelegateDecidesWhetherAClickElsewhereTakesTheFocus) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto defaults = std::make_shared<TextFieldView::Delegate>();
  FieldWindow window(2);
  ViewCoreImp* core = ViewCoreImp::FromView(window.Field(0));
  View* other = window.Field(1);
  EXPECT_TRUE(core->ShouldResignFirstResponderOnMouseDown(other));  // no delegate
  window.Field(0)->SetDelegate(delegate);
  EXPECT_TRUE(core->ShouldResignFirstResponderOnMouseDown(other));
  delegate->letFocusGo = false;
  EXPECT_FALSE(core->ShouldResignFirstResponderOnMouseDown(other));
  // The defaults let it go.
  window.Field(0)->SetDelegate(defaults);
  EXPECT_TRUE(core->ShouldResignFirstResponderOnMouseDown(other));
}

TEST(TextFieldViewTest, AClickElsewhereInTheWindowTakesTheFocusUnlessTheDelegateKeepsIt) {
  auto delegate = std::make_shared<RecordingDelegate>();
  FieldWindow window;
  window.Field()->SetDelegate(delegate);
  QWidget* background = Testing::WidgetOf(window.Root());
  delegate->letFocusGo = false;
  window.Field()->FocusIfPossible();
  Testing::SendLeftClick(background, {100, 45});
  EXPECT_TRUE(window.Field()->IsFocused());
  delegate->letFocusGo = true;
  Testing::SendLeftClick(background, {100, 45});
  EXPECT_FALSE(window.Field()->IsFocused());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"focused", "unfocused"}));
  // A press in the field itself keeps it.
  window.Field()->FocusIfPossible();
  Testing::SendLeftClick(window.Native(), {20, 10});
  EXPECT_TRUE(window.Field()->IsFocused());
}

TEST(TextFieldViewTest, LayoutValuesAreCachedPerScaleUntilTheFontChanges) {
  std::shared_ptr<TextFieldView::Instance> field = TextFieldView::Make();
  std::shared_ptr<LayoutAttributes> attributes = field->GetLayoutAttributes();
  LayoutAttributeName const nh = attributes->MakeName(StandardLayoutAttributeName::ActualNh);
  LayoutAttributeName const baseline = attributes->MakeName(StandardLayoutAttributeName::NBaselineInt);
  LayoutAttributeName textHpadding = nh;
  attributes->ForEachAttribute([&](LayoutAttributeName const& name, LayoutAttributes::Attribute const&) {
    if (name.IsCustom("textHpadding")) {
      textHpadding = name;
    }
  });
  ASSERT_TRUE(textHpadding.IsCustom("textHpadding"));
  EXPECT_EQ(field->GetLayoutAttributes(), attributes);  // one shared set
  for (double scale : {1.0, 2.0}) {
    EXPECT_EQ(field->GetLayoutAttributeValue(textHpadding, {}, scale), 4.0);
  }
  field->SetFont(Font::MakeNamed("DejaVu Sans", 13));
  double const height13 = field->GetLayoutAttributeValue(nh, {}, 2.0);
  double const baseline13 = field->GetLayoutAttributeValue(baseline, {}, 2.0);
  EXPECT_GT(baseline13, 0.0);
  EXPECT_LT(baseline13, height13);
  field->SetText("changes nothing");
  EXPECT_EQ(field->GetLayoutAttributeValue(nh, {}, 2.0), height13);
  field->SetFont(Font::MakeNamed("DejaVu Sans", 26));
  EXPECT_GT(field->GetLayoutAttributeValue(nh, {}, 2.0), height13 + 10);
  EXPECT_GT(field->GetLayoutAttributeValue(baseline, {}, 2.0), baseline13 + 5);
}

TEST(TextFieldViewTest, SettersPushOnlyChanges) {
  std::shared_ptr<TextFieldView::Instance> field = TextFieldView::Make();
  auto* native = dynamic_cast<TextFieldView::InstanceImp*>(field.get())->GetTextFieldCore()->GetNativeTextField();
  EXPECT_TRUE(field->GetEnabled());
  EXPECT_TRUE(field->GetHandlesEnter());
  EXPECT_FALSE(field->GetSecure());
  EXPECT_EQ(field->GetBorderKind(), BorderKind::Standard);
  EXPECT_EQ(field->GetTextColor().GetCore(), TextFieldView::GetDefaultTextColor().GetCore());
  // Same text again: the widget is not touched (its cursor stays).
  field->SetText("abc");
  native->setCursorPosition(1);
  field->SetText("abc");
  EXPECT_EQ(native->cursorPosition(), 1);
  field->SetBorderKind(BorderKind::Borderless);
  EXPECT_FALSE(native->GetBorderColorQ().has_value());
  field->SetBorderKind(BorderKind::Standard);
  EXPECT_EQ(native->GetBorderColorQ()->GetCore(), TextFieldView::GetStandardBorderColor().GetCore());
  EXPECT_EQ(native->GetBgColorQ()->GetCore(), TextFieldView::GetDefaultBackgroundColor().GetCore());
}

TEST(TextFieldViewTest, HalignmentConversions) {
  EXPECT_EQ(HalignmentToCoreTextAlignment(Halignment::Right), Qt::AlignRight);
  EXPECT_EQ(HalignmentToCoreTextAlignment(Halignment::Center), Qt::AlignHCenter);
  EXPECT_EQ(HalignmentToCoreTextAlignment(static_cast<Halignment>(7)), Qt::AlignLeft);
  EXPECT_EQ(HalignmentFromNativeTextAlignment(Qt::AlignRight | Qt::AlignTop), Halignment::Right);
  EXPECT_EQ(HalignmentFromNativeTextAlignment(Qt::AlignHCenter), Halignment::Center);
  EXPECT_EQ(HalignmentFromNativeTextAlignment(Qt::AlignLeft), Halignment::Left);
}

TEST(TextFieldViewDeathTest, MisuseStops) {
  std::shared_ptr<TextFieldView::Instance> field = TextFieldView::Make();
  EXPECT_DEATH(NativeTextFieldView(nullptr), "Check failed");
  EXPECT_DEATH(HalignmentFromNativeTextAlignment(Qt::AlignJustify), "Check failed");
  LayoutAttributeName const width = field->GetLayoutAttributes()->MakeName(StandardLayoutAttributeName::ActualWidth);
  EXPECT_DEATH(field->GetLayoutAttributeValue(width, {}, 1.0), "Check failed");
  {
    auto gone = std::make_shared<RecordingDelegate>();
    field->SetDelegate(gone);
  }
  EXPECT_DEATH(field->GetDelegate(), "Check failed");
}

// Light and dark: the background and border colours, the text drawn inside,
// and a disabled field's text dimmer than an enabled one's.
TEST(TextFieldRenderingTest, ColoursFollowTheAppearanceAndDisabledIsDimmer) {
  for (Appearance appearance : {Appearance::Default, Appearance::Dark}) {
    SCOPED_TRACE(static_cast<int>(appearance));
    Testing::ScopedAppearancePalette const scoped(appearance);
    FieldWindow window(2);
    for (size_t i = 0; i < 2; ++i) {
      window.Field(i)->SetFont(Font::MakeNamed("DejaVu Sans", 20));
      window.Field(i)->SetText("HHHHHHHH");
      window.Field(i)->SetFramePt({{10, 10 + 40.0 * i}, {200, window.Field(i)->ComputeNaturalHeightPt(1.0)}});
    }
    window.Field(1)->SetEnabled(false);
    QImage const image = window.GetNativeWindow()->grab().toImage();
    bool const dark = appearance == Appearance::Dark;
    QColor const background = dark ? QColor(0x3B3C3E) : QColor(0xFFFFFF);
    QColor const border = dark ? QColor(0x4D4D4D) : QColor(0xBDBDBD);
    QColor const text = dark ? QColor(0xE2E2E2) : QColor(0x262626);
    // Field 0 spans (10, 10) to (210, 10 + its natural height).
    EXPECT_EQ(image.pixelColor(200, 30).rgb(), background.rgb());
    EXPECT_EQ(image.pixelColor(100, 10).rgb(), border.rgb());
    EXPECT_EQ(image.pixelColor(10, 20).rgb(), border.rgb());
    // The ink nearest the text colour, in each field's text stretch.
    auto inkDistance = [&](int top) {
      int best = 1000;
      for (int y = top + 3; y < top + 21; ++y) {
        for (int x = 14; x < 120; ++x) {
          QColor const c = image.pixelColor(x, y);
          best = std::min(best, std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                                    std::abs(c.blue() - text.blue()));
        }
      }
      return best;
    };
    EXPECT_LT(inkDistance(10), 30);
    // The capitals stand on the baseline the field reports, and start at its padding.
    int lowestInk = -1;
    int leftmostInk = 1000;
    int const bottom = 10 + static_cast<int>(window.Field()->ComputeNaturalHeightPt(1.0)) - 1;
    for (int y = 11; y < bottom; ++y) {
      for (int x = 11; x < 120; ++x) {
        QColor const c = image.pixelColor(x, y);
        if (std::abs(c.red() - background.red()) > 60) {
          lowestInk = std::max(lowestInk, y);
          leftmostInk = std::min(leftmostInk, x);
        }
      }
    }
    EXPECT_EQ(lowestInk + 1, 10 + static_cast<int>(window.Field()->ComputeBaselineYPt(1.0)));
    EXPECT_NEAR(leftmostInk, 10 + window.Field()->ComputeHpaddingPt(1.0), 2.0);
    EXPECT_GT(inkDistance(50), 100);
    // Nothing drawn left of the text padding.
    EXPECT_EQ(image.pixelColor(12, 22).rgb(), background.rgb());
  }
}

}  // namespace
}  // namespace Main::Ui
