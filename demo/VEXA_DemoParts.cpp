#include "demo/VEXA_DemoParts.h"

#include <memory>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/procedural_mesh.h"
#include "platform/render/shader.h"
#include "platform/storage/resources.h"

namespace QuorvaneGames::demo_parts {

platform::Mesh* UnitBox() {
  static const std::unique_ptr<platform::Mesh> mesh = platform::ProceduralMesh::Box();
  return mesh.get();
}

namespace {

platform::Material* SolidMaterial(const std::string& name, platform::Color color, const char* shader) {
  platform::ResourceStore* store = platform::ResourceStore::Current();
  if (store == nullptr) return nullptr;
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

}  // namespace QuorvaneGames::demo_parts
