// The tire deformation's late pass, with a camera a few metres off the front
// left wheel looking at it, so the wheels are drawn and their meshes really
// written. CPU path: one wheel of 6,144 vertices whose contact changes every
// frame (deformation, normals, tangents and bounds; budget 0.5 ms on one
// core; "writes/frame" shows the copy rewritten every frame), and a frame
// with unchanged contact (budget 5 µs per wheel); neither may allocate: the
// "allocations" counter must be 0, and a run that allocated fails. Compute
// path: the main thread's time per frame for four wheels through the
// headless renderer (no budget: on a software renderer the kernels run on
// the CPU as well, inside the same call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarLightEffects.h"
#include "vexa/demo/VEXA_DemoCarTires.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "bench/allocation_check.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/gl/gl_renderer.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_TireDeformation;
using QuorvaneGames::VEXA_WheelCollider;

struct LatePass : VEXA_TireDeformation {
  static void Run(VEXA_TireDeformation& d) { (d.*(&LatePass::LateUpdate))(); }
};

// A demo car whose wheels stand on a contact the bench sets by hand.
struct Wheels {
  std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>();
  platform::Window* window = nullptr;
  VEXA_TireDeformation* deformation = nullptr;
  std::vector<VEXA_WheelCollider*> wheels;
  std::unique_ptr<platform::Mesh> bigWheel;
  platform::Material tire, rim;
  bool ok = true;

  Wheels(bool gpu, int wheelCount) {
    platform::Time::SetCaptureDeltaTime(0.02f);
    if (gpu) {
      platform::WindowOptions options;
      options.headless = true;
      options.width = 64;
      options.height = 64;
      window = &runtime->AddService<platform::Window>(options);
      ok = window->Open();
      if (ok) runtime->AddService<platform::GlRenderer>(*window);
      ok = ok && platform::SystemInfo::supportsComputeShaders();
    }
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.useGravity = false;
    options.audio = false;
    options.lamps = false;
    options.tires = wheelCount == 4;
    tire.SetName("Tire");
    rim.SetName("Rim");
    if (wheelCount != 4) {
      // One wheel of 6,144 vertices: 128 columns around, 48 rings.
      QuorvaneGames::VEXA_DemoCarTires::Shape shape;
      shape.segments = 127;
      shape.treadRings = 25;
      shape.sidewallRings = 8;
      bigWheel = QuorvaneGames::VEXA_DemoCarTires::MakeWheelMesh(shape);
    }
    QuorvaneGames::VEXA_DemoCar::Register("BenchTires", options, [this, gpu](platform::GameObject& root) {
      if (bigWheel) {
        platform::Transform* model = root.transform().Find("Wheel_FL/Model");
        platform::GameObject* holder = platform::GameObject::Create("Tire", model);
        holder->AddComponent<platform::MeshFilter>()->SetSharedMesh(bigWheel.get());
        holder->AddComponent<platform::MeshRenderer>()->sharedMaterials = {&tire, &rim};
        // The other wheels keep their models but are left out of the
        // deformation, which takes only wheels whose models follow them.
        for (const char* name : {"Wheel_FR", "Wheel_RL", "Wheel_RR"})
          root.transform().Find(name)->GetComponent<VEXA_WheelCollider>()->alignWheels = false;
        auto* d = platform::GameObject::Create("TireDeformation", &root.transform())->AddComponent<VEXA_TireDeformation>();
        d->deformationShader = platform::ComputeShader::Find("VEXA_TireDeformation");
      }
      root.GetComponentInChildren<VEXA_TireDeformation>(true)->useGpu = gpu;
      // The car has no body for its fake shadow to measure: the shadow stays off.
      root.transform().Find(QuorvaneGames::VEXA_DemoCarLightEffects::ShadowObjectName)->gameObject().SetActive(false);
    });
    auto* car = QuorvaneGames::VEXA_DemoCar::Spawn("BenchTires");
    // The camera that draws the wheels: beside the car, level with the front
    // left wheel, looking across at it.
    platform::Transform* front = car->transform().Find("Wheel_FL");
    const Vector3 wheelAt = front != nullptr ? front->position() : Vector3::zero();
    platform::GameObject* eye = platform::GameObject::Create("Camera");
    eye->transform().SetPositionAndRotation(wheelAt - Vector3(4.0f, 0.0f, 0.0f),
                                            platform::Quaternion::LookRotation(Vector3::right()));
    eye->AddComponent<platform::Camera>();
    runtime->RunFrames(1);
    deformation = car->GetComponentInChildren<VEXA_TireDeformation>(true);
    for (auto& visual : *deformation->wheels) wheels.push_back(visual.wheel.get());
    ok = ok && !wheels.empty() && deformation->enabled();
    Contact(0.0f);
    // The smoothed compression settles on its target, so a frame without
    // change really has nothing to write.
    for (int i = 0; i < 400; ++i) LatePass::Run(*deformation);
  }
  // Every wheel standing on a plane `lift` m above its usual contact.
  void Contact(float lift) {
    for (VEXA_WheelCollider* w : wheels) {
      w->published.grounded = true;
      w->published.contactNormal = Vector3::up();
      w->published.contactPoint = w->wheelModel->position() - Vector3(0.0f, 0.32f - lift, 0.0f);
      w->published.normalLoad = 3900.0f;
    }
  }
};

void Report(benchmark::State& state, const platform::AllocationScope& scope) {
  bench::RequireZero(state, "allocations", static_cast<double>(scope.count()));
}

void BM_CpuWheelContactChangesEveryFrame(benchmark::State& state) {
  Wheels w(false, 1);
  if (!w.ok) {
    state.SkipWithError("no tire deformation");
    return;
  }
  const platform::Mesh* copy = (*w.deformation->wheels)[0].meshes[0].clone.get();
  std::uint64_t version = copy->version();
  int frame = 0;
  int written = 0;
  platform::AllocationScope scope;
  for (auto _ : state) {
    w.Contact(static_cast<float>(frame++ % 2) * 1e-3f);
    LatePass::Run(*w.deformation);
    written += copy->version() != version ? 1 : 0;
    version = copy->version();
  }
  Report(state, scope);  // before the counters below allocate
  state.counters["vertices"] = static_cast<double>((*w.deformation->wheels)[0].meshes[0].rest.size());
  state.counters["writes/frame"] =
      static_cast<double>(written) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_CpuWheelContactChangesEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_CpuWheelUnchangedContact(benchmark::State& state) {
  Wheels w(false, 4);
  if (!w.ok) {
    state.SkipWithError("no tire deformation");
    return;
  }
  const platform::Mesh* copy = (*w.deformation->wheels)[0].meshes[0].clone.get();
  const std::uint64_t version = copy->version();
  platform::AllocationScope scope;
  for (auto _ : state) LatePass::Run(*w.deformation);
  Report(state, scope);  // before the counters below allocate
  state.counters["writes"] = static_cast<double>(copy->version() - version);
  state.counters["wheels"] = static_cast<double>(w.wheels.size());
}
BENCHMARK(BM_CpuWheelUnchangedContact)->Unit(benchmark::kMicrosecond);

void BM_GpuFourWheelsMainThread(benchmark::State& state) {
  Wheels w(true, 4);
  if (!w.ok) {
    state.SkipWithError("no compute shaders in a headless context");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    w.Contact(static_cast<float>(frame++ % 2) * 1e-3f);
    LatePass::Run(*w.deformation);
  }
}
BENCHMARK(BM_GpuFourWheelsMainThread)->Unit(benchmark::kMicrosecond);

}  // namespace
