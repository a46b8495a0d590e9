#pragma once
// The camera the light effects fade and cull against, shared by every
// instance of one effect type: the scene manager's main camera (found once
// and kept), else the platform's main camera, looked up again at most once
// per period of unscaled time.

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace platform {
class Camera;
}

namespace QuorvaneGames {

class VEXA_SceneManager;

struct VEXA_SharedCameraLookup {
  platform::Ref<platform::Camera> camera;
  platform::Ref<VEXA_SceneManager> sceneManager;
  bool sceneManagerLooked = false;  // the scene is searched for it once
  float nextRefreshAt = 0.0f;  // unscaled seconds

  // The cached camera; refreshed (and `refreshed` set) when it is gone or
  // the period has passed.
  platform::Camera* Resolve(float periodSeconds, bool& refreshed);
  void Reset() { *this = VEXA_SharedCameraLookup{}; }
};

// Places an effect object only when its pose changed: every transform write
// makes the next physics query sync the whole world, so a parked vehicle's
// effects that stay put cost the road probes of the others nothing.
inline void PlaceIfMoved(platform::Transform& tf, const platform::Vector3& position,
                         const platform::Quaternion& rotation) {
  platform::Vector3 p;
  platform::Quaternion q;
  tf.GetPositionAndRotation(p, q);
  if (p.x != position.x || p.y != position.y || p.z != position.z || q.x != rotation.x || q.y != rotation.y ||
      q.z != rotation.z || q.w != rotation.w)
    tf.SetPositionAndRotation(position, rotation);
}

}  // namespace QuorvaneGames
