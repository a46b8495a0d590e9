#include "platform/render/mesh_filter.h"

#include "platform/render/mesh.h"

namespace platform {

Mesh* MeshFilter::sharedMesh() const { return sharedMesh_.get(); }
void MeshFilter::SetSharedMesh(Mesh* mesh) { sharedMesh_ = mesh; }

}  // namespace platform
