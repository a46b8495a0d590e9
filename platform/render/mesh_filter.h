#pragma once
// MeshFilter: the mesh an object's MeshRenderer draws. The mesh is shared: it
// belongs to whoever made it (an asset, a generator, a test) and the filter
// reads as holding none once it is destroyed.

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace platform {

class Mesh;

class MeshFilter final : public Component {
  PLATFORM_TYPE(MeshFilter, Component, "platform.MeshFilter", 0)

 public:
  MeshFilter() = default;
  MeshFilter(const MeshFilter&) = default;

  Mesh* sharedMesh() const;
  void SetSharedMesh(Mesh* mesh);

 private:
  Ref<Mesh> sharedMesh_;
};

}  // namespace platform
