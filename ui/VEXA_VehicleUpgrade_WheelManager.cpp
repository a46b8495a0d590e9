/*
 * Swaps the car's visible wheels for copies of a registry template and can undo that. An index
 * passes IsValidWheelIndex, FitWheelSet records it, and ChangeWheels hides the stock parts, places
 * the copies and resizes the physical wheels. What was hidden, created and resized is kept in
 * three lists, which Restore reads to undo the change. The copies of the previous set are
 * destroyed before new parts are collected, so repeated changes still lead back to the stock
 * state.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_WheelManager.h"

#include <algorithm>
#include <string>

#include "vexa/core/assets/VEXA_ChangableWheels.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Every active object below `model` at any depth, the model excluded.
void ActiveWheelPartsBelow(platform::Transform& model, std::vector<platform::GameObject*>& out) {
  // An inactive child is skipped with its whole subtree, so parts that were off before the change
  // do not enter the list and Restore will not switch them on.
  for (int i = 0; i < model.childCount(); ++i) {
    platform::Transform* child = model.GetChild(i);
    if (!child->gameObject().activeSelf()) continue;
    out.push_back(&child->gameObject());
    ActiveWheelPartsBelow(*child, out);
  }
}

}  // namespace

bool VEXA_VehicleUpgrade_WheelManager::IsValidWheelIndex(int index, bool logErrors) {
  VEXA_ChangableWheels* registry = VEXAChangableWheels();
  if (registry == nullptr || index < 0 || static_cast<std::size_t>(index) >= registry->wheels.size()) {
    if (logErrors)
      platform::Debug::LogError("VEXA_ChangableWheels doesn't have wheelIndex " + std::to_string(index), this);
    return false;
  }
  if (registry->wheels[static_cast<std::size_t>(index)].wheel.get() == nullptr) {
    if (logErrors)
      platform::Debug::LogError("VEXA_ChangableWheels wheel at index " + std::to_string(index) + " is null", this);
    return false;
  }
  return true;
}

// Reads the registry and the entry unchecked, so call it after IsValidWheelIndex has returned true
// for the same index.
platform::GameObject* VEXA_VehicleUpgrade_WheelManager::WheelTemplate(int index) {
  return VEXAChangableWheels()->wheels[static_cast<std::size_t>(index)].wheel.get();
}

void VEXA_VehicleUpgrade_WheelManager::RefreshTireMeshes() {
  VEXA_CarController* car = CarController();
  VEXA_Axles* axles = car != nullptr ? car->AxleManager().get() : nullptr;
  if (axles == nullptr) return;
  if (VEXA_TireDeformation* tires = axles->TireDeformation().get()) tires->RefreshWheelModels();
}

void VEXA_VehicleUpgrade_WheelManager::Initialize() {
  const VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return;
  wheelIndex = loadout->wheel;
  if (wheelIndex == -1) {
    Restore();
    return;
  }
  if (!IsValidWheelIndex(wheelIndex, false)) {
    platform::Debug::LogWarning("VEXA: the saved wheel " + std::to_string(wheelIndex) +
                                    " is no longer in VEXA_ChangableWheels; using the stock wheels.",
                                this);
    wheelIndex = -1;
    Restore();
    return;
  }
  ChangeWheels(WheelTemplate(wheelIndex), true);
}

bool VEXA_VehicleUpgrade_WheelManager::FitWheelSet(int index) {
  if (index == -1) {
    Restore();
    return true;
  }
  // The index is stored after this check, so a rejected one leaves wheelIndex and the fitted
  // wheels as they were, and UpdateWheel then skips the save.
  if (!IsValidWheelIndex(index, true)) return false;
  wheelIndex = index;
  ChangeWheels(WheelTemplate(index), true);
  return true;
}

void VEXA_VehicleUpgrade_WheelManager::UpdateWheel(int index) {
  if (FitWheelSet(index)) RefreshAndSave();
}

void VEXA_VehicleUpgrade_WheelManager::UpdateWheelWithoutSave(int index) { FitWheelSet(index); }

void VEXA_VehicleUpgrade_WheelManager::ChangeWheels(platform::GameObject* wheel, bool applyRadius) {
  if (wheel == nullptr || !wheel->activeSelf()) return;
  VEXA_CarController* car = CarController();
  if (car == nullptr || car->AllWheelColliders().empty()) return;
  RefreshTireMeshes();
  // Earlier copies hang below the wheel models, so they must be gone before the parts are
  // collected; otherwise they would be remembered as stock parts.
  CleanupInstantiatedWheels();
  // The new radius is measured on the first copy: the template itself is
  // dormant, so its renderers count as inactive and give no bounds.
  float radius = -1.0f;
  std::vector<platform::GameObject*> parts;
  for (const auto& wheelRef : car->AllWheelColliders()) {
    VEXA_WheelCollider* collider = wheelRef.get();
    platform::Transform* model = collider != nullptr ? collider->wheelModel.get() : nullptr;
    if (model == nullptr) continue;
    parts.clear();
    ActiveWheelPartsBelow(*model, parts);
    for (platform::GameObject* part : parts) {
      const platform::Ref<platform::GameObject> partRef(part);
      // A part hidden by an earlier change is already inactive and is not collected again; the
      // search covers one that was switched back on in between.
      if (std::find(hiddenWheelParts.begin(), hiddenWheelParts.end(), partRef) == hiddenWheelParts.end())
        hiddenWheelParts.push_back(partRef);
      part->SetActive(false);
    }
    platform::GameObject* copy =
        platform::Instantiate(*wheel, collider->transform().position(), collider->transform().rotation(), model);
    copy->transform().SetLocalPositionAndRotation(platform::Vector3(), platform::Quaternion::identity());
    copy->SetActive(true);
    instantiatedWheels.emplace_back(copy);
    if (applyRadius && radius < 0.0f) radius = VEXA_GetBounds::MaxBoundsExtent(copy->transform());
    // A positive local x marks the right-hand side; there the copy is mirrored by negating its x
    // scale, for example 1 to -1.
    if (collider->transform().localPosition().x > 0.0f) {
      platform::Vector3 scale = copy->transform().localScale();
      scale.x = -scale.x;
      copy->transform().SetLocalScale(scale);
    }
    if (applyRadius) {
      // The radius is recorded before the first resize and not again: with a stock 0.34 m, a set
      // of 0.38 and then one of 0.40, the entry stays 0.34.
      const platform::Ref<VEXA_WheelCollider> key(collider);
      const bool recorded = std::any_of(stockRadii.begin(), stockRadii.end(),
                                        [&](const auto& entry) { return entry.first == key; });
      if (!recorded) stockRadii.emplace_back(key, collider->FittedRadius());
      collider->SetFittedRadius(radius);
    }
  }
  if (applyRadius)
    if (VEXA_Engine* engine = car->Engine().get())
      if (engine->autoCalculateDifferentialRatio) engine->UpdateMaximumSpeed();
}

void VEXA_VehicleUpgrade_WheelManager::Restore() {
  RefreshTireMeshes();
  wheelIndex = -1;
  CleanupInstantiatedWheels();
  VEXA_CarController* car = CarController();
  // Without a car or wheels the copies are gone and the index is -1, but the hidden parts and
  // radii stay listed for a later call.
  if (car == nullptr || car->AllWheelColliders().empty()) return;
  for (const auto& part : hiddenWheelParts)
    if (platform::GameObject* object = part.get()) object->SetActive(true);
  hiddenWheelParts.clear();
  // A flat tire stays flat here: SetFittedRadius takes the stock radius as the remembered one and
  // derives the shrunken radius from it.
  for (const auto& [wheel, radius] : stockRadii)
    if (VEXA_WheelCollider* collider = wheel.get()) collider->SetFittedRadius(radius);
  if (!stockRadii.empty())
    if (VEXA_Engine* engine = car->Engine().get())
      if (engine->autoCalculateDifferentialRatio) engine->UpdateMaximumSpeed();
  stockRadii.clear();
}

void VEXA_VehicleUpgrade_WheelManager::CleanupInstantiatedWheels() {
  // Removal has to be immediate, because ChangeWheels walks the same wheel models right after this
  // call.
  for (const auto& copy : instantiatedWheels)
    if (platform::GameObject* object = copy.get()) platform::DestroyImmediate(object);
  instantiatedWheels.clear();
}

void VEXA_VehicleUpgrade_WheelManager::OnDestroy() {
  VEXA_UpgradeComponent::OnDestroy();
  CleanupInstantiatedWheels();
}

void VEXA_VehicleUpgrade_WheelManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  loadout.wheel = wheelIndex;
}

}  // namespace QuorvaneGames
