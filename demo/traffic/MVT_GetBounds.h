#pragma once
// MVT_GetBounds: world boxes of an object's renderers, for placing wheel
// colliders and sizing traffic cars. MVT_SetLayer: puts its own object (not
// its children) on a named layer at the end of its first frame.

#include <string>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"

namespace platform {
class GameObject;
class MeshFilter;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

struct MVT_GetBounds {
  // The enabled renderers of the object's active hierarchy, grown into one
  // world box; the all-zero box when none is enabled.
  static platform::Bounds GetBounds(const platform::GameObject& gameObject);
  // The centre of the box over every renderer of the hierarchy (enabled or
  // not) but trails and particles; the origin without one.
  static platform::Vector3 GetBoundsCenter(const platform::Transform& transform);
  // The largest half-extent of that same box.
  static float MaxBoundsExtent(const platform::Transform& transform);
  // The mesh filter whose mesh box has the longest size vector (the first of
  // equal ones); nullptr without mesh filters.
  static platform::MeshFilter* GetBiggestMesh(const platform::Transform& transform);
  // The world-axis box around a local box under `transform`.
  static platform::Bounds TransformBounds(const platform::Transform& transform, const platform::Bounds& localBounds);
};

class MVT_SetLayer : public platform::Behaviour {
  PLATFORM_TYPE(MVT_SetLayer, platform::Behaviour, "QuorvaneGames.MVT_SetLayer", 0)

 public:
  MVT_SetLayer() = default;
  MVT_SetLayer(const MVT_SetLayer&) = default;

  std::string layerName = "Default";

 protected:
  void Start() override;

 private:
  platform::Coroutine SetLayerAtEndOfFrame();
};

}  // namespace QuorvaneGames
