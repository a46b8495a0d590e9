/*
 * Each physics step turns the speed above the current gear's cap into one factor from 0 to 1,
 * which both cuts the fuel and scales the braking push. A missing vehicle, gearbox or engine ends
 * the step with no limit applied.
 */
#include "vexa/core/modules/VEXA_Limiter.h"

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"

namespace QuorvaneGames {

void VEXA_Limiter::Reload() { limitingNow = false; }

void VEXA_Limiter::Reset() {
  VEXA_CarController* car = GetComponentInParent<VEXA_CarController>(true);
  VEXA_Gearbox* gearbox = car != nullptr ? car->Gearbox().get() : nullptr;
  if (gearbox == nullptr) {
    platform::Debug::LogError(
        "No VEXA_Gearbox found on this vehicle. VEXA_Limiter requires a gearbox to limit speed by gear.", this);
    SetEnabled(false);
    return;
  }
  limitSpeedAtGear.assign(gearbox->gearRatios.size(), -1.0f);
}

void VEXA_Limiter::FixedUpdate() {
  // Cleared before the early returns, so a flag from the previous step cannot linger.
  limitingNow = false;
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  VEXA_Gearbox* gearbox = car->Gearbox().get();
  VEXA_Engine* engine = car->Engine().get();
  if (gearbox == nullptr || engine == nullptr) return;
  if (autoSet) {
    const std::vector<float>& targets = gearbox->TargetSpeeds();
    // Replaces hand-set caps, and the list takes the length of the target speeds.
    limitSpeedAtGear.assign(targets.begin(), targets.end());
  }
  const int gear = gearbox->currentGear;
  // A gear outside the list runs without a cap.
  if (limitSpeedAtGear.empty() || gear < 0 || gear >= static_cast<int>(limitSpeedAtGear.size())) return;
  const float cap = limitSpeedAtGear[static_cast<std::size_t>(gear)];
  // The cap is tested and the excess measured on the same absolute speed, so
  // reversing past the cap is limited like driving forward.
  const float speed = car->absoluteSpeed();
  if (cap <= 0.0f || speed <= cap) return;
  limitingNow = true;
  // With a cap of 100 km/h, 101 gives 0.5 and halves the fuel; 102 or more gives 1 and cuts it.
  const float over = platform::Mathf::Clamp01((speed - cap) / LimitBandKmh);
  engine->LimitFuel(1.0f - over);
  if (!applyDownhillForce) return;
  platform::Rigidbody* body = car->Rigid().get();
  if (body == nullptr) return;
  const platform::Vector3 v = body->velocity();
  if (v.sqrMagnitude() < 0.0001f) return;
  // Multiplying by mass makes the deceleration independent of vehicle weight: 10 m/s² at half
  // strength by default.
  body->AddForce(-v.normalized() * downhillForceStrength * body->mass() * over);
}

}  // namespace QuorvaneGames
