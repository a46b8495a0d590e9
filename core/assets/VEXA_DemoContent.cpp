/*
 * Serves the demo content record through a single static reference handed to the asset loader.
 */
#include "vexa/core/assets/VEXA_DemoContent.h"

#include "vexa/core/detail/asset_cache.h"

namespace QuorvaneGames {

VEXA_DemoContent* VEXA_DemoContent::Instance() {
  static platform::Ref<VEXA_DemoContent> instance;
  return detail::LoadCachedAsset(instance, "VEXA_DemoContent");
}

}  // namespace QuorvaneGames
