// What a vehicle costs a game, against Bullet's ray-cast vehicle, on a 2.2 km
// ground mesh of 524,288 triangles with small undulations, stepped at 0.02 s
// (one fixed step per frame), on 1 worker and on all workers (argument
// "workers" 0).
//
// BM_DressedStep (the headline rows, 100 and 500 cars): the Drive scene's own
// car (body and cabin, lamps, exhausts, sound layers, damage with a jointed
// hood, tyre deformation, wheel blur, level of detail, dashboard, calipers and
// driver), built by the demo's own code, driving: each car laps a circle of
// its own in a grid spread over 2 km on a throttle, handbrake, coast and
// brake cycle drawn from a seed, so it shifts up and down and slides (see
// apps/vexa-demo/drive_fleet.h). The scene manager makes car 0 the player
// vehicle; the player camera follows it and its render camera carries the
// audio listener. With "camera" 0 that render camera is disabled (the rig
// and the listener stay), so nothing is drawn and the work that only feeds
// what a camera draws waits; the level of detail, which measures from the
// main camera, then keeps every car at full detail, while with the camera
// the cars farther than about 65 m drop their particles, exhausts, wheel
// models and wheel blur, and those farther than about 75 m their sound.
// The cars drive for 1 s before the measured frames. Each car's modules that
// run as one unit of work step side by side on the workers; with "units" 0
// (rows on all workers without the camera) they run on the main thread, as
// on one worker, which weighs what running them side by side buys.
//
// BM_BareStep (1 to 1000 cars): the demo car's bare modules (no body,
// hood, damage or presentation), coasting from 8 m/s on a 12 m grid, without
// a camera or a listener, measured after 0.5 s.
//
// Both time their frames in their own loop. "step_us/veh" is the whole frame
// per vehicle: every module's fixed update, the wheel solver, the physics
// world's step and its callbacks, the frame updates, the late pass and the
// rest of the host loop. "physics_us/veh" is the wheel solver stage plus the
// physics world's step, "solver_us/veh" the wheel solver stage alone, split
// into its prepare, probe, solve and apply stages. "world_us/veh" is the
// rigid-body world's own step alone (Bullet's collision detection, constraint
// solve and integration, serial on any worker count) and "world_%" its share
// of the whole frame. "allocs/veh" counts the
// heap allocations of all threads per vehicle and frame: it must be 0, and a
// run that allocated fails. "moving" is the fewest cars found awake and faster
// than 1 m/s at the checks between frames (outside the timed part); the
// dressed rows also count the gear changes up and down ("upshifts",
// "downshifts") and the cars seen sliding (body sideways faster than 1.5 m/s,
// "sliding") in the measured frames.
//
// BM_BulletStep times btDiscreteDynamicsWorld::stepSimulation with N
// btRaycastVehicle cars (1500 kg box, four wheels of radius 0.35 m) coasting
// from 8 m/s on the same mesh and grid as the bare rows, in its own loop: one
// world on the calling thread for 1 worker, and for all workers the cars
// split over one world per worker (the cars do not interact, the worlds share
// the ground's shape), the worlds stepped in parallel on the host's workers.
// Its figure is Bullet's whole step: it has no modules or frame to pay for,
// and its allocations (Bullet's own allocator) are not counted. Our rows run
// right after the Bullet row of the same cars and workers; "step/bullet" is
// the ratio of the two whole steps.
//
// Each run builds its scene afresh. Every frame runs through StepOneFrame and
// every Bullet step through StepBulletWorlds, so a profiler can count the
// instructions of the measured part alone (for example callgrind with
// --toggle-collect=*StepOneFrame*); VEXA_BENCH_STEPS sets the measured
// frames of every row for such a short run.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_fleet.h"
#include "bench/allocation_check.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelSolver.h"
#include "vexa/wheels/VEXA_WheelSolverWorld.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_DemoCar;
using QuorvaneGames::VEXA_WheelSolverWorld;

constexpr int kCells = 512;
constexpr float kSize = 2200.0f;
constexpr float kStep = 0.02f;
constexpr int kSettleSteps = 25;          // bare rows: the cars settle on their springs
constexpr int kDressedWarmupSteps = 50;   // dressed rows: the first second of driving
constexpr float kFleetSpread = 2000.0f;   // m, the dressed fleet's grid
constexpr float kMovingSpeed = 1.0f;      // m/s a car must keep to count as moving
constexpr float kSlidingSpeed = 1.5f;     // m/s sideways at which a car counts as sliding

float Height(float x, float z) { return 0.04f * std::sin(x * 0.45f) * std::cos(z * 0.35f); }

// The ground's vertices and triangles, shared by every world.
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

// Car i of n on a square grid, 12 m apart (the bare and the Bullet rows).
Vector3 Slot(int i, int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  const float x = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1)) * 12.0f;
  const float z = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1)) * 12.0f;
  return {x, 0.7f + Height(x, z), z};
}

// Frames measured per run: VEXA_BENCH_STEPS when set, else enough for a
// steady figure while the bare cars still roll.
int MeasuredSteps(int n) {
  if (const char* steps = std::getenv("VEXA_BENCH_STEPS"); steps != nullptr && std::atoi(steps) > 0)
    return std::atoi(steps);
  return n <= 10 ? 500 : n >= 500 ? 100 : 150;
}

double MicrosecondsBetween(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// The measured part of every frame of ours: a call of its own (the empty
// statement after the frame keeps the compiler from making it a jump), so a
// profiler finds the measured part inside it.
[[gnu::noinline]] void StepOneFrame(Runtime& runtime) {
  runtime.RunFrames(1);
  asm volatile("" ::: "memory");
}

// A runtime with the ground mesh and the clock at the bench's step, the
// worker count set after it (a new runtime resets it).
struct GroundedRuntime {
  GroundedRuntime(int workers) : runtime(std::make_unique<Runtime>()), mesh(std::make_unique<Mesh>("Ground")) {
    Jobs::SetWorkerCount(workers);
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    mesh->SetVertices(Grid().vertices);
    mesh->SetTriangles(Grid().triangles);
    GameObject::Create("Ground")->AddComponent<MeshCollider>()->SetSharedMesh(mesh.get());
  }
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Mesh> mesh;
};

// The bare demo cars.
struct BareScene {
  BareScene(int n, int workers) : ground(workers) {
    VEXA_DemoCar::Register();
    for (int i = 0; i < n; ++i) VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, Slot(i, n))->Rigid()->SetVelocity({0, 0, 8});
    ground.runtime->RunFrames(kSettleSteps);
  }
  GroundedRuntime ground;
};

// The Drive scene's cars, driving, with the player camera on car 0.
struct DressedScene {
  DressedScene(int n, int workers, bool camera) : ground(workers) {
    demo_app::FleetOptions options;
    options.cars = n;
    options.spread = kFleetSpread;
    options.camera = camera;
    options.groundHeight = Height;
    fleet = demo_app::SpawnFleet(content, options);
    Time::SetFixedDeltaTime(kStep);  // whatever the scene settings asked for
    ground.runtime->RunFrames(kDressedWarmupSteps);
  }
  GroundedRuntime ground;
  demo_app::DemoContent content;  // freed before the runtime, as in the demo
  demo_app::Fleet fleet;
};

// One scene of ours at a time. The last one is left to the process's end: a
// runtime must not be torn down by static destructors after the host's own
// statics are gone.
BareScene* g_bare = nullptr;
DressedScene* g_dressed = nullptr;

void ReleaseScenes() {
  delete g_bare;
  g_bare = nullptr;
  delete g_dressed;
  g_dressed = nullptr;
}

// The ground's shape, built once and shared by every Bullet world (a static
// mesh's tree is only read while the worlds step).
struct BulletGround {
  BulletGround() {
    const GroundGrid& g = Grid();
    mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(g.triangles.size() / 3), const_cast<int*>(g.triangles.data()), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(g.vertices.size()), const_cast<btScalar*>(&g.vertices[0].x),
        static_cast<int>(sizeof(Vector3)));
    shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
  }
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

btBvhTriangleMeshShape* BulletGroundShape() {
  static BulletGround* ground = new BulletGround();  // kept to the process's end
  return ground->shape.get();
}

// Cars first..first+n−1 of total (all of them by default) in a world of their own.
struct BulletScene {
  explicit BulletScene(int n, int first = 0, int total = -1) {
    dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &configuration);
    world->setGravity({0, -9.81f, 0});
    ground = std::make_unique<btRigidBody>(0.0f, nullptr, BulletGroundShape());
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
  std::unique_ptr<btRigidBody> ground;
  std::unique_ptr<btBoxShape> chassisShape;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
};

// The whole-step figures of the Bullet runs, by cars and workers argument,
// for the ratio reported by the runs of ours that follow.
std::map<std::pair<int, int>, double> g_bulletStepUs;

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

// Times our frames and reports the counters every row of ours shares;
// `between()` runs after each frame, outside the timed part.
template <class Between>
void MeasureOurFrames(benchmark::State& state, Runtime& runtime, int n, Between&& between) {
  const PhysicsWorld& world = PhysicsWorld::Current();
  double step = 0.0, physics = 0.0, solver = 0.0, simulation = 0.0;
  std::array<double, 4> stages{};
  std::uint64_t allocations = 0;
  int moving = OurMovingCars();
  int done = 0;
  for (auto _ : state) {
    const std::uint64_t allocated = AllocationCounter::ProcessCount();
    const auto start = std::chrono::steady_clock::now();
    StepOneFrame(runtime);
    const double us = MicrosecondsBetween(start, std::chrono::steady_clock::now());
    allocations += AllocationCounter::ProcessCount() - allocated;
    state.SetIterationTime(us * 1e-6);
    step += us;
    solver += VEXA_WheelSolverWorld::LastStepMilliseconds * 1000.0;
    physics += (VEXA_WheelSolverWorld::LastStepMilliseconds + world.lastStepMilliseconds()) * 1000.0;
    simulation += world.lastSimulationMilliseconds() * 1000.0;
    for (std::size_t i = 0; i < stages.size(); ++i)
      stages[i] += VEXA_WheelSolverWorld::LastStageMilliseconds[i] * 1000.0;
    between();
    if (++done % 10 == 0) moving = std::min(moving, OurMovingCars());
  }
  moving = std::min(moving, OurMovingCars());
  const double vehicleSteps = static_cast<double>(state.iterations()) * n;
  state.counters["step_us/veh"] = step / vehicleSteps;
  state.counters["physics_us/veh"] = physics / vehicleSteps;
  state.counters["solver_us/veh"] = solver / vehicleSteps;
  state.counters["world_us/veh"] = simulation / vehicleSteps;
  state.counters["world_%"] = step > 0.0 ? 100.0 * simulation / step : 0.0;
  const char* names[4] = {"prepare_us/veh", "probe_us/veh", "solve_us/veh", "apply_us/veh"};
  for (std::size_t i = 0; i < stages.size(); ++i) state.counters[names[i]] = stages[i] / vehicleSteps;
  state.counters["cars"] = n;
  state.counters["moving"] = moving;
  state.counters["workers"] = Jobs::workerCount();
  const auto bullet = g_bulletStepUs.find({n, static_cast<int>(state.range(1))});
  if (bullet != g_bulletStepUs.end()) state.counters["step/bullet"] = (step / vehicleSteps) / bullet->second;
  bench::RequireZero(state, "allocs/veh", static_cast<double>(allocations) / vehicleSteps);
}

void BM_BareStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReleaseScenes();
  g_bare = new BareScene(n, static_cast<int>(state.range(1)));
  MeasureOurFrames(state, *g_bare->ground.runtime, n, [] {});
}

void BM_DressedStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReleaseScenes();
  g_dressed = new DressedScene(n, static_cast<int>(state.range(1)), state.range(2) != 0);
  g_dressed->ground.runtime->SetUnitsSideBySide(state.range(3) != 0);
  const std::vector<VEXA_CarController*>& cars = g_dressed->fleet.cars;
  std::vector<int> gears(cars.size(), 0);
  std::vector<char> slid(cars.size(), 0);
  const auto gearOf = [&cars](std::size_t i) {
    const QuorvaneGames::VEXA_Gearbox* gearbox = cars[i]->Gearbox().get();
    return gearbox != nullptr ? gearbox->currentGear : 0;
  };
  for (std::size_t i = 0; i < cars.size(); ++i) gears[i] = gearOf(i);
  int upshifts = 0, downshifts = 0;
  MeasureOurFrames(state, *g_dressed->ground.runtime, n, [&] {
    for (std::size_t i = 0; i < cars.size(); ++i) {
      const int gear = gearOf(i);
      upshifts += gear > gears[i] ? 1 : 0;
      downshifts += gear < gears[i] ? 1 : 0;
      gears[i] = gear;
      const Rigidbody* body = cars[i]->Rigid().get();
      if (body != nullptr && std::fabs(Vector3::Dot(body->velocity(), cars[i]->transform().right())) > kSlidingSpeed)
        slid[i] = 1;
    }
  });
  state.counters["upshifts"] = upshifts;
  state.counters["downshifts"] = downshifts;
  state.counters["sliding"] = static_cast<double>(std::count(slid.begin(), slid.end(), 1));
  state.counters["camera"] = static_cast<double>(state.range(2));
}

// The measured part of every Bullet step.
[[gnu::noinline]] void StepBulletWorlds(std::vector<std::unique_ptr<BulletScene>>& scenes) {
  auto stepWorlds = [&scenes](int begin, int end) {
    for (int w = begin; w < end; ++w) scenes[static_cast<std::size_t>(w)]->world->stepSimulation(kStep, 0);
  };
  const int worlds = static_cast<int>(scenes.size());
  if (worlds == 1)
    stepWorlds(0, 1);
  else
    Jobs::ParallelFor(worlds, 1, stepWorlds);
  asm volatile("" ::: "memory");  // as in StepOneFrame
}

void BM_BulletStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReleaseScenes();  // the worlds step on the host's workers, set for this row
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  const int worlds = std::min(n, Jobs::workerCount());
  std::vector<std::unique_ptr<BulletScene>> scenes;
  for (int w = 0; w < worlds; ++w) {
    const int first = n * w / worlds;
    scenes.push_back(std::make_unique<BulletScene>(n * (w + 1) / worlds - first, first, n));
  }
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
    StepBulletWorlds(scenes);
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

// For each count and worker setting: Bullet, then the bare cars, then (at
// 100 and 500 cars) the dressed cars with and without the camera, so each
// ratio compares neighbouring runs.
const bool g_registeredSteps = [] {
  for (const int n : {1, 10, 100, 500, 1000})
    for (const int workers : {1, 0}) {
      for (const auto& [name, body] :
           {std::pair{"BM_BulletStep", &BM_BulletStep}, std::pair{"BM_BareStep", &BM_BareStep}})
        benchmark::RegisterBenchmark(name, body)
            ->ArgNames({"cars", "workers"})
            ->Args({n, workers})
            ->Iterations(MeasuredSteps(n))
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
      if (n != 100 && n != 500) continue;
      // On all workers the rows without the camera are also run with each
      // car's modules on the main thread (units 0), as before they ran side
      // by side, so the two neighbour each other.
      for (const int camera : {1, 0})
        for (const int units : {1, 0}) {
          if (units == 0 && (workers == 1 || camera == 1)) continue;
          benchmark::RegisterBenchmark("BM_DressedStep", &BM_DressedStep)
              ->ArgNames({"cars", "workers", "camera", "units"})
              ->Args({n, workers, camera, units})
              ->Iterations(MeasuredSteps(n))
              ->Unit(benchmark::kMicrosecond)
              ->UseManualTime();
        }
    }
  return true;
}();

// The cost of the stability assists and the aerodynamics: N bare demo cars
// coasting at 8 m/s on the same ground, one frame (one fixed step) timed with
// both components on and the next with both off, side by side in one run.
// "with_us/veh" and "without_us/veh" are those whole frames per vehicle;
// "assists_us/veh" what the two components add to a frame, and "assists_%"
// that cost as a share of the physics stage (the wheel solver stage plus the
// physics world's step) of the frames without them. Self-contained: its own
// runtime and scene, built and torn down in each run.
void BM_AssistsAndAeroOverhead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReleaseScenes();
  double with = 0.0, without = 0.0, physics = 0.0;
  int workers = 0;
  {
    GroundedRuntime ground(static_cast<int>(state.range(1)));
    workers = Jobs::workerCount();
    const PhysicsWorld& world = PhysicsWorld::Current();
    VEXA_DemoCar::Register();
    std::vector<VEXA_CarController*> cars;
    for (int i = 0; i < n; ++i) {
      cars.push_back(VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, Slot(i, n)));
      cars.back()->Rigid()->SetVelocity({0, 0, 8});
    }
    ground.runtime->RunFrames(kSettleSteps);
    const auto enable = [&cars](bool on) {
      for (VEXA_CarController* car : cars) {
        car->Stability()->SetEnabled(on);
        car->AeroDynamics()->SetEnabled(on);
      }
    };
    for (auto _ : state) {
      for (const bool on : {true, false}) {
        enable(on);
        const auto start = std::chrono::steady_clock::now();
        StepOneFrame(*ground.runtime);
        (on ? with : without) += MicrosecondsBetween(start, std::chrono::steady_clock::now());
        if (!on) physics += (VEXA_WheelSolverWorld::LastStepMilliseconds + world.lastStepMilliseconds()) * 1000.0;
      }
    }
    enable(true);
  }
  const double steps = static_cast<double>(state.iterations()) * n;
  state.counters["with_us/veh"] = with / steps;
  state.counters["without_us/veh"] = without / steps;
  state.counters["physics_us/veh"] = physics / steps;
  state.counters["assists_us/veh"] = (with - without) / steps;
  state.counters["assists_%"] = physics > 0.0 ? 100.0 * (with - without) / physics : 0.0;
  state.counters["workers"] = workers;
}
BENCHMARK(BM_AssistsAndAeroOverhead)
    ->ArgNames({"cars", "workers"})
    ->ArgsProduct({{1, 10, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
