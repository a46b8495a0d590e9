#pragma once
// Work that a unit's hooks hand to the main thread. A phase pass runs the
// units of a stretch of unit entries side by side on the host's workers (see
// UnitHooks in scene/type_info.h). What such a hook must not do from a worker
// (toggle or free objects, log, raise an event whose listeners are outside
// its unit, start a sound or a routine) it queues here; the pass runs each
// unit's queue on the main thread at the end of the stretch, the units in the
// order of their first entries, so what the main thread sees is the same on
// one worker and on many. The queues are kept by the runtime and keep their
// storage, so a step that queues what it queued before allocates nothing
// (work whose captures fit std::function's own storage, two pointers).
//
// The host layer's own calls that are not safe from a worker queue
// themselves while a unit runs: log lines (echoed and delivered then), the
// lists and OnEnable/OnDisable after SetEnabled (the flag itself changes at
// once), the activation after SetActive, Destroy, DestroyImmediate, stopping
// routines and a new routine joining the list (its first step runs at once).
// Pose writes to transforms of the unit's own subtree keep what they owe the
// shared pose state per unit (Transform::UnitPoses), settled before the
// queues run.

#include <functional>
#include <utility>
#include <vector>

#include "vexa/platform/scene/object.h"

namespace platform {

class UnitWork {
 public:
  using Queue = std::vector<std::function<void()>>;

  // True while the calling thread runs a unit's hooks, on a worker or, on
  // one worker, on the main thread itself.
  static bool InsideUnit() { return current_ != nullptr; }

  // Inside a unit: queued for the main thread at the end of the stretch;
  // elsewhere run at once.
  template <class F>
  static void OnMainThread(F&& work) {
    if (current_ != nullptr)
      current_->emplace_back(std::forward<F>(work));
    else
      work();
  }

  // Runs work(object) at once outside a unit; inside one, queues it, and the
  // main thread runs it only if the object still lives then. With a `work`
  // that captures nothing (it reaches the runtime through Runtime::Current)
  // queuing allocates nothing once the queue has grown.
  template <class T, class F>
  static void OnMainThreadFor(T& object, F work) {
    if (current_ == nullptr) {
      work(object);
      return;
    }
    current_->emplace_back(ForLiving<T, F>{&object, static_cast<const Object&>(object).objectId(), work});
  }

  // The runtime sets the queue of the unit the calling thread runs, for as
  // long as the scope lives.
  class Scope {
   public:
    explicit Scope(Queue& queue) : previous_(current_) { current_ = &queue; }
    ~Scope() { current_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Queue* previous_;
  };

 private:
  // The object and its id, so a freed one (or one whose slot was reused) is
  // noticed; small and plain enough for std::function's own storage.
  template <class T, class F>
  struct ForLiving {
    T* object;
    ObjectId id;
    [[no_unique_address]] F work;
    void operator()() {
      if (ObjectTable::Get().Find(id) == static_cast<const Object*>(object)) work(*object);
    }
  };

  static inline thread_local Queue* current_ = nullptr;
};

}  // namespace platform
