/*
 * Runs the boost tank in two halves that share nosInUse: Update decides each frame whether the
 * boost fires and moves timer, the seconds left, down or up, while FixedUpdate only reads the flag
 * and multiplies the engine torque.
 */
#include "vexa/core/modules/VEXA_Nos.h"

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

void VEXA_Nos::Reload() {
  nosInUse = false;
  regenerateTimer = 0.0f;
  timer = durationTime;
  amount = durationTime > 0.0f ? 1.0f : 0.0f;
}

void VEXA_Nos::Update() {
  VEXA_CarController* car = CarController();
  const VEXA_Engine* engine = car != nullptr ? car->Engine().get() : nullptr;
  if (engine == nullptr) return;
  const float dt = platform::Time::deltaTime();
  nosInUse = car->nosInput_P >= 0.5f && engine->engineRunning && car->throttleInput_V >= 0.5f;
  if (timer <= 0.0f) {
    // An empty tank drops the flag even while the input is held, which lets regenerateTimer count
    // the pause and refilling begin.
    nosInUse = false;
  } else if (nosInUse) {
    regenerateTimer = 0.0f;
    timer = std::max(timer - dt, 0.0f);
    if (timer <= 0.0f && !_nosEmptyFired) {
      _nosEmptyFired = true;
      VEXA_Events::Event_OnVEXANosEmpty(car);
    }
  }
  if (regenerateTime > regenerateTimer) regenerateTimer += dt;
  if (regenerateTimer >= regenerateTime) timer += dt * regenerateRate;
  timer = platform::Mathf::Clamp(timer, 0.0f, durationTime);
  // A tank of no boost time holds nothing, so the boost never fires.
  amount = durationTime > 0.0f ? timer / durationTime : 0.0f;
  // Re-arms only above 5 % fill, 0.15 s of a 3 s tank, so a tank hovering near empty does not
  // raise the event repeatedly.
  if (_nosEmptyFired && amount > 0.05f) _nosEmptyFired = false;
}

void VEXA_Nos::FixedUpdate() {
  if (!nosInUse) return;
  VEXA_CarController* car = CarController();
  VEXA_Engine* engine = car != nullptr ? car->Engine().get() : nullptr;
  if (engine != nullptr && engine->isActiveAndEnabled() && engine->engineRunning) engine->Multiply(torqueMultiplier);
}

}  // namespace QuorvaneGames
