// Tab through the screens of the running program as the keyboard does: on
// Files (with items, all selected, so that every control takes a stop), an
// item's screen, History and Settings, every stop shows its whole keyboard
// focus ring (2 points wide on every side, every pixel of it changed by 3:1
// or more, at 1 and 2 pixels per point, light and dark), however tightly its
// parent holds it and whatever lies beside it. Files starts at its first
// control in reading order, and Tab follows that order, each split control's
// main part before its menu part; the menu parts say that they open a menu.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegion>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/EventLoop.hpp"
#include "Support/FocusRingFinder.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Toolkit/Controls/KeyboardFocusFrame.hpp"
#include "Toolkit/Controls/NativeCheckboxView.hpp"
#include "Toolkit/Controls/NativeSegmentorView.hpp"
#include "Ui/Journey/JourneySupport.hpp"

// Qt's own entry for a typed key's shortcut (what its test library calls).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, QString const& text, bool autoRepeat,
                                               ushort count);

namespace Main::Ui::Journey {
namespace {

using App::Testing::PrivateHomeScope;
using App::Testing::TestInstance;

// Tab as the keyboard sends it: the shortcut map first, then the focused widget.
void PressTab(QWidget* window) {
  QWidget* receiver = QApplication::focusWidget();
  if (receiver == nullptr || receiver->window() != window) {
    receiver = window;
  }
  if (qt_sendShortcutOverrideEvent(receiver, 0, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), false, 1)) {
    return;
  }
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(receiver, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window, &release);
  QApplication::processEvents();
}

// What assistive technology calls the stop: its name and role.
std::string Describe(QWidget* widget) { return DescribeForAssistiveTechnology(widget); }

// The stops Tab visits from the focused control (or, when none is, from the
// first), in order, the focused one first, until Tab comes back to it.
std::vector<QWidget*> TabStops(QWidget* window) {
  std::vector<QWidget*> stops;
  if (QApplication::focusWidget() == nullptr || QApplication::focusWidget() == window) {
    PressTab(window);
  }
  QWidget* const first = QApplication::focusWidget();
  if (first == nullptr || first == window) {
    ADD_FAILURE() << "nothing has the focus";
    return stops;
  }
  stops.push_back(first);
  for (int i = 0; i < 80; ++i) {
    PressTab(window);
    QWidget* const next = QApplication::focusWidget();
    if (next == first || next == nullptr) {
      return stops;
    }
    stops.push_back(next);
  }
  ADD_FAILURE() << "Tab never came back to " << Describe(first);
  return stops;
}

std::vector<std::string> Describe(std::vector<QWidget*> const& stops) {
  std::vector<std::string> names;
  for (QWidget* const stop : stops) {
    names.push_back(Describe(stop));
  }
  return names;
}

// The rectangle (window points) that the stop's ring goes round: the one of
// the focus frame that rings it (the stop or, for a list, its focused row), or
// the face that a control rings in its own padding.
std::optional<QRectF> RingedRectQ(QWidget* stop, QWidget* window) {
  for (KeyboardFocusFrame* const frame : window->findChildren<KeyboardFocusFrame*>()) {
    QWidget* const control = frame->GetControlQ();
    if (frame->isVisible() && control != nullptr && (control == stop || stop->isAncestorOf(control))) {
      return frame->GetRingedRectInParent().translated(QPointF(frame->parentWidget()->mapTo(window, QPoint(0, 0))));
    }
  }
  QPointF const origin(stop->mapTo(window, QPoint(0, 0)));
  if (auto* const choice = dynamic_cast<NativeChoiceButton*>(stop)) {
    Rect const box = InsetRect(choice->ComputePaddedImageRectPt(), choice->GetImagePaddingPt());
    return QRectF(box.origin.x, box.origin.y, box.size.width, box.size.height).translated(origin);
  }
  if (auto* const segmentor = dynamic_cast<NativeSegmentorView*>(stop); segmentor != nullptr &&
                                                                        segmentor->GetSegmentCount() > 0) {
    return segmentor->ComputeSegmentRect(0)
        .united(segmentor->ComputeSegmentRect(segmentor->GetSegmentCount() - 1))
        .translated(origin);
  }
  return std::nullopt;
}

// The window's pixels round the rectangle (points), at the scale.
QImage RenderAround(QWidget* window, QRect const& area, double pixelsPerPoint) {
  QImage image((QSizeF(area.size()) * pixelsPerPoint).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelsPerPoint);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  window->render(&painter, QPoint(0, 0), QRegion(area));
  return image;
}

// Text fields and drop-downs draw their focus their own way.
bool IsLeftOut(QWidget* stop) {
  return qobject_cast<QLineEdit*>(stop) != nullptr || qobject_cast<QPlainTextEdit*>(stop) != nullptr ||
         qobject_cast<QComboBox*>(stop) != nullptr;
}

// Each stop of the window's tab order, focused by Tab, against itself
// unfocused: a ring round the rectangle it rings, 2 points wide on every
// side at 3:1 or more, at 1 and 2 pixels per point. The stops are left
// focused by Tab in turn; the focus comes back to the first.
void ExpectEveryStopRingedWhole(Window* window, std::string const& where) {
  QWidget* const native = NativeWindowFromWindow(window);
  Settle(window);
  std::vector<QWidget*> const stops = TabStops(native);
  ASSERT_FALSE(stops.empty()) << where;
  for (QWidget* const stop : stops) {
    if (IsLeftOut(stop)) {
      continue;
    }
    SCOPED_TRACE(where + ": " + Describe(stop));
    stop->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return stop->hasFocus(); }));
    Settle(window);
    std::optional<QRectF> const ringedQ = RingedRectQ(stop, native);
    if (!ringedQ) {
      ADD_FAILURE() << "nothing rings it";
      continue;
    }
    QRect const area = ringedQ->toAlignedRect().adjusted(-10, -10, 10, 10);
    for (double const pixelsPerPoint : {1.0, 2.0}) {
      SCOPED_TRACE(pixelsPerPoint);
      QImage const focused = RenderAround(native, area, pixelsPerPoint);
      stop->clearFocus();
      QApplication::processEvents();
      QImage const unfocused = RenderAround(native, area, pixelsPerPoint);
      stop->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      QRect const controlPx =
          TestSupport::PixelsOfRect(ringedQ->translated(-QPointF(area.topLeft())), pixelsPerPoint);
      int const reachPx = static_cast<int>(6 * pixelsPerPoint);
      TestSupport::FocusRingFinding const ring = TestSupport::FindFocusRing(focused, unfocused, controlPx, reachPx);
      EXPECT_GE(ring.widthPx, static_cast<int>(2 * pixelsPerPoint)) << "narrowest on the " << ring.narrowestSide;
      if (ring.widthPx > 0) {
        EXPECT_GE(ring.weakestContrast, 3.0);
      }
    }
  }
  stops.front()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
}

class TabStopsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    fs::create_directories(home.DataFolder());
    std::string places = "{\"Version\": 1, \"Places\": [";
    for (char const* title : {"Photos", "Letters"}) {
      std::string const source = home.Scratch() / title;
      fs::create_directories(source);
      Main::Testing::WriteWholeFile(source + "/note.txt", "note");
      places += std::string(places.back() == '[' ? "" : ",") + "{\"Title\": \"" + title + "\", \"SourcePath\": \"" +
                source + "\", \"DestinationPath\": \"" + std::string(home.Scratch() / "Backups") +
                "\", \"BackupKind\": \"Zip\"}";
    }
    Main::Testing::WriteWholeFile(home.PlacesFile(), places + "]}");
  }

  // Ticks every row, which enables the controls that act on the selection.
  static void SelectAllRows(Screens& view) {
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.FileRows().size() == 2; }));
    for (Places::DefaultRowViewImp* row : view.FileRows()) {
      if (!LookAtCore()->GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(row->GetPlaceId())) {
        Click(row->GetCheckbox());
      }
    }
  }

  PrivateHomeScope home;
};

TEST_F(TabStopsTest, FilesStartsAtItsFirstControlAndTabReadsEachSplitControlsMainPartBeforeItsMenu) {
  auto app = std::make_shared<TestInstance>();
  RunScreens(app, [&](Screens& view) {
    QWidget* const native = NativeWindowFromWindow(view.window);
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.FileRows().size() == 2; }));
    Settle(view.window);
    EXPECT_EQ(Describe(QApplication::focusWidget()), "Select (CheckBox)") << "where the focus starts";
    QWidget* const start = QApplication::focusWidget();
    SelectAllRows(view);
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    Settle(view.window);
    std::vector<std::string> const order = Describe(TabStops(native));
    std::vector<std::string> const expected = {
        "Select (CheckBox)", "Select Menu (ButtonMenu)", "Filter (Button)", "Filter Menu (ButtonMenu)",
        "Add (Button)", "Refresh (Button)", "Letters (CheckBox)", "Edit Letters (Button)",
        "Photos (CheckBox)", "Edit Photos (Button)", "Back Up (Button)"};
    ASSERT_GE(order.size(), expected.size()) << ::testing::PrintToString(order);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << ::testing::PrintToString(order);

    // The menu parts are menu buttons that have a pop-up.
    for (char const* name : {"SelectButton", "FilterButton"}) {
      QList<QAbstractButton*> const parts = Testing::WidgetOf(Named(view.Files(), name))->findChildren<QAbstractButton*>();
      int menus = 0;
      for (QAbstractButton* const part : parts) {
        QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(part);
        ASSERT_NE(access, nullptr);
        bool const opensMenu = access->text(QAccessible::Name).endsWith(QStringLiteral(" Menu"));
        menus += opensMenu ? 1 : 0;
        EXPECT_EQ(access->role() == QAccessible::ButtonMenu, opensMenu) << Describe(part);
        EXPECT_EQ(static_cast<bool>(access->state().hasPopup), opensMenu) << Describe(part);
      }
      EXPECT_EQ(menus, 1) << name;
    }
  });
}

TEST_F(TabStopsTest, EveryStopOfEveryScreenShowsItsWholeRingInLightAndDark) {
  auto app = std::make_shared<TestInstance>();
  RunScreens(
      app,
      [&](Screens& view) {
        SelectAllRows(view);
        for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
          Testing::ScopedAppearancePalette const palette(appearance);
          std::string const look = appearance == Appearance::Dark ? " (dark)" : " (light)";
          ASSERT_TRUE(view.Go("Files"));
          ExpectEveryStopRingedWhole(view.window, "Files" + look);
          Places::DefaultRowViewImp* const row = view.FileRow("Letters");
          ASSERT_NE(row, nullptr);
          ASSERT_TRUE(Click(row->GetDetailsButton()));
          Ui::Controller* const item = view.Files()->GetExistingPlaceControllerQ();
          ASSERT_NE(item, nullptr);
          ExpectEveryStopRingedWhole(view.window, "Letters" + look);
          ASSERT_TRUE(Click(Named(item, "BackButton")));
          ASSERT_TRUE(TestSupport::PumpEventsUntil(
              [&] { return Testing::WidgetOf(view.FilesList()->GetListView())->isVisible(); }));
          ASSERT_TRUE(view.Go("History"));
          ExpectEveryStopRingedWhole(view.window, "History" + look);
          ASSERT_TRUE(view.Go("Settings"));
          ExpectEveryStopRingedWhole(view.window, "Settings" + look);
        }
      },
      180000);
}

}  // namespace
}  // namespace Main::Ui::Journey
