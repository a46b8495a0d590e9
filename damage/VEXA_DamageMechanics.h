#pragma once
// VEXA_DamageMechanics: the consequences of damage a driver feels. Each
// physics step, before the engine stage, it turns the damage component's
// engine-zone health into torque loss and radiator overheating, displaced
// wheels into a toe error and slow leaks (a flat tire wobbles and drags), and
// a wrecked engine end into a fire that stops the engine when it burns long
// enough. A repair, switching the module off or losing the damage component
// undoes what it wrote; flat tires stay flat until the wheels are repaired.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/damage/VEXA_DamageZone.h"
#include "vexa/platform/math/animation_curve.h"

namespace QuorvaneGames {

class VEXA_Damage;
class VEXA_DetachablePart;
class VEXA_WheelCollider;

class VEXA_DamageMechanics : public VEXA_Component {
  PLATFORM_TYPE(VEXA_DamageMechanics, VEXA_Component, "QuorvaneGames.VEXA_DamageMechanics", -8)

 public:
  VEXA_DamageMechanics();
  VEXA_DamageMechanics(const VEXA_DamageMechanics&) = default;

  bool engineDamage = true;  // torque falls with the engine zone's health; a broken radiator overheats
  VEXA_DamageZone engineZone = VEXA_DamageZone::Front;  // the zone whose health is the engine's
  platform::AnimationCurve healthToTorqueCurve;  // torque factor by engine-zone health 0..1
  float overheatHealthThreshold = 0.5f;          // below this health heat builds while the engine runs
  float overheatBuildTime = 60.0f;               // s (at least 1 is used): 0 to 1 at heat rate 1
  platform::AnimationCurve rpmToHeatRateCurve;   // heat rate by engine speed share 0..1
  float overheatCoolTime = 45.0f;                // s (at least 1 is used): 1 to 0
  float overheatTorqueFade = 0.3f;               // 0..1, extra torque lost at full heat
  bool steeringMisalignment = true;              // displaced wheels get a toe error
  float maxToeError = 3.0f;                      // degrees at a displacement of `maximumDamage`
  platform::AnimationCurve offsetToToeCurve;     // share of maxToeError by displacement share
  bool stagedDeflation = true;                   // badly displaced wheels leak and go flat
  float leakThreshold = 0.5f;                    // displacement share that starts a leak
  float slowLeakDuration = 10.0f;                // s from the start of a leak to flat
  float wobbleAmplitude = 1.5f;                  // degrees of a flat wheel's wobble
  float deflatedBrakeDrag = 50.0f;               // N·m of a flat tire at speed
  bool fireDamage = true;                        // a wrecked engine end catches fire
  float fireHealthThreshold = 0.15f;             // at or below this health a fire can start
  float fireIgnitionDelay = 3.0f;                // s the health must stay there first
  float fireToEngineDeathTime = 20.0f;           // s (at least 1 is used) of fire that stop the engine
  float fireExtinguishHealthThreshold = 0.35f;   // above this (and the fire threshold) the fire goes out
  bool recomputeInertiaOnDetach = false;         // recompute the body's inertia when a part or wheel comes off

  float fireIgnitionTimer = 0.0f;  // s at or below the fire threshold while not burning
  float fireTimer = 0.0f;          // s burning
  bool fireDeathApplied = false;   // this fire has stopped the engine
  bool engineKilledByFire = false;  // the engine is off because of the fire
  bool warnedNoDamage = false;
  bool warnedNoZoneTracking = false;
  bool warnedNoMaximumDamage = false;
  std::vector<bool> leakTriggered;  // per wheel: its leak has been started

  // Burning now.
  bool IsOnFire() const { return onFire_; }
  void SetIsOnFire(bool value) { onFire_ = value; }
  // Burning time / fireToEngineDeathTime, 0..1.
  float FireIntensity01() const { return fireIntensity01_; }
  void SetFireIntensity01(float value) { fireIntensity01_ = value; }
  // Engine heat, 0 cold .. 1 critical.
  float EngineHeat01() const { return engineHeat01_; }
  void SetEngineHeat01(float heat) { engineHeat01_ = heat < 0.0f ? 0.0f : heat > 1.0f ? 1.0f : heat; }

  // Undoes every consequence written: fire out, heat 0, full torque, no toe
  // error or wobble; an engine the fire stopped starts again.
  void NeutralizeHooks();
  // The fire's engine stop: false when there is no vehicle or its engine is
  // not running.
  bool KillEngine();
  void RestartEngineIfKilled();

  void OnVehicleRepaired(VEXA_CarController* repairedVehicle);
  void OnPartDetached(VEXA_CarController* vehicle, VEXA_DetachablePart* part);
  void OnWheelDetached(VEXA_CarController* vehicle, VEXA_WheelCollider* wheel);

  // One step's work, dt = the physics step.
  void UpdateEngineDamage(float health);
  void UpdateSteeringMisalignment(VEXA_Damage& damage);
  void UpdateStagedDeflation(VEXA_Damage& damage);
  void UpdateFire(float engineZoneHealth);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  void Extinguish();
  void RecomputeInertiaFor(VEXA_CarController* vehicle);

  float engineHeat01_ = 0.0f;
  bool onFire_ = false;
  float fireIntensity01_ = 0.0f;
};

}  // namespace QuorvaneGames
