/*
 * Chooses one detail level per frame and turns it into on/off states for the vehicle's other
 * modules. Awake collects the modules and records how each was set; Update works out the level and
 * calls LODLevelChanged when it differs from the last one. LODLevelChanged combines the level with
 * the recorded states, so a module that was off at wake is not switched on here. The forced mesh
 * groups follow a separate path that depends on who drives, not on distance.
 */
#include "vexa/effects/VEXA_Lod.h"

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lod_group.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

float VEXA_Lod::LODFactor() const { return platform::Mathf::Clamp01((lodFactor - 0.1f) / 0.9f) + 0.5f; }

int VEXA_Lod::GetLODLevel() {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  const platform::Camera* camera = manager != nullptr ? manager->activeMainCamera.get() : nullptr;
  if (camera == nullptr) return 0;
  const float d = platform::Vector3::Distance(transform().position(), camera->transform().position());
  const float f = LODFactor();
  // The tests are strict and run from near to far, so a distance exactly on a limit takes the next
  // level. With a factor of 1.5 the limits are 75, 90 and 112.5.
  if (d < 50.0f * f) return 0;
  if (d < 60.0f * f) return 1;
  if (d < 75.0f * f) return 2;
  return 3;
}

void VEXA_Lod::Awake() {
  VEXA_Component::Awake();
  currentLODLevel = currentLODLevel_Old = 0;
  VEXA_CarController* car = CarController();
  wheelColliders.clear();
  exhausts.clear();
  lodGroups.clear();
  audios = {};
  particles = {};
  wheelBlur = {};
  if (car != nullptr) {
    wheelColliders = car->AllWheelColliders();
    audios = car->Audio();
    particles = car->Particles();
    if (VEXA_OtherAddons* addOns = car->OtherAddonsManager().get()) wheelBlur = addOns->WheelBlur();
    std::vector<VEXA_Exhaust*> tips;
    car->gameObject().GetComponentsInChildren(tips, true);
    for (VEXA_Exhaust* tip : tips) exhausts.emplace_back(tip);
    std::vector<platform::LODGroup*> groups;
    car->gameObject().GetComponentsInChildren(groups, true);
    for (platform::LODGroup* group : groups) lodGroups.emplace_back(group);
  }
  // These lists share their index with wheelColliders and exhausts; an entry whose reference is
  // empty stays false.
  authoredAlignWheels.assign(wheelColliders.size(), false);
  authoredDrawSkid.assign(wheelColliders.size(), false);
  for (std::size_t i = 0; i < wheelColliders.size(); ++i)
    if (const VEXA_WheelCollider* wheel = wheelColliders[i].get()) {
      authoredAlignWheels[i] = wheel->alignWheels;
      authoredDrawSkid[i] = wheel->drawSkid;
    }
  authoredExhausts.assign(exhausts.size(), false);
  for (std::size_t i = 0; i < exhausts.size(); ++i)
    if (const VEXA_Exhaust* tip = exhausts[i].get()) authoredExhausts[i] = tip->enabled();
  authoredAudio = audios.get() != nullptr && audios->enabled();
  authoredParticles = particles.get() != nullptr && particles->enabled();
  authoredWheelBlur = wheelBlur.get() != nullptr && wheelBlur->enabled();
  *woke_ = true;
}

void VEXA_Lod::Update() {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  const VEXA_CarController* car = CarController();
  const bool isPlayer = manager != nullptr && car != nullptr && manager->activePlayerVehicle.get() == car;
  // Comparing with the stored flag limits the walk over the groups to frames in which the vehicle
  // becomes or stops being the player's.
  if (lodGroupsForced != isPlayer) ForceVisualLOD(isPlayer);
  const int level = forceToFirstLevel ? 0 : forceToLatestLevel ? 3 : GetLODLevel();
  currentLODLevel = level;
  if (currentLODLevel != currentLODLevel_Old) LODLevelChanged();
  currentLODLevel_Old = currentLODLevel;
}

void VEXA_Lod::ForceVisualLOD(bool force) {
  lodGroupsForced = force;
  for (const auto& entry : lodGroups)
    if (platform::LODGroup* group = entry.get()) group->ForceLOD(force ? 0 : -1);
}

void VEXA_Lod::LODLevelChanged() {
  // Without the states taken in Awake there is nothing to restore, so an earlier Reload ends here.
  if (!*woke_) return;
  const bool full = currentLODLevel <= 0;
  for (std::size_t i = 0; i < wheelColliders.size(); ++i)
    if (VEXA_WheelCollider* wheel = wheelColliders[i].get()) {
      wheel->EnsureModelPlaced();  // a model stopped from following stays where this frame puts it
      wheel->alignWheels = full && authoredAlignWheels[i];
      wheel->drawSkid = full && authoredDrawSkid[i];
    }
  if (VEXA_Audio* audio = audios.get()) audio->SetEnabled(currentLODLevel < 2 && authoredAudio);
  if (VEXA_Particles* effects = particles.get()) effects->SetEnabled(full && authoredParticles);
  for (std::size_t i = 0; i < exhausts.size(); ++i)
    if (VEXA_Exhaust* tip = exhausts[i].get()) tip->SetEnabled(full && authoredExhausts[i]);
  if (VEXA_WheelBlur* blur = wheelBlur.get()) blur->SetEnabled(full && authoredWheelBlur);
}

void VEXA_Lod::Reload() {
  currentLODLevel = currentLODLevel_Old = 0;
  // Applied directly, because Update would see two equal levels and skip the call. The next Update
  // may raise the level again.
  LODLevelChanged();
}

void VEXA_Lod::OnDisable() {
  // Clearing the flag as well lets Update force the groups again after the module is re-enabled.
  if (lodGroupsForced) ForceVisualLOD(false);
  VEXA_Component::OnDisable();
}

}  // namespace QuorvaneGames
