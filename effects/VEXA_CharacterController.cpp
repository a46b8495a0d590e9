/*
 * Turns the vehicle's steering, speed, shifts and impacts into animator parameters. Start finds
 * the references, collisions set the impact level, and each Tick eases or decays the stored values
 * before it writes them out.
 */
#include "vexa/effects/VEXA_CharacterController.h"

#include <algorithm>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/ui/animator.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {
float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }
}  // namespace

void VEXA_CharacterController::Start() {
  if (!animator) animator = platform::Ref<platform::Animator>(GetComponentInChildren<platform::Animator>(true));
  carController = platform::Ref<VEXA_CarController>(GetComponent<VEXA_CarController>());
}

void VEXA_CharacterController::Update() { Tick(platform::Time::deltaTime()); }

void VEXA_CharacterController::Tick(float deltaTime) {
  VEXA_CarController* car = carController.get();
  if (car == nullptr) return;
  // The clamp prevents overshoot on long frames: at 0.3 s the factor would be 1.5 and is held at
  // 1, which lands exactly on the target.
  steerInput += (car->steerInput_V - steerInput) * Clamp01(5.0f * deltaTime);
  const platform::Rigidbody* body = car->Rigid().get();
  directionInput = body != nullptr ? car->transform().InverseTransformDirection(body->velocity()).z : 0.0f;
  // Falls by 5 per second, so from 1 it reaches the 0.5 threshold after 0.1 s.
  impactInput = Clamp01(impactInput - 5.0f * deltaTime);
  // Between -2 and -1 m/s neither branch runs and the flag keeps its value, so it does not flicker
  // near one threshold.
  if (directionInput <= -2.0f) reversing = true;
  else if (directionInput > -1.0f) reversing = false;
  gearInput = car->shiftingNow ? 1.0f : Clamp01(gearInput - 5.0f * deltaTime);

  platform::Animator* target = animator.get();
  // The values above keep advancing without an animator.
  if (target == nullptr) return;
  target->SetBool(driverReversingParameter, reversing);
  target->SetBool(driverDangerParameter, impactInput > 0.5f);
  target->SetBool(driverShiftingGearParameter, gearInput > 0.5f);
  target->SetFloat(driverSteeringParameter, steerInput);
}

void VEXA_CharacterController::OnImpact(float relativeSpeed) {
  if (relativeSpeed >= ImpactSpeed) impactInput = 1.0f;
}

void VEXA_CharacterController::OnCollisionEnter(const platform::Collision& collision) {
  OnImpact(collision.relativeVelocity().magnitude());
}

}  // namespace QuorvaneGames
