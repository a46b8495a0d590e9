/*
 * Makes the materials, shapes and outdoor lighting that the demo scenes are drawn with. Paint
 * keeps each new material in the DemoContent and hands out a raw pointer, Ground builds on Paint,
 * and AddShape passes such a pointer and a mesh to a new object's renderer and filter. The content
 * must therefore outlive the objects drawn with it.
 */
#include "apps/vexa-demo/demo_content.h"

#include "vexa/platform/render/light.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/render/renderer.h"

namespace demo_app {

// Earlier pointers stay valid as the vector grows, since only the unique_ptrs move, not the
// materials. Each call adds another material, even for a colour already used.
platform::Material* DemoContent::Paint(platform::Color color) {
  materials.push_back(std::make_unique<platform::Material>());
  materials.back()->color = color;
  return materials.back().get();
}

platform::Material* DemoContent::Ground() {
  platform::Material* material = Paint({1.0f, 1.0f, 1.0f});
  // Loaded once and then reused, though each call still makes its own material; a failed load is
  // tried again on the next call.
  if (groundTexture == nullptr) groundTexture = platform::Texture2D::LoadResource("Textures/VEXA_Ground");
  if (groundTexture == nullptr) {
    material->color = platform::Color(0.36f, 0.45f, 0.32f);
    return material;
  }
  groundTexture->SetFilterMode(platform::FilterMode::Trilinear);
  material->SetMainTexture(groundTexture.get());
  // The plane's texture coordinates run 0..1 over its 400 m: a tile every 4 m.
  material->SetVector("_MainTex_ST", {100.0f, 100.0f, 0.0f, 0.0f});
  return material;
}

platform::GameObject* AddShape(const char* name, platform::Mesh* mesh, platform::Material* material,
                               platform::Vector3 position, platform::Vector3 euler, platform::Vector3 scale) {
  auto* go = platform::GameObject::Create(name);
  go->transform().SetPositionAndRotation(position, platform::Quaternion::Euler(euler));
  go->transform().SetLocalScale(scale);
  go->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  go->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
  return go;
}

void AddSkyAndSun(platform::Color sky) {
  platform::RenderSettings::SetAmbientLight(platform::Color(0.30f, 0.32f, 0.36f));
  platform::RenderSettings::SetFog(true);
  platform::RenderSettings::SetFogMode(platform::FogMode::ExponentialSquared);
  platform::RenderSettings::SetFogDensity(0.012f);
  platform::RenderSettings::SetFogColor(sky);

  auto* sun = platform::GameObject::Create("Sun");
  sun->transform().SetRotation(platform::Quaternion::Euler(45.0f, 25.0f, 0.0f));
  auto* light = sun->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Directional);
  light->SetColor(platform::Color(1.0f, 0.96f, 0.88f));
  light->SetShadows(platform::LightShadows::Soft);
}

}  // namespace demo_app
