#pragma once
// A cached reference fetched again whenever it reads absent: the component
// bases keep the runtime settings copies and the scene manager this way.

#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames::detail {

template <class T, class Fetch>
T* Cached(platform::Transient<platform::Ref<T>>& cache, Fetch fetch) {
  if (T* present = cache->get()) return present;
  T* fetched = fetch();
  cache.get() = platform::Ref<T>(fetched);
  return fetched;
}

}  // namespace QuorvaneGames::detail
