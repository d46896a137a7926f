// Drag and drop onto a view. A view that takes drops answers a DropTarget from
// View::GetDropTargetQ; its core lets the target register the view's widget
// when the widget is made, and the widget hands Qt's drag-enter and drop
// events to the target. Main thread only.
#pragma once

#include <QDropEvent>
#include <QWidget>

#include "CommonCpp/Interface.hpp"

namespace Main::Ui {

class Window;

// What every drop target asks of its client.
class DropTargetDelegate : public virtual Interface {
 public:
  // The window the drops go to; a target takes nothing while it is null or
  // something modal stands in front of it.
  virtual Window* GetWindowQ() = 0;
};

// What a view hands out; the toolkit reaches the operations through DropTargetImpOf.
class DropTarget : public virtual Interface {};

class DropTargetImp : public virtual DropTarget {
 public:
  // Makes the widget take drags. Qt has no per-widget list of dragged types:
  // the target decides in DraggingEntered. A null widget stops the program.
  virtual void RegisterNativeViewForDraggedTypes(QWidget* widget);
  // What a drop here would do; Qt::IgnoreAction refuses the drag.
  virtual Qt::DropAction DraggingEntered(QDropEvent const& info) = 0;
  // Takes the drop; true when it was taken.
  virtual bool PerformDragOperation(QDropEvent const& info) = 0;
};

// A target of another kind, or null, stops the program.
DropTargetImp* DropTargetImpOf(DropTarget* target);

}  // namespace Main::Ui
