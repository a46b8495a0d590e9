/*
 * Serves the wheel-set asset through one function-local reference that all callers of Instance
 * share.
 */
#include "vexa/core/assets/VEXA_ChangableWheels.h"

#include "vexa/core/detail/asset_cache.h"

namespace QuorvaneGames {

VEXA_ChangableWheels* VEXA_ChangableWheels::Instance() {
  static platform::Ref<VEXA_ChangableWheels> instance;
  return detail::LoadCachedAsset(instance, "VEXA_ChangableWheels");
}

}  // namespace QuorvaneGames
