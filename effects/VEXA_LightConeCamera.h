#pragma once
// The camera the light effects fade and cull against, shared by every
// instance of one effect type: the scene manager's main camera (found once
// and kept), else the platform's main camera, looked up again at most once
// per period of unscaled time.

#include "platform/scene/ref.h"

namespace platform {
class Camera;
}

namespace QuorvaneGames {

class VEXA_SceneManager;

struct VEXA_SharedCameraLookup {
  platform::Ref<platform::Camera> camera;
  platform::Ref<VEXA_SceneManager> sceneManager;
  float nextRefreshAt = 0.0f;  // unscaled seconds

  // The cached camera; refreshed (and `refreshed` set) when it is gone or
  // the period has passed.
  platform::Camera* Resolve(float periodSeconds, bool& refreshed);
  void Reset() { *this = VEXA_SharedCameraLookup{}; }
};

}  // namespace QuorvaneGames
