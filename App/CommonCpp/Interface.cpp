#include "CommonCpp/Interface.hpp"

#include "CommonCpp/Check.hpp"

namespace Main {

SimpleListener::~SimpleListener() {
  if (registry_ != nullptr) {
    registry_->Remove(this);
  }
}

void SimpleListener::Detach() {
  if (registry_ != nullptr) {
    registry_->Remove(this);
    registry_ = nullptr;
  }
}

SimpleListenerRegistry::~SimpleListenerRegistry() {
  if (valid_) {
    DetachAll();
  }
}

void SimpleListenerRegistry::Add(SimpleListener* listener) {
  CHECK(valid_);
  CHECK(walkDepth_ == 0);
  CHECK(listener != nullptr);
  CHECK(listener->registry_ == nullptr);
  const bool inserted = listeners_.insert(listener).second;
  CHECK(inserted);
  listener->registry_ = this;
}

void SimpleListenerRegistry::Remove(SimpleListener* listener) {
  CHECK(valid_);
  CHECK(walkDepth_ == 0);
  CHECK(listener != nullptr);
  CHECK(listener->registry_ == this);
  listener->registry_ = nullptr;
  const auto erased = listeners_.erase(listener);
  CHECK(erased == 1);
}

void SimpleListenerRegistry::ForEach(const std::function<void(SimpleListener*)>& function) {
  CHECK(valid_);
  CHECK(function);
  ++walkDepth_;
  for (SimpleListener* listener : listeners_) {
    function(listener);
  }
  --walkDepth_;
}

void SimpleListenerRegistry::ForEachUntil(const std::function<void(SimpleListener*, bool*)>& function) {
  CHECK(valid_);
  CHECK(function);
  ++walkDepth_;
  bool stop = false;
  for (SimpleListener* listener : listeners_) {
    function(listener, &stop);
    if (stop) {
      break;
    }
  }
  --walkDepth_;
}

void SimpleListenerRegistry::DetachAll() {
  CHECK(valid_);
  CHECK(walkDepth_ == 0);
  valid_ = false;
  for (SimpleListener* listener : listeners_) {
    CHECK(listener->registry_ == this);
    listener->registry_ = nullptr;
  }
}

}  // namespace Main
