// A stand-in animation engine with a clock that tests move by hand, and a
// small animatable object that records what the animator does to it.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Toolkit/Animator/Animator.hpp"

namespace Main::Ui::Animator::Testing {

// Core Animation's behaviour, with time standing still until Advance: added
// animations run from the current time; an animation whose plays are over is
// dropped and reported finished; removed and replaced ones are reported not
// finished. Reports wait for DeliverStops (Advance delivers them too).
class FakeBackend final : public Backend {
 public:
  struct Entry {
    std::shared_ptr<Layer> layer;
    String key;
    std::shared_ptr<BasicAnimation const> animation;
    double beginTime = 0;
  };

  double now = 100.0;
  int transactionDepth = 0;
  int commits = 0;

  double GetCurrentMediaTime() override { return now; }
  void BeginTransaction() override { transactionDepth += 1; }
  void CommitTransaction() override {
    EXPECT_GT(transactionDepth, 0);
    transactionDepth -= 1;
    commits += 1;
  }

  void AddAnimation(std::shared_ptr<Layer> const& layer, std::shared_ptr<BasicAnimation const> animation,
                    String const& key) override {
    RemoveAnimation(layer.get(), key);
    entries.push_back({layer, key, std::move(animation), now});
  }

  std::shared_ptr<BasicAnimation const> GetAnimationQ(Layer* layer, String const& key) override {
    auto found = Find(layer, key);
    return found != entries.end() ? found->animation : nullptr;
  }

  void RemoveAnimation(Layer* layer, String const& key) override {
    auto found = Find(layer, key);
    if (found != entries.end()) {
      pendingStops.emplace_back(found->animation, false);
      entries.erase(found);
    }
  }

  NativeObject GetPresentationValueQ(Layer* layer, String const& keyPath) override {
    for (Entry const& entry : entries) {
      if (entry.layer.get() == layer && entry.animation->keyPath == keyPath) {
        return std::make_shared<QVariant const>(PresentationOf(entry));
      }
    }
    return nullptr;
  }

  // Moves the clock, drops the animations whose plays are over (reporting them
  // finished) and delivers every waiting report.
  void Advance(double seconds) {
    now += seconds;
    for (auto entry = entries.begin(); entry != entries.end();) {
      if (now - entry->beginTime >= TotalTime(*entry->animation)) {
        pendingStops.emplace_back(entry->animation, true);
        entry = entries.erase(entry);
      } else {
        ++entry;
      }
    }
    DeliverStops();
  }

  void DeliverStops() {
    while (!pendingStops.empty()) {
      auto [animation, finished] = pendingStops.front();
      pendingStops.erase(pendingStops.begin());
      if (animation->delegate) {
        animation->delegate->AnimationDidStop(animation, finished);
      }
    }
  }

  // Drops an animation as the system may (not finished), without the animator asking.
  void Interrupt(Layer* layer, String const& key) { RemoveAnimation(layer, key); }

  std::vector<Entry>::iterator Find(Layer* layer, String const& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](Entry const& entry) { return entry.layer.get() == layer && entry.key == key; });
  }

  // The one animation of a key path on a layer; a failure when there is not exactly one.
  std::shared_ptr<BasicAnimation const> OnlyAnimationOf(Layer* layer, String const& keyPath) {
    std::shared_ptr<BasicAnimation const> found;
    int count = 0;
    for (Entry const& entry : entries) {
      if (entry.layer.get() == layer && entry.animation->keyPath == keyPath) {
        found = entry.animation;
        count += 1;
      }
    }
    EXPECT_EQ(count, 1) << keyPath.GetStdString();
    return found;
  }

  std::vector<Entry> entries;
  std::vector<std::pair<std::shared_ptr<BasicAnimation const>, bool>> pendingStops;

 private:
  static double TotalTime(BasicAnimation const& animation) {
    double const plays = animation.repeatCount > 0 ? static_cast<double>(animation.repeatCount) : 1.0;
    return animation.duration * plays;
  }

  // Linear in time (the curve plays no part here), within the current play.
  QVariant PresentationOf(Entry const& entry) const {
    BasicAnimation const& animation = *entry.animation;
    double fraction = 1.0;
    if (animation.duration > 0) {
      double const elapsed = now - entry.beginTime;
      fraction = std::min(elapsed, TotalTime(animation)) / animation.duration;
      fraction = fraction >= 1.0 && elapsed < TotalTime(animation) ? std::fmod(fraction, 1.0) : std::min(fraction, 1.0);
    }
    return Blend(*animation.fromValue, *animation.toValue, fraction);
  }

  static QVariant Blend(QVariant const& from, QVariant const& to, double f) {
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    switch (from.metaType().id()) {
      case QMetaType::QPointF:
        return QPointF(mix(from.toPointF().x(), to.toPointF().x()), mix(from.toPointF().y(), to.toPointF().y()));
      case QMetaType::QSizeF:
        return QSizeF(mix(from.toSizeF().width(), to.toSizeF().width()),
                      mix(from.toSizeF().height(), to.toSizeF().height()));
      case QMetaType::QRectF: {
        QRectF const a = from.toRectF();
        QRectF const b = to.toRectF();
        return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
      }
      case QMetaType::QColor: {
        QColor const a = from.value<QColor>();
        QColor const b = to.value<QColor>();
        return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())), static_cast<float>(mix(a.greenF(), b.greenF())),
                                static_cast<float>(mix(a.blueF(), b.blueF())), static_cast<float>(mix(a.alphaF(), b.alphaF())));
      }
      default:
        return QVariant(mix(from.toDouble(), to.toDouble()));
    }
  }
};

// An animatable object with one layer for all its properties, as a view has:
// "BoundsPt" (a rectangle, key path "bounds"), "FramePositionPt" (a point,
// "position"), "Opacity" (a number, "opacity") and "TintColor" (a colour,
// "backgroundColor"). It keeps a journal of what reaches it.
class FakeObject final : public Object,
                         public Layer,
                         public LayerDelegate,
                         public std::enable_shared_from_this<FakeObject> {
 public:
  static std::shared_ptr<FakeObject> Make() { return std::make_shared<FakeObject>(); }

  FakeObject() {
    model_["BoundsPt"] = MakeRectValue({{0, 0}, {100, 50}});
    model_["FramePositionPt"] = MakePointValue({0, 0});
    model_["Opacity"] = MakeFloatValue(1.0);
    model_["TintColor"] = MakeRgbaColorValue({0, 0, 0, 1});
    shown_ = model_;
  }

  bool inWindow = true;
  bool adoptsLayerDelegate = true;
  bool hasLayer = true;
  std::vector<std::string> journal;
  std::vector<std::pair<std::string, QVariant>> frames;

  std::shared_ptr<Object> GetAnimatorObjectSharedPtr() override { return shared_from_this(); }
  Window* GetWindowQ() override { return inWindow ? TheWindow() : nullptr; }
  int64_t GetActiveAnimationCount() override { return activeCount_; }
  void IncrementActiveAnimationCount() override { activeCount_ += 1; }
  void DecrementActiveAnimationCount() override {
    EXPECT_GT(activeCount_, 0);
    activeCount_ -= 1;
  }
  std::shared_ptr<Layer> GetNativeLayer(String const&) override {
    return hasLayer ? std::shared_ptr<Layer>(shared_from_this(), static_cast<Layer*>(this)) : nullptr;
  }
  String GetCoreAnimationKeyPath(String const& property) override {
    static std::unordered_map<String, String> const keyPaths = {
        {"BoundsPt", "bounds"}, {"FramePositionPt", "position"}, {"Opacity", "opacity"}, {"TintColor", "backgroundColor"}};
    return keyPaths.at(property);
  }
  Value* GetModelValue(String const& property) override { return model_.at(property).get(); }
  void SetModelValue(String const& property, Value const& value) override {
    model_.at(property) = value.GetSharedPtr();
    shown_.at(property) = value.GetSharedPtr();
    journal.push_back("set " + property.GetStdString() + " " + Describe(value));
  }
  void ApplyNativeValue(String const& property, Value const& value) override {
    shown_.at(property) = value.GetSharedPtr();
    journal.push_back("show " + property.GetStdString() + " " + Describe(value));
  }

  LayerDelegate* GetLayerDelegateQ() override { return adoptsLayerDelegate ? this : nullptr; }
  void ShowPresentationValue(String const& keyPath, QVariant const& value) override {
    frames.emplace_back(keyPath.GetStdString(), value);
  }
  void HandleLayerBasicAnimationAdded(BasicAnimation const& animation) override {
    journal.push_back("added " + animation.keyPath.GetStdString());
  }
  void HandleLayerBasicAnimationRemoved(BasicAnimation const& animation) override {
    journal.push_back("removed " + animation.keyPath.GetStdString());
  }

  Value const& Model(char const* property) const { return *model_.at(property); }
  Value const& Shown(char const* property) const { return *shown_.at(property); }
  double ModelOpacity() const { return FloatFromValue(model_.at("Opacity").get()); }
  double ShownOpacity() const { return FloatFromValue(shown_.at("Opacity").get()); }
  Layer* GetLayer() { return this; }

  static Window* TheWindow() { return WindowAt(0); }
  static Window* OtherWindow() { return WindowAt(1); }

  // A short text of a value for the journal: numbers with up to three decimals.
  static std::string Describe(Value const& value) {
    auto number = [](double v) {
      std::string text = std::to_string(std::round(v * 1000) / 1000);
      text.erase(text.find_last_not_of('0') + 1);
      if (text.ends_with('.')) {
        text.pop_back();
      }
      return text;
    };
    if (auto const* f = dynamic_cast<FloatValue const*>(&value)) {
      return number(f->GetFloat());
    }
    if (auto const* p = dynamic_cast<PointValue const*>(&value)) {
      return "(" + number(p->GetPoint().x) + "," + number(p->GetPoint().y) + ")";
    }
    if (auto const* r = dynamic_cast<RectValue const*>(&value)) {
      Rect const rect = r->GetRect();
      return "(" + number(rect.origin.x) + "," + number(rect.origin.y) + "," + number(rect.size.width) + "," +
             number(rect.size.height) + ")";
    }
    return "colour";
  }

 private:
  // Windows are only compared with null here: any two distinct addresses do.
  static Window* WindowAt(int index) {
    static char tokens[2];
    return reinterpret_cast<Window*>(&tokens[index]);
  }

  std::unordered_map<String, std::shared_ptr<Value>> model_;
  std::unordered_map<String, std::shared_ptr<Value>> shown_;
  int64_t activeCount_ = 0;
};

class RecordingDelegate final : public Delegate {
 public:
  void AnimationDidFinish(uint64_t animationId) override { finished.push_back(animationId); }
  std::vector<uint64_t> finished;
};

inline double NumberOf(NativeObject const& object) {
  EXPECT_TRUE(object);
  return object ? object->toDouble() : -1;
}

}  // namespace Main::Ui::Animator::Testing
