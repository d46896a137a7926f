// The common behaviour of every native view: press reports to the window and
// its focus rule, hit testing by mode and lock, drop targets, layout hooks,
// geometry reports, ancestors told of a finished press, the tab order, and the
// scroll helpers.
#include "Toolkit/View/NativeView.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Support/EventLoop.hpp"
#include "Toolkit/View/DropTarget.hpp"
#include "Toolkit/View/NativeHelpers.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::Log;

// What a test view's native widget and core answer, and what they saw.
struct Probe {
  Probe(char const* probeName, Log* probeLog = nullptr) : name(probeName), log(probeLog) {}
  std::string name;
  Log* log = nullptr;
  bool tracks = false;
  bool windowMoving = false;
  bool resigns = true;  // the core's answer when a press elsewhere may end its focus
  std::vector<View*> asked;  // the pressed views the core was asked about
  DropTarget* dropTarget = nullptr;
};

template <class W>
class ProbeNative : public NativeViewOf<W> {
 public:
  explicit ProbeNative(Probe* probe) : probe_(probe) {}
  bool TracksMousePresses() override { return probe_->tracks; }
  bool IsWindowMovingPossibleAndEnabled() override { return probe_->windowMoving; }
  void HandleSubviewMousePressEnded() override { Write("press ended "); }
  void LayOutSubviews() override { Write("lay out "); }

 private:
  void Write(std::string const& what) {
    if (probe_->log != nullptr) {
      probe_->log->push_back(what + probe_->name);
    }
  }
  Probe* probe_;
};

enum class Kind { Plain, Text };

class ProbeCore : public ViewCoreImp {
 public:
  ProbeCore(ViewCoreDelegate* delegate, Probe* probe, Kind kind) : ViewCoreImp(delegate), probe_(probe), kind_(kind) {}
  NativeViewProtocol* MakeNativeView() override {
    if (kind_ == Kind::Text) {
      return new ProbeNative<QLineEdit>(probe_);
    }
    return new ProbeNative<QWidget>(probe_);
  }
  void HandleLayout(double pixelsPerPoint) override {
    ViewCoreImp::HandleLayout(pixelsPerPoint);
    if (probe_->log != nullptr) {
      probe_->log->push_back("core layout " + probe_->name);
    }
  }
  bool ShouldResignFirstResponderOnMouseDown(View* clickedView) override {
    probe_->asked.push_back(clickedView);
    return probe_->resigns;
  }

 private:
  Probe* probe_;
  Kind kind_;
};

class ProbeView : public ViewImp {
 public:
  ProbeView(Probe* probe, Kind kind) : probe_(probe), kind_(kind) {}
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override { return nullptr; }
  double GetLayoutAttributeValue(LayoutAttributeName const&, std::unordered_map<LayoutAttributeName, double> const&,
                                 double) override {
    return 0;
  }
  DropTarget* GetDropTargetQ() override { return probe_->dropTarget; }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<ProbeCore>(coreDelegate, probe_, kind_);
  }

 private:
  Probe* probe_;
  Kind kind_;
};

std::shared_ptr<View> MakeProbeView(Probe* probe, Kind kind = Kind::Plain) {
  std::shared_ptr<ProbeView> view = MakeShared<ProbeView>(probe, kind);
  return view;
}

NativeViewProtocol* NativeOf(std::shared_ptr<View> const& view) {
  return ViewCoreImp::FromView(view.get())->GetNativeViewProtocol();
}

// A window with a root view and a focused text field in its lower right corner.
class NativeViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->SetContentSizePt({200, 200});
    window->SetRootViewQ(root);
    Add(root, field, {{150, 150}, {40, 20}});
    Top()->show();
    QApplication::setActiveWindow(Top());
    Testing::WidgetOf(field)->setFocus();
    ASSERT_TRUE(Testing::WidgetOf(field)->hasFocus());
  }

  static void Add(std::shared_ptr<View> const& parent, std::shared_ptr<View> const& child, Rect frame) {
    parent->AddSubviewPtr(child.get());
    child->SetFramePt(frame);
  }

  QWidget* Top() { return window->GetNativeWindow(); }

  // Delivers a mouse event as a window does: to the widget Qt finds under the
  // point (which honours transparency and masks), or to the widget that took
  // the press while a button is held; Qt passes it up while it is ignored.
  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint point) {
    QWidget* top = Top();
    QWidget* target = grabber_.data();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || target == nullptr) {
      target = top->childAt(point);
      if (target == nullptr) {
        target = top;
      }
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      grabber_ = target;
      buttons_ |= button;
    } else if (type == QEvent::MouseButtonRelease) {
      buttons_ &= ~button;
    }
    QMouseEvent event(type, QPointF(target->mapFrom(top, point)), QPointF(top->mapToGlobal(point)), button, buttons_,
                      Qt::NoModifier);
    event.setTimestamp(++timestamp_);
    QApplication::sendEvent(target, &event);
    if (buttons_ == Qt::NoButton) {
      grabber_ = nullptr;
    }
  }
  void Click(QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonPress, button, point);
    Mouse(QEvent::MouseButtonRelease, button, point);
  }

  Testing::AnimatorScope animator;
  Log log;
  Probe rootProbe{"root", &log};
  Probe fieldProbe{"field", &log};
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = MakeProbeView(&rootProbe);
  std::shared_ptr<View> field = MakeProbeView(&fieldProbe, Kind::Text);

 private:
  QPointer<QWidget> grabber_;
  Qt::MouseButtons buttons_;
  quint64 timestamp_ = 0;
};

// Below the view under test lies `below`; the view holds two overlapping
// subviews, `back` and, in front of it, `front`:
//   below (90,90)-(110,110); view (20,20)-(120,120);
//   back (30,30)-(60,60); front (45,45)-(75,75), in window coordinates.
class HitTestingTest : public NativeViewWindowTest {
 protected:
  void SetUp() override {
    NativeViewWindowTest::SetUp();
    Add(root, below, {{90, 90}, {20, 20}});
    Add(root, view, {{20, 20}, {100, 100}});
    Add(view, back, {{10, 10}, {30, 30}});
    Add(view, front, {{25, 25}, {30, 30}});
    fieldProbe.resigns = false;  // the field only records where each press landed
  }

  std::string PressedAt(QPoint point) {
    fieldProbe.asked.clear();
    Click(point);
    std::map<View*, std::string> const names = {{root.get(), "root"},   {below.get(), "below"}, {view.get(), "view"},
                                                {back.get(), "back"},   {front.get(), "front"}};
    std::string pressed;
    for (View* asked : fieldProbe.asked) {
      pressed += (pressed.empty() ? "" : "+") + names.at(asked);
    }
    return pressed;
  }

 public:
  Probe belowProbe{"below"};
  Probe viewProbe{"view"};
  Probe backProbe{"back"};
  Probe frontProbe{"front"};
  std::shared_ptr<View> below = MakeProbeView(&belowProbe);
  std::shared_ptr<View> view = MakeProbeView(&viewProbe);
  std::shared_ptr<View> back = MakeProbeView(&backProbe);
  std::shared_ptr<View> front = MakeProbeView(&frontProbe);
};

TEST_F(HitTestingTest, PressesLandWhereModeAndLockSend) {
  QPoint const bare{100, 100};      // the view's own area, over `below`
  QPoint const backOnly{35, 35};    // only `back`
  QPoint const overlap{50, 50};     // `back` under `front`
  QPoint const frontOnly{70, 70};   // only `front`
  QPoint const outside{10, 10};     // the root alone
  struct Case {
    char const* what;
    uint32_t mode;
    bool lock;
    std::function<void(HitTestingTest*)> setUp;
    QPoint point;
    char const* pressed;
  };
  auto const none = [](HitTestingTest*) {};
  auto const backTracks = [](HitTestingTest* t) { t->backProbe.tracks = true; };
  auto const backHidden = [](HitTestingTest* t) { t->back->SetVisible(false); };
  auto const frontTransparent = [](HitTestingTest* t) { t->front->SetHitTestingMode(1); };
  Case const cases[] = {
      {"standard: the view", 0, false, none, bare, "view"},
      {"standard: a subview", 0, false, none, backOnly, "back"},
      {"standard: the front-most subview", 0, false, none, overlap, "front"},
      {"standard: outside", 0, false, none, outside, "root"},
      {"locked: the view keeps a subview's press", 0, true, none, backOnly, "view"},
      {"locked: its own area", 0, true, none, bare, "view"},
      {"locked: a subview that tracks presses", 0, true, backTracks, backOnly, "back"},
      {"locked: outside", 0, true, none, outside, "root"},
      {"transparent: what lies below", 1, false, none, bare, "below"},
      {"transparent: subviews too", 1, false, none, backOnly, "root"},
      {"transparent and locked: still transparent", 1, true, none, bare, "below"},
      {"subviews only: own area to what lies below", 2, false, none, bare, "below"},
      {"subviews only: a subview", 2, false, none, backOnly, "back"},
      {"subviews only: the front-most subview", 2, false, none, overlap, "front"},
      {"subviews only: outside", 2, false, none, outside, "root"},
      {"subviews only: a hidden subview takes nothing", 2, false, backHidden, backOnly, "root"},
      {"subviews only: a transparent subview takes nothing", 2, false, frontTransparent, frontOnly, "root"},
      {"subviews only: under a transparent subview", 2, false, frontTransparent, overlap, "back"},
      {"subviews only, locked: own area", 2, true, none, bare, "view"},
      {"subviews only, locked: a subview", 2, true, none, backOnly, "view"},
      {"subviews only, locked: a subview that tracks", 2, true, backTracks, backOnly, "back"},
  };
  for (Case const& c : cases) {
    backProbe.tracks = false;
    back->SetVisible(true);
    front->SetHitTestingMode(0);
    c.setUp(this);
    view->SetHitTestingMode(c.mode);
    NativeOf(view)->SetLocksHitTesting(c.lock);
    EXPECT_EQ(PressedAt(c.point), c.pressed) << c.what;
  }
}

TEST_F(HitTestingTest, SubviewsOnlyFollowsItsSubviewsAsTheyChange) {
  view->SetHitTestingMode(2);
  EXPECT_EQ(PressedAt({100, 100}), "below");
  back->SetFramePt({{70, 70}, {30, 30}});  // now (90,90)-(120,120)
  EXPECT_EQ(PressedAt({100, 100}), "back");
  EXPECT_EQ(PressedAt({35, 35}), "root");
  back->SetVisible(false);
  EXPECT_EQ(PressedAt({100, 100}), "below");
  back->SetVisible(true);
  back->SetHitTestingMode(1);
  EXPECT_EQ(PressedAt({100, 100}), "below");
  back->SetHitTestingMode(0);
  EXPECT_EQ(PressedAt({100, 100}), "back");
  view->RemoveSubviewPtr(back.get());
  EXPECT_EQ(PressedAt({100, 100}), "below");
  view->SetHitTestingMode(0);
  EXPECT_EQ(PressedAt({100, 100}), "view");
}

TEST_F(HitTestingTest, OtherButtonsAndDoubleClicksAreReportedOncePerPress) {
  // Qt hands the ignored press on to each parent: only the first view reports.
  fieldProbe.asked.clear();
  Click({35, 35}, Qt::RightButton);
  Click({35, 35}, Qt::MiddleButton);
  Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, {35, 35});
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {35, 35});
  EXPECT_EQ(fieldProbe.asked, (std::vector<View*>{back.get(), back.get(), back.get()}));
}

TEST_F(NativeViewWindowTest, PressElsewhereEndsTheFocusUnlessTheFocusedCoreKeepsIt) {
  Probe plainProbe{"plain"};
  std::shared_ptr<View> plain = MakeProbeView(&plainProbe);
  Add(root, plain, {{10, 10}, {50, 50}});
  QWidget* fieldWidget = Testing::WidgetOf(field);

  fieldProbe.resigns = false;
  Click({20, 20});
  EXPECT_TRUE(fieldWidget->hasFocus());
  EXPECT_EQ(fieldProbe.asked, std::vector<View*>{plain.get()});

  // A press in the focused field itself asks nothing.
  fieldProbe.asked.clear();
  Click({160, 160});
  EXPECT_TRUE(fieldProbe.asked.empty());

  fieldProbe.resigns = true;
  Click({20, 20});
  EXPECT_FALSE(fieldWidget->hasFocus());
  EXPECT_EQ(Top()->focusWidget(), Top());  // no control holds the focus
  EXPECT_EQ(fieldProbe.asked, std::vector<View*>{plain.get()});
}

TEST_F(NativeViewWindowTest, OnAWindowMovingViewTheLeftReleaseDecides) {
  Probe movingProbe{"moving"};
  movingProbe.windowMoving = true;
  std::shared_ptr<View> moving = MakeProbeView(&movingProbe);
  Add(root, moving, {{10, 10}, {50, 50}});
  QWidget* fieldWidget = Testing::WidgetOf(field);
  QPoint const pressAt{20, 20};
  QPoint const farther = pressAt + QPoint(QApplication::startDragDistance(), 1);
  struct Case {
    char const* what;
    Qt::MouseButton button;
    QPoint releaseAt;
    bool focusAfterPress;
    bool focusAfterRelease;
    size_t reports;
  } const cases[] = {
      {"click", Qt::LeftButton, pressAt, true, false, 2},
      {"a tremble is still a click", Qt::LeftButton, pressAt + QPoint(1, 1), true, false, 2},
      {"drag", Qt::LeftButton, farther, true, true, 2},
      {"right click decides at once", Qt::RightButton, pressAt, false, false, 1},
  };
  for (Case const& c : cases) {
    fieldWidget->setFocus();
    fieldProbe.asked.clear();
    Mouse(QEvent::MouseButtonPress, c.button, pressAt);
    EXPECT_EQ(fieldWidget->hasFocus(), c.focusAfterPress) << c.what;
    if (c.releaseAt != pressAt) {
      Mouse(QEvent::MouseMove, Qt::NoButton, c.releaseAt);
    }
    Mouse(QEvent::MouseButtonRelease, c.button, c.releaseAt);
    EXPECT_EQ(fieldWidget->hasFocus(), c.focusAfterRelease) << c.what;
    EXPECT_EQ(fieldProbe.asked.size(), c.reports) << c.what;
  }
}

TEST_F(NativeViewWindowTest, ReportsNeedADelegateAndAWindow) {
  Probe looseProbe{"loose"};
  std::shared_ptr<View> loose = MakeProbeView(&looseProbe);
  ProbeNative<QWidget> bare(&looseProbe);
  bare.setParent(Testing::WidgetOf(root));
  for (QWidget* widget : {static_cast<QWidget*>(&bare), Testing::WidgetOf(loose)}) {
    bool retry = true;
    ViewCoreImp::HandleAnyMouseDownInView(widget, true, false, &retry);
    EXPECT_TRUE(retry);  // untouched: the window never heard of it
  }
  EXPECT_TRUE(fieldProbe.asked.empty());
  EXPECT_TRUE(Testing::WidgetOf(field)->hasFocus());
}

TEST_F(NativeViewWindowTest, TabFollowsTheLayoutInReadingOrder) {
  // Made in another order than they are read: rows by their tops (within the
  // tolerance), each row from left to right.
  Probe probes[6] = {{"a"}, {"b"}, {"c"}, {"d"}, {"hidden"}, {"disabled"}};
  std::vector<std::shared_ptr<View>> fields;
  Rect const frames[] = {{{10, 60}, {40, 20}}, {{120, 10}, {40, 20}}, {{10, 14}, {40, 20}},
                         {{60, 10}, {40, 20}}, {{60, 60}, {40, 20}},  {{110, 60}, {40, 20}}};
  for (int i = 0; i < 6; ++i) {
    fields.push_back(MakeProbeView(&probes[i], Kind::Text));
    Add(root, fields.back(), frames[i]);
  }
  fields[4]->SetVisible(false);
  Testing::WidgetOf(fields[5])->setEnabled(false);
  std::vector<QWidget*> const expected = {Testing::WidgetOf(fields[2]), Testing::WidgetOf(fields[3]),
                                          Testing::WidgetOf(fields[1]), Testing::WidgetOf(fields[0]),
                                          Testing::WidgetOf(field)};
  EXPECT_EQ(TabOrderInReadingOrder(Top()), expected);

  auto press = [&](Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(Top()->focusWidget(), &event);
    return Top()->focusWidget();
  };
  // From the field (last) Tab wraps to the first, and Backtab wraps back.
  EXPECT_EQ(press(Qt::Key_Tab), expected[0]);
  EXPECT_EQ(press(Qt::Key_Tab), expected[1]);
  EXPECT_EQ(press(Qt::Key_Backtab), expected[0]);
  EXPECT_EQ(press(Qt::Key_Backtab), expected[4]);
  // From the window itself (no control focused) Tab starts at the first.
  Top()->setFocus();
  EXPECT_EQ(press(Qt::Key_Tab), expected[0]);
}

TEST_F(NativeViewWindowTest, TabVisitsAContainerWholeAndReadsCentredControlsAsOneRow) {
  // A list row: a short box at the left and a tall padded button at the
  // right, both centred on one line; a bar under the row. The button's top
  // lies far above the box's, yet the box comes first, and the row's
  // controls come together before the bar.
  Probe probes[4] = {{"row"}, {"box"}, {"button"}, {"bar"}};
  std::shared_ptr<View> row = MakeProbeView(&probes[0]);
  std::shared_ptr<View> box = MakeProbeView(&probes[1], Kind::Text);
  std::shared_ptr<View> button = MakeProbeView(&probes[2], Kind::Text);
  std::shared_ptr<View> bar = MakeProbeView(&probes[3], Kind::Text);
  Add(root, row, {{0, 10}, {140, 60}});
  Add(row, box, {{10, 31}, {18, 18}});
  Add(row, button, {{90, 10}, {40, 40}});
  Add(root, bar, {{0, 80}, {30, 20}});
  std::vector<QWidget*> const expected = {Testing::WidgetOf(box), Testing::WidgetOf(button), Testing::WidgetOf(bar),
                                          Testing::WidgetOf(field)};
  EXPECT_EQ(TabOrderInReadingOrder(Top()), expected);
}

TEST_F(NativeViewWindowTest, TabReadsTheControlsOnAControlsFaceBeforeThatControl) {
  // A toolbar control: a button whose whole face opens a menu, carrying a
  // checkbox near its left edge (a sibling stacked above it), and a button to
  // its right. The checkbox is read first, then the button it lies on.
  Probe probes[3] = {{"face"}, {"box"}, {"next"}};
  std::shared_ptr<View> face = MakeProbeView(&probes[0], Kind::Text);
  std::shared_ptr<View> box = MakeProbeView(&probes[1], Kind::Text);
  std::shared_ptr<View> next = MakeProbeView(&probes[2], Kind::Text);
  Add(root, face, {{10, 10}, {46, 28}});
  Add(root, box, {{15, 15}, {18, 18}});
  Add(root, next, {{76, 10}, {56, 28}});
  std::vector<QWidget*> const expected = {Testing::WidgetOf(box), Testing::WidgetOf(face), Testing::WidgetOf(next),
                                          Testing::WidgetOf(field)};
  EXPECT_EQ(TabOrderInReadingOrder(Top()), expected);
}

TEST_F(NativeViewWindowTest, AScopesFirstControlTakesAFocusThatWasLost) {
  Probe probes[3] = {{"screen"}, {"first"}, {"second"}};
  std::shared_ptr<View> screen = MakeProbeView(&probes[0]);
  std::shared_ptr<View> first = MakeProbeView(&probes[1], Kind::Text);
  std::shared_ptr<View> second = MakeProbeView(&probes[2], Kind::Text);
  Add(root, screen, {{0, 40}, {140, 80}});
  Add(screen, second, {{10, 40}, {40, 20}});
  Add(screen, first, {{10, 10}, {40, 20}});
  // A control outside the scope that has the focus keeps it.
  FocusFirstControlIfUnfocused(Testing::WidgetOf(screen));
  EXPECT_TRUE(Testing::WidgetOf(field)->hasFocus());
  // The focus went with a screen taken away: the new one's first control takes it.
  Testing::WidgetOf(field)->clearFocus();
  FocusFirstControlIfUnfocused(Testing::WidgetOf(screen));
  EXPECT_TRUE(Testing::WidgetOf(first)->hasFocus());
  // One inside the scope keeps it.
  Testing::WidgetOf(second)->setFocus();
  FocusFirstControlIfUnfocused(Testing::WidgetOf(screen));
  EXPECT_TRUE(Testing::WidgetOf(second)->hasFocus());
}

// A focused control hidden (its screen taken away) or disabled: the focus
// does not jump to the window's first control (a sidebar, up at the left);
// no control holds it while the screen places it, and what no screen placed
// goes to the first control beside the lost one.
TEST_F(NativeViewWindowTest, AControlThatGoesAwayWithTheFocusLeavesItNearNotAtTheFirstControl) {
  struct Case {
    char const* name;
    std::function<void(View*)> takeAway;
    bool screenPlacesIt;
  };
  std::vector<Case> const cases = {
      {"hidden", [](View* control) { control->SetVisible(false); }, false},
      {"disabled", [](View* control) { Testing::WidgetOf(control)->setEnabled(false); }, false},
      {"hidden, the screen places it", [](View* control) { control->SetVisible(false); }, true},
  };
  // What the window's showing left for the event loop.
  QApplication::processEvents();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probes[5] = {{"sidebar"}, {"screen"}, {"lost"}, {"beside"}, {"placed"}};
    std::shared_ptr<View> sidebar = MakeProbeView(&probes[0], Kind::Text);
    std::shared_ptr<View> screen = MakeProbeView(&probes[1]);
    std::shared_ptr<View> lost = MakeProbeView(&probes[2], Kind::Text);
    std::shared_ptr<View> beside = MakeProbeView(&probes[3], Kind::Text);
    std::shared_ptr<View> placed = MakeProbeView(&probes[4], Kind::Text);
    Add(root, sidebar, {{0, 0}, {40, 20}});
    Add(root, screen, {{50, 0}, {100, 140}});
    Add(screen, beside, {{10, 10}, {40, 20}});
    Add(screen, lost, {{10, 40}, {40, 20}});
    Add(screen, placed, {{10, 70}, {40, 20}});
    Testing::WidgetOf(lost)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Testing::WidgetOf(lost)->hasFocus());

    c.takeAway(lost.get());
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "no control holds the focus";
    if (c.screenPlacesIt) {
      FocusFirstControlSoon(placed.get());
    }
    QWidget* const expected = Testing::WidgetOf(c.screenPlacesIt ? placed : beside);
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return Top()->focusWidget() == expected; }))
        << "focused: " << (Top()->focusWidget() != nullptr ? Top()->focusWidget()->metaObject()->className() : "none");
    EXPECT_FALSE(Testing::WidgetOf(sidebar)->hasFocus());
    root->RemoveSubviewPtr(sidebar.get());
    root->RemoveSubviewPtr(screen.get());
    Testing::WidgetOf(field)->setFocus();
  }
}

TEST_F(NativeViewWindowTest, LayoutHookRunsBeforeTheDelegateHearsOfThePass) {
  log.clear();
  root->InvalidateLayout();
  QCoreApplication::sendPostedEvents(Testing::WidgetOf(root), QEvent::LayoutRequest);
  EXPECT_EQ(log, (Log{"lay out root", "core layout root"}));
}

TEST_F(NativeViewWindowTest, AncestorsHearOfAFinishedPressNearestFirst) {
  Probe middleProbe{"middle", &log};
  Probe innerProbe{"inner", &log};
  std::shared_ptr<View> middle = MakeProbeView(&middleProbe);
  std::shared_ptr<View> inner = MakeProbeView(&innerProbe);
  Add(root, middle, {{0, 0}, {100, 100}});
  Add(middle, inner, {{0, 0}, {50, 50}});
  QWidget foreign(Testing::WidgetOf(inner));  // not a native view: skipped
  QWidget leaf(&foreign);
  log.clear();
  NotifyNativeAncestorsOfMousePressEnd(&leaf);
  EXPECT_EQ(log, (Log{"press ended inner", "press ended middle", "press ended root"}));
  log.clear();
  NotifyNativeAncestorsOfMousePressEnd(Testing::WidgetOf(inner));  // not the widget itself
  EXPECT_EQ(log, (Log{"press ended middle", "press ended root"}));
}

class RecordingNativeDelegate : public NativeViewDelegate {
 public:
  View* GetView() override { return nullptr; }
  void HandleBfGeometryChange(QWidget*, Rect bounds, Rect frame) override { reports.push_back({bounds, frame}); }
  void HandleNativeLayout(QWidget*) override { ++layouts; }
  std::vector<std::pair<Rect, Rect>> reports;
  int layouts = 0;
};

// A frame change that changes the bounds from inside, as a widget kind may.
class NestingNative : public NativeViewOf<QWidget> {
 public:
  void ApplyNativeGeometry() override {
    SetBoundsPt(Rect{{5, 5}, GetBoundsPt().size});
    NativeViewOf<QWidget>::ApplyNativeGeometry();
  }
};

TEST(NativeViewGeometryTest, OneReportPerOutermostChangeAndNoneWithoutDelegate) {
  NestingNative native;
  RecordingNativeDelegate delegate;
  native.SetFramePt({{1, 2}, {30, 40}});
  native.InvalidateLayout();
  QCoreApplication::sendPostedEvents(&native, QEvent::LayoutRequest);
  native.SetNativeViewDelegateQ(&delegate);
  EXPECT_TRUE(delegate.reports.empty());  // nothing is replayed
  EXPECT_EQ(delegate.layouts, 0);

  native.SetFramePt({{3, 4}, {50, 60}});
  ASSERT_EQ(delegate.reports.size(), 1u);
  EXPECT_EQ(delegate.reports[0].first, (Rect{{5, 5}, {50, 60}}));
  EXPECT_EQ(delegate.reports[0].second, (Rect{{3, 4}, {50, 60}}));
  QCoreApplication::sendPostedEvents(&native, QEvent::LayoutRequest);
  EXPECT_EQ(delegate.layouts, 1);
}

class FakeDropTarget : public DropTargetImp {
 public:
  Qt::DropAction DraggingEntered(QDropEvent const& info) override {
    entered.push_back(info.mimeData()->text().toStdString());
    return answer;
  }
  bool PerformDragOperation(QDropEvent const& info) override {
    dropped.push_back(info.mimeData()->text().toStdString());
    return takes;
  }
  Qt::DropAction answer = Qt::CopyAction;
  bool takes = true;
  std::vector<std::string> entered;
  std::vector<std::string> dropped;
};

TEST(NativeViewDropTest, DragsGoToTheDropTargetOrElseToQt) {
  Testing::AnimatorScope animator;
  FakeDropTarget target;
  Probe withProbe{"with"};
  withProbe.dropTarget = &target;
  Probe withoutProbe{"without"};
  std::shared_ptr<View> with = MakeProbeView(&withProbe, Kind::Text);
  std::shared_ptr<View> without = MakeProbeView(&withoutProbe, Kind::Text);
  EXPECT_TRUE(Testing::WidgetOf(with)->acceptDrops());  // registered when its widget was made

  QMimeData data;
  data.setText("dragged");
  auto enter = [&](std::shared_ptr<View> const& view) {
    QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Testing::WidgetOf(view), &event);
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
  };
  auto drop = [&](std::shared_ptr<View> const& view) {
    QDropEvent event(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Testing::WidgetOf(view), &event);
    return event.isAccepted();
  };

  // Without a target the line edit's own handling takes text.
  EXPECT_EQ(enter(without), Qt::CopyAction);
  target.answer = Qt::IgnoreAction;
  EXPECT_EQ(enter(with), Qt::IgnoreAction);  // the target refuses what Qt would take
  target.answer = Qt::MoveAction;
  EXPECT_EQ(enter(with), Qt::MoveAction);
  EXPECT_TRUE(drop(with));
  target.takes = false;
  enter(with);
  EXPECT_FALSE(drop(with));
  EXPECT_EQ(target.entered, (std::vector<std::string>{"dragged", "dragged", "dragged"}));
  EXPECT_EQ(target.dropped, (std::vector<std::string>{"dragged", "dragged"}));
  EXPECT_EQ(static_cast<QLineEdit*>(Testing::WidgetOf(with))->text(), "");  // Qt never inserted the text
}

TEST(NativeHelpersTest, ScrollsToTheContentOriginInsideTheInsets) {
  QAbstractScrollArea area;
  area.horizontalScrollBar()->setRange(-10, 100);
  area.verticalScrollBar()->setRange(-20, 100);
  area.horizontalScrollBar()->setValue(50);
  area.verticalScrollBar()->setValue(50);
  ScrollNativeScrollViewToInsetsOrigin(&area, {10, 0, 20, 0});
  EXPECT_EQ(area.horizontalScrollBar()->value(), -10);
  EXPECT_EQ(area.verticalScrollBar()->value(), -20);
  // Insets the range does not reach stop at its end.
  ScrollNativeScrollViewToInsetsOrigin(&area, {40, 0, 0, 0});
  EXPECT_EQ(area.horizontalScrollBar()->value(), -10);
  EXPECT_EQ(area.verticalScrollBar()->value(), 0);
  FlashNativeScrollViewScrollers(&area);
}

class OtherDropTarget : public DropTarget {};

TEST(NativeViewDeathTest, MissingArgumentsStopTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  OtherDropTarget other;
  FakeDropTarget fake;
  bool retry = false;
  struct Case {
    char const* what;
    std::function<void()> run;
  } const cases[] = {
      {"press in no widget", [&] { ViewCoreImp::HandleAnyMouseDownInView(nullptr, true, false, &retry); }},
      {"press without a retry flag",
       [&] {
         NativeWindowFirstResponderSupportOfWidgetQ(window->GetNativeWindow())
             ->HandleAnyMouseDownInView(nullptr, window->GetNativeWindow(), true, false, nullptr);
       }},
      {"press ended in no widget", [] { NotifyNativeAncestorsOfMousePressEnd(nullptr); }},
      {"no drop target", [] { DropTargetImpOf(nullptr); }},
      {"a drop target of another kind", [&] { DropTargetImpOf(&other); }},
      {"register no widget", [&] { fake.RegisterNativeViewForDraggedTypes(nullptr); }},
      {"scroll no scroll view", [] { ScrollNativeScrollViewToInsetsOrigin(nullptr, {}); }},
      {"flash no scroll view", [] { FlashNativeScrollViewScrollers(nullptr); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.what;
  }
}

}  // namespace
}  // namespace Main::Ui
