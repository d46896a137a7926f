// Small views for the view tests: a plain view whose core, facade and delegate
// write every window, frontness, layout and visibility notification into one
// shared log, a scope that installs an animator for the process, and a key
// sent to a widget.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/ColorCore.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui::Testing {

using Log = std::vector<std::string>;

inline std::string WindowMark(Window* window) { return window != nullptr ? "+" : "-"; }

class LoggingCore : public PlainViewCoreImp {
 public:
  LoggingCore(ViewCoreDelegate* delegate, std::string name, Log* log)
      : PlainViewCoreImp(delegate), name_(std::move(name)), log_(log) {}
  void HandleWindowChanged(Window* window) override { log_->push_back("core " + name_ + WindowMark(window)); }
  void HandleVisibilityChangedInTree() override { log_->push_back("visibility " + name_); }
  void HandleFrontnessChanged(WindowFrontness frontness) override {
    log_->push_back("core frontness " + name_ + std::to_string(static_cast<int>(frontness)));
  }

 private:
  std::string name_;
  Log* log_;
};

class LoggingView : public ViewImp {
 public:
  LoggingView(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override { return nullptr; }
  double GetLayoutAttributeValue(LayoutAttributeName const&, std::unordered_map<LayoutAttributeName, double> const&,
                                 double) override {
    return 0;
  }
  void HandleWindowChanged(Window* window) override {
    ViewImp::HandleWindowChanged(window);
    log_->push_back("facade " + name_ + WindowMark(window));
  }
  void HandleLayout(double pixelsPerPoint) override {
    ViewImp::HandleLayout(pixelsPerPoint);
    log_->push_back("layout " + name_ + " " + std::to_string(static_cast<int>(pixelsPerPoint)));
  }
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override {
    ViewImp::HandleWindowFrontnessChanged(frontness);
    log_->push_back("facade frontness " + name_);
  }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<LoggingCore>(coreDelegate, name_, log_);
  }

 private:
  std::string name_;
  Log* log_;
};

class LoggingDelegate : public ViewDelegate {
 public:
  explicit LoggingDelegate(Log* log) : log_(log) {}
  void HandleLayout(View*, double) override { log_->push_back("delegate layout"); }
  void HandleWindowChanged(View*, Window* window) override { log_->push_back("delegate" + WindowMark(window)); }
  void HandleWindowFrontnessChanged(View*, WindowFrontness) override { log_->push_back("delegate frontness"); }

 private:
  Log* log_;
};

inline std::shared_ptr<View> MakeLoggingView(std::string name, Log* log) {
  std::shared_ptr<LoggingView> view = MakeShared<LoggingView>(std::move(name), log);
  return view;
}

inline QWidget* WidgetOf(View* view) { return ViewCoreImp::FromView(view)->GetNativeView(); }
inline QWidget* WidgetOf(std::shared_ptr<View> const& view) { return WidgetOf(view.get()); }

// A drop from another program at a point of the window, delivered as Qt
// delivers a drag: to the widget under the point, or the nearest of its
// ancestors that takes drops. False when none takes it or it refuses.
inline bool DropInWindow(QWidget* window, QPoint inWindow, QMimeData const& data) {
  QWidget* widget = window->childAt(inWindow);
  while (widget != nullptr && !widget->acceptDrops()) {
    widget = widget->parentWidget();
  }
  if (widget == nullptr) {
    return false;
  }
  QPoint const at = widget->mapFrom(window, inWindow);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) {
    return false;
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  return drop.isAccepted();
}

// A key press and its release, sent straight to the widget.
inline void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    QString const& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

// Strings of UTF-8 texts, in order (titles of drop-downs and segments, say).
inline std::vector<String> MakeStrings(std::vector<char const*> const& texts) {
  return std::vector<String>(texts.begin(), texts.end());
}

// A left-button mouse event sent straight to the widget, at a point in its
// coordinates: a press holds the button, a release lets it go, a move drags
// with it held.
inline void SendLeftMouse(QWidget* widget, QEvent::Type type, QPointF position) {
  Qt::MouseButtons const held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  Qt::MouseButton const button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, position, widget->mapToGlobal(position), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A left press and its release at the same point.
inline void SendLeftClick(QWidget* widget, QPointF position) {
  SendLeftMouse(widget, QEvent::MouseButtonPress, position);
  SendLeftMouse(widget, QEvent::MouseButtonRelease, position);
}

// The application palette and the forced appearance of one appearance, for a rendering.
class ScopedAppearancePalette {
 public:
  explicit ScopedAppearancePalette(Appearance appearance) : saved_(QApplication::palette()), forced_(appearance) {
    QApplication::setPalette(ColorNs::GetStandardPalette(appearance));
  }
  ~ScopedAppearancePalette() { QApplication::setPalette(saved_); }
  ScopedAppearancePalette(ScopedAppearancePalette const&) = delete;
  ScopedAppearancePalette& operator=(ScopedAppearancePalette const&) = delete;

 private:
  QPalette const saved_;
  ScopedForcedAppearance forced_;
};

// Installs the program's animator for the life of a test.
class AnimatorScope {
 public:
  AnimatorScope() : animator_(Animator::MakeInstance()) { Animator::SetProcessInstance(animator_.get()); }
  ~AnimatorScope() { Animator::SetProcessInstance(nullptr); }
  AnimatorScope(AnimatorScope const&) = delete;
  AnimatorScope& operator=(AnimatorScope const&) = delete;

 private:
  std::unique_ptr<Animator::Instance> animator_;
};

}  // namespace Main::Ui::Testing
