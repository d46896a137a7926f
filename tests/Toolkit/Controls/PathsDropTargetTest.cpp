// The paths drop target: drags of files as a file manager sends them
// ("text/uri-list" with file URLs) reach a view's widget as Qt's drag events;
// what is read as paths, what is refused before the delegate is asked, what
// the drag is answered and what a drop does.
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Toolkit/Controls/PathsDropTarget.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Paths = std::vector<std::string>;

// A plain view that offers a drop target.
class DropView : public ViewImp {
 public:
  explicit DropView(DropTarget* target) : target_(target) {}
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override { return nullptr; }
  double GetLayoutAttributeValue(LayoutAttributeName const&, std::unordered_map<LayoutAttributeName, double> const&,
                                 double) override {
    return 0;
  }
  DropTarget* GetDropTargetQ() override { return target_; }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<PlainViewCoreImp>(coreDelegate);
  }

 private:
  DropTarget* target_;
};

// Like the list of items: takes exactly one path.
class RecordingDelegate : public PathsDropTargetDelegate {
 public:
  Window* GetWindowQ() override { return window; }
  bool ShouldAcceptPaths(std::vector<FileSystem::Path> const& paths) override {
    asked.push_back(Strings(paths));
    return paths.size() == 1;
  }
  void HandleDroppedPaths(std::vector<FileSystem::Path> const& paths) override { dropped.push_back(Strings(paths)); }

  static Paths Strings(std::vector<FileSystem::Path> const& paths) {
    Paths strings;
    for (FileSystem::Path const& path : paths) {
      strings.push_back(path.GetStdString());
    }
    return strings;
  }

  Window* window = nullptr;
  std::vector<Paths> asked;
  std::vector<Paths> dropped;
};

struct ShownDropView {
  ShownDropView() {
    delegate.window = window.get();
    view->SetFramePt({{0, 0}, {200, 100}});
    window->SetContentSizePt({200, 100});
    window->SetRootViewQ(view);
    window->GetNativeWindow()->show();
    QApplication::processEvents();
  }
  QWidget* Widget() const { return Testing::WidgetOf(view.get()); }

  Testing::AnimatorScope animator;
  RecordingDelegate delegate;
  std::shared_ptr<PathsDropTarget> target = PathsDropTarget::Make(&delegate);
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> view = MakeShared<DropView>(target.get());
};

// A list as file managers put it on the clipboard: CRLF line ends.
std::unique_ptr<QMimeData> UriList(std::vector<char const*> const& lines) {
  QByteArray bytes;
  for (char const* line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("text/uri-list"), bytes);
  return data;
}

struct DragResult {
  bool entryAccepted = false;
  Qt::DropAction entryAction = Qt::IgnoreAction;
  bool dropAccepted = false;
  Qt::DropAction dropAction = Qt::IgnoreAction;
};

QPoint const kDragPosition(20, 20);

// The entry of a drag over the widget: whether it was accepted and with what.
std::pair<bool, Qt::DropAction> SendDragEnter(QWidget* widget, QMimeData const* data, Qt::DropActions actions,
                                              Qt::KeyboardModifiers modifiers) {
  QDragEnterEvent enter(kDragPosition, actions, data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(widget, &enter);
  return {enter.isAccepted(), enter.dropAction()};
}

// The drop there (Qt delivers it only to a widget that accepted the entry).
std::pair<bool, Qt::DropAction> SendDrop(QWidget* widget, QMimeData const* data, Qt::DropActions actions,
                                         Qt::KeyboardModifiers modifiers) {
  QDropEvent drop(QPointF(kDragPosition), actions, data, Qt::NoButton, modifiers);
  QApplication::sendEvent(widget, &drop);
  return {drop.isAccepted(), drop.dropAction()};
}

DragResult DragAndDrop(QWidget* widget, QMimeData const* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  DragResult result;
  std::tie(result.entryAccepted, result.entryAction) = SendDragEnter(widget, data, actions, modifiers);
  std::tie(result.dropAccepted, result.dropAction) = SendDrop(widget, data, actions, modifiers);
  return result;
}

TEST(PathsDropTargetTest, ReadsFileManagerDragsAsPaths) {
  ShownDropView shown;
  EXPECT_TRUE(shown.Widget()->acceptDrops());

  auto madeByQt = std::make_unique<QMimeData>();
  madeByQt->setUrls({QUrl::fromLocalFile(QStringLiteral("/home/ann/Mes photos/été 2026"))});
  auto textOnly = std::make_unique<QMimeData>();
  textOnly->setText(QStringLiteral("/home/ann/notes.txt"));

  struct Case {
    char const* name;
    std::unique_ptr<QMimeData> data;
    std::vector<Paths> asked;  // what the delegate was asked (empty: never)
    bool accepted;
  };
  std::vector<Case> cases;
  cases.push_back({"one file", UriList({"file:///home/ann/report.pdf"}), {{"/home/ann/report.pdf"}}, true});
  cases.push_back({"two files: the delegate wants one",
                   UriList({"file:///home/ann/a", "file:///home/ann/b"}),
                   {{"/home/ann/a", "/home/ann/b"}},
                   false});
  cases.push_back({"repeats removed, order kept",
                   UriList({"file:///home/ann/a", "file://localhost/home/ann/a", "file:///home/ann/a"}),
                   {{"/home/ann/a"}},
                   true});
  cases.push_back({"order of the drag kept",
                   UriList({"file:///z", "file:///a", "file:///z"}),
                   {{"/z", "/a"}},
                   false});
  cases.push_back({"space and non-ASCII, percent-encoded",
                   UriList({"file:///home/ann/My%20Caf%C3%A9/r%C3%A9sum%C3%A9.txt"}),
                   {{"/home/ann/My Café/résumé.txt"}},
                   true});
  cases.push_back({"list made by Qt", std::move(madeByQt), {{"/home/ann/Mes photos/été 2026"}}, true});
  cases.push_back({"comments and blank lines skipped",
                   UriList({"# from a file manager", "", "file:///home/ann/a"}),
                   {{"/home/ann/a"}},
                   true});
  cases.push_back({"a remote URL among files refuses the whole drag",
                   UriList({"file:///home/ann/a", "https://example.org/a"}), {}, false});
  cases.push_back({"a file on another host", UriList({"file://server/share/a"}), {}, false});
  cases.push_back({"a name that is not UTF-8 refuses the whole drag",
                   UriList({"file:///home/ann/a", "file:///home/ann/caf%E9"}), {}, false});
  cases.push_back({"a NUL byte in a name", UriList({"file:///home/ann/a%00b"}), {}, false});
  cases.push_back({"a relative file URL", UriList({"file:notes.txt"}), {}, false});
  cases.push_back({"an empty list", UriList({}), {}, false});
  cases.push_back({"only comments", UriList({"# nothing"}), {}, false});
  cases.push_back({"text, no URI list", std::move(textOnly), {}, false});

  for (Case const& c : cases) {
    shown.delegate.asked.clear();
    shown.delegate.dropped.clear();
    DragResult const result = DragAndDrop(shown.Widget(), c.data.get());
    EXPECT_EQ(result.entryAccepted, c.accepted) << c.name;
    EXPECT_EQ(result.dropAccepted, c.accepted) << c.name;
    // Asked at the entry, and again at the drop when there is one.
    std::vector<Paths> expectedAsked = c.asked;
    if (c.accepted) {
      expectedAsked.push_back(c.asked.front());
    }
    EXPECT_EQ(shown.delegate.asked, expectedAsked) << c.name;
    if (c.accepted) {
      EXPECT_EQ(result.entryAction, Qt::CopyAction) << c.name;
      EXPECT_EQ(shown.delegate.dropped, std::vector<Paths>{c.asked.front()}) << c.name;
    } else {
      EXPECT_TRUE(shown.delegate.dropped.empty()) << c.name;
    }
  }
}

TEST(PathsDropTargetTest, DropIsAlwaysACopy) {
  ShownDropView shown;
  std::unique_ptr<QMimeData> const data = UriList({"file:///home/ann/a"});

  // Shift asks for a move: the source must keep its file all the same.
  DragResult result = DragAndDrop(shown.Widget(), data.get(), Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier);
  EXPECT_TRUE(result.dropAccepted);
  EXPECT_EQ(result.entryAction, Qt::CopyAction);
  EXPECT_EQ(result.dropAction, Qt::CopyAction);

  // A drag that only allows moving is refused before the delegate hears of it.
  shown.delegate.asked.clear();
  shown.delegate.dropped.clear();
  result = DragAndDrop(shown.Widget(), data.get(), Qt::MoveAction);
  EXPECT_FALSE(result.entryAccepted);
  EXPECT_FALSE(result.dropAccepted);
  EXPECT_TRUE(shown.delegate.asked.empty());
  EXPECT_TRUE(shown.delegate.dropped.empty());
}

TEST(PathsDropTargetTest, NothingIsTakenWithoutAWindowOrBehindAModalOne) {
  ShownDropView shown;
  std::unique_ptr<QMimeData> const data = UriList({"file:///home/ann/a"});

  shown.delegate.window = nullptr;
  EXPECT_FALSE(DragAndDrop(shown.Widget(), data.get()).entryAccepted);
  shown.delegate.window = shown.window.get();

  // A sheet on the window, shown as the program shows one, then an
  // application-modal window elsewhere.
  QWidget* const native = shown.window->GetNativeWindow();
  for (Qt::WindowModality const modality : {Qt::WindowModal, Qt::ApplicationModal}) {
    bool const sheet = modality == Qt::WindowModal;
    QDialog dialog(sheet ? native : nullptr);
    dialog.setWindowModality(modality);
    if (sheet) {
      shown.window->BeginAttachedSheet(nullptr);
    }
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(shown.window->IsInteractionBlocked()) << modality;
    DragResult const result = DragAndDrop(shown.Widget(), data.get());
    EXPECT_FALSE(result.entryAccepted) << modality;
    EXPECT_FALSE(result.dropAccepted) << modality;
    dialog.hide();
    if (sheet) {
      shown.window->EndAttachedSheet(nullptr);
    }
    QApplication::processEvents();
  }
  EXPECT_FALSE(shown.window->IsInteractionBlocked());
  EXPECT_TRUE(shown.delegate.asked.empty());
  EXPECT_TRUE(shown.delegate.dropped.empty());

  // A sheet that opens while the drag is over the view refuses the drop.
  Qt::DropActions const actions = Qt::CopyAction;
  EXPECT_TRUE(SendDragEnter(shown.Widget(), data.get(), actions, Qt::NoModifier).first);
  {
    QDialog sheet(native);
    sheet.setWindowModality(Qt::WindowModal);
    shown.window->BeginAttachedSheet(nullptr);
    sheet.show();
    QApplication::processEvents();
    EXPECT_FALSE(SendDrop(shown.Widget(), data.get(), actions, Qt::NoModifier).first);
    sheet.hide();
    shown.window->EndAttachedSheet(nullptr);
  }
  EXPECT_TRUE(shown.delegate.dropped.empty());

  // A window-modal dialog of another window blocks only that one.
  QWidget other;
  QDialog otherSheet(&other);
  otherSheet.setWindowModality(Qt::WindowModal);
  other.show();
  otherSheet.show();
  QApplication::processEvents();
  EXPECT_FALSE(shown.window->IsInteractionBlocked());
  EXPECT_TRUE(DragAndDrop(shown.Widget(), data.get()).dropAccepted);
  EXPECT_EQ(shown.delegate.dropped, (std::vector<Paths>{{"/home/ann/a"}}));
}

TEST(PathsDropTargetDeathTest, BrokenPreconditionsStopTheProgram) {
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"no delegate", [] { PathsDropTarget::Make(nullptr); }},
      {"no widget to register",
       [] {
         RecordingDelegate delegate;
         std::shared_ptr<PathsDropTarget> target = PathsDropTarget::Make(&delegate);
         DropTargetImpOf(target.get())->RegisterNativeViewForDraggedTypes(nullptr);
       }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

}  // namespace
}  // namespace Main::Ui
