/*
 * Swings trailer doors by moving one shared opening value towards a target and posing all pivots
 * from it. The key toggle changes the target, and later frames carry the amount there. Poses are
 * built from the captured closed rotation, not from the pivot's present one, so repeated posing
 * adds no drift.
 */
#include "vexa/core/modules/TrailerRearDoors.h"

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/input/input_control.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames::VEXOPro::NewCars {

using platform::Mathf;

constexpr float kMinDuration = 0.05f;  // s

void TrailerRearDoors::Awake() {
  trailer = platform::Ref<VEXA_TrailerController>(GetComponent<VEXA_TrailerController>());
  CaptureClosedPose();
}

void TrailerRearDoors::Update() {
  const platform::Keyboard* keys = platform::Keyboard::current();
  if (keys != nullptr && !VEXA_InputManager::IsTypingInInputField() && (*keys)[toggleKey].wasPressedThisFrame() &&
      PlayerCanReach())
    Toggle();
  if (Mathf::Approximately(amount, target)) return;
  // The floor on the duration prevents a division by zero. At 1.2 s and a 0.02 s frame the amount
  // moves about 0.017, and it stops exactly at the target.
  amount = Mathf::MoveTowards(amount, target, platform::Time::deltaTime() / Mathf::Max(duration, kMinDuration));
  ApplyPose();
}

void TrailerRearDoors::SetOpenAmount(float value) {
  // Setting both values leaves Update nothing to animate.
  amount = target = Mathf::Clamp01(value);
  ApplyPose();
}

// The player's vehicle tows this trailer, or stands within reach of the doors.
bool TrailerRearDoors::PlayerCanReach() const {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  const VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  if (player == nullptr) return false;
  const VEXA_TrailerController* towed = trailer.get();
  if (towed != nullptr && towed->carController.get() == player) return true;
  // Reached only with a player vehicle present, so a limit of 0 still needs one.
  if (maxPlayerDistance <= 0.0f) return true;
  return platform::Vector3::Distance(player->transform().position(), transform().position()) <= maxPlayerDistance;
}

void TrailerRearDoors::CaptureClosedPose() {
  for (Door& door : doors) {
    const platform::Transform* pivot = door.pivot.get();
    // A second capture on an open door would take the open pose as closed.
    if (pivot == nullptr || door.captured) continue;
    door.closedRotation = pivot->localRotation();
    door.captured = true;
  }
}

void TrailerRearDoors::ApplyPose() {
  CaptureClosedPose();
  const float e = Mathf::Clamp01(amount);
  // Smoothstep: an amount of 0.25 gives 0.156, about 16 degrees of a 105 degree door.
  const float eased = e * e * (3.0f - 2.0f * e);
  for (const Door& door : doors)
    if (platform::Transform* pivot = door.pivot.get())
      pivot->SetLocalRotation(door.closedRotation *
                              platform::Quaternion::AngleAxis(eased * door.openAngle, platform::Vector3::right()));
}

}  // namespace QuorvaneGames::VEXOPro::NewCars
