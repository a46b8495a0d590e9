// The GL renderer's cost to submit one frame, headless (EGL surfaceless on
// Mesa's software renderer): 1,000 lit mesh renderers under 8 lights (a sun
// and a spot light with shadows, six point lights), 200 transparent quads.
// CPU time is the main thread's; the rasteriser's own threads run apart.
// Counters: allocations and draw calls per frame.
//
// BM_CityNightFrame: one frame of the demo's CityNight scene at 640 x 360,
// seen by the player camera behind the car at area 01, looking east down
// the avenue with every street lamp lit (the heads-up canvas drawn on top).
// Counters: renderers, renderers per view, draw calls, lights and
// allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "apps/vexa-demo/city_scene.h"
#include "apps/vexa-demo/demo_content.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/gl/gl_renderer.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"

namespace {

using platform::Quaternion;
using platform::Vector3;

void Place(platform::Mesh* mesh, platform::Material* material, Vector3 position, Quaternion rotation) {
  auto* go = platform::GameObject::Create("Shape");
  go->transform().SetPositionAndRotation(position, rotation);
  go->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  go->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(material);
}

// A headless 640 x 360 window and its renderer, or nullptr (the benchmark
// skipped) without an OpenGL context.
platform::GlRenderer* OpenRenderer(platform::Runtime& runtime, benchmark::State& state) {
  platform::WindowOptions options;
  options.headless = true;
  options.backend = platform::WindowBackend::SurfacelessOnly;
  options.width = 640;
  options.height = 360;
  auto& window = runtime.AddService<platform::Window>(options);
  if (!window.Open()) {
    state.SkipWithError("no OpenGL context");
    return nullptr;
  }
  return &runtime.AddService<platform::GlRenderer>(window);
}

void BM_SubmitFrame(benchmark::State& state) {
  platform::Runtime runtime;
  platform::GlRenderer* drawing = OpenRenderer(runtime, state);
  if (drawing == nullptr) return;
  platform::GlRenderer& renderer = *drawing;

  auto* camera = platform::GameObject::Create("Camera")->AddComponent<platform::Camera>();
  camera->transform().SetPositionAndRotation({0, 20, -40}, Quaternion::Euler(25, 0, 0));
  const auto box = platform::ProceduralMesh::Box();
  const auto quad = platform::ProceduralMesh::Plane({1, 1}, 1);
  std::vector<std::unique_ptr<platform::Material>> materials;
  for (int i = 0; i < 10; ++i) {
    materials.push_back(std::make_unique<platform::Material>());
    materials.back()->color = platform::Color(0.1f * static_cast<float>(i), 0.5f, 0.8f);
  }
  platform::Material glass(platform::Shader::Find("Transparent"));
  glass.color = platform::Color(0.6f, 0.8f, 1.0f, 0.4f);
  for (int i = 0; i < 1000; ++i)
    Place(box.get(), materials[static_cast<std::size_t>(i % 10)].get(),
          {static_cast<float>(i % 40) * 2.0f - 40.0f, 0.5f, static_cast<float>(i / 40) * 2.0f},
          Quaternion::Euler(0, static_cast<float>(i * 7 % 90), 0));
  for (int i = 0; i < 200; ++i)
    Place(quad.get(), &glass, {static_cast<float>(i % 20) * 3.0f - 30.0f, 2.5f, static_cast<float>(i / 20) * 5.0f},
          Quaternion::Euler(-90, 0, 0));
  auto light = [](platform::LightType type, Vector3 at, Quaternion rotation, platform::LightShadows shadows) {
    auto* l = platform::GameObject::Create("Light")->AddComponent<platform::Light>();
    l->SetType(type);
    l->transform().SetPositionAndRotation(at, rotation);
    l->SetShadows(shadows);
    l->SetRange(12);
  };
  light(platform::LightType::Directional, {}, Quaternion::Euler(50, 30, 0), platform::LightShadows::Soft);
  light(platform::LightType::Spot, {0, 8, 20}, Quaternion::Euler(90, 0, 0), platform::LightShadows::Hard);
  for (int i = 0; i < 6; ++i)
    light(platform::LightType::Point, {static_cast<float>(i) * 12.0f - 30.0f, 3, 25}, Quaternion::identity(),
          platform::LightShadows::None);

  for (int i = 0; i < 3; ++i) runtime.Frame();  // meshes uploaded, programs built
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    platform::AllocationScope scope;
    renderer.Render();
    allocations += scope.count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["draw_calls_per_frame"] = renderer.lastFrameStats().drawCalls;
  state.counters["renderers"] = renderer.lastFrameStats().renderers;
}
BENCHMARK(BM_SubmitFrame)->Unit(benchmark::kMillisecond);

void BM_CityNightFrame(benchmark::State& state) {
  platform::Runtime runtime;
  platform::GlRenderer* drawing = OpenRenderer(runtime, state);
  if (drawing == nullptr) return;
  platform::GlRenderer& renderer = *drawing;
  demo_app::DemoContent content;
  demo_app::SetCityStartArea(1);
  demo_app::RegisterCityScenes(content);
  platform::SceneManager::LoadScene(demo_app::kCityNightScene);
  runtime.RunFrames(30);  // the pre-warm done, meshes uploaded, programs built, the camera behind the car
  int lights = 0;
  for (const platform::Light* light : platform::FindObjectsOfType<platform::Light>())
    if (light->enabled() && light->intensity() > 0.0f) ++lights;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    platform::AllocationScope scope;
    renderer.Render();
    allocations += scope.count();
  }
  const platform::RenderStats stats = renderer.lastFrameStats();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["draw_calls_per_frame"] = stats.drawCalls;
  state.counters["renderers"] = stats.renderers;
  state.counters["renderers_per_view"] = stats.cameras > 0 ? stats.renderers / stats.cameras : 0;
  state.counters["views"] = stats.cameras;
  state.counters["lights"] = lights;
  state.counters["shadow_maps"] = stats.shadowMaps;
}
BENCHMARK(BM_CityNightFrame)->Unit(benchmark::kMillisecond);

}  // namespace
