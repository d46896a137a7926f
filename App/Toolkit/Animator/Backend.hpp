// What the animator needs of an animation engine: animating one property of a
// layer from a start value to an end value over a duration with a timing
// curve, reading the value on screen while that runs, a clock, and a stop
// callback on the main thread. The program drives Qt animations (QtBackend);
// tests drive a fake with a clock of their own.
#pragma once

#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Animator/Values.hpp"

namespace Main::Ui::Animator {

// Timing functions; the numbers are stored in animation parameters.
enum class Curve : uint32_t {
  Default = 0,
  Linear = 1,
  EaseIn = 2,
  EaseOut = 3,
  EaseInEaseOut = 4,
};

struct BasicAnimation;

// Told when the animator adds an animation to a layer or removes one from it
// (not when an animation finishes on its own and the backend drops it).
class LayerDelegate : public virtual Interface {
 public:
  virtual void HandleLayerBasicAnimationAdded(BasicAnimation const& animation) = 0;
  virtual void HandleLayerBasicAnimationRemoved(BasicAnimation const& animation) = 0;
};

// The native side of an animated property: what the backend animates. A view
// hands out the layer of each of its animatable properties; the backend keys
// its animations by layer and key and shows their frames through it.
class Layer : public virtual Interface {
 public:
  // The delegate that wants to hear of the animator's additions and removals; null for none.
  virtual LayerDelegate* GetLayerDelegateQ() = 0;
  // One frame of a running animation: show the value for the key path on
  // screen without changing the model. The value is of the animated type.
  virtual void ShowPresentationValue(String const& keyPath, QVariant const& value) = 0;
};

// Receives the stop of every basic animation the animator added.
class NativeAnimationRedelegate : public virtual Interface {
 public:
  virtual void AnimationDidStop(std::shared_ptr<BasicAnimation const> const& animation, bool finished) = 0;
};

// The stop callback every basic animation carries. It does not own its
// redelegate: the animator cuts the link when it goes, and a stop reported
// after that (an animation still on a layer) is dropped.
class AnimationDelegateImplementor {
 public:
  explicit AnimationDelegateImplementor(NativeAnimationRedelegate* redelegate) : redelegate_(redelegate) {}
  AnimationDelegateImplementor(AnimationDelegateImplementor const&) = delete;
  AnimationDelegateImplementor& operator=(AnimationDelegateImplementor const&) = delete;

  void ClearRedelegate() { redelegate_ = nullptr; }
  NativeAnimationRedelegate* GetRedelegateQ() const { return redelegate_; }

  // Called by the backend on the main thread when the animation has finished
  // (finished true) or was removed or replaced (finished false).
  void AnimationDidStop(std::shared_ptr<BasicAnimation const> const& animation, bool finished) {
    if (redelegate_ != nullptr) {
      redelegate_->AnimationDidStop(animation, finished);
    }
  }

 private:
  NativeAnimationRedelegate* redelegate_;
};

// One basic animation: a key path of a layer from one boxed value to another.
// Shared and never changed once handed to a backend.
struct BasicAnimation {
  String keyPath;
  NativeObject fromValue;
  NativeObject toValue;
  double duration = 0;  // seconds, of one play
  Curve curve = Curve::Default;
  bool autoreverses = false;
  // 0 plays once; otherwise the number of plays (positive infinity: forever).
  float repeatCount = 0;
  std::shared_ptr<AnimationDelegateImplementor> delegate;
  // The animator's sub-animation id, carried with the animation.
  std::optional<uint64_t> subanimationId;
};

class Backend : public virtual Interface {
 public:
  // Monotonic seconds.
  virtual double GetCurrentMediaTime() = 0;

  // Animations added between the outermost begin and its commit start together at the commit.
  virtual void BeginTransaction() = 0;
  virtual void CommitTransaction() = 0;

  // Runs the animation on the layer under the key. An animation already under
  // the key is replaced: it stops, and its delegate hears of it as not finished.
  // When an animation ends, the backend drops it and then its delegate hears
  // of it as finished. Stop reports always come later, from the event loop,
  // never from inside a call to the backend.
  virtual void AddAnimation(std::shared_ptr<Layer> const& layer, std::shared_ptr<BasicAnimation const> animation,
                            String const& key) = 0;
  // The animation under the key, or null.
  virtual std::shared_ptr<BasicAnimation const> GetAnimationQ(Layer* layer, String const& key) = 0;
  // Stops and drops the animation under the key (none there: nothing
  // happens); its delegate hears of it later as not finished.
  virtual void RemoveAnimation(Layer* layer, String const& key) = 0;
  // The value now on screen for the key path while an animation of it runs
  // on the layer; null when none does (the screen then shows the model).
  virtual NativeObject GetPresentationValueQ(Layer* layer, String const& keyPath) = 0;
};

}  // namespace Main::Ui::Animator
