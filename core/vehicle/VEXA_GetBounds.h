#pragma once
// VEXA_GetBounds: world-space boxes over an object's renderers. Trail and
// particle renderers are left out (their geometry trails behind the object).

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/transform.h"

namespace platform {
class MeshFilter;
}

namespace QuorvaneGames {

class VEXA_GetBounds {
 public:
  // The box around the renderers on the object and its active descendants;
  // centre and size zero when there is none.
  static platform::Bounds GetBounds(const platform::Transform& obj);
  // The centre of GetBounds.
  static platform::Vector3 GetBoundsCenter(const platform::Transform& obj);
  // The largest half-extent of the object measured in its own axes, m: the
  // box taken with the object turned to the identity rotation, which is put
  // back afterwards.
  static float MaxBoundsExtent(platform::Transform& obj);
  // The mesh filter on the object or its active descendants whose shared
  // mesh has the longest local box diagonal (the first on a tie); nullptr
  // when none has a mesh.
  static platform::MeshFilter* GetBiggestMesh(const platform::Transform& obj);
};

}  // namespace QuorvaneGames
