#pragma once
// What the decal and neon projectors share: their authoring validation.

#include "vexa/platform/scene/ref.h"

namespace platform {
class Component;
class DecalProjector;
class Material;
}  // namespace platform

namespace QuorvaneGames {

// Scale from the hierarchy, pivot at the object's origin, draw distance 500;
// a projector with no material, or one whose name holds "Default", gets
// `defaultMaterial` when there is one.
void ValidateUpgradeProjector(platform::DecalProjector* projector, platform::Material* defaultMaterial);
// The projector in `cache`, else the first one below `module` (inactive
// included), kept in `cache`; nullptr when there is none.
platform::DecalProjector* FindUpgradeProjector(const platform::Component& module,
                                               platform::Ref<platform::DecalProjector>& cache);
// Gives the projector found that way `material`; nothing without one.
void SetUpgradeProjectorMaterial(const platform::Component& module, platform::Ref<platform::DecalProjector>& cache,
                                 platform::Material* material);

}  // namespace QuorvaneGames
