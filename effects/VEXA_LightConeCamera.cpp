/*
 * Finds the camera that effects are measured against and builds the objects they are drawn with.
 * An effect fills a geometry record, turns it into a mesh, resolves a material and passes both to
 * the renderer factory together with a parent such as a shared container. Meshes and materials
 * made here are handed to the runtime, which owns them; callers keep plain pointers or refs.
 */
#include "vexa/effects/VEXA_LightConeCamera.h"

#include <memory>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/effects/VEXA_LightConeMath.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

platform::Camera* VEXA_SharedCameraLookup::Resolve(float periodSeconds, bool& refreshed) {
  refreshed = false;
  const float now = platform::Time::unscaledTime();
  // While no camera has been found the period does not apply: each call searches again until one
  // turns up.
  if (camera && now < nextRefreshAt) return camera.get();
  refreshed = true;
  nextRefreshAt = now + periodSeconds;
  // The flag is set even when the search finds nothing; from then on only the platform's main
  // camera can answer, until Reset clears it.
  if (!sceneManagerLooked) {
    sceneManagerLooked = true;
    sceneManager = platform::Ref<VEXA_SceneManager>(platform::FindObjectOfType<VEXA_SceneManager>());
  }
  platform::Camera* found = nullptr;
  if (VEXA_SceneManager* manager = sceneManager.get()) found = manager->activeMainCamera.get();
  if (found == nullptr) found = platform::Camera::main();
  camera = platform::Ref<platform::Camera>(found);
  return found;
}

platform::Mesh* MakeEffectMesh(const char* name, const VEXA_MeshGeometry& geometry) {
  auto mesh = std::make_unique<platform::Mesh>(name);
  mesh->SetVertices(geometry.vertices);
  mesh->SetNormals(geometry.normals);
  mesh->SetColors(geometry.colors);
  mesh->SetTriangles(geometry.triangles);
  // Comes after the vertices, since the bounds are computed from them.
  mesh->RecalculateBounds();
  return static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(std::move(mesh)));
}

platform::MeshRenderer* MakeEffectRenderer(const std::string& name, platform::Transform* parent, platform::Mesh* mesh,
                                           platform::Material* material) {
  platform::GameObject* object = platform::GameObject::Create(name, parent);
  object->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  auto* renderer = object->AddComponent<platform::MeshRenderer>();
  renderer->SetSharedMaterial(material);
  renderer->shadowCastingMode = platform::ShadowCastingMode::Off;
  renderer->receiveShadows = false;
  renderer->lightProbeUsage = platform::ProbeUsage::Off;
  renderer->reflectionProbeUsage = platform::ProbeUsage::Off;
  renderer->motionVectorGenerationMode = platform::MotionVectorGenerationMode::ForceNoMotion;
  renderer->allowOcclusionWhenDynamic = false;
  // Nothing is drawn until the caller has placed the object and switches it on.
  renderer->SetEnabled(false);
  return renderer;
}

platform::Material* ResolveEffectMaterial(platform::Material* assigned, platform::Material* fromSettings,
                                          platform::Ref<platform::Material>& runtime, const char* shaderName,
                                          const char* runtimeName) {
  if (assigned != nullptr) return assigned;
  if (fromSettings != nullptr) return fromSettings;
  // Only a material made below enters the slot, so an owner may destroy what the slot holds
  // without touching an assigned or settings material. A missing shader leaves it empty and the
  // next call looks again.
  if (platform::Material* made = runtime.get()) return made;
  const platform::Shader* shader = platform::Shader::Find(shaderName);
  if (shader == nullptr) return nullptr;
  auto material = std::make_unique<platform::Material>(shader);
  material->SetName(runtimeName);
  auto* owned = static_cast<platform::Material*>(platform::Runtime::Current().OwnRunTimeObject(std::move(material)));
  runtime = platform::Ref<platform::Material>(owned);
  return owned;
}

platform::Transform* SharedContainer(platform::Ref<platform::Transform>& slot, const char* name) {
  // A container destroyed in the meantime, for instance with its scene, reads as null here and is
  // made anew.
  if (platform::Transform* existing = slot.get()) return existing;
  platform::GameObject* container = platform::GameObject::Create(name);
  slot = platform::Ref<platform::Transform>(&container->transform());
  return &container->transform();
}

}  // namespace QuorvaneGames
