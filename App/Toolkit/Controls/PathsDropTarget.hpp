// Main::Ui::PathsDropTarget: lets a view take files dragged from a file
// manager. The drag must carry a list of URLs ("text/uri-list") that are all
// local files and must allow copying; the target reads them as paths and lets
// its delegate decide. A drop is always a copy: the source keeps its files.
//
// A view offers the target from its GetDropTargetQ; the client keeps the
// shared pointer for as long as the view lives. Main thread only.
#pragma once

#include <QMimeData>

#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Toolkit/View/DropTarget.hpp"

namespace Main::Ui {

class PathsDropTargetDelegate : public virtual DropTargetDelegate {
 public:
  // Asked when a drag of these paths enters the view (never with an empty list).
  virtual bool ShouldAcceptPaths(std::vector<FileSystem::Path> const& paths) = 0;
  // The accepted paths were dropped.
  virtual void HandleDroppedPaths(std::vector<FileSystem::Path> const& paths) = 0;
};

class PathsDropTarget : public virtual DropTarget {
 public:
  // The delegate is not owned and must outlive the target; null stops the program.
  static std::shared_ptr<PathsDropTarget> Make(PathsDropTargetDelegate* delegate);
};

class PathsDropTargetImp : public DropTargetImp, public virtual PathsDropTarget {
 public:
  explicit PathsDropTargetImp(PathsDropTargetDelegate* delegate);

  // Qt::CopyAction when the drag's paths are readable and the delegate
  // accepts them; Qt::IgnoreAction otherwise.
  Qt::DropAction DraggingEntered(QDropEvent const& info) override;
  // The same reading and question; when accepted the delegate receives the paths.
  bool PerformDragOperation(QDropEvent const& info) override;

 private:
  // The paths when the window takes drops now and the drag is readable; else empty.
  std::vector<FileSystem::Path> ReadAcceptablePaths(QDropEvent const& info);

  PathsDropTargetDelegate* delegate_;
};

// The local paths a drag carries, in its order without repeats: empty unless
// it holds "text/uri-list" and every URL in the list is a local file URL
// (scheme "file", no host but "localhost", an absolute path, no query or
// fragment) whose percent-decoded path is valid UTF-8 without a NUL byte. One
// entry that fails empties the whole result.
std::vector<FileSystem::Path> ReadDraggedLocalPaths(QMimeData const* data);

}  // namespace Main::Ui
