/*
 * Briefly switches off the interpolation of the mount's rigid body, using a coroutine that spans
 * two physics steps.
 */
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"

#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void VEXA_WheelCamera::FixShake() {
  if (GetComponent<platform::Rigidbody>() != nullptr && gameObject().activeInHierarchy())
    StartCoroutine(FixShakeDelayed());
}

platform::Coroutine VEXA_WheelCamera::FixShakeDelayed() {
  co_await platform::WaitForFixedUpdate{};
  // The body is looked up again after each wait, since it may have been removed while the
  // coroutine was suspended.
  if (auto* body = GetComponent<platform::Rigidbody>()) body->SetInterpolation(platform::RigidbodyInterpolation::None);
  co_await platform::WaitForFixedUpdate{};
  if (auto* body = GetComponent<platform::Rigidbody>())
    body->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
}

}  // namespace QuorvaneGames
