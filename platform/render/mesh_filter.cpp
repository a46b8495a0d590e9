#include "vexa/platform/render/mesh_filter.h"

#include <memory>

#include "vexa/platform/render/mesh.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

Mesh* MeshFilter::sharedMesh() const { return sharedMesh_.get(); }
void MeshFilter::SetSharedMesh(Mesh* mesh) {
  sharedMesh_ = mesh;
  // A new shared mesh that is not the copy gets its own copy on the next read.
  if (mesh != own_->get()) copied_.get() = false;
}

Mesh* MeshFilter::mesh() {
  if (copied_.get()) return own_->get();
  Mesh* shared = sharedMesh_.get();
  if (shared == nullptr) return nullptr;
  auto copy = std::make_unique<Mesh>(*shared);
  copy->SetName(shared->name() + " Instance");
  auto* own = static_cast<Mesh*>(Runtime::Current().OwnRunTimeObject(std::move(copy)));
  own_.get() = Ref<Mesh>(own);
  copied_.get() = true;
  sharedMesh_ = own;
  return own;
}

}  // namespace platform
