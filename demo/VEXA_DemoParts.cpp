/*
 * Supplies shared meshes and named single-colour materials for the demo's procedural models and
 * assembles box parts from them. The two meshes are function statics that last until the program
 * ends, whereas materials are fetched by name from the current resource store. Parts refer to the
 * shared mesh, and size and place come from their own transforms.
 */
#include "vexa/demo/VEXA_DemoParts.h"

#include <memory>

#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames::demo_parts {

platform::Mesh* UnitBox() {
  // Built on the first call and shared by all callers, so editing its vertices would change each
  // part drawn with it.
  static const std::unique_ptr<platform::Mesh> mesh = platform::ProceduralMesh::Box();
  return mesh.get();
}

platform::Mesh* UnitCylinder() {
  // With tangents: the tire deformation takes the wheel sets built on it.
  static const std::unique_ptr<platform::Mesh> mesh = [] {
    // A radius of 0.5 makes the diameter 1, so an object's scale reads directly as its size.
    std::unique_ptr<platform::Mesh> made = platform::ProceduralMesh::Cylinder(0.5f, 1.0f, 32);
    made->RecalculateTangents();
    return made;
  }();
  return mesh.get();
}

namespace {

platform::Material* SolidMaterial(const std::string& name, platform::Color color, const char* shader) {
  platform::ResourceStore* store = platform::ResourceStore::Current();
  if (store == nullptr) return nullptr;
  // The builder keeps the shader name as a bare pointer, so it must be a string literal or other
  // text that outlives the builder.
  store->RegisterBuilder<platform::Material>(name, [color, shader](platform::Material& m) {
    m.SetShader(platform::Shader::Find(shader));
    m.color = color;
  });
  return store->Load<platform::Material>(name);
}

}  // namespace

platform::Material* LitMaterial(const std::string& name, platform::Color color) {
  return SolidMaterial(name, color, "Standard");
}

platform::Material* UnlitMaterial(const std::string& name, platform::Color color) {
  return SolidMaterial(name, color, "Unlit");
}

platform::Material* BlendedMaterial(const std::string& name, platform::Color color) {
  return SolidMaterial(name, color, "Transparent");
}

platform::MeshRenderer* BoxPart(const char* name, platform::Transform& parent, platform::Material* material,
                                platform::Vector3 local, platform::Vector3 scale) {
  platform::GameObject* part = platform::GameObject::Create(name, &parent);
  part->transform().SetLocalPosition(local);
  part->transform().SetLocalScale(scale);
  part->AddComponent<platform::MeshFilter>()->SetSharedMesh(UnitBox());
  auto* renderer = part->AddComponent<platform::MeshRenderer>();
  renderer->SetSharedMaterial(material);
  return renderer;
}

}  // namespace QuorvaneGames::demo_parts
