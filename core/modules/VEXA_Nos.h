#pragma once
// VEXA_Nos: the nitrous add-on: while the driver holds nitrous with at least
// half throttle on a running engine it multiplies the engine torque, for the
// boost time its tank holds; after a pause it refills, and it raises a
// one-shot empty event on the bus.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/app/reflection.h"

namespace QuorvaneGames {

class VEXA_Nos : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Nos, VEXA_Component, "QuorvaneGames.VEXA_Nos", 0)

 public:
  // Its physics step reads and writes only its own vehicle: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Nos> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_Nos() = default;
  VEXA_Nos(const VEXA_Nos&) = default;

  bool nosInUse = false;          // the boost fires
  float torqueMultiplier = 2.5f;  // 1..10, engine torque factor while firing
  float amount = 1.0f;            // 0..1, fill level (timer ÷ durationTime)
  float durationTime = 3.0f;      // s of boost in a full tank, >= 0
  float timer = 3.0f;             // s of boost left
  float regenerateTime = 2.0f;    // s without use before refilling starts, >= 0
  float regenerateTimer = 1.0f;   // s since the boost was last used
  float regenerateRate = 1.0f;    // s of boost regained per second, >= 0
  bool _nosEmptyFired = false;    // the empty event was raised and not re-armed

  float RegenerateTimer() const { return regenerateTimer; }
  bool NosEmptyFired() const { return _nosEmptyFired; }
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void Update() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames

// Read by name by the replay probe; the name is part of the type's contract.
PLATFORM_REFLECTED_FIELDS(QuorvaneGames::VEXA_Nos, PLATFORM_REFLECT(_nosEmptyFired))
