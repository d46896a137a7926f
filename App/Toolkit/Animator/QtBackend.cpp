/*
 * Implements the animator's Backend on Qt. Each added basic animation becomes a Running entry
 * holding a QVariantAnimation driver. Entries are keyed first by layer pointer and then by key,
 * and the driver's value changes are pushed to the layer as presentation values. Transactions nest
 * through a depth counter; animations added while one is open wait, unstarted, until the outermost
 * commit starts them. Finish and removal reports reach the animation's delegate through queued
 * calls on context_, so delegates run later from the event loop and never inside AddAnimation,
 * RemoveAnimation or a driver signal.
 */
#include "Toolkit/Animator/QtBackend.hpp"

#include <QObject>
#include <QPointF>
#include <QVariantAnimation>

#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"

namespace Main::Ui::Animator {

// Linear uses Qt's built-in linear curve. Every other case becomes a one-segment cubic Bézier
// spline. Default, and any value not listed, keeps the initial control points.
QEasingCurve EasingCurveFor(Curve curve) {
  // Core Animation's named timing functions as control points of one cubic segment.
  QPointF first(0.25, 0.1);
  QPointF second(0.25, 1.0);
  switch (curve) {
    case Curve::Linear:
      return QEasingCurve(QEasingCurve::Linear);
    case Curve::EaseIn:
      first = {0.42, 0.0};
      second = {1.0, 1.0};
      break;
    case Curve::EaseOut:
      first = {0.0, 0.0};
      second = {0.58, 1.0};
      break;
    case Curve::EaseInEaseOut:
      first = {0.42, 0.0};
      second = {0.58, 1.0};
      break;
    case Curve::Default:
    default:
      break;
  }
  // A BezierSpline curve starts at (0,0), and this segment ends at (1,1). Progress 0 therefore
  // maps to 0 and progress 1 maps to 1, so the driver starts and ends exactly on its start and end
  // values.
  QEasingCurve easing(QEasingCurve::BezierSpline);
  easing.addCubicBezierSegment(first, second, QPointF(1.0, 1.0));
  return easing;
}

// NaN, zero, negative and negative-infinite counts all fail the positive test and play once.
// Counts at or past the int limit clamp to its maximum before the cast, so 3e9 gives INT_MAX. As
// an example of rounding, 2.3 gives 3.
int LoopCountFor(float repeatCount) {
  if (std::isinf(repeatCount) && repeatCount > 0) {
    return -1;
  }
  if (!(repeatCount > 0)) {
    return 1;
  }
  double const rounded = std::ceil(static_cast<double>(repeatCount));
  return rounded >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(rounded);
}

namespace {

class QtBackend final : public Backend {
 public:
  QtBackend() : epoch_(std::chrono::steady_clock::now()) {}

  ~QtBackend() override {
    // Animations still running end with the backend, silently.
    for (auto& [layer, animations] : layers_) {
      for (auto& [key, running] : animations) {
        Silence(*running);
      }
    }
  }

  QtBackend(QtBackend const&) = delete;
  QtBackend& operator=(QtBackend const&) = delete;

  // Returns seconds since epoch_ as a double, e.g. 1.5 after one and a half seconds. steady_clock
  // is monotonic, so successive calls never decrease.
  double GetCurrentMediaTime() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
  }

  void BeginTransaction() override { transactionDepth_ += 1; }

  // Only the outermost commit acts. After two nested BeginTransaction calls, the first commit
  // drops the depth to 1 and returns. An unmatched commit stops the program.
  void CommitTransaction() override {
    CHECK(transactionDepth_ > 0);
    transactionDepth_ -= 1;
    if (transactionDepth_ > 0) {
      return;
    }
    for (auto& [layer, animations] : layers_) {
      for (auto& [key, running] : animations) {
        // Stopped and not started marks an entry added during the transaction. A driver that
        // already ran to its end is also Stopped but has started set, so it is not replayed while
        // its queued finished report is pending.
        if (running->driver->state() == QAbstractAnimation::Stopped && !running->started) {
          Start(*running);
        }
      }
    }
  }

  void AddAnimation(std::shared_ptr<Layer> const& layer, std::shared_ptr<BasicAnimation const> animation,
                    String const& key) override {
    CHECK(IsMainThread());
    CHECK(layer);
    CHECK(animation);
    CHECK(animation->fromValue && animation->toValue);
    // The animator never asks for it; a reversed play would need a second leg.
    CHECK(!animation->autoreverses);
    // An existing animation under the same key is silenced, and its delegate is posted a
    // not-finished stop, before the new one is stored.
    RemoveAnimation(layer.get(), key);

    auto running = std::make_unique<Running>();
    running->layer = layer;
    running->key = key;
    running->animation = std::move(animation);
    running->driver = std::make_unique<QVariantAnimation>();
    BasicAnimation const& basic = *running->animation;
    QVariantAnimation& driver = *running->driver;
    driver.setStartValue(*basic.fromValue);
    driver.setEndValue(*basic.toValue);
    // Converts seconds to whole milliseconds, with negative durations clamped to zero: 0.25
    // becomes 250.
    driver.setDuration(static_cast<int>(std::lround(std::max(basic.duration, 0.0) * 1000.0)));
    driver.setEasingCurve(EasingCurveFor(basic.curve));
    driver.setLoopCount(LoopCountFor(basic.repeatCount));

    Layer* const shownOn = layer.get();
    String const keyPath = basic.keyPath;
    // With context_ as receiver, the connection lives no longer than the backend. The raw layer
    // pointer stays valid because the entry holds the layer's shared pointer, and the driver is
    // owned by that entry.
    QObject::connect(&driver, &QVariantAnimation::valueChanged, &context_,
                     [shownOn, keyPath](QVariant const& value) { shownOn->ShowPresentationValue(keyPath, value); });
    // Queued: the report runs after the driver's own signal, when it may be deleted.
    std::weak_ptr<BasicAnimation const> const weakAnimation = running->animation;
    // The weak pointer does not keep the animation alive. HandleFinished compares it with the
    // entry's current animation to tell it apart from a later one under the same key.
    QObject::connect(
        &driver, &QAbstractAnimation::finished, &context_,
        [this, shownOn, key, weakAnimation] { HandleFinished(shownOn, key, weakAnimation.lock()); },
        Qt::QueuedConnection);

    // The reference is taken before the move. Moving the unique pointer into the map leaves the
    // Running object where it is, so added stays valid.
    Running& added = *running;
    layers_[layer.get()][key] = std::move(running);
    if (transactionDepth_ == 0) {
      Start(added);
    }
  }

  std::shared_ptr<BasicAnimation const> GetAnimationQ(Layer* layer, String const& key) override {
    Running* running = FindQ(layer, key);
    return running != nullptr ? running->animation : nullptr;
  }

  void RemoveAnimation(Layer* layer, String const& key) override {
    std::unique_ptr<Running> removed = TakeQ(layer, key);
    if (!removed) {
      return;
    }
    Silence(*removed);
    std::shared_ptr<BasicAnimation const> animation = removed->animation;
    QMetaObject::invokeMethod(
        &context_,
        [animation] {
          if (animation->delegate) {
            animation->delegate->AnimationDidStop(animation, false);
          }
        },
        Qt::QueuedConnection);
  }

  // Only started entries answer, so an animation waiting for a commit leaves the model value on
  // screen. If several keys animate the same key path, whichever one unordered_map visits first
  // answers. The result is a fresh boxed copy of the driver's current value.
  NativeObject GetPresentationValueQ(Layer* layer, String const& keyPath) override {
    auto animations = layers_.find(layer);
    if (animations == layers_.end()) {
      return nullptr;
    }
    for (auto const& [key, running] : animations->second) {
      if (running->started && running->animation->keyPath == keyPath) {
        return std::make_shared<QVariant const>(running->driver->currentValue());
      }
    }
    return nullptr;
  }

 private:
  struct Running {
    std::shared_ptr<Layer> layer;  // the driver shows its frames on it
    String key;
    std::shared_ptr<BasicAnimation const> animation;
    std::unique_ptr<QVariantAnimation> driver;
    bool started = false;
  };

  // The first frame shows at once: until the animation timer ticks, the
  // screen would otherwise show the model value the animator has just set.
  void Start(Running& running) {
    // started is set before start, so CommitTransaction never starts this entry a second time.
    running.started = true;
    running.driver->start();
    running.layer->ShowPresentationValue(running.animation->keyPath, running.driver->currentValue());
  }

  // A driver that stops because it was removed reports nothing by itself
  // (stopping one that loops forever would report it as finished).
  static void Silence(Running& running) {
    // disconnect() with no arguments drops every connection from the driver, both lambdas
    // included, before stop() could emit finished.
    running.driver->disconnect();
    running.driver->stop();
  }

  Running* FindQ(Layer* layer, String const& key) {
    auto animations = layers_.find(layer);
    if (animations == layers_.end()) {
      return nullptr;
    }
    auto found = animations->second.find(key);
    return found != animations->second.end() ? found->second.get() : nullptr;
  }

  // Moves the entry out and erases its slot. If that empties the layer's inner map, the map is
  // dropped too, so layers_ holds no key for a layer without animations.
  std::unique_ptr<Running> TakeQ(Layer* layer, String const& key) {
    auto animations = layers_.find(layer);
    if (animations == layers_.end()) {
      return nullptr;
    }
    auto found = animations->second.find(key);
    if (found == animations->second.end()) {
      return nullptr;
    }
    std::unique_ptr<Running> taken = std::move(found->second);
    animations->second.erase(found);
    if (animations->second.empty()) {
      layers_.erase(animations);
    }
    return taken;
  }

  void HandleFinished(Layer* layer, String const& key, std::shared_ptr<BasicAnimation const> const& animation) {
    Running* running = FindQ(layer, key);
    if (!animation || running == nullptr || running->animation != animation) {
      return;  // removed or replaced meanwhile: that path reported it
    }
    std::unique_ptr<Running> done = TakeQ(layer, key);
    Silence(*done);
    // The entry is destroyed before the delegate runs, which frees the driver and the layer
    // reference and leaves the key empty. A delegate that adds a new animation under the same key
    // therefore never meets this one.
    done.reset();
    if (animation->delegate) {
      animation->delegate->AnimationDidStop(animation, true);
    }
  }

  std::chrono::steady_clock::time_point const epoch_;
  int transactionDepth_ = 0;
  std::unordered_map<Layer*, std::unordered_map<String, std::unique_ptr<Running>>> layers_;
  // Owns the connections and the posted reports: none outlives the backend.
  QObject context_;
};

}  // namespace

std::shared_ptr<Backend> MakeQtBackend() { return std::make_shared<QtBackend>(); }

}  // namespace Main::Ui::Animator
