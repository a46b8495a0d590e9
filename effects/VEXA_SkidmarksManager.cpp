#include "effects/VEXA_SkidmarksManager.h"

#include "core/assets/VEXA_GroundMaterials.h"
#include "core/assets/VEXA_RuntimeSettings.h"

namespace QuorvaneGames {

void VEXA_SkidmarksManager::Awake() {
  VEXA_Singleton<VEXA_SkidmarksManager>::Awake();
  std::vector<int>& layers = layerMarks_.get();
  layers.clear();
  if (const VEXA_GroundMaterials* table = VEXA_RuntimeSettings::VEXAGroundMaterialsInstance())
    for (const auto& surface : table->frictions) layers.push_back(surface.skidmark.IsUnset() ? -1 : 0);
  skidmarksIndexes.assign(layers.size(), -1);
}

bool VEXA_SkidmarksManager::HasLayer(int groundIndex) const {
  const std::vector<int>& layers = layerMarks_.get();
  return groundIndex >= 0 && groundIndex < static_cast<int>(layers.size()) &&
         layers[static_cast<std::size_t>(groundIndex)] >= 0;
}

int VEXA_SkidmarksManager::AddSkidMark(platform::Vector3 /*position*/, platform::Vector3 /*normal*/, float intensity,
                                       float /*width*/, int /*lastIndex*/, int groundIndex) {
  if (!HasLayer(groundIndex) || intensity < 0.0f) return -1;
  const auto slot = static_cast<std::size_t>(groundIndex);
  const int index = layerMarks_.get()[slot]++;
  skidmarksIndexes[slot] = index;
  return index;
}

void VEXA_SkidmarksManager::CleanSkidmarks() {
  for (int& count : layerMarks_.get())
    if (count > 0) count = 0;
}

void VEXA_SkidmarksManager::CleanSkidmarks(int index) {
  if (HasLayer(index)) layerMarks_.get()[static_cast<std::size_t>(index)] = 0;
}

}  // namespace QuorvaneGames
