/*
 * Hands out the asset by passing a function-local static reference and its name to
 * LoadCachedAsset.
 */
#include "vexa/core/assets/VEXA_PrototypeContent.h"

#include "vexa/core/detail/asset_cache.h"

namespace QuorvaneGames {

VEXA_PrototypeContent* VEXA_PrototypeContent::Instance() {
  static platform::Ref<VEXA_PrototypeContent> instance;
  return detail::LoadCachedAsset(instance, "VEXA_PrototypeContent");
}

}  // namespace QuorvaneGames
