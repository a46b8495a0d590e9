/*
 * Keeps the fuel left in the same field that was authored as the capacity, so Start must save the
 * full value before anything burns or refills. Update derives the fill level, then the
 * consumption, and handles the empty tank last.
 */
#include "vexa/core/modules/VEXA_FuelTank.h"

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

using platform::Mathf;

void VEXA_FuelTank::Reload() {}

void VEXA_FuelTank::Start() {
  VEXA_Component::Start();
  fuelTankCapacityDefault = fuelTankCapacity;
  fuelTankFillAmount = Mathf::Clamp01(fuelTankFillAmount);
  // Authored 60 litres at a fill of 0.5 start as 30 left of 60.
  fuelTankCapacity = fuelTankCapacityDefault * fuelTankFillAmount;
}

void VEXA_FuelTank::Refill() {
  fuelTankCapacity = fuelTankCapacityDefault;
  _fuelEmptyFired = false;
}

void VEXA_FuelTank::Refill(float amountOfFuel) {
  fuelTankCapacity = std::min(fuelTankCapacity + amountOfFuel * platform::Time::deltaTime(), fuelTankCapacityDefault);
  if (fuelTankCapacity > 0.0f) _fuelEmptyFired = false;
}

void VEXA_FuelTank::Update() {
  // A tank of no capacity reads empty rather than dividing by zero.
  fuelTankFillAmount = fuelTankCapacityDefault > 0.0f ? Mathf::Clamp01(fuelTankCapacity / fuelTankCapacityDefault) : 0.0f;
  VEXA_CarController* car = CarController();
  VEXA_Engine* engine = car != nullptr ? car->Engine().get() : nullptr;
  if (engine == nullptr || !engine->engineRunning) return;

  float t = car->throttleInput_V;
  // An idling engine still burns a little with the pedal released.
  if (t < minimalIdleThrottle && engine->engineRPM > 100.0f) t = minimalIdleThrottle;
  const float reference = engine->maxEngineRPM > 1000.0f ? car->maxEngineRPM : 6000.0f;
  t = Mathf::Clamp01(t * Mathf::Clamp01(engine->engineRPM / reference));
  // At full throttle and half the reference RPM, t is 0.5 and the defaults give 1 + 24 * 0.5 = 13
  // litres per hour.
  currentLitersPerHour = baseLitersPerHour + (maxLitersPerHour - baseLitersPerHour) * t;
  fuelTankCapacity -= platform::Time::deltaTime() * currentLitersPerHour / 3600.0f;

  if (fuelTankCapacity > 0.0f) return;
  fuelTankCapacity = 0.0f;
  if (!_fuelEmptyFired) {
    _fuelEmptyFired = true;
    VEXA_Events::Event_OnVEXAFuelEmpty(car);
  }
  // Outside the one-shot check, so an engine restarted on an empty tank is stopped again.
  if (stopEngine) engine->StopEngine();
}

}  // namespace QuorvaneGames
