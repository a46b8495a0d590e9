/*
 * Carries a caliper on a pivot at the wheel's centre, so that turning the pivot swings the caliper
 * around that centre at a fixed offset. Awake builds the pivot once, and LateUpdate poses it
 * through Follow, directly or later through the catch-up callback.
 */
#include "vexa/effects/VEXA_Caliper.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/core/vehicle/VEXA_VehicleView.h"
#include "vexa/effects/VEXA_MechanicalVisualRig.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

void VEXA_Caliper::Awake() {
  VEXA_WheelCollider* wheel = wheelCollider.get();
  if (wheel == nullptr) {
    platform::Debug::LogError("WheelCollider is not selected for this caliper named " + gameObject().name(),
                              platform::Ref<const platform::Object>(this));
    SetEnabled(false);
    return;
  }
  platform::Transform& wheelTransform = wheel->transform();
  transform().SetParent(&wheelTransform, true);
  const platform::Transform* model = wheel->wheelModel.get();
  // Without a wheel model the pivot starts at the wheel component's position, and Follow then
  // leaves it there.
  const platform::Vector3 center = model != nullptr ? VEXA_GetBounds::GetBoundsCenter(*model) : wheelTransform.position();
  platform::GameObject* pivot = platform::GameObject::Create("Pivot_" + gameObject().name());
  pivot->transform().SetPositionAndRotation(center, wheelTransform.rotation());
  pivot->transform().SetParent(&wheelTransform, true);
  // The pivot must have its final pose before the caliper is hung on it: keeping the world pose
  // here is what fixes the caliper's offset from the wheel centre.
  transform().SetParent(&pivot->transform(), true);
  newPivot = &pivot->transform();
}

void VEXA_Caliper::LateUpdate() {
  VEXA_WheelCollider* wheel = wheelCollider.get();
  if (wheel == nullptr || newPivot.get() == nullptr) return;
  // It follows the wheel model, which is placed only in a frame that draws the vehicle.
  if (VEXA_VehicleView::Skips(wheel->CarController(), *this, 0, &CatchUpPivot)) return;
  Follow();
}

void VEXA_Caliper::CatchUpPivot(platform::Component& owner, int /*part*/) {
  auto& caliper = static_cast<VEXA_Caliper&>(owner);
  // The callback can reach a caliper that has been switched off, which must not be posed.
  if (caliper.isActiveAndEnabled()) caliper.Follow();
}

void VEXA_Caliper::Follow() {
  const VEXA_WheelCollider* wheel = wheelCollider.get();
  platform::Transform* pivot = newPivot.get();
  // The model is checked again here because Awake accepts a wheel without one.
  if (wheel == nullptr || !wheel->wheelModel || pivot == nullptr) return;
  // The wheel's frame without its spin: its alignment rotation, or its steer
  // with camber and caster mirrored on the left side.
  pivot->SetPositionAndRotation(wheel->wheelModel->position(), VEXA_MechanicalVisualRig::Alignment(*wheel));
}

}  // namespace QuorvaneGames
