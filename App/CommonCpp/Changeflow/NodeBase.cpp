#include "CommonCpp/Changeflow/NodeBase.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"

namespace Main::Changeflow {

Main::String const& AnySignalName() {
  static Main::String const* const name = new Main::String(".Any");
  return *name;
}

Main::String const& AnyOtherSignalName() {
  static Main::String const* const name = new Main::String(".AnyOther");
  return *name;
}

Main::String const& GenericSignalName() {
  static Main::String const* const name = new Main::String(".Generic");
  return *name;
}

namespace {

SignalData const& EmptySignalData() {
  static SignalData const* const data = new SignalData();
  return *data;
}

}  // namespace

void NodeBase::Changeflow_HandleTouch(Context&) {}

void NodeBase::Changeflow_HandleContextEnd(Context&) {}

void NodeBase::Changeflow_HandleSignal(Context&, std::shared_ptr<NodeBase> const&, Main::String const&,
                                       Main::String const&, SignalData const&) {}

ptrdiff_t NodeBase::FindListenerIndex(std::shared_ptr<NodeBase> const& listener) const {
  CHECK(listener);
  for (size_t i = 0; i < listeners_.size(); ++i) {
    std::shared_ptr<NodeBase> const subscribed = listeners_[i]->listener.lock();
    CHECK(subscribed);
    if (subscribed.get() == listener.get()) {
      return static_cast<ptrdiff_t>(i);
    }
  }
  return -1;
}

void NodeBase::EraseSubscription(ptrdiff_t index) {
  listeners_[static_cast<size_t>(index)]->removed = true;
  listeners_.erase(listeners_.begin() + index);
}

void NodeBase::AddListener(std::shared_ptr<NodeBase> const& listener, Main::String const& signal) {
  CHECK(IsMainThread());
  ptrdiff_t index = FindListenerIndex(listener);
  if (index < 0) {
    auto subscription = std::make_shared<Subscription>();
    subscription->listener = listener;
    listeners_.push_back(std::move(subscription));
    index = static_cast<ptrdiff_t>(listeners_.size()) - 1;
  }
  auto& names = listeners_[static_cast<size_t>(index)]->names;
  if (signal == AnySignalName()) {
    CHECK(names.empty());
  } else {
    CHECK(names.find(AnySignalName()) == names.end());
  }
  names.insert(signal);
}

void NodeBase::RemoveListener(std::shared_ptr<NodeBase> const& listener) {
  CHECK(IsMainThread());
  ptrdiff_t const index = FindListenerIndex(listener);
  CHECK(index >= 0);
  EraseSubscription(index);
}

void NodeBase::RemoveListener(std::shared_ptr<NodeBase> const& listener, Main::String const& signal) {
  CHECK(IsMainThread());
  ptrdiff_t const index = FindListenerIndex(listener);
  CHECK(index >= 0);
  auto& names = listeners_[static_cast<size_t>(index)]->names;
  names.erase(signal);
  if (names.empty()) {
    EraseSubscription(index);
  }
}

void NodeBase::Emit(Context& context, Main::String const& signal, SignalData const& data) {
  CHECK(IsMainThread());
  CHECK(signal != AnySignalName());
  CHECK(signal != AnyOtherSignalName());
  if (context.IsInert()) {
    return;
  }
  // Holds the source alive for the whole emission. A node that is not owned by
  // a shared pointer cannot emit.
  std::shared_ptr<NodeBase> const source = weak_from_this().lock();
  CHECK(source);

  // A delivery may subscribe or unsubscribe listeners of this node: walk a
  // snapshot, skip subscriptions removed meanwhile, and leave subscriptions
  // added meanwhile for the next emission.
  std::vector<std::shared_ptr<Subscription>> const snapshot = listeners_;

  context.BeginScope();
  for (auto const& subscription : snapshot) {
    if (subscription->removed) {
      continue;
    }
    std::shared_ptr<NodeBase> const listener = subscription->listener.lock();
    CHECK(listener);
    Main::String const* matchedKey = nullptr;
    if (subscription->names.find(signal) != subscription->names.end()) {
      matchedKey = &signal;
    } else if (subscription->names.find(AnySignalName()) != subscription->names.end()) {
      matchedKey = &AnySignalName();
    } else if (subscription->names.find(AnyOtherSignalName()) != subscription->names.end()) {
      matchedKey = &AnyOtherSignalName();
    } else {
      continue;
    }
    // Deliver.
    CHECK(context.IsReal());
    context.Touch(listener);
    listener->Changeflow_HandleSignal(context, source, signal, *matchedKey, data);
  }
  context.EndScope();
}

void NodeBase::EmitWithoutData(Context& context, Main::String const& signal) {
  Emit(context, signal, EmptySignalData());
}

}  // namespace Main::Changeflow
