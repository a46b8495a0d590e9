/*
 * Reacts to vehicles that drive into trigger volumes and opens customization for them. A station
 * switches on a page of the heads-up canvas, while a trigger hands the vehicle to the showroom,
 * which keeps it in `vehicle` until closing so that control can be given back. The showroom is
 * found through one cached reference, which a registered reset clears. After starting the showroom
 * a trigger hides its zone and remembers the vehicle, and its Update then polls the distance to
 * bring the zone back.
 */
#include "vexa/ui/VEXA_CustomizationStation.h"

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_ShowroomCamera.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_UIManager.h"

namespace QuorvaneGames {

namespace {

platform::Ref<VEXA_CustomizationDemo>& CachedShowroom() {
  static platform::Ref<VEXA_CustomizationDemo> instance;
  return instance;
}

void ResetCachedShowroom() { CachedShowroom() = platform::Ref<VEXA_CustomizationDemo>(); }

// The vehicle root above the collider, when it has a customizer.
VEXA_CarController* CustomizableVehicleOf(platform::Collider& other) {
  VEXA_CarController* car = other.GetComponentInParent<VEXA_CarController>();
  return car != nullptr && car->Customizer() ? car : nullptr;
}

}  // namespace

void VEXA_CustomizationStation::OnTriggerEnter(platform::Collider& other) {
  VEXA_CarController* car = CustomizableVehicleOf(other);
  if (car == nullptr) return;
  VEXA_SceneManager* scene = VEXASceneManager();
  if (scene == nullptr || scene->activePlayerVehicle.get() != car) return;
  VEXA_UIManager* ui = VEXA_UIManager::Instance();
  if (ui == nullptr) {
    platform::Debug::LogError("VEXA_UIManager couldn't be found in the scene.", this);
    return;
  }
  // Opens only: the page's own controls close it.
  if (ui->customization) ui->customization->SetActive(true);
}

VEXA_CustomizationDemo* VEXA_CustomizationDemo::Instance() {
  platform::StaticResets::Register(&ResetCachedShowroom);
  platform::Ref<VEXA_CustomizationDemo>& cached = CachedShowroom();
  if (VEXA_CustomizationDemo* showroom = cached.get()) return showroom;
  // A failed search leaves the cache empty, so the next call searches again and can find a
  // showroom added later.
  cached = platform::Ref<VEXA_CustomizationDemo>(platform::FindObjectOfType<VEXA_CustomizationDemo>());
  return cached.get();
}

void VEXA_CustomizationDemo::EnableCustomization(VEXA_CarController* target) {
  vehicle = target;
  if (VEXOCamera) VEXOCamera->gameObject().SetActive(false);
  if (showroomCamera) showroomCamera->gameObject().SetActive(true);
  if (modificationCanvas) modificationCanvas->SetActive(true);
  // Without a target the cameras and the canvas are still switched; there is just no vehicle to
  // move or to lock.
  if (target == nullptr) return;
  const platform::Ref<VEXA_CarController> ref(target);
  if (location) VEXA::Transport(ref, location->position(), location->rotation());
  VEXA::SetControl(ref, false);
}

void VEXA_CustomizationDemo::DisableCustomization() {
  if (VEXOCamera) VEXOCamera->gameObject().SetActive(true);
  if (showroomCamera) showroomCamera->gameObject().SetActive(false);
  if (modificationCanvas) modificationCanvas->SetActive(false);
  // Control goes back before the reference is cleared, because the reference is what tells which
  // vehicle was locked. The vehicle is not moved back to where it came from.
  if (vehicle) VEXA::SetControl(vehicle, true);
  vehicle = platform::Ref<VEXA_CarController>();
}

void VEXA_CustomizationTrigger::OnTriggerEnter(platform::Collider& other) {
  VEXA_CarController* car = CustomizableVehicleOf(other);
  if (car == nullptr) return;
  VEXA_CustomizationDemo* showroom = VEXA_CustomizationDemo::Instance();
  if (showroom == nullptr) {
    platform::Debug::LogError("VEXA_CustomizationDemo couldn't be found in the scene.", this);
    return;
  }
  // When no showroom is found, the return above leaves the zone visible and vehicle_ unchanged, so
  // the next entry tries again.
  showroom->EnableCustomization(car);
  if (trigger) trigger->SetActive(false);
  vehicle_ = car;
}

void VEXA_CustomizationTrigger::Update() {
  if (!vehicle_ || !trigger || trigger->activeSelf()) return;
  // The distance is taken from this component's own position, not from the zone object's. At 29.9
  // m the zone stays hidden, at exactly 30 m it comes back.
  if ((transform().position() - vehicle_->transform().position()).magnitude() < kRearmDistance) return;
  trigger->SetActive(true);
  vehicle_ = platform::Ref<VEXA_CarController>();
}

}  // namespace QuorvaneGames
