#pragma once
// VEXA_SceneManager: the per-scene hub: all vehicles, the active player
// vehicle, player camera and interface canvas, player registration and
// hand-over, vehicle transport, the terrain cache and the worker-thread
// permission.

#include "core/VEXA_Singleton.h"

namespace QuorvaneGames {

class VEXA_SceneManager : public VEXA_Singleton<VEXA_SceneManager> {
  PLATFORM_TYPE(VEXA_SceneManager, VEXA_Singleton<VEXA_SceneManager>, "QuorvaneGames.VEXA_SceneManager", -50)

 public:
  VEXA_SceneManager() = default;
  VEXA_SceneManager(const VEXA_SceneManager&) = default;
};

}  // namespace QuorvaneGames
