// The whole vehicle step against Bullet's ray-cast vehicle: N demo cars on a
// 512 m ground mesh of 131,072 triangles with small undulations, stepped at
// 0.02 s (one fixed step per frame), for 1 to 1000 cars on 1 worker and on all
// workers (second argument 0).
//
// BM_OurStep times our frames in their own loop. "step_us/veh" is the whole
// frame per vehicle: every module's fixed update, the wheel solver, the
// physics world's step and its callbacks, the frame updates and the rest of
// the host loop, everything a game pays. The scene has no camera, so work
// that only feeds what a camera draws (the tyre deformation's mesh rewrites)
// waits, as it does in a game for cars no camera shows; the sound is mixed.
// "physics_us/veh" is the wheel solver
// stage plus the physics world's step; "solver_us/veh" the wheel solver stage
// alone, split into its prepare, probe, solve and apply stages. "allocs/step"
// counts the main thread's heap allocations per frame.
//
// BM_BulletStep times Bullet's btDiscreteDynamicsWorld::stepSimulation with
// N btRaycastVehicle cars (1500 kg box, four wheels of radius 0.35 m) on the
// same mesh, in its own loop: one world on the calling thread for 1 worker,
// and for all workers the cars split over one world per worker (the cars do
// not interact), the worlds stepped in parallel on the host's workers. Its
// figure is Bullet's whole step: it has no modules or frame to pay for.
//
// Each run builds its scene afresh and measures a fixed number of steps, short
// enough that every car stays on the ground and rolls: "moving" is the fewest
// cars found awake and faster than 1 m/s at the checks between steps (outside
// the timed part), to be read against "cars". BM_OurStep runs right after the
// BM_BulletStep of the same cars and workers, and "step/bullet" is the ratio
// of the two whole steps.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <array>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/modules/VEXA_AeroDynamics.h"
#include "core/modules/VEXA_Stability.h"
#include "core/vehicle/VEXA_CarController.h"
#include "demo/VEXA_DemoCar.h"
#include "platform/app/allocation.h"
#include "platform/jobs/jobs.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"
#include "wheels/VEXA_WheelSolver.h"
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

// Cars first..first+n−1 of total (all of them by default) in a world of their own.
struct BulletScene {
  explicit BulletScene(int n, int first = 0, int total = -1) {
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
      const Vector3 at = Slot(first + i, total < 0 ? n : total);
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

constexpr float kMovingSpeed = 1.0f;  // m/s a car must keep to count as moving

// Steps measured per run: the cars coast from 8 m/s and stay on the ground.
int MeasuredSteps(int n) { return n <= 10 ? 500 : 150; }

// The whole-step figures of the Bullet runs, by cars and workers argument,
// for the ratio reported by the run of ours that follows.
std::map<std::pair<int, int>, double> g_bulletStepUs;

double MicrosecondsBetween(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// Our cars now awake and faster than kMovingSpeed.
int OurMovingCars() {
  int moving = 0;
  for (const auto& vehicle : VEXA_WheelSolverWorld::Vehicles()) {
    const QuorvaneGames::VEXA_WheelSolver* solver = vehicle.get();
    const Rigidbody* body = solver != nullptr ? solver->Body() : nullptr;
    if (body != nullptr && !body->IsSleeping() && body->velocity().magnitude() > kMovingSpeed) ++moving;
  }
  return moving;
}

int BulletMovingCars(const BulletScene& scene) {
  int moving = 0;
  for (const auto& body : scene.bodies)
    if (body->isActive() && body->getLinearVelocity().length() > kMovingSpeed) ++moving;
  return moving;
}

// A fresh scene of ours alone; the next Prepare builds both again.
OurScene& FreshOurScene(int n) {
  g_count = 0;
  Prepare(n);
  delete g_bullet;
  g_bullet = nullptr;
  g_count = 0;
  return *g_ours;
}

void BM_OurStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  OurScene& scene = FreshOurScene(n);  // a new runtime: the worker count after it
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  const PhysicsWorld& world = PhysicsWorld::Current();
  double step = 0.0, physics = 0.0, solver = 0.0;
  std::array<double, 4> stages{};
  std::uint64_t allocations = 0;
  int moving = OurMovingCars();
  int done = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    scene.runtime->RunFrames(1);
    const double us = MicrosecondsBetween(start, std::chrono::steady_clock::now());
    state.SetIterationTime(us * 1e-6);
    step += us;
    solver += VEXA_WheelSolverWorld::LastStepMilliseconds * 1000.0;
    physics += (VEXA_WheelSolverWorld::LastStepMilliseconds + world.lastStepMilliseconds()) * 1000.0;
    for (std::size_t i = 0; i < stages.size(); ++i)
      stages[i] += VEXA_WheelSolverWorld::LastStageMilliseconds[i] * 1000.0;
    allocations += AllocationCounter::LastFrameCount();
    if (++done % 10 == 0) moving = std::min(moving, OurMovingCars());
  }
  moving = std::min(moving, OurMovingCars());
  const double steps = static_cast<double>(state.iterations());
  const double vehicleSteps = steps * n;
  state.counters["step_us/veh"] = step / vehicleSteps;
  state.counters["physics_us/veh"] = physics / vehicleSteps;
  state.counters["solver_us/veh"] = solver / vehicleSteps;
  const char* names[4] = {"prepare_us/veh", "probe_us/veh", "solve_us/veh", "apply_us/veh"};
  for (std::size_t i = 0; i < stages.size(); ++i) state.counters[names[i]] = stages[i] / vehicleSteps;
  state.counters["allocs/step"] = static_cast<double>(allocations) / steps;
  state.counters["cars"] = n;
  state.counters["moving"] = moving;
  state.counters["workers"] = Jobs::workerCount();
  const auto bullet = g_bulletStepUs.find({n, static_cast<int>(state.range(1))});
  if (bullet != g_bulletStepUs.end()) state.counters["step/bullet"] = (step / vehicleSteps) / bullet->second;
}

void BM_BulletStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  const int worlds = std::min(n, Jobs::workerCount());
  std::vector<std::unique_ptr<BulletScene>> scenes;
  for (int w = 0; w < worlds; ++w) {
    const int first = n * w / worlds;
    scenes.push_back(std::make_unique<BulletScene>(n * (w + 1) / worlds - first, first, n));
  }
  auto stepWorlds = [&scenes](int begin, int end) {
    for (int w = begin; w < end; ++w) scenes[static_cast<std::size_t>(w)]->world->stepSimulation(kStep, 0);
  };
  auto moving = [&scenes] {
    int count = 0;
    for (const auto& scene : scenes) count += BulletMovingCars(*scene);
    return count;
  };
  int fewest = moving();
  int done = 0;
  double step = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (worlds == 1)
      stepWorlds(0, 1);
    else
      Jobs::ParallelFor(worlds, 1, stepWorlds);
    const double us = MicrosecondsBetween(start, std::chrono::steady_clock::now());
    state.SetIterationTime(us * 1e-6);
    step += us;
    if (++done % 10 == 0) fewest = std::min(fewest, moving());
  }
  fewest = std::min(fewest, moving());
  const double perVehicle = step / (static_cast<double>(state.iterations()) * n);
  g_bulletStepUs[{n, static_cast<int>(state.range(1))}] = perVehicle;
  state.counters["step_us/veh"] = perVehicle;
  state.counters["worlds"] = worlds;
  state.counters["cars"] = n;
  state.counters["moving"] = fewest;
  state.counters["workers"] = Jobs::workerCount();
}

// Bullet then ours for each count and worker setting, so each ratio compares
// neighbouring runs.
const bool g_registeredSteps = [] {
  for (const int n : {1, 10, 100, 500, 1000})
    for (const int workers : {1, 0}) {
      for (const auto& [name, body] :
           {std::pair{"BM_BulletStep", &BM_BulletStep}, std::pair{"BM_OurStep", &BM_OurStep}})
        benchmark::RegisterBenchmark(name, body)
            ->ArgNames({"cars", "workers"})
            ->Args({n, workers})
            ->Iterations(MeasuredSteps(n))
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    }
  return true;
}();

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
        (on ? with : without) += MicrosecondsBetween(start, std::chrono::steady_clock::now());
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
