// Bases that shape every component: the root interface, two-phase objects and
// plain listener lists.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace Main {

// Root of every interface. Interfaces derive from it virtually, so that an
// implementation of several interfaces holds a single Interface.
class Interface {
 public:
  virtual ~Interface() = 0;

 protected:
  Interface() = default;
  Interface(const Interface&) = default;
  Interface& operator=(const Interface&) = default;
};

inline Interface::~Interface() = default;

// Two-phase life: PostInit runs once the object is owned (by a shared pointer
// or a unique owner), Deinit right before the owner deletes it. An override of
// PostInit calls the base first; an override of Deinit calls the base last.
class Initable {
 public:
  virtual ~Initable() = default;
  virtual void PostInit() {}
  virtual void Deinit() {}
};

// The deleter of every owner made here: Deinit first when the object is an
// Initable (found from its dynamic type), then delete through the virtual
// destructor.
struct InitableDeleter {
  template <class T>
  void operator()(T* object) const noexcept {
    static_assert(sizeof(T) > 0, "deleting an incomplete type");
    if (object == nullptr) {
      return;
    }
    if constexpr (std::is_base_of_v<Initable, T>) {
      static_cast<Initable*>(object)->Deinit();
    } else if constexpr (std::is_polymorphic_v<T>) {
      if (auto* initable = dynamic_cast<Initable*>(object)) {
        initable->Deinit();
      }
    }
    delete object;
  }
};

// An exclusive owner that de-initialises its object before deleting it.
template <class T>
using UniquePtr = std::unique_ptr<T, InitableDeleter>;

namespace Detail {
template <class T>
void RunPostInit(T* object) {
  if constexpr (std::is_base_of_v<Initable, T>) {
    static_cast<Initable*>(object)->PostInit();
  } else if constexpr (std::is_polymorphic_v<T>) {
    if (auto* initable = dynamic_cast<Initable*>(object)) {
      initable->PostInit();
    }
  }
}
}  // namespace Detail

// Makes a T owned by a shared pointer whose deleter runs Deinit, sets up its
// weak self pointer (std::enable_shared_from_this) and then runs PostInit, so
// that PostInit may already ask for shared_from_this().
template <class T, class... Args>
std::shared_ptr<T> MakeShared(Args&&... args) {
  std::shared_ptr<T> owner(new T(std::forward<Args>(args)...), InitableDeleter{});
  Detail::RunPostInit(owner.get());
  return owner;
}

// Makes a T owned exclusively, then runs PostInit.
template <class T, class... Args>
UniquePtr<T> MakeUnique(Args&&... args) {
  UniquePtr<T> owner(new T(std::forward<Args>(args)...));
  Detail::RunPostInit(owner.get());
  return owner;
}

class SimpleListenerRegistry;

// A registration handle: registered with at most one registry at a time; it
// takes itself out of its registry when destroyed. Subclasses carry what the
// registry's owner needs to notify.
class SimpleListener : public virtual Interface {
 public:
  SimpleListener() = default;
  SimpleListener(const SimpleListener&) = delete;
  SimpleListener& operator=(const SimpleListener&) = delete;
  ~SimpleListener() override;

  // Leaves the registry it is in, if any.
  void Detach();

  SimpleListenerRegistry* GetRegistry() const { return registry_; }

 private:
  friend class SimpleListenerRegistry;
  SimpleListenerRegistry* registry_ = nullptr;
};

// A plain observer list owned by the object that notifies. Listeners are not
// owned. Main thread only. Callbacks of ForEach / ForEachUntil must not add or
// remove listeners of the registry being walked (a failed check).
class SimpleListenerRegistry {
 public:
  SimpleListenerRegistry() = default;
  SimpleListenerRegistry(const SimpleListenerRegistry&) = delete;
  SimpleListenerRegistry& operator=(const SimpleListenerRegistry&) = delete;
  ~SimpleListenerRegistry();

  void Add(SimpleListener* listener);
  void Remove(SimpleListener* listener);
  void ForEach(const std::function<void(SimpleListener*)>& function);
  void ForEachUntil(const std::function<void(SimpleListener*, bool*)>& function);
  // Detaches every listener and makes the registry refuse further calls.
  void DetachAll();
  bool IsValid() const { return valid_; }

 private:
  bool valid_ = true;
  int walkDepth_ = 0;
  std::unordered_set<SimpleListener*> listeners_;
};

}  // namespace Main
