#pragma once
// VEXA_Lod: the vehicle's level of detail.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Lod : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Lod, VEXA_Component, "QuorvaneGames.VEXA_Lod", 10)

 public:
  VEXA_Lod() = default;
  VEXA_Lod(const VEXA_Lod&) = default;

  // Holds the vehicle at the first level whatever the distance (a replay
  // films its cars close up).
  bool forceToFirstLevel = false;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
