/*
 * Serves the input-action holder asset through one static reference common to all callers of
 * Instance.
 */
#include "vexa/core/assets/VEXA_InputActions.h"

#include "vexa/core/detail/asset_cache.h"

namespace QuorvaneGames {

VEXA_InputActions* VEXA_InputActions::Instance() {
  static platform::Ref<VEXA_InputActions> instance;
  return detail::LoadCachedAsset(instance, "VEXA_InputActions");
}

}  // namespace QuorvaneGames
