#pragma once
// ModuleSlot<T>: the cache of one module kind that a vehicle part looks up
// below an object. It holds the module while present; a search that found
// none is remembered with the object's structure version, so the search runs
// again only once a component or object below it was added, freed, moved or
// reordered. A per-step read is one Ref check, never a search.

#include <cstdint>

#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames::detail {

template <class T>
class ModuleSlot {
 public:
  // The module while present; else `search()` (a T* or nullptr), stored,
  // unless the last search below `owner` came back empty and nothing below it
  // changed since.
  template <class Search>
  platform::Ref<T> Get(const platform::GameObject& owner, Search search) {
    if (T* present = ref_.get()) return platform::Ref<T>(present);
    const std::uint64_t version = owner.structureVersion();
    if (emptyAt_ == version) return {};
    T* found = search();
    ref_ = platform::Ref<T>(found);
    emptyAt_ = found != nullptr ? kNever : version;
    return ref_;
  }
  // The module as cached, without a search.
  T* Peek() const { return ref_.get(); }
  void Set(platform::Ref<T> value) {
    ref_ = value;
    emptyAt_ = kNever;
  }

 private:
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  platform::Ref<T> ref_;
  std::uint64_t emptyAt_ = kNever;
};

}  // namespace QuorvaneGames::detail
