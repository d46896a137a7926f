/*
 * Records property changes made inside Animate blocks and plays them as backend animations. In a
 * block, SetValue captures each property's start value once, then adds one BasicAnimation per
 * object and property to the open record. When the block closes, a record that animated anything
 * joins running_. index_ maps each sub-animation id to its animation id, so stop reports arriving
 * through AnimationDidStop find their record; back-and-forth legs are added again one at a time
 * there. Stopping, replacing or finishing a sub-animation takes it off its layer and shows the
 * model value. Only the last sub-animation of a record to finish tells the record's delegate.
 */
#include "Toolkit/Animator/Animator.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Animator/QtBackend.hpp"

namespace Main::Ui::Animator {

// A presentation start may be combined only with a single play.
void CheckAnimationParams(AnimationParams const& params) {
  CHECK(!(params.startFrom == StartFrom::Presentation &&
          (params.repeatMode == RepeatMode::Repeat || params.repeatMode == RepeatMode::BackAndForth)));
}

namespace {

// The state of a back-and-forth sub-animation between its legs.
struct BackAndForthState {
  // Model values of the two ends; ApplyNativeValue uses them before each leg.
  std::shared_ptr<Value> fromValue;
  std::shared_ptr<Value> toValue;
  // Layer objects of the two ends, swapped between legs.
  NativeObject fromNative;
  NativeObject toNative;
  // Counts finished legs when the parameters give a count.
  std::optional<int64_t> legsDone;  // empty when the legs go on forever
  // True while the current leg runs from the target back to the start.
  bool backward = false;
};

// The one basic animation of one property of one object.
struct Subanimation {
  // A sub-animation lives only as long as its object's name is in the record's animatedNames.
  Object* object = nullptr;  // kept alive by the record's kept objects
  String property;
  std::shared_ptr<Layer> layer;
  // Backend key of the animation, e.g. id 7 gives "7"; removal and later legs use it.
  String key;  // the sub-animation id in decimal
  std::optional<BackAndForthState> backAndForth;
};

using NameSet = std::unordered_set<String>;

// One animation: what one block changed.
struct AnimationRecord {
  // animatedNames and subanimations change together: one sub-animation per object and property
  // name. keptObjects holds an object exactly while it has names.
  AnimationParams params;
  // Media time when Animate opened the block; elapsed time is measured from it.
  double startTime = 0;
  std::unordered_map<Object*, std::shared_ptr<Object>> keptObjects;
  std::unordered_map<Object*, NameSet> animatedNames;
  std::unordered_map<uint64_t, Subanimation> subanimations;
};

// A property's value at its first change in a block, and the boxed value the
// animation starts from.
struct StartEntry {
  std::shared_ptr<Value> value;
  NativeObject native;
};

// Raised to the lower bound, else lowered to the upper one.
double Bound(double value, double lower, double upper) {
  // Bound(-0.2, 0, 1) gives 0 and Bound(1.3, 0, 1) gives 1.
  if (value < lower) {
    return lower;
  }
  return value > upper ? upper : value;
}

// Moves the value out of the map and erases the entry; a missing key fails the CHECK.
template <class Map, class Key>
auto TakeChecked(Map& map, Key const& key) {
  auto found = map.find(key);
  CHECK(found != map.end());
  auto taken = std::move(found->second);
  map.erase(found);
  return taken;
}

template <class Map, class Key>
void EraseChecked(Map& map, Key const& key) {
  // Fails unless exactly one entry was removed.
  CHECK(map.erase(key) == 1);
}

// The animator itself. It is also the redelegate that the backend's stop reports reach through
// delegateImplementor_.
class InstanceImp final : public virtual Instance, public virtual NativeAnimationRedelegate {
 public:
  // The implementor forwards stop reports to this object until ClearRedelegate is called.
  explicit InstanceImp(std::shared_ptr<Backend> backend)
      : backend_(std::move(backend)),
        delegateImplementor_(std::make_shared<AnimationDelegateImplementor>(this)) {
    CHECK(backend_);
  }

  ~InstanceImp() override {
    // Animations may stay on layers after the animator is gone; their stop
    // reports must not reach it. Nothing is removed and no delegate is told.
    delegateImplementor_->ClearRedelegate();
  }

  InstanceImp(InstanceImp const&) = delete;
  InstanceImp& operator=(InstanceImp const&) = delete;

  // The open block is checked first. An object with no active animations cannot be in any running
  // record, which spares the scan.
  bool IsAnimating(Object* object, String const& property) override {
    CHECK(object);
    if (openRecord_ && RecordHasName(*openRecord_, object, property)) {
      return true;
    }
    if (object->GetActiveAnimationCount() == 0) {
      return false;
    }
    for (auto const& [id, record] : running_) {
      if (RecordHasName(*record, object, property)) {
        return true;
      }
    }
    return false;
  }

  // Outside a block the value is set at once, after any running animation of the property is
  // stopped. An object without a window also takes the value directly. Otherwise the change is
  // recorded for animation.
  void SetValue(Object* object, String const& property, std::shared_ptr<Value> value) override {
    CHECK(object);
    CHECK(value);
    if (!openRecord_) {
      StopRunningValueAnimation(object, property);
      object->SetModelValue(property, *value);
    } else if (object->GetWindowQ() == nullptr) {
      object->SetModelValue(property, *value);
    } else {
      CaptureStartValue(object, property);
      RecordChange(object, property, value);
    }
  }

  // The start is captured before the running animation is removed, so a presentation start reads
  // what was on screen. A later SetValue in the same block then animates from there.
  void StopValueAnimation(Object* object, String const& property) override {
    CHECK(object);
    if (openRecord_) {
      CaptureStartValue(object, property);
    }
    StopRunningValueAnimation(object, property);
    if (openRecord_) {
      StopBlockValueAnimation(object, property);
    }
  }

  // Sub-animations are found first and removed afterwards, and emptied records are erased after
  // the loop, so running_ is not changed while it is being iterated.
  void StopObjectAnimations(Object* object) override {
    CHECK(object);
    CHECK(!openRecord_);
    if (running_.empty()) {
      return;
    }
    // The object may be kept alive only by the records taken apart here.
    std::shared_ptr<Object> keepAlive;
    std::vector<uint64_t> emptiedRecords;
    std::vector<String> stoppedProperties;
    for (auto& [id, record] : running_) {
      auto names = record->animatedNames.find(object);
      if (names == record->animatedNames.end()) {
        continue;
      }
      std::vector<uint64_t> subIds;
      for (auto const& [subId, subanimation] : record->subanimations) {
        if (subanimation.object == object) {
          subIds.push_back(subId);
        }
      }
      for (uint64_t subId : subIds) {
        // The index entry goes first, so a stop report from the removed animation is ignored by
        // AnimationDidStop.
        EraseChecked(index_, subId);
        Subanimation const subanimation = TakeChecked(record->subanimations, subId);
        object->DecrementActiveAnimationCount();
        EraseChecked(names->second, subanimation.property);
        if (names->second.empty()) {
          record->animatedNames.erase(names);
          keepAlive = TakeChecked(record->keptObjects, object);
          if (record->animatedNames.empty()) {
            emptiedRecords.push_back(id);
          }
        }
        RemoveBackendAnimation(subanimation.layer, subanimation.key);
        stoppedProperties.push_back(subanimation.property);
      }
    }
    // A record with no objects left is dropped without telling its delegate.
    for (uint64_t id : emptiedRecords) {
      EraseChecked(running_, id);  // cancelled: no delegate is told
    }
    // The model values are shown only after every record is clean, while keepAlive may still hold
    // the object.
    for (String const& property : stoppedProperties) {
      ShowModelValue(object, property);
    }
  }

  // Joining a window needs nothing. Any other change must be leaving one, which stops the object's
  // animations.
  void ObjectWindowDidChange(Object* object, Window* oldWindow, Window* newWindow) override {
    CHECK(object);
    if (oldWindow == nullptr && newWindow != nullptr) {
      return;
    }
    CHECK(oldWindow != nullptr && newWindow == nullptr);
    StopObjectAnimations(object);
  }

  // Opens a block: every SetValue inside body records into openRecord_. The whole body runs in one
  // backend transaction.
  uint64_t Animate(AnimationParams const& params, std::function<void()> const& body) override {
    CheckAnimationParams(params);
    CHECK(body);
    CHECK(!openRecord_);
    uint64_t const id = nextAnimationId_++;
    auto record = std::make_unique<AnimationRecord>();
    record->params = params;
    record->startTime = backend_->GetCurrentMediaTime();
    openId_ = id;
    openRecord_ = std::move(record);

    backend_->BeginTransaction();
    body();
    backend_->CommitTransaction();

    // The start values and the holds taken for the block end with it.
    blockStartValues_.clear();
    blockObjects_.clear();
    std::unique_ptr<AnimationRecord> closed = std::move(openRecord_);
    openId_ = 0;
    // A block that animated nothing never enters running_, so IsAnimationRunning is false for its
    // id at once.
    if (!closed->animatedNames.empty()) {
      running_.emplace(id, std::move(closed));
    }
    return id;
  }

  // An unknown id, already finished or cancelled, is ignored. The index entries are erased before
  // teardown so that stop reports from the removed animations are dropped.
  void StopAnimation(uint64_t animationId) override {
    CHECK(!openRecord_);
    auto found = running_.find(animationId);
    if (found == running_.end()) {
      return;
    }
    std::unique_ptr<AnimationRecord> record = std::move(found->second);
    running_.erase(found);
    for (auto const& [subId, subanimation] : record->subanimations) {
      EraseChecked(index_, subId);
    }
    TearDownRecord(*record);
  }

  // Matches by the locked delegate pointer; a record whose delegate has expired matches no one.
  void StopAnimationsOfDelegate(Delegate* delegate) override {
    CHECK(delegate);
    CHECK(!openRecord_);
    if (running_.empty()) {
      return;
    }
    std::vector<uint64_t> ids;
    for (auto const& [id, record] : running_) {
      if (record->params.delegate.lock().get() == delegate) {
        ids.push_back(id);
      }
    }
    // Every matching record is taken out of running_ and the index before any backend removal
    // starts.
    std::vector<std::unique_ptr<AnimationRecord>> taken;
    for (uint64_t id : ids) {
      taken.push_back(TakeChecked(running_, id));
      for (auto const& [subId, subanimation] : taken.back()->subanimations) {
        EraseChecked(index_, subId);
      }
    }
    for (auto const& record : taken) {
      TearDownRecord(*record);
    }
    // Records are destroyed in reverse order of taking, releasing their kept objects last taken
    // first.
    while (!taken.empty()) {
      taken.pop_back();  // the last one first
    }
  }

  bool IsAnimationRunning(uint64_t animationId) override {
    CHECK(!openRecord_);
    return running_.contains(animationId);
  }

  // With duration 0.3 and elapsed 0.5 this gives 0.3, and GetRemainingTime gives 0.
  double GetElapsedTime(uint64_t animationId) override {
    auto const [duration, elapsed] = DurationAndElapsed(animationId);
    return Bound(elapsed, 0.0, duration);
  }

  double GetRemainingTime(uint64_t animationId) override {
    auto const [duration, elapsed] = DurationAndElapsed(animationId);
    return Bound(duration - elapsed, 0.0, duration);
  }

  // A zero duration counts as already complete, so progress is 1 and remaining progress 0.
  double GetProgress(uint64_t animationId) override {
    auto const [duration, elapsed] = DurationAndElapsed(animationId);
    if (IsNearlyEqual(duration, 0.0)) {
      return 1.0;
    }
    return Bound(elapsed / duration, 0.0, 1.0);
  }

  double GetRemainingProgress(uint64_t animationId) override {
    auto const [duration, elapsed] = DurationAndElapsed(animationId);
    if (IsNearlyEqual(duration, 0.0)) {
      return 0.0;
    }
    return Bound((duration - elapsed) / duration, 0.0, 1.0);
  }

  // Every animation the animator adds carries its sub-animation id.
  void AnimationDidStop(std::shared_ptr<BasicAnimation const> const& animation, bool finished) override {
    CHECK(animation);
    CHECK(animation->subanimationId.has_value());
    uint64_t const subId = *animation->subanimationId;
    if (index_.contains(subId)) {
      HandleSubanimationDidStop(subId, animation, finished);
    }
    // Otherwise the animator removed that animation itself and has already
    // shown the model value.
  }

 private:
  static bool RecordHasName(AnimationRecord const& record, Object* object, String const& property) {
    auto names = record.animatedNames.find(object);
    return names != record.animatedNames.end() && names->second.contains(property);
  }

  // Linear scan for the one sub-animation of this object and property.
  static auto FindSubanimation(AnimationRecord& record, Object* object, String const& property) {
    return std::find_if(record.subanimations.begin(), record.subanimations.end(), [&](auto const& entry) {
      return entry.second.object == object && entry.second.property == property;
    });
  }

  // Puts the model value back on the native layer, replacing whatever the removed animation left
  // on screen.
  static void ShowModelValue(Object* object, String const& property) {
    Value* model = object->GetModelValue(property);
    CHECK(model);
    object->ApplyNativeValue(property, *model);
  }

  static std::shared_ptr<Layer> LayerOf(Object* object, String const& property) {
    std::shared_ptr<Layer> layer = object->GetNativeLayer(property);
    CHECK(layer);
    return layer;
  }

  // Only the first capture of a property in a block counts. For x going 0, then 10, then 20 in one
  // block, the start stays 0, and the second RecordChange replaces the 0 to 10 sub-animation with
  // one from 0 to 20. The first capture for an object also takes a hold in blockObjects_.
  void CaptureStartValue(Object* object, String const& property) {
    CHECK(object);
    CHECK(openRecord_);
    auto entries = blockStartValues_.find(object);
    if (entries == blockStartValues_.end()) {
      CHECK(blockObjects_.emplace(object, object->GetAnimatorObjectSharedPtr()).second);
      entries = blockStartValues_.emplace(object, std::unordered_map<String, StartEntry>()).first;
    }
    if (entries->second.contains(property)) {
      return;
    }
    std::shared_ptr<Layer> const layer = LayerOf(object, property);
    String const keyPath = object->GetCoreAnimationKeyPath(property);
    Value* model = object->GetModelValue(property);
    CHECK(model);
    std::shared_ptr<Value> value = model->GetSharedPtr();
    NativeObject native = StartNativeValue(*value, layer.get(), keyPath);
    entries->second.emplace(property, StartEntry{std::move(value), std::move(native)});
  }

  StartEntry const& GetStartEntry(Object* object, String const& property) const {
    auto entries = blockStartValues_.find(object);
    CHECK(entries != blockStartValues_.end());
    auto entry = entries->second.find(property);
    CHECK(entry != entries->second.end());
    return entry->second;
  }

  // A presentation start takes the value on screen when the backend has one, otherwise the model
  // value's layer object.
  NativeObject StartNativeValue(Value const& value, Layer* layer, String const& keyPath) {
    if (openRecord_->params.startFrom == StartFrom::Presentation) {
      if (NativeObject onScreen = backend_->GetPresentationValueQ(layer, keyPath)) {
        return onScreen;
      }
    }
    return value.GetLayerObject();
  }

  // Returns the value the model should keep, or null to leave the model unchanged. A
  // back-and-forth of 3 legs ends at the target, so the model takes it; with 2 legs it does not.
  std::shared_ptr<Value> ModelValueToApply(std::shared_ptr<Value> const& value) const {
    AnimationParams const& params = openRecord_->params;
    switch (params.repeatMode) {
      case RepeatMode::Once:
        return value;
      case RepeatMode::Repeat:
        // Forever: the model keeps the old value, to which a cancel returns.
        return params.count.has_value() ? value : nullptr;
      case RepeatMode::BackAndForth:
        // An odd number of legs ends at the target, any other at the start.
        return params.count.has_value() && *params.count % 2 == 1 ? value : nullptr;
    }
    // Reached only for a mode the switch does not list.
    return value;
  }

  void RecordChange(Object* object, String const& property, std::shared_ptr<Value> const& value) {
    AnimationParams const& params = openRecord_->params;
    StartEntry const entry = GetStartEntry(object, property);

    // The change is not animated when the model value is nearly equal and, for a presentation
    // start, the screen also shows it. Any earlier animation of the property is still stopped.
    bool const unchanged = entry.value->IsNearlyEqual(value.get()) &&
                           (params.startFrom == StartFrom::Model || value->IsNearlyEqualToLayerObject(entry.native));
    if (unchanged) {
      StopRunningValueAnimation(object, property);
      StopBlockValueAnimation(object, property);
      object->SetModelValue(property, *value);
      return;
    }

    std::shared_ptr<Value> const model = ModelValueToApply(value);
    std::shared_ptr<Layer> const layer = LayerOf(object, property);
    String const keyPath = object->GetCoreAnimationKeyPath(property);
    NativeObject const fromNative = entry.native;
    NativeObject const toNative = value->GetLayerObject();

    // Any earlier sub-animation of the property, running or from this block, is removed, so the
    // record gets one per property.
    StopRunningValueAnimation(object, property);
    StopBlockValueAnimation(object, property);
    if (model) {
      object->SetModelValue(property, *model);
    }
    // During a back-and-forth the view is set to the target, where the first leg ends, whether or
    // not the model keeps it.
    if (params.repeatMode == RepeatMode::BackAndForth) {
      object->ApplyNativeValue(property, *value);
    }

    // Repeat plays count times, or forever without a count. Other modes play once per added
    // animation; back-and-forth legs are added one by one.
    float repeatCount = 0;
    if (params.repeatMode == RepeatMode::Repeat) {
      repeatCount =
          params.count.has_value() ? static_cast<float>(*params.count) : std::numeric_limits<float>::infinity();
    }

    uint64_t const subId = nextSubanimationId_++;
    auto animation = std::make_shared<BasicAnimation>();
    animation->keyPath = keyPath;
    animation->fromValue = fromNative;
    animation->toValue = toNative;
    animation->duration = params.duration;
    animation->curve = params.curve;
    // Reversal is not left to the backend: HandleSubanimationDidStop adds each return leg itself.
    animation->autoreverses = false;
    animation->repeatCount = repeatCount;
    animation->delegate = delegateImplementor_;
    animation->subanimationId = subId;

    AnimationRecord& record = *openRecord_;
    // The object's first animated property in this record takes the record's hold on it.
    auto names = record.animatedNames.find(object);
    if (names == record.animatedNames.end()) {
      CHECK(record.keptObjects.emplace(object, object->GetAnimatorObjectSharedPtr()).second);
      names = record.animatedNames.emplace(object, NameSet()).first;
    }
    // The stops above removed any earlier name for this property, so the insert must be new.
    CHECK(names->second.insert(property).second);

    Subanimation subanimation{object, property, layer, String(std::to_string(subId)), std::nullopt};
    if (params.repeatMode == RepeatMode::BackAndForth) {
      // Later legs run between the model start and the target. legsDone starts at 0 with a count
      // and is empty without one.
      subanimation.backAndForth = BackAndForthState{
          entry.value, value, entry.value->GetLayerObject(), toNative,
          params.count.has_value() ? std::optional<int64_t>(0) : std::nullopt, false};
    }
    String const key = subanimation.key;
    CHECK(record.subanimations.emplace(subId, std::move(subanimation)).second);
    // The record is still open, so the sub-animation is indexed under openId_.
    CHECK(index_.emplace(subId, openId_).second);
    object->IncrementActiveAnimationCount();

    AddBackendAnimation(layer, std::move(animation), key);
  }

  // Removes the property's sub-animation from the running records: the
  // property changes again, or is stopped. A record left without objects is
  // cancelled.
  void StopRunningValueAnimation(Object* object, String const& property) {
    // Returns after the first match. Each new change stops any running one first, so at most one
    // running record holds a property.
    if (running_.empty()) {
      return;
    }
    for (auto recordIt = running_.begin(); recordIt != running_.end(); ++recordIt) {
      AnimationRecord& record = *recordIt->second;
      auto names = record.animatedNames.find(object);
      if (names == record.animatedNames.end() || !names->second.contains(property)) {
        continue;
      }
      auto sub = FindSubanimation(record, object, property);
      CHECK(sub != record.subanimations.end());
      uint64_t const subId = sub->first;
      EraseChecked(index_, subId);
      Subanimation const subanimation = std::move(sub->second);
      record.subanimations.erase(sub);
      object->DecrementActiveAnimationCount();
      EraseChecked(names->second, property);

      // keepAlive and cancelled keep the object and the record alive until the removal and
      // ShowModelValue below are done.
      std::shared_ptr<Object> keepAlive;
      std::unique_ptr<AnimationRecord> cancelled;
      if (names->second.empty()) {
        keepAlive = object->GetAnimatorObjectSharedPtr();
        record.animatedNames.erase(names);
        EraseChecked(record.keptObjects, object);
        if (record.animatedNames.empty()) {
          cancelled = std::move(recordIt->second);  // its delegate is not told
          running_.erase(recordIt);
        }
      }
      RemoveBackendAnimation(subanimation.layer, subanimation.key);
      ShowModelValue(object, property);
      return;
    }
  }

  // Removes the property's sub-animation made earlier in the open block.
  void StopBlockValueAnimation(Object* object, String const& property) {
    // Used only during a block, when the same property changes again or is stopped.
    CHECK(openRecord_);
    AnimationRecord& record = *openRecord_;
    auto names = record.animatedNames.find(object);
    if (names == record.animatedNames.end()) {
      return;
    }
    auto sub = FindSubanimation(record, object, property);
    if (sub == record.subanimations.end()) {
      return;
    }
    EraseChecked(index_, sub->first);
    Subanimation const subanimation = std::move(sub->second);
    record.subanimations.erase(sub);
    object->DecrementActiveAnimationCount();
    EraseChecked(names->second, property);
    if (names->second.empty()) {
      // The block objects still hold the object.
      record.animatedNames.erase(names);
      EraseChecked(record.keptObjects, object);
    }
    RemoveBackendAnimation(subanimation.layer, subanimation.key);
    ShowModelValue(object, property);
  }

  // Every sub-animation of a record taken out of the running animations:
  // off its layer, and the view shows the model value. No delegate is told.
  void TearDownRecord(AnimationRecord const& record) {
    // Callers have already erased these sub-animations from index_.
    for (auto const& [subId, subanimation] : record.subanimations) {
      subanimation.object->DecrementActiveAnimationCount();
      RemoveBackendAnimation(subanimation.layer, subanimation.key);
      ShowModelValue(subanimation.object, subanimation.property);
    }
  }

  // Handles a stop report for a sub-animation still in index_. It either starts the next
  // back-and-forth leg or retires the sub-animation, and possibly its record.
  void HandleSubanimationDidStop(uint64_t subId, std::shared_ptr<BasicAnimation const> const& animation,
                                 bool finished) {
    auto indexed = index_.find(subId);
    CHECK(indexed != index_.end());
    uint64_t const animationId = indexed->second;
    auto recordIt = running_.find(animationId);
    CHECK(recordIt != running_.end());
    AnimationRecord& record = *recordIt->second;

    if (record.params.repeatMode == RepeatMode::BackAndForth) {
      auto sub = record.subanimations.find(subId);
      CHECK(sub != record.subanimations.end());
      Subanimation& subanimation = sub->second;
      CHECK(subanimation.backAndForth.has_value());
      BackAndForthState& state = *subanimation.backAndForth;
      bool lastLeg = false;
      // With a count of 2, the first stop makes legsDone 1 and starts the return leg; the second
      // makes it 2 and ends the sub-animation.
      if (state.legsDone.has_value()) {
        CHECK(record.params.count.has_value());
        *state.legsDone += 1;
        lastLeg = *record.params.count <= *state.legsDone;
      }
      // The next leg copies the stopped animation (key path, duration, curve, id), swaps its ends
      // and is added under the same key. index_ and the record stay as they are.
      if (!lastLeg) {
        bool const wasBackward = state.backward;
        state.backward = !state.backward;
        // The view takes the end value of the coming leg, which the model may not hold.
        subanimation.object->ApplyNativeValue(subanimation.property,
                                              wasBackward ? *state.toValue : *state.fromValue);
        auto next = std::make_shared<BasicAnimation>(*animation);
        next->fromValue = state.backward ? state.toNative : state.fromNative;
        next->toValue = state.backward ? state.fromNative : state.toNative;
        next->delegate = delegateImplementor_;
        AddBackendAnimation(subanimation.layer, std::move(next), subanimation.key);
        return;
      }
    }

    // The sub-animation is finished: the animation count, the name and the index entry go, and the
    // view shows the model value.
    EraseChecked(index_, subId);
    Subanimation const subanimation = TakeChecked(record.subanimations, subId);
    Object* const object = subanimation.object;
    object->DecrementActiveAnimationCount();
    auto names = record.animatedNames.find(object);
    CHECK(names != record.animatedNames.end());
    EraseChecked(names->second, subanimation.property);
    ShowModelValue(object, subanimation.property);
    if (!names->second.empty()) {
      return;
    }
    record.animatedNames.erase(names);
    // The hold outlives the erase until the function returns.
    std::shared_ptr<Object> const keepAlive = TakeChecked(record.keptObjects, object);
    if (!record.animatedNames.empty()) {
      return;
    }
    std::unique_ptr<AnimationRecord> const done = std::move(recordIt->second);
    running_.erase(recordIt);
    // Only a record whose last sub-animation finished, rather than being interrupted, tells its
    // delegate.
    if (finished) {
      if (std::shared_ptr<Delegate> delegate = done->params.delegate.lock()) {
        delegate->AnimationDidFinish(animationId);
      }
    }
  }

  // Where a running animation is in its one play; repeated ones have no such time.
  std::pair<double, double> DurationAndElapsed(uint64_t animationId) {
    CHECK(!openRecord_);
    auto found = running_.find(animationId);
    CHECK(found != running_.end());
    AnimationParams const& params = found->second->params;
    CHECK(params.repeatMode == RepeatMode::Once);
    return {params.duration, backend_->GetCurrentMediaTime() - found->second->startTime};
  }

  // The layer's delegate, when it has one, hears of each animation added.
  void AddBackendAnimation(std::shared_ptr<Layer> const& layer, std::shared_ptr<BasicAnimation const> const& animation,
                           String const& key) {
    backend_->AddAnimation(layer, animation, key);
    if (LayerDelegate* delegate = layer->GetLayerDelegateQ()) {
      delegate->HandleLayerBasicAnimationAdded(*animation);
    }
  }

  void RemoveBackendAnimation(std::shared_ptr<Layer> const& layer, String const& key) {
    // The animation is fetched before removal so that the layer delegate still receives it.
    std::shared_ptr<BasicAnimation const> const animation = backend_->GetAnimationQ(layer.get(), key);
    CHECK(animation);
    backend_->RemoveAnimation(layer.get(), key);
    if (LayerDelegate* delegate = layer->GetLayerDelegateQ()) {
      delegate->HandleLayerBasicAnimationRemoved(*animation);
    }
  }

  std::shared_ptr<Backend> const backend_;
  std::shared_ptr<AnimationDelegateImplementor> const delegateImplementor_;
  // Ids start at 1, leaving 0 for "no open block".
  uint64_t nextAnimationId_ = 1;
  uint64_t nextSubanimationId_ = 1;

  // The open block: its animation id (0 when none) and record.
  uint64_t openId_ = 0;
  // Non-null only while Animate runs its body.
  std::unique_ptr<AnimationRecord> openRecord_;
  // Start values captured in the open block, per object and property.
  std::unordered_map<Object*, std::unordered_map<String, StartEntry>> blockStartValues_;
  // One hold per object touched in the open block.
  std::unordered_map<Object*, std::shared_ptr<Object>> blockObjects_;

  // Closed records that still animate something, by animation id.
  std::unordered_map<uint64_t, std::unique_ptr<AnimationRecord>> running_;
  // Sub-animation id to animation id, for the open and the running animations.
  std::unordered_map<uint64_t, uint64_t> index_;
};

// The instance set through SetProcessInstance; the caller owns it.
Instance* processInstance = nullptr;

}  // namespace

// The default animator, driven by the Qt backend.
std::unique_ptr<Instance> MakeInstance() { return MakeInstanceWithBackend(MakeQtBackend()); }

std::unique_ptr<Instance> MakeInstanceWithBackend(std::shared_ptr<Backend> backend) {
  return std::make_unique<InstanceImp>(std::move(backend));
}

// A new instance may be set only while none is; clearing with null is always allowed.
void SetProcessInstance(Instance* instance) {
  CHECK(instance == nullptr || processInstance == nullptr);
  processInstance = instance;
}

// Fails the CHECK when no instance has been set.
Instance& GetProcessInstance() {
  CHECK(processInstance);
  return *processInstance;
}

}  // namespace Main::Ui::Animator
