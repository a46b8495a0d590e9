/*
 * Spawns the mark objects for the ground-materials table at wake-up, then routes new sections and
 * clears to them by table index. Slots run parallel to the table's friction list, so an entry
 * without a usable template leaves an empty slot and does not shift the ones after it. Adding and
 * clearing by index share one bounds-checked lookup: a bad index or an empty slot does nothing,
 * and adding then reports -1.
 */
#include "vexa/effects/VEXA_SkidmarksManager.h"

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/effects/VEXA_Skidmarks.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void VEXA_SkidmarksManager::Awake() {
  VEXA_Singleton<VEXA_SkidmarksManager>::Awake();
  std::vector<platform::Ref<VEXA_Skidmarks>>& slots = *skidmarks;
  slots.clear();
  VEXA_Skidmarks::EnsureDefaultTemplate();
  const VEXA_GroundMaterials* table = VEXA_RuntimeSettings::VEXAGroundMaterialsInstance();
  if (table != nullptr) {
    slots.resize(table->frictions.size());
    for (std::size_t i = 0; i < table->frictions.size(); ++i) {
      const VEXA_GroundMaterials::GroundMaterialFrictions& surface = table->frictions[i];
      if (surface.skidmark.IsUnset()) continue;
      platform::GameObject* source = surface.skidmark.get();
      if (source == nullptr) continue;
      platform::GameObject* copy =
          platform::Instantiate(*source, platform::Vector3::zero(), platform::Quaternion::identity());
      if (copy == nullptr) continue;
      if (surface.groundMaterial != nullptr) copy->SetName(copy->name() + "_" + surface.groundMaterial->name());
      copy->transform().SetParent(&transform(), true);
      slots[i] = platform::Ref<VEXA_Skidmarks>(copy->GetComponent<VEXA_Skidmarks>());
    }
  }
  // Sized after the table is read so that both lists share one index; without a table both are
  // empty and Layer returns null.
  skidmarksIndexes.assign(slots.size(), -1);
}

VEXA_Skidmarks* VEXA_SkidmarksManager::Layer(int groundIndex) const {
  const std::vector<platform::Ref<VEXA_Skidmarks>>& slots = *skidmarks;
  // Casting the size to int keeps the comparison signed. With 3 slots, 0 to 2 pass, while -1 and 3
  // give null.
  if (groundIndex < 0 || groundIndex >= static_cast<int>(slots.size())) return nullptr;
  return slots[static_cast<std::size_t>(groundIndex)].get();
}

bool VEXA_SkidmarksManager::HasLayer(int groundIndex) const { return Layer(groundIndex) != nullptr; }

int VEXA_SkidmarksManager::AddSkidMark(platform::Vector3 position, platform::Vector3 normal, float intensity,
                                       float width, int lastIndex, int groundIndex) {
  VEXA_Skidmarks* marks = Layer(groundIndex);
  if (marks == nullptr) return -1;
  const int index = marks->AddSkidMark(position, normal, intensity, width, lastIndex);
  // Layer has already ruled out a negative groundIndex, so only the upper bound of this separate
  // public list needs testing.
  if (static_cast<std::size_t>(groundIndex) < skidmarksIndexes.size())
    skidmarksIndexes[static_cast<std::size_t>(groundIndex)] = index;
  return index;
}

void VEXA_SkidmarksManager::CleanSkidmarks() {
  for (const platform::Ref<VEXA_Skidmarks>& slot : *skidmarks)
    if (VEXA_Skidmarks* marks = slot.get()) marks->Clean();
}

void VEXA_SkidmarksManager::CleanSkidmarks(int index) {
  if (VEXA_Skidmarks* marks = Layer(index)) marks->Clean();
}

}  // namespace QuorvaneGames
