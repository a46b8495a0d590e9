#pragma once
// The camera the light effects fade and cull against, shared by every
// instance of one effect type: the scene manager's main camera (found once
// and kept), else the platform's main camera, looked up again at most once
// per period of unscaled time.

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transform.h"

#include <string>

namespace platform {
class Camera;
class Material;
class Mesh;
class MeshRenderer;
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

struct VEXA_MeshGeometry;

// A run-time mesh of the geometry (bounds recomputed), owned by the runtime.
platform::Mesh* MakeEffectMesh(const char* name, const VEXA_MeshGeometry& geometry);
// A new object below `parent` drawing `mesh` with `material` as an effect
// draws: no shadows cast or received, no light or reflection probes, no
// motion vectors, never occlusion-culled while moving; switched off.
platform::MeshRenderer* MakeEffectRenderer(const std::string& name, platform::Transform* parent, platform::Mesh* mesh,
                                           platform::Material* material);
// The material an effect draws with: the assigned one, else the settings'
// one, else one made once (kept in `runtime`) from the shader of that name;
// nullptr when that shader cannot be found.
platform::Material* ResolveEffectMaterial(platform::Material* assigned, platform::Material* fromSettings,
                                          platform::Ref<platform::Material>& runtime, const char* shaderName,
                                          const char* runtimeName);
// The shared scene-root container `name` kept in `slot`, made when absent.
platform::Transform* SharedContainer(platform::Ref<platform::Transform>& slot, const char* name);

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
