#pragma once
// The lazy load every settings and registry asset shares: the cached asset
// while it is present, else the asset loaded by name (nullptr when missing or
// of another type), cached again. A missing asset is asked for on every call.

#include <string_view>

#include "vexa/platform/scene/ref.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames::detail {

template <class T>
T* LoadCachedAsset(platform::Ref<T>& cache, std::string_view resourceName) {
  if (T* cached = cache.get()) return cached;
  T* loaded = platform::Resources::Load<T>(resourceName);
  cache = platform::Ref<T>(loaded);
  return loaded;
}

}  // namespace QuorvaneGames::detail
