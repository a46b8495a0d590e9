// The wheel solver against Bullet's ray-cast vehicle: N demo cars on a 512 m
// ground mesh of 131,072 triangles with small undulations, stepped at 0.02 s.
// Per vehicle-step: the wheel solver alone, our whole physics step (one frame
// of one fixed step), and Bullet's whole step with N btRaycastVehicle cars
// (1500 kg box, four wheels of radius 0.35 m) on the same mesh, in the same
// binary. The counters "solver/bullet" and "step/bullet" are the ratios of
// ours to Bullet's. Ours runs on 1 worker and on all workers (second
// argument 0); Bullet's world steps on the calling thread either way.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "core/modules/VEXA_AeroDynamics.h"
#include "core/modules/VEXA_Stability.h"
#include "core/vehicle/VEXA_CarController.h"
#include "demo/VEXA_DemoCar.h"
#include "platform/jobs/jobs.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"
#include "wheels/VEXA_WheelSolverWorld.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_DemoCar;
using QuorvaneGames::VEXA_WheelSolverWorld;

constexpr int kCells = 256;
constexpr float kSize = 512.0f;
constexpr float kStep = 0.02f;
constexpr int kSettleSteps = 25;

float Height(float x, float z) { return 0.04f * std::sin(x * 0.9f) * std::cos(z * 0.7f); }

// The ground's vertices and triangles, shared by both worlds.
struct GroundGrid {
  GroundGrid() {
    const float step = kSize / kCells;
    for (int z = 0; z <= kCells; ++z)
      for (int x = 0; x <= kCells; ++x) {
        const float px = static_cast<float>(x) * step - kSize * 0.5f;
        const float pz = static_cast<float>(z) * step - kSize * 0.5f;
        vertices.push_back({px, Height(px, pz), pz});
      }
    for (int z = 0; z < kCells; ++z)
      for (int x = 0; x < kCells; ++x) {
        const int a = z * (kCells + 1) + x;
        triangles.insert(triangles.end(), {a, a + kCells + 1, a + 1, a + 1, a + kCells + 1, a + kCells + 2});
      }
  }
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
};

const GroundGrid& Grid() {
  static const GroundGrid grid;
  return grid;
}

// Car i of n on a square grid, 12 m apart.
Vector3 Slot(int i, int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  const float x = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1)) * 12.0f;
  const float z = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1)) * 12.0f;
  return {x, 0.7f + Height(x, z), z};
}

struct OurScene {
  explicit OurScene(int n) : count(n) {
    runtime = std::make_unique<Runtime>();
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    mesh = std::make_unique<Mesh>("Ground");
    mesh->SetVertices(Grid().vertices);
    mesh->SetTriangles(Grid().triangles);
    GameObject::Create("Ground")->AddComponent<MeshCollider>()->SetSharedMesh(mesh.get());
    VEXA_DemoCar::Register();
    for (int i = 0; i < n; ++i) VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, Slot(i, n))->Rigid()->SetVelocity({0, 0, 8});
    runtime->RunFrames(kSettleSteps);
  }
  int count;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Mesh> mesh;
};

struct BulletScene {
  explicit BulletScene(int n) {
    dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &configuration);
    world->setGravity({0, -9.81f, 0});
    const GroundGrid& g = Grid();
    mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(g.triangles.size() / 3), const_cast<int*>(g.triangles.data()), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(g.vertices.size()), const_cast<btScalar*>(&g.vertices[0].x),
        static_cast<int>(sizeof(Vector3)));
    groundShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    ground = std::make_unique<btRigidBody>(0.0f, nullptr, groundShape.get());
    world->addRigidBody(ground.get());
    chassisShape = std::make_unique<btBoxShape>(btVector3(0.9f, 0.35f, 2.1f));
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(world.get());
    btVehicleRaycaster* caster = raycaster.get();
    btRaycastVehicle::btVehicleTuning tuning;
    for (int i = 0; i < n; ++i) {
      const Vector3 at = Slot(i, n);
      btVector3 inertia;
      chassisShape->calculateLocalInertia(1500.0f, inertia);
      auto state = std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(),
                                                                      btVector3(at.x, at.y + 0.3f, at.z)));
      auto body = std::make_unique<btRigidBody>(1500.0f, state.get(), chassisShape.get(), inertia);
      body->setActivationState(DISABLE_DEACTIVATION);
      body->setLinearVelocity({0, 0, 8});
      world->addRigidBody(body.get());
      auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), caster);
      vehicle->setCoordinateSystem(0, 1, 2);
      for (int w = 0; w < 4; ++w) {
        const btVector3 mount((w % 2 == 0 ? -0.78f : 0.78f), -0.2f, (w < 2 ? 1.3f : -1.3f));
        btWheelInfo& info = vehicle->addWheel(mount, {0, -1, 0}, {-1, 0, 0}, 0.3f, 0.35f, tuning, w < 2);
        info.m_suspensionStiffness = 20.0f;
        info.m_wheelsDampingRelaxation = 2.3f;
        info.m_wheelsDampingCompression = 4.4f;
        info.m_frictionSlip = 1000.0f;
        info.m_rollInfluence = 0.1f;
      }
      world->addVehicle(vehicle.get());
      states.push_back(std::move(state));
      bodies.push_back(std::move(body));
      vehicles.push_back(std::move(vehicle));
    }
    for (int i = 0; i < kSettleSteps; ++i) world->stepSimulation(kStep, 0);
  }
  ~BulletScene() {
    for (auto& v : vehicles) world->removeVehicle(v.get());
    for (auto& b : bodies) world->removeRigidBody(b.get());
    world->removeRigidBody(ground.get());
  }
  btDefaultCollisionConfiguration configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  std::unique_ptr<btRigidBody> ground;
  std::unique_ptr<btBoxShape> chassisShape;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
};

// One scene of each kind at a time, rebuilt when N changes. The last pair is
// left to the process's end: a runtime must not be torn down by static
// destructors after the host's own statics are gone.
OurScene* g_ours = nullptr;
BulletScene* g_bullet = nullptr;
int g_count = 0;

void Prepare(int n) {
  if (g_count == n) return;
  delete g_ours;
  delete g_bullet;
  g_ours = new OurScene(n);
  g_bullet = new BulletScene(n);
  g_count = n;
}

double MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_WheelSolverVsBullet(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Prepare(n);
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  double solver = 0.0, step = 0.0, bullet = 0.0;
  std::array<double, 4> stages{};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    g_ours->runtime->RunFrames(1);
    step += MicrosecondsSince(start);
    solver += VEXA_WheelSolverWorld::LastStepMilliseconds * 1000.0;
    for (std::size_t i = 0; i < stages.size(); ++i) stages[i] += VEXA_WheelSolverWorld::LastStageMilliseconds[i] * 1000.0;
    start = std::chrono::steady_clock::now();
    g_bullet->world->stepSimulation(kStep, 0);
    bullet += MicrosecondsSince(start);
  }
  const double steps = static_cast<double>(state.iterations()) * n;
  state.counters["solver_us/veh"] = solver / steps;
  state.counters["step_us/veh"] = step / steps;
  state.counters["bullet_us/veh"] = bullet / steps;
  state.counters["solver/bullet"] = solver / bullet;
  state.counters["step/bullet"] = step / bullet;
  state.counters["workers"] = Jobs::workerCount();
  const char* names[4] = {"prepare_us/veh", "probe_us/veh", "solve_us/veh", "apply_us/veh"};
  for (std::size_t i = 0; i < stages.size(); ++i) state.counters[names[i]] = stages[i] / steps;
}
BENCHMARK(BM_WheelSolverVsBullet)
    ->ArgNames({"cars", "workers"})
    ->ArgsProduct({{1, 10, 100, 500}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// The cost of the stability assists and the aerodynamics: N demo cars
// coasting at 8 m/s on the same ground, one frame (one fixed step) timed with
// both components on and the next with both off, side by side in one run.
// The counters "with_us/veh" and "without_us/veh" are the whole physics step
// per vehicle; "assists_%" is what the two components add to it. Self-
// contained: its own runtime and scene, built and torn down in each run.
void BM_AssistsAndAeroOverhead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  double with = 0.0, without = 0.0;
  {
    Runtime runtime;
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    Mesh mesh("AssistsGround");
    mesh.SetVertices(Grid().vertices);
    mesh.SetTriangles(Grid().triangles);
    GameObject::Create("Ground")->AddComponent<MeshCollider>()->SetSharedMesh(&mesh);
    VEXA_DemoCar::Register();
    std::vector<QuorvaneGames::VEXA_CarController*> cars;
    for (int i = 0; i < n; ++i) {
      cars.push_back(VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, Slot(i, n)));
      cars.back()->Rigid()->SetVelocity({0, 0, 8});
    }
    runtime.RunFrames(kSettleSteps);
    const auto enable = [&cars](bool on) {
      for (QuorvaneGames::VEXA_CarController* car : cars) {
        car->Stability()->SetEnabled(on);
        car->AeroDynamics()->SetEnabled(on);
      }
    };
    for (auto _ : state) {
      for (const bool on : {true, false}) {
        enable(on);
        const auto start = std::chrono::steady_clock::now();
        runtime.RunFrames(1);
        (on ? with : without) += MicrosecondsSince(start);
      }
    }
    enable(true);
  }
  const double steps = static_cast<double>(state.iterations()) * n;
  state.counters["with_us/veh"] = with / steps;
  state.counters["without_us/veh"] = without / steps;
  state.counters["assists_%"] = without > 0.0 ? 100.0 * (with - without) / without : 0.0;
  state.counters["workers"] = Jobs::workerCount();
}
BENCHMARK(BM_AssistsAndAeroOverhead)
    ->ArgNames({"cars", "workers"})
    ->ArgsProduct({{1, 10, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
