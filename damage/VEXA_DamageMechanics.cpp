/*
 * Turns the state of the damage component into values the engine and wheels read, once per physics
 * step. FixedUpdate fetches one zone's health for the engine and fire steps, while the steering
 * and leak steps measure wheel displacement against maximumDamage. The results stay in fields of
 * other components, so they persist until overwritten; the steps therefore write neutral values
 * when their feature is off, and NeutralizeHooks does so when the steps stop running. A fire
 * passes from ignition delay to burning to engine stop, and its end restarts only an engine that
 * it stopped itself.
 */
#include "vexa/damage/VEXA_DamageMechanics.h"

#include <algorithm>
#include <string>

#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// The authored times are divisors; below 1 s (a script's 0) they would turn
// the heat, and with it the torque, into NaN.
float Divisor(float seconds) { return std::max(seconds, 1.0f); }

constexpr float kFullDragSpeed = 5.0f;  // km/h from which a flat tire drags fully

}  // namespace

VEXA_DamageMechanics::VEXA_DamageMechanics()
    : healthToTorqueCurve(platform::AnimationCurve::Linear(0.0f, 0.4f, 1.0f, 1.0f)),
      rpmToHeatRateCurve({platform::Keyframe(0.0f, 0.1f, 0.0f, 0.0f), platform::Keyframe(0.5f, 1.0f, 0.0f, 0.0f),
                          platform::Keyframe(1.0f, 2.0f, 0.0f, 0.0f)}),
      offsetToToeCurve(platform::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)) {}

// The events are static and shared by the vehicles, so the handlers compare the vehicle they are
// given with their own.
void VEXA_DamageMechanics::OnEnable() {
  VEXA_Component::OnEnable();
  VEXA_Events::OnVEXARepaired.Subscribe(this, &VEXA_DamageMechanics::OnVehicleRepaired);
  VEXA_Events::OnVEXAPartDetached.Subscribe(this, &VEXA_DamageMechanics::OnPartDetached);
  VEXA_Events::OnVEXAWheelDetached.Subscribe(this, &VEXA_DamageMechanics::OnWheelDetached);
}

// Mirrors OnEnable, so no event reaches a disabled module. FixedUpdate no longer runs from here
// on, so the last values written to the engine and wheels have to be neutralized now.
void VEXA_DamageMechanics::OnDisable() {
  VEXA_Component::OnDisable();
  VEXA_Events::OnVEXARepaired.Unsubscribe(this, &VEXA_DamageMechanics::OnVehicleRepaired);
  VEXA_Events::OnVEXAPartDetached.Unsubscribe(this, &VEXA_DamageMechanics::OnPartDetached);
  VEXA_Events::OnVEXAWheelDetached.Unsubscribe(this, &VEXA_DamageMechanics::OnWheelDetached);
  NeutralizeHooks();
}

void VEXA_DamageMechanics::FixedUpdate() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  // The warnings' lead, built into a string only when one is logged.
  constexpr const char* lead = "VEXA_DamageMechanics on '";
  VEXA_Damage* damage = car->Damage().get();
  if (damage == nullptr) {
    // The flag limits both the warning and the reset to the first step without a damage component.
    // It is cleared when the component is back, so a later loss is handled again.
    if (!warnedNoDamage) {
      warnedNoDamage = true;
      platform::Debug::LogWarning(std::string(lead) + car->gameObject().name() +
                                      "' needs an VEXA_Damage component (with Track Zone Health enabled) — idling.",
                                  this);
      NeutralizeHooks();
    }
    return;
  }
  warnedNoDamage = false;

  // The flag below stores the condition itself, so the warning comes once when the condition
  // starts and can come again after it has ended. The maximumDamage warning works the same way.
  const bool noZones = !damage->trackZoneHealth && (engineDamage || fireDamage);
  if (noZones && !warnedNoZoneTracking)
    platform::Debug::LogWarning(std::string(lead) + car->gameObject().name() +
                                    "' has engine damage and/or fire enabled, but VEXA_Damage.trackZoneHealth is off — "
                                    "those two read zone health and will see a fully healthy engine zone. Steering "
                                    "misalignment and staged deflation are unaffected.",
                                this);
  warnedNoZoneTracking = noZones;
  const bool noLimit = damage->maximumDamage <= 0.0f && (steeringMisalignment || stagedDeflation);
  if (noLimit && !warnedNoMaximumDamage)
    platform::Debug::LogWarning(std::string(lead) + car->gameObject().name() +
                                    "' has steering misalignment and/or staged deflation enabled, but "
                                    "VEXA_Damage.maximumDamage is 0 — both normalize wheel displacement against it, "
                                    "so both stay inert. Set a positive maximumDamage (default 0.75) to use them.",
                                this);
  warnedNoMaximumDamage = noLimit;

  // Used here as a 0..1 share, unlike the 0..100 zone values in the damage record.
  const float health = damage->GetZoneHealth(engineZone);
  UpdateEngineDamage(health);
  UpdateSteeringMisalignment(*damage);
  UpdateStagedDeflation(*damage);
  UpdateFire(health);
}

void VEXA_DamageMechanics::UpdateEngineDamage(float health) {
  VEXA_CarController* car = CarController();
  VEXA_Engine* engine = car != nullptr ? car->Engine().get() : nullptr;
  if (engine == nullptr) return;
  // Written on each step, so switching the option off at run time gives full torque at once and
  // forgets the heat.
  if (!engineDamage) {
    engine->damageTorqueMultiplier = 1.0f;
    engineHeat01_ = 0.0f;
    return;
  }
  const float dt = platform::Time::fixedDeltaTime();
  if (engine->engineRunning && health < overheatHealthThreshold) {
    const float range = engine->maxEngineRPM - engine->minEngineRPM;
    // Share of the span between minimum and maximum speed: with 1000 and 7000 rpm, 4000 rpm gives
    // 0.5. An empty or reversed span gives 0 and avoids the division.
    const float r = range > 0.0f ? platform::Mathf::Clamp01((engine->engineRPM - engine->minEngineRPM) / range) : 0.0f;
    // A curve that dips below zero must not cool the engine while it is overheating.
    const float rate = std::max(rpmToHeatRateCurve.Evaluate(r), 0.0f);
    engineHeat01_ = platform::Mathf::Clamp01(engineHeat01_ + dt * rate / Divisor(overheatBuildTime));
  } else {
    engineHeat01_ = platform::Mathf::Clamp01(engineHeat01_ - dt / Divisor(overheatCoolTime));
  }
  // With the defaults, health 0.4 gives 0.64 from the curve and heat 0.5 leaves 0.85 of that, so
  // 0.544. The clamp keeps an authored curve above 1 from adding torque.
  engine->damageTorqueMultiplier =
      platform::Mathf::Clamp01(healthToTorqueCurve.Evaluate(health) * (1.0f - engineHeat01_ * overheatTorqueFade));
}

void VEXA_DamageMechanics::UpdateSteeringMisalignment(VEXA_Damage& damage) {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = car->AllWheelColliders();
  const float limit = damage.maximumDamage;
  const bool active = steeringMisalignment && damage.wheelDamageMode != VEXA_Damage::WheelDamageMode::VisualOnly &&
                      limit > 0.0f;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    VEXA_WheelCollider* wheel = wheels[i].get();
    if (wheel == nullptr) continue;
    // Starts at zero and is written even when the feature is inactive, which removes the toe error
    // of an earlier step.
    float bias = 0.0f;
    if (active) {
      const float offset = damage.GetWheelDamageOffset(static_cast<int>(i));
      // With a limit of 0.75 and the default curve, an offset of 0.375 gives 0.5 × 3 = 1.5
      // degrees. Offsets beyond the limit add nothing.
      const float toe = offsetToToeCurve.Evaluate(platform::Mathf::Clamp01(offset / limit)) * maxToeError;
      const bool hasData = i < damage.originalWheelData.size() && i < damage.damagedWheelData.size();
      const float dx = hasData ? damage.damagedWheelData[i].wheelPosition.x - damage.originalWheelData[i].wheelPosition.x
                               : 0.0f;
      // The part of the displacement along x gives the toe its sign and weight. If dx is -0.1875
      // in the example above, side is -0.5 and the bias -0.75 degrees; a wheel not moved along x
      // gets none. The test also avoids dividing by a zero offset.
      const float side = offset > 0.0f ? platform::Mathf::Clamp(dx / offset, -1.0f, 1.0f) : 0.0f;
      bias = toe * side;
    }
    wheel->damageSteerBias = bias;
  }
}

void VEXA_DamageMechanics::UpdateStagedDeflation(VEXA_Damage& damage) {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = car->AllWheelColliders();
  // A changed wheel count makes the old indices meaningless, so the latches start afresh.
  if (leakTriggered.size() != wheels.size()) leakTriggered.assign(wheels.size(), false);
  // Fades the drag in from standstill: 2.5 km/h gives 0.5, and from 5 km/h on it is 1.
  const float speedFactor = platform::Mathf::Clamp01(car->absoluteSpeed() / kFullDragSpeed);
  const float limit = damage.maximumDamage;
  const bool visualOnly = damage.wheelDamageMode == VEXA_Damage::WheelDamageMode::VisualOnly;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    VEXA_WheelCollider* wheel = wheels[i].get();
    if (wheel == nullptr) continue;
    wheel->deflationWobble = stagedDeflation ? wobbleAmplitude : 0.0f;
    if (!stagedDeflation || visualOnly) {
      // Clearing the latch lets a wheel that is still displaced start a leak when the feature is
      // active again.
      leakTriggered[i] = false;
      continue;
    }
    if (limit > 0.0f) {
      const float share = std::min(damage.GetWheelDamageOffset(static_cast<int>(i)) / limit, 1.0f);
      // The second test matters for a threshold of 0, which would otherwise make undamaged wheels
      // leak.
      if (share >= leakThreshold && share > 0.0f) {
        // The latch gives one Deflate call per crossing of the threshold instead of one per step.
        // It opens again when the share falls below the threshold, as after a repair.
        if (!leakTriggered[i]) {
          leakTriggered[i] = true;
          wheel->Deflate(slowLeakDuration);
        }
      } else {
        leakTriggered[i] = false;
      }
    } else {
      leakTriggered[i] = false;
    }
    // Applies to a flat tire whatever made it flat. With the default 50 N·m, a deflationT of 0.5
    // at 2.5 km/h adds 12.5 N·m for this step.
    if (wheel->deflated && speedFactor > 0.0f && deflatedBrakeDrag > 0.0f)
      wheel->AddBrakeTorque(deflatedBrakeDrag * wheel->deflationT * speedFactor);
  }
}

void VEXA_DamageMechanics::UpdateFire(float health) {
  if (!fireDamage) {
    Extinguish();
    return;
  }
  const float dt = platform::Time::fixedDeltaTime();
  if (!onFire_) {
    // Health must stay low without a break, as one step above the threshold resets the timer. The
    // test against 1 keeps an undamaged zone from igniting when the threshold is set to 1.
    if (health < 1.0f && health <= fireHealthThreshold) {
      fireIgnitionTimer += dt;
      if (fireIgnitionTimer >= fireIgnitionDelay) {
        // The state is set before the event is raised, so listeners already see the vehicle
        // burning.
        onFire_ = true;
        fireTimer = 0.0f;
        VEXA_CarController* car = CarController();
        detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXACaughtFire(car); });
      }
    } else {
      fireIgnitionTimer = 0.0f;
    }
    return;
  }
  // Going out takes more health than catching fire. With the defaults, health 0.25 keeps a fire
  // burning but cannot start one. Taking the larger threshold prevents a fire from going out at a
  // health that would light it again.
  if (health <= std::max(fireHealthThreshold, fireExtinguishHealthThreshold)) {
    fireTimer += dt;
    const float deathTime = Divisor(fireToEngineDeathTime);
    fireIntensity01_ = platform::Mathf::Clamp01(fireTimer / deathTime);
    // Retried on each step while KillEngine returns false, so an engine that was off when the time
    // ran out is stopped once it runs. After a success the same fire does not stop it again.
    if (fireTimer >= deathTime && !fireDeathApplied) fireDeathApplied = KillEngine();
    return;
  }
  Extinguish();
}

// Also called on each step while fire is switched off, which is harmless because the restart acts
// only on an engine the fire stopped. Engine heat is left to UpdateEngineDamage.
void VEXA_DamageMechanics::Extinguish() {
  onFire_ = false;
  fireIntensity01_ = 0.0f;
  fireIgnitionTimer = 0.0f;
  fireTimer = 0.0f;
  RestartEngineIfKilled();
}

bool VEXA_DamageMechanics::KillEngine() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return false;
  // An engine that is already off is not claimed by the fire, so putting the fire out will not
  // start an engine that something else had stopped.
  if (const VEXA_Engine* engine = car->Engine().get(); engine != nullptr && !engine->engineRunning) return false;
  engineKilledByFire = true;
  car->KillEngine();
  return true;
}

// Clearing fireDeathApplied lets the next fire stop the engine again. The other flag is cleared
// before the start, so repeated calls start the engine only once.
void VEXA_DamageMechanics::RestartEngineIfKilled() {
  fireDeathApplied = false;
  if (!engineKilledByFire) return;
  engineKilledByFire = false;
  if (VEXA_CarController* car = CarController()) car->StartEngine();
}

// The module's own state is reset before the vehicle is looked up, so this part happens even
// without one. Clearing the latches does not inflate any tire.
void VEXA_DamageMechanics::NeutralizeHooks() {
  onFire_ = false;
  fireIgnitionTimer = 0.0f;
  fireTimer = 0.0f;
  fireIntensity01_ = 0.0f;
  engineHeat01_ = 0.0f;
  std::fill(leakTriggered.begin(), leakTriggered.end(), false);
  RestartEngineIfKilled();
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  if (VEXA_Engine* engine = car->Engine().get()) engine->damageTorqueMultiplier = 1.0f;
  for (const platform::Ref<VEXA_WheelCollider>& wheel : car->AllWheelColliders()) {
    if (!wheel) continue;
    wheel->damageSteerBias = 0.0f;
    wheel->deflationWobble = 0.0f;
  }
}

// Resets fire, heat and torque only. Toe error, wobble and leak latches are worked out again from
// the wheel displacement on the next step.
void VEXA_DamageMechanics::OnVehicleRepaired(VEXA_CarController* repairedVehicle) {
  VEXA_CarController* car = CarController();
  if (car == nullptr || repairedVehicle != car) return;
  onFire_ = false;
  fireIgnitionTimer = 0.0f;
  fireTimer = 0.0f;
  fireIntensity01_ = 0.0f;
  engineHeat01_ = 0.0f;
  if (VEXA_Engine* engine = car->Engine().get()) engine->damageTorqueMultiplier = 1.0f;
  RestartEngineIfKilled();
}

// Shared by both detach handlers: ignores other vehicles and does nothing unless the option is on.
void VEXA_DamageMechanics::RecomputeInertiaFor(VEXA_CarController* vehicle) {
  VEXA_CarController* car = CarController();
  if (car == nullptr || vehicle != car || !recomputeInertiaOnDetach) return;
  if (VEXA_AeroDynamics* aero = car->AeroDynamics().get()) aero->RecomputeInertia();
}

void VEXA_DamageMechanics::OnPartDetached(VEXA_CarController* vehicle, VEXA_DetachablePart* /*part*/) {
  RecomputeInertiaFor(vehicle);
}

void VEXA_DamageMechanics::OnWheelDetached(VEXA_CarController* vehicle, VEXA_WheelCollider* /*wheel*/) {
  RecomputeInertiaFor(vehicle);
}

}  // namespace QuorvaneGames
