#pragma once
// VEXA_GroundMaterials: the surface table: one friction record per surface
// material plus the terrain-layer mapping. A registry asset loaded by its type
// name and cached; run-time readers go through the runtime copy
// (VEXA_RuntimeSettings).

#include "platform/storage/asset.h"

namespace QuorvaneGames {

class VEXA_GroundMaterials : public platform::Asset {
  PLATFORM_TYPE(VEXA_GroundMaterials, platform::Asset, "QuorvaneGames.VEXA_GroundMaterials", 0)

 public:
  VEXA_GroundMaterials() = default;
  VEXA_GroundMaterials(const VEXA_GroundMaterials&) = default;

  // The stored asset "VEXA_GroundMaterials", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_GroundMaterials* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_GroundMaterials, platform::Asset)
