// The golden drive: a fixed scripted scene (six demo cars on a bumpy mesh,
// each driven through its own input stage with throttle, braking and
// steering, on the shipped resources and so on their road surface) run for
// 600 physics steps, hashed over every body's position, rotation, velocity
// and angular velocity. The hash is kept here: any change
// to simulation results changes it, and the commit that renews it says why.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/wheels/solver_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::GameObject;
using platform::Vector3;

constexpr std::uint64_t kGoldenDriveHash = 0xce13b2e86919a324ull;
constexpr int kCars = 6;
constexpr int kSteps = 600;

float Bump(float x, float z) { return 0.06f * std::sin(x * 0.8f) * std::cos(z * 0.6f) + 0.02f * std::sin(x * 2.3f + z); }

// A 160 m square of 64 x 64 cells with small undulations.
std::unique_ptr<platform::Mesh> BumpyMesh() {
  constexpr int kCells = 64;
  constexpr float kSize = 160.0f;
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) {
      const float px = static_cast<float>(x) * kSize / kCells - kSize * 0.5f;
      const float pz = static_cast<float>(z) * kSize / kCells - kSize * 0.5f;
      vertices.push_back({px, Bump(px, pz), pz});
    }
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      const int a = z * (kCells + 1) + x;
      triangles.insert(triangles.end(), {a, a + kCells + 1, a + 1, a + 1, a + kCells + 1, a + kCells + 2});
    }
  auto mesh = std::make_unique<platform::Mesh>("GoldenGround");
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  return mesh;
}

// Writes every car's driver record before the vehicles' own step: throttle
// that swells and eases, a weave, and a hard brake with the handbrake in a
// window that differs from car to car.
class GoldenDriver : public platform::Behaviour {
  PLATFORM_TYPE(GoldenDriver, platform::Behaviour, "Tests.GoldenDriver", -100)
 public:
  std::vector<std::shared_ptr<VEXA_Inputs>> records;
  int step = 0;
  void FixedUpdate() override {
    const float t = static_cast<float>(step++) * 0.02f;
    for (std::size_t i = 0; i < records.size(); ++i) {
      VEXA_Inputs& in = *records[i];
      const float phase = static_cast<float>(i) * 1.3f;
      const bool braking = std::fmod(t + phase, 5.0f) > 4.0f;
      in.throttleInput = braking ? 0.0f : 0.7f + 0.3f * std::sin(0.6f * t + phase);
      in.brakeInput = braking ? 1.0f : 0.0f;
      in.handbrakeInput = braking && i % 2 == 0 ? 0.5f : 0.0f;
      in.steerInput = 0.8f * std::sin(0.5f * t + phase);
    }
  }
};

struct GoldenRun {
  std::uint64_t hash = 0;
  float meanDistance = 0.0f;  // m each car travelled off its spawn point on the ground plane
  int workers = 0;            // the worker count the run stepped on
};

std::uint64_t Fnv1a(std::uint64_t hash, float value) {
  unsigned char bytes[sizeof(float)];
  std::memcpy(bytes, &value, sizeof(float));
  for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

GoldenRun Drive(int workers) {
  GoldenRun result;
  {
    platform::Runtime runtime;
    platform::Jobs::SetWorkerCount(workers);  // after the runtime, which resets it
    result.workers = platform::Jobs::workerCount();
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    const std::unique_ptr<platform::Mesh> mesh = BumpyMesh();
    GameObject::Create("Ground")->AddComponent<platform::MeshCollider>()->SetSharedMesh(mesh.get());
    VEXA_DemoCar::Register();
    auto* driver = GameObject::Create("Driver")->AddComponent<GoldenDriver>();
    std::vector<VEXA_CarController*> cars;
    std::vector<Vector3> spawns;
    for (int i = 0; i < kCars; ++i) {
      const Vector3 at{static_cast<float>(i % 3) * 12.0f - 12.0f, solvertest::RestHeight() + 0.1f,
                       static_cast<float>(i / 3) * 20.0f - 10.0f};
      const platform::Quaternion heading = platform::Quaternion::Euler(0.0f, static_cast<float>(i) * 40.0f, 0.0f);
      VEXA_CarController* car = VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, at, heading);
      auto record = std::make_shared<VEXA_Inputs>();
      car->Inputs()->OverrideInputs(record);
      driver->records.push_back(record);
      cars.push_back(car);
      spawns.push_back(at);
    }
    runtime.RunFrames(kSteps);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < cars.size(); ++i) {
      const platform::Rigidbody* body = cars[i]->Rigid().get();
      const Vector3 p = body->position(), v = body->velocity(), w = body->angularVelocity();
      const platform::Quaternion q = body->rotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z}) hash = Fnv1a(hash, f);
      result.meanDistance += std::hypot(p.x - spawns[i].x, p.z - spawns[i].z) / kCars;
    }
    result.hash = hash;
  }
  platform::Jobs::SetWorkerCount(0);
  return result;
}

using GoldenDriveTest = solvertest::SolverTest;

TEST_F(GoldenDriveTest, GoldenDriveHashHoldsOnOneWorkerAndOnAll) {
  runtime_.reset();  // each run makes its own runtime
  const GoldenRun one = Drive(1);
  const GoldenRun all = Drive(0);
  runtime_ = std::make_unique<platform::Runtime>();
  EXPECT_EQ(one.workers, 1);
  EXPECT_GT(all.workers, 1);
  EXPECT_GT(one.meanDistance, 15.0f) << "the cars drove";
  EXPECT_EQ(one.hash, all.hash);
  EXPECT_EQ(one.hash, kGoldenDriveHash) << std::hex << "golden drive hash now 0x" << one.hash;
}

}  // namespace
}  // namespace QuorvaneGames
