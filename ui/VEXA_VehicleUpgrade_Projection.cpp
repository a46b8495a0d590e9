/*
 * Puts decal projectors into a common setup and gives them materials, finding a module's projector
 * through a reference the caller keeps.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_Projection.h"

#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void ValidateUpgradeProjector(platform::DecalProjector* projector, platform::Material* defaultMaterial) {
  if (projector == nullptr) return;
  projector->scaleMode = platform::DecalScaleMode::InheritFromHierarchy;
  projector->pivot = platform::Vector3();
  projector->drawDistance = 500.0f;
  // The match is case-sensitive and hits anywhere in the name, so "MyDefaultDecal" is replaced as
  // well.
  if (defaultMaterial != nullptr &&
      (projector->material == nullptr || projector->material->name().find("Default") != std::string::npos))
    projector->material = defaultMaterial;
}

platform::DecalProjector* FindUpgradeProjector(const platform::Component& module,
                                               platform::Ref<platform::DecalProjector>& cache) {
  // Searches only while the cache is empty; when nothing is found it stays empty and the next call
  // searches again.
  if (!cache) cache = module.GetComponentInChildren<platform::DecalProjector>(true);
  return cache.get();
}

void SetUpgradeProjectorMaterial(const platform::Component& module, platform::Ref<platform::DecalProjector>& cache,
                                 platform::Material* material) {
  if (platform::DecalProjector* projector = FindUpgradeProjector(module, cache)) projector->material = material;
}

}  // namespace QuorvaneGames
