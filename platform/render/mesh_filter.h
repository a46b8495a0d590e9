#pragma once
// MeshFilter: the mesh an object's MeshRenderer draws. The shared mesh
// belongs to whoever made it (an asset, a generator, a test) and the filter
// reads as holding none once it is destroyed.
//
// mesh() gives the object its own mesh: the first read copies the shared
// mesh into a run-time mesh (named after it with " Instance"), which from
// then on is also the filter's shared mesh, so renderers draw it; the
// original is left untouched. The caller owns the copy and frees it with
// Destroy; until then the runtime keeps it (and frees it when the runtime
// ends). A destroyed copy reads absent, through the filter too.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

class Mesh;

class MeshFilter final : public Component {
  PLATFORM_TYPE(MeshFilter, Component, "platform.MeshFilter", 0)

 public:
  MeshFilter() = default;
  MeshFilter(const MeshFilter&) = default;

  Mesh* sharedMesh() const;
  void SetSharedMesh(Mesh* mesh);

  // The object's own copy of the shared mesh, made on the first read;
  // nullptr without a shared mesh or once the copy was destroyed. A copy of
  // the filter shares the source's mesh and makes its own copy on demand.
  Mesh* mesh();

 private:
  Ref<Mesh> sharedMesh_;
  Transient<Ref<Mesh>> own_;  // the copy mesh() made
  Transient<bool> copied_;    // mesh() made a copy (it may have been destroyed since)
};

}  // namespace platform
