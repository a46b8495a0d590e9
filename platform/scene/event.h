#pragma once
// Event<Args...>: a multicast delegate. A handler is identified by its receiver
// and its method; subscribing and unsubscribing swap an immutable handler list
// atomically, and a raise walks the list it loaded at its start (it copies and
// allocates nothing). A handler whose receiver is an object that has been
// freed is skipped, so no call reaches freed memory. A copied Event is empty.

#include <array>
#include <mutex>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "vexa/platform/scene/ref.h"

namespace platform {

template <class... Args>
class Event {
 public:
  Event() = default;
  Event(const Event&) {}
  Event& operator=(const Event&) { return *this; }
  ~Event() = default;

  template <class T>
  void Subscribe(T* receiver, void (T::*method)(Args...)) {
    Handler h = MakeMember(receiver, method);
    Update([&](std::vector<Handler>& list) { list.push_back(h); });
  }
  template <class T>
  void Unsubscribe(T* receiver, void (T::*method)(Args...)) {
    Handler h = MakeMember(receiver, method);
    Update([&](std::vector<Handler>& list) { RemoveLast(list, h); });
  }
  void Subscribe(void (*function)(Args...)) {
    Handler h = MakeFunction(function);
    Update([&](std::vector<Handler>& list) { list.push_back(h); });
  }
  void Unsubscribe(void (*function)(Args...)) {
    Handler h = MakeFunction(function);
    Update([&](std::vector<Handler>& list) { RemoveLast(list, h); });
  }

  // Calls every handler subscribed when the raise starts, in subscription order.
  void Invoke(Args... args) const {
    const std::shared_ptr<const std::vector<Handler>> list = Load();
    if (!list) return;
    for (const Handler& h : *list) {
      if (h.isObject && ObjectTable::Get().Find(h.object) == nullptr) continue;
      h.call(h, args...);
    }
  }
  void operator()(Args... args) const { Invoke(args...); }

  int Count() const {
    const auto list = Load();
    return list ? static_cast<int>(list->size()) : 0;
  }
  bool HasListeners() const { return Count() > 0; }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    list_.reset();
  }

 private:
  using MethodBytes = std::array<unsigned char, 16>;
  struct Handler {
    void* receiver = nullptr;
    MethodBytes method{};
    void (*call)(const Handler&, Args...) = nullptr;
    ObjectId object;
    bool isObject = false;
    bool operator==(const Handler& o) const { return receiver == o.receiver && method == o.method && call == o.call; }
  };

  template <class T>
  static Handler MakeMember(T* receiver, void (T::*method)(Args...)) {
    using M = void (T::*)(Args...);
    static_assert(sizeof(M) <= sizeof(MethodBytes));
    Handler h;
    h.receiver = receiver;
    std::memcpy(h.method.data(), &method, sizeof(M));
    h.call = [](const Handler& self, Args... args) {
      M m;
      std::memcpy(&m, self.method.data(), sizeof(M));
      (static_cast<T*>(self.receiver)->*m)(args...);
    };
    if constexpr (std::is_base_of_v<Object, T>) {
      h.isObject = true;
      h.object = static_cast<const Object*>(receiver)->objectId();
    }
    return h;
  }
  static Handler MakeFunction(void (*function)(Args...)) {
    using F = void (*)(Args...);
    Handler h;
    std::memcpy(h.method.data(), &function, sizeof(F));
    h.call = [](const Handler& self, Args... args) {
      F f;
      std::memcpy(&f, self.method.data(), sizeof(F));
      f(args...);
    };
    return h;
  }
  static void RemoveLast(std::vector<Handler>& list, const Handler& h) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (*it == h) {
        list.erase(std::next(it).base());
        return;
      }
  }
  std::shared_ptr<const std::vector<Handler>> Load() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return list_;
  }
  template <class Edit>
  void Update(Edit edit) {
    // Builds the new list outside the lock, then swaps it in if nobody else
    // swapped meanwhile (otherwise rebuilds from the newer list).
    auto current = Load();
    for (;;) {
      auto next = current ? std::make_shared<std::vector<Handler>>(*current) : std::make_shared<std::vector<Handler>>();
      edit(*next);
      std::shared_ptr<const std::vector<Handler>> replacement =
          next->empty() ? nullptr : std::shared_ptr<const std::vector<Handler>>(std::move(next));
      std::lock_guard<std::mutex> lock(mutex_);
      if (list_ == current) {
        list_ = std::move(replacement);
        return;
      }
      current = list_;
    }
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const std::vector<Handler>> list_;
};

}  // namespace platform
