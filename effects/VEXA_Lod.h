#pragma once
// VEXA_Lod: the vehicle's level of detail. Once a frame (priority 10, after
// the vehicle's other per-frame work) it takes a level from 0 (full detail)
// to 3 from the distance to the scene's main camera, scaled by `lodFactor`,
// and on every change of level switches the vehicle's other modules:
// - from level 1 the wheel models stop following their wheels, the wheels
//   leave no skid marks, and particles, exhaust tips and wheel blur are off;
// - from level 2 the audio module is off too; level 3 switches nothing more.
// Switched modules go back to the state they had when this module woke.
// Independently, the player's vehicle keeps its level-of-detail mesh groups
// forced to their most detailed level.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class LODGroup;
}

namespace QuorvaneGames {

class VEXA_Audio;
class VEXA_Exhaust;
class VEXA_Particles;
class VEXA_WheelBlur;
class VEXA_WheelCollider;

class VEXA_Lod : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Lod, VEXA_Component, "QuorvaneGames.VEXA_Lod", 10)

 public:
  VEXA_Lod() = default;
  VEXA_Lod(const VEXA_Lod&) = default;

  // Module references and their states at wake (filled at wake).
  std::vector<platform::Ref<VEXA_WheelCollider>> wheelColliders;
  platform::Ref<VEXA_Audio> audios;
  platform::Ref<VEXA_Particles> particles;
  platform::Ref<VEXA_WheelBlur> wheelBlur;
  std::vector<platform::Ref<VEXA_Exhaust>> exhausts;  // every tip below the root, inactive ones too
  std::vector<bool> authoredAlignWheels;
  std::vector<bool> authoredDrawSkid;
  std::vector<bool> authoredExhausts;
  bool authoredAudio = false;
  bool authoredParticles = false;
  bool authoredWheelBlur = false;
  std::vector<platform::Ref<platform::LODGroup>> lodGroups;  // every mesh group below the root
  bool lodGroupsForced = false;  // the groups are held at their most detailed level

  // Holds the vehicle at the first level whatever the distance (a replay
  // films its cars close up).
  bool forceToFirstLevel = false;
  // Always level 3 (distant traffic never seen up close); forceToFirstLevel wins.
  bool forceToLatestLevel = false;
  int currentLODLevel = 0;      // 0..3, this frame's level
  int currentLODLevel_Old = 0;  // the previous frame's level
  float lodFactor = 0.8f;       // 0.1..1: how far full detail reaches

  // clamp01((lodFactor - 0.1) / 0.9) + 0.5: 0.5 at 0.1, 1.5 at 1.
  float LODFactor() const;
  // The level for the current distance to the main camera (0 without one).
  int GetLODLevel();
  // Forces the mesh groups to level 0 (true) or gives them back to automatic selection.
  void ForceVisualLOD(bool force);
  // Applies currentLODLevel to the switched modules.
  void LODLevelChanged();
  // Back to level 0 with everything restored.
  void Reload();

 protected:
  void Awake() override;
  void OnDisable() override;
  void Update() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  platform::Transient<bool> woke_;  // the authored states were taken
};

}  // namespace QuorvaneGames
