#pragma once
// VEXA_Limiter: the speed-limiter add-on: a speed cap per forward gear. Just
// above the cap it fades the engine's fuel for the step to zero over a 2 km/h
// band and can push against the motion. It runs before the engine.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Limiter : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Limiter, VEXA_Component, "QuorvaneGames.VEXA_Limiter", -8)

 public:
  // Its physics step reads and writes only its own vehicle: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Limiter> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  static constexpr float LimitBandKmh = 2.0f;  // fuel fades to 0 and the push reaches full strength over this band

  VEXA_Limiter() = default;
  VEXA_Limiter(const VEXA_Limiter&) = default;

  std::vector<float> limitSpeedAtGear;  // km/h per forward gear, first gear first; -1 or 0: no cap
  bool autoSet = false;                 // copy the gearbox's target speeds into the caps every step
  bool limitingNow = false;             // above the current gear's cap this step
  bool applyDownhillForce = true;       // also push against the motion above the cap
  float downhillForceStrength = 20.0f;  // m/s², 0..100, deceleration of that push at full strength

  // Reloads the runtime state (on enable and disable).
  void Reload();
  // Authoring reset: one cap of -1 per gear of the vehicle's gearbox; without
  // a gearbox it logs an error and disables itself.
  void Reset();

 protected:
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
