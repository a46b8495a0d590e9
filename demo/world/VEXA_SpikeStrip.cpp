/*
 * Deflates the wheels of a vehicle that stand in a box trigger. Awake caches the box, and
 * OnTriggerStay goes from the reported collider up to the vehicle, then tests each of its wheels
 * against the box's bounds.
 */
#include "vexa/demo/world/VEXA_SpikeStrip.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

void VEXA_SpikeStrip::Awake() {
  col = platform::Ref<platform::BoxCollider>(GetComponent<platform::BoxCollider>());
  if (platform::BoxCollider* box = col.get()) box->SetIsTrigger(true);
}

void VEXA_SpikeStrip::OnTriggerStay(platform::Collider& other) {
  if (!enabled()) return;
  const platform::BoxCollider* box = col.get();
  if (box == nullptr) return;
  VEXA_CarController* vehicle = other.gameObject().GetComponentInParent<VEXA_CarController>();
  if (vehicle == nullptr) return;
  const platform::Bounds bounds = box->bounds();
  VEXA_Damage* damage = vehicle->Damage().get();
  // All wheels are tested whichever collider was reported, because that collider may belong to the
  // body and says nothing about which wheel is inside.
  for (const platform::Ref<VEXA_WheelCollider>& wheel : vehicle->AllWheelColliders()) {
    VEXA_WheelCollider* w = wheel.get();
    if (w == nullptr || !bounds.Contains(w->transform().position())) continue;
    w->Deflate();
    // A vehicle without a damage module still loses its tyres.
    if (damage != nullptr) {
      damage->deformingNow = true;
      damage->deformed = false;
      damage->repairNow = false;
      damage->MarkDamaged();
    }
  }
}

}  // namespace QuorvaneGames
