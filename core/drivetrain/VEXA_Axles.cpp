#include "vexa/core/drivetrain/VEXA_Axles.h"

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// The component when it belongs to the vehicle (its nearest vehicle root
// among its parents), else nullptr.
VEXA_TireDeformation* OfVehicle(VEXA_TireDeformation* component, const VEXA_CarController* vehicle) {
  if (component == nullptr) return nullptr;
  return component->GetComponentInParent<VEXA_CarController>(true) == vehicle ? component : nullptr;
}

// The first tire deformation among the object's direct children that belongs to the vehicle.
VEXA_TireDeformation* InDirectChildren(const platform::GameObject& object, const VEXA_CarController* vehicle) {
  const platform::Transform& parent = object.transform();
  for (int i = 0; i < parent.childCount(); ++i) {
    const platform::GameObject& child = parent.GetChild(i)->gameObject();
    if (VEXA_TireDeformation* found = OfVehicle(child.GetComponent<VEXA_TireDeformation>(), vehicle))
      return found;
  }
  return nullptr;
}

}  // namespace

std::vector<platform::Ref<VEXA_Axle>>& VEXA_Axles::CollectAxles() {
  if (Axles.empty()) {
    std::vector<VEXA_Axle*> found;
    GetComponentsInChildren(found, true);
    for (VEXA_Axle* axle : found) Axles.emplace_back(axle);
  }
  return Axles;
}

platform::Ref<VEXA_TireDeformation> VEXA_Axles::TireDeformation() {
  const VEXA_CarController* vehicle = CarController();
  VEXA_TireDeformation* found = OfVehicle(_tireDeformation->get(), vehicle);
  if (found == nullptr) found = InDirectChildren(gameObject(), vehicle);
  if (found == nullptr && vehicle != nullptr)
    found = OfVehicle(vehicle->gameObject().GetComponent<VEXA_TireDeformation>(), vehicle);
  if (found == nullptr && vehicle != nullptr) found = InDirectChildren(vehicle->gameObject(), vehicle);
  _tireDeformation.get() = platform::Ref<VEXA_TireDeformation>(found);
  return *_tireDeformation;
}

void VEXA_Axles::Reset() {
  Axles.clear();
  CollectAxles();
  if (!Axles.empty()) return;
  auto* front = platform::GameObject::Create("VEXA_Axle_Front", &transform())->AddComponent<VEXA_Axle>();
  front->isSteer = true;
  front->isBrake = true;
  auto* rear = platform::GameObject::Create("VEXA_Axle_Rear", &transform())->AddComponent<VEXA_Axle>();
  rear->isBrake = true;
  rear->isHandbrake = true;
  rear->brakeMultiplier = 0.65f;
  // The new axles may have listed themselves on waking; keep each once, front first.
  Axles.clear();
  Axles.emplace_back(front);
  Axles.emplace_back(rear);
}

}  // namespace QuorvaneGames
