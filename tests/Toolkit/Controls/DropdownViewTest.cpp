// The drop-down: what its core pushes to the native drop-down, the rule that
// reports only the user's choices (mouse and keyboard) and never the
// program's, titles and selection, the metrics behind its layout attributes,
// accessibility, broken preconditions, and how it looks in light and dark.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/DropdownView.hpp"
#include "Toolkit/Controls/PixelLightness.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;

// What the core pushed into its native drop-down, and how often it measured it.
struct Probe {
  std::vector<std::string> pushes;
  int measurements = 0;
};

class ProbedNativeDropdown : public NativeDropdownView {
 public:
  ProbedNativeDropdown(Delegate* delegate, Probe* probe) : NativeDropdownView(delegate), probe_(probe) {}
  void ApplyTitles(std::vector<String> const& titles) override {
    probe_->pushes.push_back("titles " + std::to_string(titles.size()));
    NativeDropdownView::ApplyTitles(titles);
  }
  void SelectItemAtIndex(int64_t index) override {
    probe_->pushes.push_back("select " + std::to_string(index));
    NativeDropdownView::SelectItemAtIndex(index);
  }
  void ResetOldSelectedItemIndexQmo() override {
    probe_->pushes.push_back("reset");
    NativeDropdownView::ResetOldSelectedItemIndexQmo();
  }
  void SetEnabled(bool enabled) override {
    probe_->pushes.push_back(enabled ? "enabled" : "disabled");
    NativeDropdownView::SetEnabled(enabled);
  }
  double ComputeIntrinsicHeightPt() override {
    ++probe_->measurements;
    return NativeDropdownView::ComputeIntrinsicHeightPt();
  }

 private:
  Probe* probe_;
};

NativeViewProtocol* MakeProbedNative(DropdownView::CoreImp* core, Probe* probe) {
  return new ProbedNativeDropdown(core, probe);
}

using ProbedDropdown =
    Testing::ProbedControl<DropdownView::InstanceImp, DropdownView::CoreImp, Probe, MakeProbedNative>;

// Records each report with the selection the drop-down answered at that moment.
class RecordingDelegate : public DropdownView::Delegate {
 public:
  void HandleDropdownSelectionChanged(DropdownView::Instance* sender) override {
    lastSender = sender;
    std::optional<int64_t> const index = sender->GetSelectedIndexQ();
    reports.push_back(index ? *index : -1);
  }
  std::vector<int64_t> reports;
  DropdownView::Instance* lastSender = nullptr;
};

// A window showing one drop-down at (10, 10), 160 points wide.
struct ShownDropdown {
  explicit ShownDropdown(std::vector<char const*> const& texts = {"Keep 1", "Keep 2", "Keep 3", "Keep 5"}) {
    dropdown->SetTitles(Testing::MakeStrings(texts));
    dropdown->SetFramePt({{10, 10}, {160, dropdown->ComputeNaturalHeightPt(1)}});
    root->AddSubviewPtr(dropdown.get());
    window->SetContentSizePt({200, 60});
    window->SetRootViewQ(root);
    window->GetNativeWindow()->show();
    QApplication::processEvents();
  }
  ~ShownDropdown() {
    Native()->hidePopup();
    QApplication::processEvents();
  }
  NativeDropdownView* Native() const { return static_cast<NativeDropdownView*>(Testing::WidgetOf(dropdown.get())); }

  Testing::AnimatorScope animator;
  Testing::Log log;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  std::shared_ptr<DropdownView::Instance> dropdown = DropdownView::Make();
};

// Opens the pop-up and clicks the item at the index, as a user would.
void ChooseWithMouse(NativeDropdownView* native, int index) {
  native->showPopup();
  QApplication::processEvents();
  QAbstractItemView* const list = native->view();
  ASSERT_TRUE(list->isVisible());
  QPoint const center = list->visualRect(list->model()->index(index, 0)).center();
  Testing::SendLeftMouse(list->viewport(), QEvent::MouseMove, center);
  Testing::SendLeftClick(list->viewport(), center);
  QApplication::processEvents();
}

// Opens the pop-up with Space, walks down the steps and picks with Return.
void ChooseWithKeyboard(NativeDropdownView* native, int steps) {
  Testing::SendKey(native, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::processEvents();
  QAbstractItemView* const list = native->view();
  ASSERT_TRUE(list->isVisible());
  for (int step = 0; step < steps; ++step) {
    Testing::SendKey(list, Qt::Key_Down);
  }
  Testing::SendKey(list, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::processEvents();
}

double AttributeValue(DropdownView::Instance& dropdown, Name name, double pixelsPerPoint) {
  return dropdown.GetLayoutAttributeValue(dropdown.GetLayoutAttributes()->MakeName(name), {}, pixelsPerPoint);
}

TEST(DropdownViewTest, StartsEmptyAndPushesTitlesEnabledAndSelection) {
  Testing::AnimatorScope animator;
  Probe probe;
  std::shared_ptr<ProbedDropdown> dropdown = MakeShared<ProbedDropdown>(&probe);
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"titles 0", "enabled", "select -1", "reset"}));
  EXPECT_TRUE(dropdown->IsEnabled());
  EXPECT_FALSE(dropdown->GetSelectedIndexQ());
  EXPECT_TRUE(dropdown->GetTitles().empty());
  EXPECT_EQ(dropdown->GetDelegate(), nullptr);
  auto* native = static_cast<NativeDropdownView*>(Testing::WidgetOf(dropdown.get()));
  EXPECT_EQ(native->GetOldSelectedItemIndexQmo(), -1);

  // Unchanged values push nothing; no selection on no titles is fine.
  probe.pushes.clear();
  dropdown->SetEnabled(true);
  dropdown->SetSelectedIndexQ(std::nullopt);
  EXPECT_TRUE(probe.pushes.empty());

  dropdown->SetEnabled(false);
  dropdown->SetTitles(Testing::MakeStrings({"Zip", "Encrypted", "Other"}));
  dropdown->SetSelectedIndexQ(2);
  dropdown->SetSelectedIndexQ(2);
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"disabled", "titles 3", "select -1", "reset", "select 2", "reset"}));
  EXPECT_FALSE(native->isEnabled());
  EXPECT_EQ(native->currentText(), QStringLiteral("Other"));

  // The same titles are shown anew with the stored selection.
  probe.pushes.clear();
  dropdown->SetTitles(Testing::MakeStrings({"Zip", "Encrypted", "Other"}));
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"titles 3", "select 2", "reset"}));
  EXPECT_EQ(dropdown->GetSelectedIndexQ(), 2);

  // Fewer titles than the selection needs: nothing is selected any more.
  probe.pushes.clear();
  dropdown->SetTitles(Testing::MakeStrings({"Zip", "Encrypted"}));
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"titles 2", "select -1", "reset"}));
  EXPECT_FALSE(dropdown->GetSelectedIndexQ());
  EXPECT_EQ(native->currentIndex(), -1);
  EXPECT_TRUE(native->currentText().isEmpty());
  EXPECT_EQ(native->count(), 2);

  // A selection still inside the new titles stays.
  dropdown->SetSelectedIndexQ(1);
  dropdown->SetTitles(Testing::MakeStrings({"A", "B", "C"}));
  EXPECT_EQ(dropdown->GetSelectedIndexQ(), 1);
  EXPECT_EQ(native->currentText(), QStringLiteral("B"));
  EXPECT_EQ(dropdown->GetTitles().size(), 3u);
}

TEST(DropdownViewTest, UserChoicesReportOnceAndTheProgramsNever) {
  ShownDropdown shown;
  auto delegate = std::make_shared<RecordingDelegate>();
  shown.dropdown->SetDelegate(delegate);
  EXPECT_EQ(shown.dropdown->GetDelegate(), delegate);
  NativeDropdownView* const native = shown.Native();

  // Programmatic selections and titles are no choices.
  shown.dropdown->SetSelectedIndexQ(2);
  shown.dropdown->SetTitles(Testing::MakeStrings({"Keep 1", "Keep 2", "Keep 3", "Keep 5", "Keep 10"}));
  shown.dropdown->SetTitles(Testing::MakeStrings({"Keep 1", "Keep 2"}));
  shown.dropdown->SetSelectedIndexQ(1);
  shown.dropdown->SetTitles(Testing::MakeStrings({"Keep 1", "Keep 2", "Keep 3", "Keep 5"}));
  shown.dropdown->SetSelectedIndexQ(2);
  EXPECT_TRUE(delegate->reports.empty());

  // Choosing the selected item says nothing; another one reports once, and
  // the drop-down already answers it.
  ChooseWithMouse(native, 2);
  EXPECT_TRUE(delegate->reports.empty());
  ChooseWithMouse(native, 0);
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{0}));
  EXPECT_EQ(delegate->lastSender, shown.dropdown.get());

  ChooseWithKeyboard(native, 3);
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{0, 3}));
  ChooseWithKeyboard(native, 0);
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{0, 3}));

  // Up and Down on the closed drop-down pick the neighbour.
  Testing::SendKey(native, Qt::Key_Up);
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{0, 3, 2}));
  EXPECT_EQ(shown.dropdown->GetSelectedIndexQ(), 2);

  // The wheel leaves the choice alone.
  QPointF const center(native->width() * 0.5, native->height() * 0.5);
  QWheelEvent wheel(center, native->mapToGlobal(center), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(native, &wheel);
  EXPECT_EQ(shown.dropdown->GetSelectedIndexQ(), 2);

  // After no selection by the program, a choice of any item reports.
  shown.dropdown->SetSelectedIndexQ(std::nullopt);
  ChooseWithMouse(native, 1);
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{0, 3, 2, 1}));

  // A cleared delegate hears nothing, and the selection still follows the user.
  shown.dropdown->SetDelegate(nullptr);
  ChooseWithMouse(native, 3);
  EXPECT_EQ(delegate->reports.size(), 4u);
  EXPECT_EQ(shown.dropdown->GetSelectedIndexQ(), 3);
}

TEST(DropdownViewTest, NativeReportsOnlyChangesOfTheIndexItKnows) {
  struct CountingNativeDelegate : NativeDropdownView::Delegate {
    void HandleNativeSelection() override { ++reports; }
    int reports = 0;
  } delegate;
  NativeDropdownView native(&delegate);
  native.ApplyTitles(Testing::MakeStrings({"A", "B", "C"}));
  // Titles neither select nor touch the remembered index (0 from the start).
  EXPECT_EQ(native.GetOldSelectedItemIndexQmo(), 0);
  native.SelectItemAtIndex(2);
  native.ResetOldSelectedItemIndexQmo();
  native.ApplyTitles(Testing::MakeStrings({"A", "B", "C", "D"}));
  EXPECT_EQ(native.GetOldSelectedItemIndexQmo(), 2);
  EXPECT_EQ(native.GetNumberOfItems(), 4);

  native.SelectItemAtIndex(2);
  native.ResetOldSelectedItemIndexQmo();
  Q_EMIT native.activated(2);
  EXPECT_EQ(delegate.reports, 0);
  native.setCurrentIndex(0);
  Q_EMIT native.activated(0);
  EXPECT_EQ(delegate.reports, 1);
  Q_EMIT native.activated(0);
  EXPECT_EQ(delegate.reports, 1);
  // A program change without the reset is still only seen at the user's next pick.
  native.SelectItemAtIndex(-1);
  EXPECT_EQ(native.GetIndexOfSelectedItem(), -1);
  EXPECT_EQ(delegate.reports, 1);
}

TEST(DropdownViewTest, MetricsAreCachedPerScaleAndGiveTheLayoutAttributes) {
  Testing::AnimatorScope animator;
  Probe probe;
  std::shared_ptr<ProbedDropdown> dropdown = MakeShared<ProbedDropdown>(&probe);
  dropdown->SetTitles(Testing::MakeStrings({"Keep 1", "Keep 10"}));
  double const height = dropdown->ComputeNaturalHeightPt(2);
  dropdown->ComputeNaturalHeightPt(2.0005);  // within the tolerance: the same scale
  AttributeValue(*dropdown, Name::Nh, 2);
  // Titles and the enabled flag keep the metrics.
  dropdown->SetTitles(Testing::MakeStrings({"Zip"}));
  dropdown->SetEnabled(false);
  AttributeValue(*dropdown, Name::ActualNh, 2);
  EXPECT_EQ(probe.measurements, 1);
  dropdown->ComputeNaturalHeightPt(1);
  EXPECT_EQ(probe.measurements, 2);

  std::shared_ptr<LayoutAttributes> const attributes = dropdown->GetLayoutAttributes();
  EXPECT_EQ(attributes, DropdownView::Make()->GetLayoutAttributes());  // one shared set
  for (Name const name : {Name::ActualNh, Name::NPaddingLeftInt, Name::NPaddingRightInt, Name::NPaddingTopInt,
                          Name::NPaddingBottomInt, Name::Nh, Name::NBaselineInt, Name::BaselineExt}) {
    EXPECT_TRUE(attributes->HasAttribute(attributes->MakeName(name))) << static_cast<int>(name);
  }
  // No natural width: the layout gives it.
  EXPECT_FALSE(attributes->HasAttribute(attributes->MakeName(Name::ActualNw)));
  EXPECT_FALSE(attributes->HasAttribute(attributes->MakeName(Name::Nw)));

  QWidget* const native = Testing::WidgetOf(dropdown.get());
  EXPECT_EQ(height, native->sizeHint().height());
  EXPECT_EQ(AttributeValue(*dropdown, Name::ActualNh, 2), height);
  EXPECT_DOUBLE_EQ(AttributeValue(*dropdown, Name::Nh, 2) + AttributeValue(*dropdown, Name::NPaddingTopInt, 2) +
                       AttributeValue(*dropdown, Name::NPaddingBottomInt, 2),
                   height);
  double const baseline = AttributeValue(*dropdown, Name::NBaselineInt, 2);
  EXPECT_GT(baseline, height * 0.5);
  EXPECT_LT(baseline, height);
  EXPECT_DOUBLE_EQ(baseline * 2, std::round(baseline * 2));  // on the pixel grid
}

TEST(DropdownViewTest, TakesTheFocusAndAnnouncesTheShownTitle) {
  ShownDropdown shown({"Zip", "Encrypted"});
  shown.dropdown->SetSelectedIndexQ(1);
  NativeDropdownView* const native = shown.Native();
  EXPECT_EQ(native->focusPolicy(), Qt::StrongFocus);
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(native);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Encrypted"));
  // Screen readers on this desktop read the name: the title shown.
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Encrypted"));
  EXPECT_TRUE(accessible->state().focusable);
  EXPECT_FALSE(accessible->state().disabled);
  shown.dropdown->SetSelectedIndexQ(0);
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Zip"));
  shown.dropdown->SetEnabled(false);
  EXPECT_TRUE(accessible->state().disabled);
}

// The label in front names the drop-down (as it names a text field); what it
// shows stays its value, and its list of entries, its actions and its states
// are a combo box's.
TEST(DropdownViewTest, ANameGivenIsItsNameAndTheShownTitleItsValue) {
  ShownDropdown shown({"Zip", "Encrypted"});
  shown.dropdown->SetSelectedIndexQ(1);
  NativeDropdownView* const native = shown.Native();
  SetAccessibleName(shown.dropdown.get(), String("Back up as"));
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(native);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Back up as"));
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Encrypted"));
  EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
  ASSERT_EQ(accessible->childCount(), 1);
  QAccessibleInterface* const list = accessible->child(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->object(), native->view());
  EXPECT_EQ(accessible->indexOfChild(list), 0);
  EXPECT_EQ(list->childCount(), 2);
  EXPECT_TRUE(accessible->state().expandable);
  EXPECT_FALSE(accessible->state().expanded);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(native->view()->isVisible());
  EXPECT_TRUE(accessible->state().expanded);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(native->view()->isVisible());
  // The name taken back, the title shown names it again.
  SetAccessibleName(shown.dropdown.get(), String());
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Encrypted"));
}

// What assistive technology reads of the drop-down: its name and the entry
// its text shows, and the entries its list marks selected.
struct Reading {
  std::string name;
  std::string text;
  std::vector<std::string> selectedEntries;
  friend bool operator==(Reading const&, Reading const&) = default;
  friend std::ostream& operator<<(std::ostream& out, Reading const& reading) {
    out << "name '" << reading.name << "', text '" << reading.text << "', selected {";
    for (std::string const& entry : reading.selectedEntries) {
      out << " '" << entry << "'";
    }
    return out << " }";
  }
};

Reading Read(NativeDropdownView* native) {
  Reading reading;
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(native);
  reading.name = accessible->text(QAccessible::Name).toStdString();
  if (QAccessibleTextInterface* const text = accessible->textInterface()) {
    reading.text = text->text(0, text->characterCount()).toStdString();
  } else {
    reading.text = "(no text)";
  }
  QAccessibleInterface* const list = accessible->child(0);
  for (int i = 0; list != nullptr && i < list->childCount(); ++i) {
    if (list->child(i)->state().selected) {
      reading.selectedEntries.push_back(list->child(i)->text(QAccessible::Name).toStdString());
    }
  }
  return reading;
}

// Screen readers read a combo box as its label and the entry it shows: the
// name given stays the name, the text is the entry shown and the list marks
// it, after a change by any road.
TEST(DropdownViewTest, ReadsAsItsNameAndTheShownEntryAfterEveryChange) {
  ShownDropdown shown;
  auto delegate = std::make_shared<RecordingDelegate>();
  shown.dropdown->SetDelegate(delegate);
  shown.dropdown->SetSelectedIndexQ(1);
  SetAccessibleName(shown.dropdown.get(), String("Keep"));
  NativeDropdownView* const native = shown.Native();
  QApplication::setActiveWindow(shown.window->GetNativeWindow());
  native->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(native->hasFocus());
  EXPECT_EQ(Read(native), (Reading{"Keep", "Keep 2", {"Keep 2"}}));

  struct Case {
    char const* road;
    std::function<void()> change;
    char const* shown;
  };
  Case const cases[] = {
      {"Down while closed", [&] { Testing::SendKey(native, Qt::Key_Down); }, "Keep 3"},
      {"Up while closed", [&] { Testing::SendKey(native, Qt::Key_Up); }, "Keep 2"},
      {"a click in the open list", [&] { ChooseWithMouse(native, 3); }, "Keep 5"},
      {"the entry's toggle through accessibility",
       [&] {
         QAccessibleInterface* const entry = QAccessible::queryAccessibleInterface(native)->child(0)->child(0);
         entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
       },
       "Keep 1"},
      {"keys in the open list", [&] { ChooseWithKeyboard(native, 2); }, "Keep 3"},
      {"the program", [&] { shown.dropdown->SetSelectedIndexQ(1); }, "Keep 2"},
  };
  for (Case const& c : cases) {
    c.change();
    QApplication::processEvents();
    EXPECT_EQ(Read(native), (Reading{"Keep", c.shown, {c.shown}})) << c.road;
  }
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{2, 1, 3, 0, 2}));
}

// Counts the key presses that reach a widget.
class KeyPressCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    presses += event->type() == QEvent::KeyPress ? 1 : 0;
    return false;
  }
  int presses = 0;
};

TEST(DropdownViewTest, ReturnThatPicksInThePopUpGoesNoFurther) {
  ShownDropdown shown;
  auto delegate = std::make_shared<RecordingDelegate>();
  shown.dropdown->SetDelegate(delegate);
  NativeDropdownView* const native = shown.Native();
  KeyPressCounter counter;
  native->installEventFilter(&counter);
  native->showPopup();
  QApplication::processEvents();
  ASSERT_TRUE(native->view()->isVisible());
  native->view()->setCurrentIndex(native->view()->model()->index(2, 0));
  // Qt picks and closes at the shortcut override; the key press that follows
  // would go on to the window's default button.
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(native->view(), &override);
  EXPECT_FALSE(native->view()->isVisible());
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{2}));
  // Offered again to the window the pop-up closed over, the key is taken
  // there, so that no shortcut acts on it.
  QKeyEvent again(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  again.ignore();
  QApplication::sendEvent(shown.window->GetNativeWindow(), &again);
  EXPECT_TRUE(again.isAccepted());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(native, &press);
  EXPECT_EQ(counter.presses, 0);
  // The next Return is the window's again.
  QKeyEvent next(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(native, &next);
  EXPECT_EQ(counter.presses, 1);
}

TEST(DropdownViewTest, SelectingAnEntryThroughAccessibilityIsAChoice) {
  ShownDropdown shown;
  auto delegate = std::make_shared<RecordingDelegate>();
  shown.dropdown->SetDelegate(delegate);
  shown.dropdown->SetSelectedIndexQ(0);
  NativeDropdownView* const native = shown.Native();
  // What an entry's toggle does through accessibility while the list is closed.
  native->view()->selectionModel()->select(native->view()->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(shown.dropdown->GetSelectedIndexQ(), std::optional<int64_t>(3));
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{3}));
  // The entry already shown is no new choice.
  native->view()->selectionModel()->select(native->view()->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(delegate->reports, (std::vector<int64_t>{3}));
}

TEST(DropdownViewDeathTest, BrokenPreconditionsStopTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<DropdownView::Instance> dropdown = DropdownView::Make();
  dropdown->SetTitles(Testing::MakeStrings({"A", "B"}));
  auto gone = std::make_shared<RecordingDelegate>();
  std::shared_ptr<DropdownView::Instance> orphaned = DropdownView::Make();
  orphaned->SetTitles(Testing::MakeStrings({"A", "B"}));
  orphaned->SetDelegate(gone);
  gone.reset();
  std::shared_ptr<LayoutAttributes> const attributes = dropdown->GetLayoutAttributes();
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"index equal to the number of titles", [&] { dropdown->SetSelectedIndexQ(2); }},
      {"negative index", [&] { dropdown->SetSelectedIndexQ(-1); }},
      {"index on no titles", [] { DropdownView::Make()->SetSelectedIndexQ(0); }},
      {"natural width", [&] { dropdown->GetLayoutAttributeValue(attributes->MakeName(Name::ActualNw), {}, 1); }},
      {"frame attribute", [&] { dropdown->GetLayoutAttributeValue(attributes->MakeName(Name::ActualX), {}, 1); }},
      {"delegate gone, asked", [&] { orphaned->GetDelegate(); }},
      {"delegate gone, user's choice",
       [&] {
         auto* native = static_cast<NativeDropdownView*>(Testing::WidgetOf(orphaned.get()));
         native->setCurrentIndex(1);
         Q_EMIT native->activated(1);
       }},
      {"native drop-down without delegate", [] { NativeDropdownView native(nullptr); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

using Testing::Lightness;
using Testing::StrongestStrokeLightness;

TEST(DropdownRenderingTest, TitleIsReadableInsideTheFrameInBothAppearances) {
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    Testing::ScopedAppearancePalette const scope(appearance);
    ShownDropdown shown({"Encrypted", "Zip"});
    shown.Native()->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    shown.root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
    QApplication::processEvents();
    QRect const frame = shown.Native()->geometry();
    // The title's part of the face: clear of the frame and of the arrow at the right.
    QRect const titleArea(frame.left() + 6, frame.top() + 4, frame.width() / 2, frame.height() - 8);
    auto render = [&] { return shown.window->GetNativeWindow()->grab().toImage(); };

    QImage image = render();
    int const windowLightness = Lightness(image.pixelColor(frame.right() + 6, frame.center().y()));
    int const faceLightness = Lightness(image.pixelColor(frame.left() + 3, frame.top() + 3));
    // Nothing selected: an empty face.
    EXPECT_LE(std::abs(StrongestStrokeLightness(image, titleArea, faceLightness) - faceLightness), 12);
    shown.dropdown->SetSelectedIndexQ(0);
    image = render();
    int const enabledStroke = StrongestStrokeLightness(image, titleArea, faceLightness);
    shown.dropdown->SetEnabled(false);
    image = render();
    int const disabledStroke = StrongestStrokeLightness(image, titleArea, faceLightness);
    Testing::ExpectReadableTitle(appearance, windowLightness, faceLightness, enabledStroke, disabledStroke);
    // Nothing drawn beyond the frame.
    EXPECT_EQ(StrongestStrokeLightness(image, QRect(frame.right() + 2, frame.top(), 20, frame.height()),
                                       windowLightness),
              windowLightness);
  }
}

}  // namespace
}  // namespace Main::Ui
