#pragma once
// VEXA_GroundMaterials: the surface table: one friction record per surface
// material plus the mapping of terrain paint layers to surfaces. A registry
// asset loaded by its type name and cached; the wheels read the stored asset,
// other run-time readers the runtime copy (VEXA_RuntimeSettings).

#include <vector>

#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

class VEXA_GroundMaterials : public platform::Asset {
  PLATFORM_TYPE(VEXA_GroundMaterials, platform::Asset, "QuorvaneGames.VEXA_GroundMaterials", 0)

 public:
  // One surface; the first entry of frictions is the default surface.
  struct GroundMaterialFrictions {
    platform::PhysicMaterial* groundMaterial = nullptr;  // a wheel on a collider with this material uses this entry
    float forwardStiffness = 1.0f;         // grip multiplier under power and braking
    float sidewaysStiffness = 1.0f;        // grip multiplier in corners
    float slip = 0.25f;                    // combined slip at which the wheel counts as skidding
    float damp = 1.0f;                     // wheel spin damping; unused by the solver
    float volume = 1.0f;                   // skid sound volume at full slide, 0..1
    float volumeSlipRange = 0.4f;          // extra slip above slip for full skid level, >= 0.01
    bool dynamicSkidPitch = false;         // skid pitch follows grip changes
    float minimumSkidPitch = 0.99f;        // base pitch when a skid starts, 0.1..3
    float maximumSkidPitch = 1.07f;        // base pitch at full slide, 0.1..3
    float skidPitchResponse = 0.16f;       // pitch response to slip changes, 0..1
    float maximumSkidPitchChange = 0.03f;  // limit of that response, 0..0.5
    platform::TemplateRef groundParticles;        // dust, smoke or spray of a sliding tire
    platform::AudioClip* groundSound = nullptr;   // skid sound of the surface
    platform::TemplateRef skidmark;               // skid-mark template (carries a VEXA_Skidmarks)
  };

  // One terrain physics material and its paint layers.
  struct TerrainFrictions {
    struct SplatmapIndexes {
      int index = 0;  // surface in frictions for the paint layer of this element's position
    };
    platform::PhysicMaterial* groundMaterial = nullptr;  // the terrain collider's material
    std::vector<SplatmapIndexes> splatmapIndexes;
  };

  VEXA_GroundMaterials() = default;
  VEXA_GroundMaterials(const VEXA_GroundMaterials&) = default;

  std::vector<GroundMaterialFrictions> frictions;
  std::vector<TerrainFrictions> terrainFrictions;

  // The stored asset "VEXA_GroundMaterials", loaded on first use and whenever
  // the cache reads absent; nullptr while missing.
  static VEXA_GroundMaterials* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_GroundMaterials::GroundMaterialFrictions, groundMaterial, forwardStiffness,
                sidewaysStiffness, slip, damp, volume, volumeSlipRange, dynamicSkidPitch, minimumSkidPitch,
                maximumSkidPitch, skidPitchResponse, maximumSkidPitchChange, groundParticles, groundSound, skidmark)
PLATFORM_FIELDS(QuorvaneGames::VEXA_GroundMaterials::TerrainFrictions::SplatmapIndexes, index)
PLATFORM_FIELDS(QuorvaneGames::VEXA_GroundMaterials::TerrainFrictions, groundMaterial, splatmapIndexes)
PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_GroundMaterials, platform::Asset, frictions, terrainFrictions)
