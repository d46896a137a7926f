// What the journeys share: the program driven as a user drives it, through
// what shows on the screens. Views are found by the names their screens give
// them, clicked and typed into with mouse and key events delivered to the
// widget under the pointer, panels and alerts answered as they come up, and
// folders dropped through the list's own drop path. The core is only looked
// at, never called to act.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/Instance.hpp"
#include "Support/EventLoop.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/History/ExtractionTestSupport.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/History/HistoryListCnode.hpp"
#include "Ui/History/SectionHeaderView.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/KeySetup/SettingsSection.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Navigator/NavigatorList.hpp"
#include "Ui/Places/BigButtonCnode.hpp"
#include "Ui/Places/IdleSelectionLabelCnode.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Places/PlacesRowView.hpp"
#include "Ui/Places/ResultViewsCnode.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Settings/SettingsController.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"

namespace Main::Ui::Journey {

namespace fs = std::filesystem;

// What assistive technology calls the widget: its name and role.
inline std::string DescribeForAssistiveTechnology(QWidget* widget) {
  if (widget == nullptr) {
    return "(none)";
  }
  QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(widget);
  if (access == nullptr) {
    return widget->metaObject()->className();
  }
  return access->text(QAccessible::Name).toStdString() + " (" +
         QMetaEnum::fromType<QAccessible::Role>().valueToKey(access->role()) + ")";
}

// A journey that may set up the secret key: in the private keyring, which it
// leaves without one, after the work it started.
class KeyringJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    Core::Keychain::DeleteSecretKey();
  }
  void TearDown() override {
    App::WaitForBackgroundWork(30000);
    Core::Keychain::DeleteSecretKey();
  }
};

inline Core::Instance* LookAtCore() { return App::TheInstance->GetCore(); }

// The view a screen or sheet registered under the name its layout uses.
inline View* Named(Ui::Controller* controller, char const* name) {
  auto* tables = dynamic_cast<Framer::LayoutTables*>(controller);
  if (tables == nullptr) {
    ADD_FAILURE() << "not a layout-driven screen, looking for " << name;
    return nullptr;
  }
  auto const found = tables->GetViews().find(Main::String(name));
  if (found == tables->GetViews().end() || found->second == nullptr) {
    ADD_FAILURE() << "no view named " << name;
    return nullptr;
  }
  return found->second;
}

inline void Settle(Window* window) {
  window->GetRootView()->LayoutSubtreeIfNeeded();
  QApplication::processEvents();
}

// How the journey acts: as a user with the mouse and the keyboard, or as a
// screen-reader or voice-control user does, through accessibility alone
// (press and toggle actions, the text interface, an entry's selection), where
// every control acted on must carry a name and a role of its own.
enum class Road { PointerAndKeys, Accessibility };

inline Road& CurrentRoad() {
  static Road road = Road::PointerAndKeys;
  return road;
}

inline char const* RoadName(Road road) { return road == Road::Accessibility ? "Accessibility" : "PointerAndKeys"; }

// The control assistive technology acts on for a view: the view's widget, or
// the first widget inside it that can be pressed or toggled (a captioned
// box's button).
inline QAccessibleInterface* ActionableInterfaceQ(QWidget* widget) {
  std::deque<QWidget*> queue{widget};
  while (!queue.empty()) {
    QWidget* const candidate = queue.front();
    queue.pop_front();
    QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(candidate);
    if (access != nullptr && access->actionInterface() != nullptr) {
      QStringList const actions = access->actionInterface()->actionNames();
      if (actions.contains(QAccessibleActionInterface::pressAction()) ||
          actions.contains(QAccessibleActionInterface::toggleAction())) {
        return access;
      }
    }
    for (QObject* const child : candidate->children()) {
      if (auto* const childWidget = qobject_cast<QWidget*>(child); childWidget != nullptr && !childWidget->isWindow()) {
        queue.push_back(childWidget);
      }
    }
  }
  return nullptr;
}

// What a control shows as the user's current choice: a pop-up's title, a tab
// list's selected tab. None for other controls.
inline std::optional<QString> ShownChoiceQ(QAccessibleInterface* access) {
  if (access->role() == QAccessible::ComboBox) {
    return access->text(QAccessible::Value);
  }
  if (access->role() == QAccessible::PageTabList) {
    for (int i = 0; i < access->childCount(); ++i) {
      QAccessibleInterface* const tab = access->child(i);
      if (tab != nullptr && tab->state().selected) {
        return tab->text(QAccessible::Name);
      }
    }
  }
  return std::nullopt;
}

// A name that is only the current choice tells the user the answer, not the question.
inline void ExpectNameBeyondTheChoice(QAccessibleInterface* access, std::string const& where) {
  std::optional<QString> const choice = ShownChoiceQ(access);
  if (choice && !choice->isEmpty()) {
    EXPECT_NE(access->text(QAccessible::Name), *choice)
        << "named only by its current choice, role " << static_cast<int>(access->role()) << where;
  }
}

// What the control announces must tell the user what it is.
inline void ExpectNamedControl(QAccessibleInterface* access) {
  EXPECT_FALSE(access->text(QAccessible::Name).isEmpty())
      << "a control without a name, role " << static_cast<int>(access->role());
  ExpectNameBeyondTheChoice(access, std::string());
  EXPECT_NE(access->role(), QAccessible::Client) << access->text(QAccessible::Name).toStdString();
  EXPECT_FALSE(access->state().invisible) << access->text(QAccessible::Name).toStdString();
}

// Every control the keyboard reaches in the window (a screen with its
// sidebar, a sheet) announces a name and a role of its own.
inline void ExpectEveryControlNamed(QWidget* window) {
  for (QWidget* const control : TabOrderInReadingOrder(window)) {
    QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(access, nullptr);
    EXPECT_FALSE(access->text(QAccessible::Name).isEmpty())
        << control->metaObject()->className() << " (" << typeid(*control).name() << ") in "
        << window->windowTitle().toStdString() << " at " << control->mapTo(window, QPoint()).x() << ","
        << control->mapTo(window, QPoint()).y() << " " << control->width() << "x" << control->height();
    EXPECT_NE(access->role(), QAccessible::Client) << access->text(QAccessible::Name).toStdString();
    ExpectNameBeyondTheChoice(access, " in " + window->windowTitle().toStdString());
  }
}

// A left click in the middle of the view, delivered to the widget under the
// pointer there (which hands it on to its parents when it takes no clicks);
// on the road of accessibility, the control's press (or toggle) action.
// A view that is hidden or has no size is not clicked: the user cannot.
inline bool Click(View* view) {
  if (view == nullptr) {
    return false;
  }
  if (Window* window = view->GetWindowQ()) {
    Settle(window);
  }
  QWidget* const widget = Testing::WidgetOf(view);
  if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) {
    ADD_FAILURE() << "the view to click does not show";
    return false;
  }
  if (CurrentRoad() == Road::Accessibility) {
    QAccessibleInterface* const access = ActionableInterfaceQ(widget);
    if (access == nullptr) {
      ADD_FAILURE() << "the view offers nothing to press through accessibility";
      return false;
    }
    ExpectNamedControl(access);
    ExpectEveryControlNamed(widget->window());
    QStringList const actions = access->actionInterface()->actionNames();
    access->actionInterface()->doAction(actions.contains(QAccessibleActionInterface::pressAction())
                                            ? QAccessibleActionInterface::pressAction()
                                            : QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    return true;
  }
  QPoint const middle(widget->width() / 2, widget->height() / 2);
  QWidget* target = widget->childAt(middle);
  if (target == nullptr) {
    target = widget;
  }
  Testing::SendLeftClick(target, QPointF(target->mapFrom(widget, middle)));
  QApplication::processEvents();
  return true;
}

// Replaces the field's text by typing, key by key, as the user does; on the
// road of accessibility, through the field's text interface at once, as
// dictation does.
inline void Type(View* field, std::string const& text) {
  auto* imp = dynamic_cast<TextFieldView::InstanceImp*>(field);
  ASSERT_NE(imp, nullptr) << "not a text field";
  QLineEdit* const native = imp->GetTextFieldCore()->GetNativeTextField();
  if (CurrentRoad() == Road::Accessibility) {
    QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(native);
    ASSERT_NE(access, nullptr);
    ExpectNamedControl(access);
    ASSERT_NE(access->editableTextInterface(), nullptr);
    ASSERT_NE(access->textInterface(), nullptr);
    access->editableTextInterface()->replaceText(0, access->textInterface()->characterCount(),
                                                 QString::fromStdString(text));
    QApplication::processEvents();
    return;
  }
  native->setFocus();
  native->selectAll();
  Testing::SendKey(native, Qt::Key_Backspace);
  for (QChar c : QString::fromStdString(text)) {
    Testing::SendKey(native, 0, Qt::NoModifier, QString(c));
  }
  QApplication::processEvents();
}

inline std::string TextOf(View* view) {
  if (auto* field = dynamic_cast<TextFieldView::Instance*>(view)) {
    return field->GetText().GetStdString();
  }
  if (auto* label = dynamic_cast<LabelView::Instance*>(view)) {
    return label->IsVisible() ? label->GetText().GetStdString() : "(hidden)";
  }
  return "(no text)";
}

// Picks an entry of a pop-up from the keyboard: Home, then Down; on the road
// of accessibility, with the toggle of the entry in the pop-up's list.
inline void Choose(View* popUp, int index) {
  auto* combo = qobject_cast<QComboBox*>(Testing::WidgetOf(popUp));
  ASSERT_NE(combo, nullptr) << "not a pop-up";
  if (CurrentRoad() == Road::Accessibility) {
    QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(access, nullptr);
    ExpectNamedControl(access);
    QAccessibleInterface* const list = access->child(0);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* const entry = list->child(index);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->actionInterface(), nullptr);
    entry->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_EQ(combo->currentIndex(), index);
    return;
  }
  combo->setFocus();
  Testing::SendKey(combo, Qt::Key_Home);
  for (int step = 0; step < index; ++step) {
    Testing::SendKey(combo, Qt::Key_Down);
  }
  QApplication::processEvents();
}

// A folder dragged from the file manager and dropped on the view, delivered
// as Qt delivers it: to the widget under the pointer that takes drops.
inline bool DropFolder(Window* window, View* target, std::string const& folder) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
  Settle(window);
  QWidget* const native = NativeWindowFromWindow(window);
  QWidget* const targetWidget = Testing::WidgetOf(target);
  QPoint const inWindow = targetWidget->mapTo(native, QPoint(targetWidget->width() / 2, targetWidget->height() / 2));
  bool const dropped = Testing::DropInWindow(native, inWindow, data);
  QApplication::processEvents();
  return dropped;
}

// Answers each file panel that comes up with the next path of the script,
// typing the name when the panel cannot select it (a file still to be saved).
class PanelAnswerer {
 public:
  explicit PanelAnswerer(std::deque<std::string> paths) : paths_(std::move(paths)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  std::vector<std::string> titles;
  bool Spent() const { return paths_.empty(); }

 private:
  void Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* panel = qobject_cast<QFileDialog*>(widget);
      if (panel == nullptr || !panel->isVisible() || answered_.contains(panel) || paths_.empty()) {
        continue;
      }
      answered_.append(QPointer<QFileDialog>(panel));
      titles.push_back(panel->windowTitle().toStdString());
      std::string const path = paths_.front();
      paths_.pop_front();
      fs::path const chosen(path);
      panel->setDirectory(QString::fromStdString(chosen.parent_path().string()));
      panel->selectFile(QString::fromStdString(path));
      if (panel->selectedFiles().isEmpty() || panel->acceptMode() == QFileDialog::AcceptSave) {
        if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          name->setText(QString::fromStdString(chosen.filename().string()));
        }
      }
      static_cast<QDialog*>(panel)->accept();
      return;
    }
  }

  std::deque<std::string> paths_;
  QList<QPointer<QFileDialog>> answered_;
  QTimer timer_;
};

// Runs a function on each signal it hears (a look at what the core says).
class Probe final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  explicit Probe(std::function<void(Main::String const&)> callback) : callback_(std::move(callback)) {}
  void Changeflow_HandleSignal(Changeflow::Context&, std::shared_ptr<Changeflow::NodeBase> const&,
                               Main::String const& signal, Main::String const&,
                               Changeflow::SignalData const&) override {
    callback_(signal);
  }

 private:
  std::function<void(Main::String const&)> callback_;
};

// The file-manager requests of finished extractions, recorded instead of sent.
using History::ExtractionTesting::RevealRecorder;

// The main menu's Quit, typed as Ctrl+Q in the primary window.
inline void TypeQuit(Window* window) {
  QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
  QApplication::sendEvent(NativeWindowFromWindow(window), &key);
}

// The primary window and its screens as the user sees them.
struct Screens {
  explicit Screens(App::Testing::TestInstance* app) {
    window = app->GetPrimaryWindowQ().get();
    primary = dynamic_cast<Primary::ControllerImp*>(app->GetPrimaryWindowQ()->GetPrimaryController().get());
  }

  // --- the navigator
  // Clicks the navigator's row with the title; true once its screen shows.
  bool Go(std::string const& title) {
    Settle(window);
    auto* navigator = dynamic_cast<Navigator::ControllerImp*>(primary->GetNavigator());
    auto* list = navigator == nullptr ? nullptr : dynamic_cast<List::ViewImp*>(navigator->GetListView());
    if (list == nullptr) {
      return false;
    }
    list->LayoutSubtreeIfNeeded();
    for (auto const& [position, entry] : list->GetListState().rowViews) {
      auto* row = dynamic_cast<Navigator::DefaultRowViewImp*>(entry.view.get());
      if (row != nullptr && row->GetTitleLabel()->GetText().GetStdString() == title) {
        Click(row);
        Settle(window);
        return true;
      }
    }
    ADD_FAILURE() << "no navigator row " << title;
    return false;
  }

  // --- Files
  Places::ControllerImp* Files() const { return dynamic_cast<Places::ControllerImp*>(primary->GetPlacesQ()); }
  Places::ListCnodeImp* FilesList() const { return dynamic_cast<Places::ListCnodeImp*>(Files()->GetListCnode()); }
  // The rows of the Files list, by their items' titles.
  std::vector<Places::DefaultRowViewImp*> FileRows() const {
    Places::ListView* list = FilesList()->GetListView();
    list->LayoutSubtreeIfNeeded();
    std::vector<std::pair<List::RowPosition, Places::DefaultRowViewImp*>> rows;
    for (auto const& [position, entry] : list->GetListState().rowViews) {
      if (auto* row = dynamic_cast<Places::DefaultRowViewImp*>(entry.view.get())) {
        rows.emplace_back(position, row);
      }
    }
    std::sort(rows.begin(), rows.end(), [](auto const& a, auto const& b) {
      return a.first.section != b.first.section ? a.first.section < b.first.section : a.first.row < b.first.row;
    });
    std::vector<Places::DefaultRowViewImp*> ordered;
    for (auto const& [position, row] : rows) {
      ordered.push_back(row);
    }
    return ordered;
  }
  std::vector<std::string> FileRowTitles() const {
    std::vector<std::string> titles;
    for (Places::DefaultRowViewImp* row : FileRows()) {
      titles.push_back(row->GetTitleLabel()->GetText().GetStdString());
    }
    return titles;
  }
  Places::DefaultRowViewImp* FileRow(std::string const& title) const {
    for (Places::DefaultRowViewImp* row : FileRows()) {
      if (row->GetTitleLabel()->GetText().GetStdString() == title) {
        return row;
      }
    }
    return nullptr;
  }
  std::string BigButtonFace() const {
    auto* node = dynamic_cast<Places::BigButtonCnodeImp*>(Files()->GetBigButtonCnode());
    return node->GetButton()->GetTextQ().value_or(Main::String()).GetStdString();
  }
  void ClickBigButton() const { Click(Named(Files(), "BigButton")); }
  std::string IdleLine() const {
    auto* node = dynamic_cast<Places::IdleSelectionLabelCnodeImp*>(Files()->GetIdleSelectionLabelCnode());
    return TextOf(node->GetLabel());
  }
  std::string ResultLine() const {
    auto* node = dynamic_cast<Places::ResultViewsCnodeImp*>(Files()->GetResultViewsCnode());
    return TextOf(node->GetLabel());
  }
  std::string FilesState() const { return std::string(Files()->GetMachine()->GetStateName()); }
  KeySetup::DriverImp* FilesKeySetup() const {
    return dynamic_cast<KeySetup::DriverImp*>(Files()->GetKeySetupDriverQ());
  }

  // --- History
  History::ControllerImp* HistoryScreen() const {
    return dynamic_cast<History::ControllerImp*>(primary->GetHistoryQ());
  }
  List::ViewImp* HistoryList() const {
    return dynamic_cast<History::ListCnodeImp*>(HistoryScreen()->GetListCnode())->GetListView();
  }
  std::string HistoryHeader(int64_t section) const {
    auto const& headers = HistoryList()->GetListState().headerViews;
    auto const found = headers.find(section);
    if (found == headers.end()) {
      return "(none)";
    }
    return dynamic_cast<History::DefaultSectionHeaderViewImp*>(found->second.view.get())
        ->GetLabel()
        ->GetText()
        .GetStdString();
  }
  // The History rows on screen whose backup file has the extension.
  std::vector<History::DefaultRowViewImp*> HistoryRows(std::string const& extension) const {
    Settle(window);
    HistoryList()->LayoutSubtreeIfNeeded();
    std::vector<History::DefaultRowViewImp*> found;
    for (auto const& [position, entry] : HistoryList()->GetListState().rowViews) {
      auto* row = dynamic_cast<History::DefaultRowViewImp*>(entry.view.get());
      if (row != nullptr && row->GetBackupItem().path &&
          fs::path(row->GetBackupItem().path->GetStdString()).extension() == extension) {
        found.push_back(row);
      }
    }
    return found;
  }
  // The History rows on screen whose backup belongs to one of the titled
  // items (its file name is the title, a dash and the date).
  std::vector<History::DefaultRowViewImp*> HistoryRowsOf(std::vector<std::string> const& titles) const {
    std::vector<History::DefaultRowViewImp*> found;
    for (std::string const extension : {".zip", ".encrypted"}) {
      for (History::DefaultRowViewImp* row : HistoryRows(extension)) {
        std::string const name = fs::path(row->GetBackupItem().path->GetStdString()).filename().string();
        for (std::string const& title : titles) {
          if (name.rfind(title + "-", 0) == 0 && name.size() == title.size() + 14 + extension.size()) {
            found.push_back(row);
          }
        }
      }
    }
    return found;
  }
  std::string HistoryStatus() const { return TextOf(HistoryScreen()->GetStatusLabel()); }
  std::string HistoryState() const { return std::string(HistoryScreen()->GetMachine()->GetStateName()); }
  bool WaitUntilExtractionEnds() const {
    return TestSupport::PumpEventsUntil(
        [&] { return HistoryState() == "Idle" && !LookAtCore()->GetExtractorCnode()->IsExtracting(); },
        std::chrono::seconds(30));
  }

  // --- Settings
  KeySetup::Settings::ControllerImp* KeySection() const {
    auto* settings = dynamic_cast<Settings::ControllerImp*>(primary->GetSettingsQ());
    return settings == nullptr ? nullptr
                               : dynamic_cast<KeySetup::Settings::ControllerImp*>(settings->GetKeySettingsSectionQ());
  }
  // Which of the section's groups shows: "Missing", "Present" or "Unavailable".
  std::string KeyShown() const {
    std::string shown;
    for (char const* name : {"Missing", "Present", "Unavailable"}) {
      if (KeySection()->GetFlags().at(Main::String(name))) {
        shown += name;
      }
    }
    return shown;
  }

  Window* window = nullptr;
  Primary::ControllerImp* primary = nullptr;
};

// Runs the application with the body once it has launched, then quits it
// with the main menu's Quit, also when the body stopped at a failure; a quit
// that is refused (a step that failed left a sheet or a run behind) ends the
// loop as a failure rather than waiting for the watchdog.
inline void RunScreens(std::shared_ptr<App::Testing::TestInstance> const& app,
                       std::function<void(Screens&)> const& body, int watchdogMilliseconds = 60000) {
  App::Testing::RunApplication(
      app,
      [&] {
        Screens view(app.get());
        body(view);
        TypeQuit(view.window);
        if (!TestSupport::PumpEventsUntil([&] { return app->HasAcceptedQuit(); }, std::chrono::seconds(2))) {
          ADD_FAILURE() << "Quit was refused";
          QCoreApplication::exit(1);
        }
      },
      watchdogMilliseconds);
}

// Waits for the backup run to reach the phase (the core looked at).
inline bool WaitForPhase(Core::Backuper::Phase phase) {
  return TestSupport::PumpEventsUntil([&] { return LookAtCore()->GetBackuperCnode()->GetPhase() == phase; },
                                      std::chrono::seconds(30));
}

// The names in a folder, sorted; none when it is missing.
inline std::vector<std::string> NamesIn(std::string const& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace Main::Ui::Journey
