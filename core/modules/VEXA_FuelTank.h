#pragma once
// VEXA_FuelTank: the fuel-tank add-on. It burns fuel by throttle and RPM each
// frame, can be refilled, raises a one-shot fuel-empty event on the bus and
// can stop the engine while the tank is empty.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/app/reflection.h"

namespace QuorvaneGames {

class VEXA_FuelTank : public VEXA_Component {
  PLATFORM_TYPE(VEXA_FuelTank, VEXA_Component, "QuorvaneGames.VEXA_FuelTank", 0)

 public:
  VEXA_FuelTank() = default;
  VEXA_FuelTank(const VEXA_FuelTank&) = default;

  float fuelTankCapacity = 60.0f;        // litres, 0..300: authored the full capacity, at run time the fuel left
  float fuelTankFillAmount = 1.0f;       // 0..1: authored the fill at spawn, at run time the fill level
  bool stopEngine = true;                // stop the engine while the tank is empty
  float fuelTankCapacityDefault = 60.0f; // litres, the full capacity captured at start
  float baseLitersPerHour = 1.0f;        // 0..20, consumption at idle
  float maxLitersPerHour = 25.0f;        // 0..200, consumption at full throttle and maximum RPM
  float minimalIdleThrottle = 0.05f;     // 0..1, lowest throttle counted while the engine turns
  float currentLitersPerHour = 0.0f;     // the current consumption
  bool _fuelEmptyFired = false;          // the empty event was raised and not re-armed

  bool FuelEmptyFired() const { return _fuelEmptyFired; }
  // Fills the tank and re-arms the empty event.
  void Refill();
  // Adds amountOfFuel litres per second of this frame, up to the capacity
  // (for a refuelling zone that calls it every frame).
  void Refill(float amountOfFuel);
  // Reloads the runtime state (on enable and disable): nothing to reload.
  void Reload();

 protected:
  void Start() override;
  void Update() override;
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames

// Read by name by the replay probe; the name is part of the type's contract.
PLATFORM_REFLECTED_FIELDS(QuorvaneGames::VEXA_FuelTank, PLATFORM_REFLECT(_fuelEmptyFired))
