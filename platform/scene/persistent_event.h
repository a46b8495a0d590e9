#pragma once
// PersistentEvent<Arg>: listeners authored with an object, kept as data
// (target, operation name, call state) and invoked through the operation bound
// when the entry was made. Copying the owner (Instantiate) copies the entries,
// and each entry's target is remapped to the copy when it lies inside the
// copied tree. Run-time listeners are not copied.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/ref.h"

namespace platform {

enum class ListenerCallState { Off, EditorAndRuntime, RuntimeOnly };

template <class Arg>
class PersistentEvent {
 public:
  struct Entry {
    Ref<Object> target;
    std::string operation;
    ListenerCallState callState = ListenerCallState::RuntimeOnly;
    void (*invoke)(Object& target, Arg arg) = nullptr;
  };

  PersistentEvent() = default;
  PersistentEvent(const PersistentEvent& other) : entries_(other.entries_) {}
  PersistentEvent& operator=(const PersistentEvent& other) {
    entries_ = other.entries_;
    runtime_.clear();
    return *this;
  }

  // Authors an entry: AddPersistentListener<&VEXA_Clutch::ReceiveOutput>(clutch, "ReceiveOutput").
  template <auto Method, class T>
  void AddPersistentListener(T* target, std::string operation,
                             ListenerCallState state = ListenerCallState::RuntimeOnly) {
    Entry e;
    e.target = Ref<Object>(static_cast<Object*>(target));
    e.operation = std::move(operation);
    e.callState = state;
    e.invoke = [](Object& o, Arg a) { (static_cast<T&>(o).*Method)(a); };
    entries_.push_back(std::move(e));
  }
  void RemovePersistentListener(int index) {
    if (index >= 0 && index < static_cast<int>(entries_.size())) entries_.erase(entries_.begin() + index);
  }
  int GetPersistentEventCount() const { return static_cast<int>(entries_.size()); }
  const Entry& GetPersistentEntry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  Object* GetPersistentTarget(int index) const { return entries_[static_cast<std::size_t>(index)].target.get(); }
  const std::string& GetPersistentMethodName(int index) const {
    return entries_[static_cast<std::size_t>(index)].operation;
  }
  void SetPersistentListenerState(int index, ListenerCallState state) {
    entries_[static_cast<std::size_t>(index)].callState = state;
  }

  // Run-time listeners (not authored data).
  void AddListener(std::function<void(Arg)> listener) { runtime_.push_back(std::move(listener)); }
  void RemoveAllListeners() { runtime_.clear(); }

  // Calls the authored entries whose target is present and not Off, then the
  // run-time listeners.
  void Invoke(Arg arg) const {
    for (const Entry& e : entries_) {
      if (e.callState == ListenerCallState::Off || e.invoke == nullptr) continue;
      if (Object* target = e.target.get()) e.invoke(*target, arg);
    }
    for (const auto& listener : runtime_) listener(arg);
  }

 private:
  std::vector<Entry> entries_;
  std::vector<std::function<void(Arg)>> runtime_;
};

}  // namespace platform
