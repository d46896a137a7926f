// The animator: every change of an animatable property of a view or control
// goes through it. Outside an animation block (and for an object outside a
// window) a change is applied at once; inside a block it becomes a basic
// animation on the property's layer, and the animator keeps the books of every
// animation that runs, cancels or redirects one when its property changes
// again, and tells an animation's delegate when it has finished.
//
// The process has one animator, made and owned by the application frame and
// handed out through GetProcessInstance. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Animator/Backend.hpp"
#include "Toolkit/Animator/Values.hpp"

namespace Main::Ui {
class Window;
}  // namespace Main::Ui

namespace Main::Ui::Animator {

// Where each animated property starts.
enum class StartFrom : uint32_t {
  Model = 0,         // the object's model value
  Presentation = 1,  // the value now on screen (redirects a running animation smoothly)
};

enum class RepeatMode : uint32_t {
  Once = 0,
  Repeat = 1,        // the backend repeats each basic animation `count` times, or forever
  BackAndForth = 2,  // the animator plays `count` legs (or forever) alternating start and target
};

// Told when an animation has finished (not when it was cancelled).
class Delegate : public virtual Interface {
 public:
  virtual void AnimationDidFinish(uint64_t animationId) = 0;
};

struct AnimationParams {
  double duration = 0;  // seconds, of every basic animation of the animation
  Curve curve = Curve::Default;
  StartFrom startFrom = StartFrom::Model;
  RepeatMode repeatMode = RepeatMode::Once;
  // Repeat: the repeat count; BackAndForth: the number of legs; empty: forever.
  std::optional<int64_t> count;
  std::weak_ptr<Delegate> delegate;
};

// Stops the program for parameters that start from the screen and repeat: a
// repeated leg has no screen value to start from.
void CheckAnimationParams(AnimationParams const& params);

// An animatable object (every view, through its facade and native core).
// Properties are named by the object.
class Object : public virtual Interface {
 public:
  // Keeps the object alive while it is animated or touched by a block.
  virtual std::shared_ptr<Object> GetAnimatorObjectSharedPtr() = 0;
  // Only whether there is one matters: an object outside a window is never animated.
  virtual Window* GetWindowQ() = 0;
  // Kept by the object, stepped by the animator once per sub-animation.
  virtual int64_t GetActiveAnimationCount() = 0;
  virtual void IncrementActiveAnimationCount() = 0;
  virtual void DecrementActiveAnimationCount() = 0;
  // The layer that carries the property; must not be null.
  virtual std::shared_ptr<Layer> GetNativeLayer(String const& property) = 0;
  // The key path of the property on its layer ("bounds", "position" and
  // "opacity" for a view's "BoundsPt", "FramePositionPt" and "Opacity").
  virtual String GetCoreAnimationKeyPath(String const& property) = 0;
  // The current model value; must not be null.
  virtual Value* GetModelValue(String const& property) = 0;
  // The value becomes the model value and the native view shows it.
  virtual void SetModelValue(String const& property, Value const& value) = 0;
  // The native view shows the value; the model value is unchanged.
  virtual void ApplyNativeValue(String const& property, Value const& value) = 0;
};

class Instance : public virtual Interface {
 public:
  // Whether the property has a sub-animation, in the open block or running.
  virtual bool IsAnimating(Object* object, String const& property) = 0;
  // Applies the value at once, or (inside a block, for an object in a window)
  // makes it an animated change.
  virtual void SetValue(Object* object, String const& property, std::shared_ptr<Value> value) = 0;
  // Cancels the property's sub-animation, running or in the open block; the
  // view shows the model value.
  virtual void StopValueAnimation(Object* object, String const& property) = 0;
  // Cancels every running sub-animation of the object; not inside a block.
  virtual void StopObjectAnimations(Object* object) = 0;
  // From a window to none cancels the object's animations; none to a window
  // does nothing; window to window and none to none stop the program.
  virtual void ObjectWindowDidChange(Object* object, Window* oldWindow, Window* newWindow) = 0;
  // Runs the body as one animation block and returns the animation's id (also
  // when the body animated nothing: that id never runs). Not inside a block.
  virtual uint64_t Animate(AnimationParams const& params, std::function<void()> const& body) = 0;
  // Cancels a running animation without telling its delegate; an id that is
  // not running is ignored.
  virtual void StopAnimation(uint64_t animationId) = 0;
  // The view's animatable object (a null view, or one that is not animatable,
  // stops the program), then the matching operation above. Templates, so that
  // the animator needs no view type: the cross-cast happens where the view's
  // type is known.
  template <class ViewType>
  void StopValueAnimationOfView(ViewType* view, String const& property) {
    StopValueAnimation(dynamic_cast<Object*>(view), property);
  }
  template <class ViewType>
  void StopObjectAnimationsOfView(ViewType* view) {
    StopObjectAnimations(dynamic_cast<Object*>(view));
  }
  // Cancels every running animation whose delegate this is.
  virtual void StopAnimationsOfDelegate(Delegate* delegate) = 0;
  virtual bool IsAnimationRunning(uint64_t animationId) = 0;
  // Times of a running animation played once, within [0, duration] and [0, 1].
  virtual double GetElapsedTime(uint64_t animationId) = 0;
  virtual double GetRemainingTime(uint64_t animationId) = 0;
  virtual double GetProgress(uint64_t animationId) = 0;
  virtual double GetRemainingProgress(uint64_t animationId) = 0;
};

// The animator of the program, on Qt animations.
std::unique_ptr<Instance> MakeInstance();
// An animator on the given backend (tests drive a fake one).
std::unique_ptr<Instance> MakeInstanceWithBackend(std::shared_ptr<Backend> backend);

// The process's one animator. The application frame makes it when the
// application will finish launching, installs it here, and clears it (null)
// before releasing it when the application will terminate. Installing over
// another one stops the program, and so does asking when none is installed.
void SetProcessInstance(Instance* instance);
Instance& GetProcessInstance();

}  // namespace Main::Ui::Animator
