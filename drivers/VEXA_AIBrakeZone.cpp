/*
 * Contacts with a zone's trigger become calls on the AI driver, found by climbing from the
 * touching collider to the vehicle root and its add-on manager. Contacts that lead to no driver
 * are ignored. Entry is reported again on each stay callback, so a zone cleared when one collider
 * leaves is set again while another still touches.
 */
#include "vexa/drivers/VEXA_AIBrakeZone.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

void VEXA_AIBrakeZone::Awake() { trigger = platform::Ref<platform::BoxCollider>(GetComponent<platform::BoxCollider>()); }

VEXA_AI* VEXA_AIBrakeZone::DriverOf(platform::Collider& other, VEXA_CarController*& root) {
  root = other.GetComponentInParent<VEXA_CarController>(true);
  if (root == nullptr) return nullptr;
  VEXA_OtherAddons* addOns = root->OtherAddonsManager().get();
  return addOns != nullptr ? addOns->AI().get() : nullptr;
}

void VEXA_AIBrakeZone::OnTriggerStay(platform::Collider& other) {
  if (!enabled()) return;
  VEXA_CarController* root = nullptr;
  VEXA_AI* ai = DriverOf(other, root);
  const platform::BoxCollider* box = trigger.get();
  // A non-null ai implies a non-null root, so root needs no check. The root's position decides, so
  // a bumper reaching into the box does not count as entry.
  if (ai != nullptr && box != nullptr && box->bounds().Contains(root->transform().position()))
    ai->EnteredBrakeZone(this);
}

void VEXA_AIBrakeZone::OnTriggerExit(platform::Collider& other) {
  if (!enabled()) return;
  VEXA_CarController* root = nullptr;
  if (VEXA_AI* ai = DriverOf(other, root)) ai->ExitedBrakeZone(this);
}

void VEXA_AIBrakeZonesContainer::GetAllBrakeZones() {
  brakeZones.clear();
  std::vector<VEXA_AIBrakeZone*> found;
  GetComponentsInChildren(found, true);
  brakeZones.reserve(found.size());
  for (VEXA_AIBrakeZone* zone : found) brakeZones.emplace_back(zone);
}

void VEXA_AIBrakeZonesContainer::Awake() {
  GetAllBrakeZones();
  const int ignoreRaycast = platform::LayerMask::NameToLayer("Ignore Raycast");
  // A negative index means the layer is undefined; zones then keep their own layer.
  for (const platform::Ref<VEXA_AIBrakeZone>& zone : brakeZones)
    if (zone && ignoreRaycast >= 0) zone->gameObject().SetLayer(ignoreRaycast);
}

}  // namespace QuorvaneGames
