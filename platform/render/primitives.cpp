// GameObject::CreatePrimitive and the default material: the shared meshes
// and the material live in a service of the current runtime, made on first
// use, so every primitive of a run draws the same two meshes.

#include <memory>

#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {
namespace {

constexpr float kPrimitiveCylinderRadius = 0.5f;  // m
constexpr float kPrimitiveCylinderHeight = 2.0f;  // m, along y

class PrimitiveAssets final : public RuntimeService {
 public:
  std::unique_ptr<Mesh> cube = ProceduralMesh::Box(Vector3::one());
  std::unique_ptr<Mesh> cylinder = ProceduralMesh::Cylinder(kPrimitiveCylinderRadius, kPrimitiveCylinderHeight);
  std::unique_ptr<Material> material = std::make_unique<Material>();

  PrimitiveAssets() {
    cube->SetName("Cube");
    cylinder->SetName("Cylinder");
    material->SetName("Default-Material");
  }

  static PrimitiveAssets& Current() {
    Runtime& runtime = Runtime::Current();
    if (auto* assets = runtime.GetService<PrimitiveAssets>()) return *assets;
    return runtime.AddService<PrimitiveAssets>();
  }
};

}  // namespace

Material* Material::Default() { return PrimitiveAssets::Current().material.get(); }

GameObject* GameObject::CreatePrimitive(PrimitiveType type) {
  PrimitiveAssets& assets = PrimitiveAssets::Current();
  const bool cube = type == PrimitiveType::Cube;
  GameObject* object = Create(cube ? "Cube" : "Cylinder");
  object->AddComponent<MeshFilter>()->SetSharedMesh(cube ? assets.cube.get() : assets.cylinder.get());
  object->AddComponent<MeshRenderer>()->SetSharedMaterial(assets.material.get());
  if (cube) {
    object->AddComponent<BoxCollider>()->SetSize(Vector3::one());
  } else {
    auto* collider = object->AddComponent<CapsuleCollider>();
    collider->SetRadius(kPrimitiveCylinderRadius);
    collider->SetHeight(kPrimitiveCylinderHeight);
    collider->SetDirection(1);
  }
  return object;
}

}  // namespace platform
