/*
 * Fetches the trailer's rigidbody through detail::Cached, with _Rigid as the slot and GetComponent
 * as the lookup.
 */
#include "core/VEXA_TrailerController.h"

#include "core/detail/cached.h"
#include "platform/physics/rigidbody.h"

namespace QuorvaneGames {

platform::Rigidbody* VEXA_TrailerController::Rigid() {
  return detail::Cached(_Rigid, [this] { return GetComponent<platform::Rigidbody>(); });
}

}  // namespace QuorvaneGames
