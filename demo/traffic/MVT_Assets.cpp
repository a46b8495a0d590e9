#include "vexa/demo/traffic/MVT_Assets.h"

#include "vexa/platform/scene/ref.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

namespace {

// An asset's cache, loaded from the resources while it reads absent (never
// loaded, missing, or freed with its store).
template <class T>
T* MvtCachedAsset(platform::Ref<T>& cache, const char* name) {
  if (T* asset = cache.get()) return asset;
  T* loaded = platform::Resources::Load<T>(name);
  cache = platform::Ref<T>(loaded);
  return loaded;
}

}  // namespace

MVT_Settings* MVT_Settings::Instance() {
  static platform::Ref<MVT_Settings> cache;
  return MvtCachedAsset(cache, "MVT_Settings");
}

MVT_AssetPaths* MVT_AssetPaths::Instance() {
  static platform::Ref<MVT_AssetPaths> cache;
  return MvtCachedAsset(cache, "MVT_AssetPaths");
}

MVT_VehicleTypes* MVT_VehicleTypes::Instance() {
  static platform::Ref<MVT_VehicleTypes> cache;
  return MvtCachedAsset(cache, "MVT_VehicleTypes");
}

}  // namespace QuorvaneGames
