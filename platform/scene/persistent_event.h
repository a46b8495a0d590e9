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

#include "vexa/platform/scene/ref.h"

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
    added_.clear();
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

  // Run-time listeners (not authored data). Added during an Invoke, a
  // listener is first called by the next one; removing all during an Invoke
  // takes effect when it ends.
  void AddListener(std::function<void(Arg)> listener) {
    (invoking_ > 0 ? added_ : runtime_).push_back(std::move(listener));
  }
  void RemoveAllListeners() {
    added_.clear();
    if (invoking_ > 0)
      clearPending_ = true;
    else
      runtime_.clear();
  }

  // Calls the authored entries whose target is present and not Off, then the
  // run-time listeners: those there when the call began.
  void Invoke(Arg arg) const {
    ++invoking_;
    const std::size_t entryCount = entries_.size();
    for (std::size_t i = 0; i < entryCount && i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (e.callState == ListenerCallState::Off || e.invoke == nullptr) continue;
      auto* invoke = e.invoke;
      if (Object* target = e.target.get()) invoke(*target, arg);
    }
    const std::size_t listenerCount = runtime_.size();
    for (std::size_t i = 0; i < listenerCount && !clearPending_; ++i) runtime_[i](arg);
    if (--invoking_ == 0) {
      auto& self = const_cast<PersistentEvent&>(*this);
      if (self.clearPending_) self.runtime_.clear();
      self.clearPending_ = false;
      for (auto& l : self.added_) self.runtime_.push_back(std::move(l));
      self.added_.clear();
    }
  }

 private:
  std::vector<Entry> entries_;
  std::vector<std::function<void(Arg)>> runtime_;
  std::vector<std::function<void(Arg)>> added_;  // added while invoking
  mutable int invoking_ = 0;
  bool clearPending_ = false;
};

}  // namespace platform
