// The soft-body solver of a vehicle: island building on the main thread and
// on background tasks (allowance, fall-back, cancellation, rebind at
// publication), the step that solves awake islands and writes the meshes,
// impacts, enable routes, detached parts, repair snaps, the warnings and the
// presets.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/jobs/task.h"
#include "tests/damage/damage_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;
using Solver = VEXA_DeformationSolver;
using damage_test::Events;

// Compares raw bytes, which is stricter than operator==: 0.0f and -0.0f count as different here.
// The size check comes first, so memcmp reads neither span past its end; two empty spans are
// equal.
bool SameBits(std::span<const Vector3> a, std::span<const Vector3> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}
// Serves element types other than Vector3, such as the rest lengths. Template deduction does not
// convert a vector to a span, which is why callers spell out std::span<const float>(...).
template <class T>
bool SameBits(std::span<T> a, std::span<T> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Shared set-up for the solver tests. The base settings put no scene-wide limit on building, so a
// test that wants a limit sets one itself, and the destructor returns the process-wide hooks and
// overrides to their defaults.
class DeformationSolverTest : public damage_test::DamageTest {
 protected:
  DeformationSolverTest() { WriteSettings(R"("deformationBuildBudget": 0, "verboseLog": true)"); }
  // The order matters: the hook goes first, then running tasks are waited for, and only then are
  // the processor and worker counts reset, so no background blueprint runs on into the next test.
  // A hook that blocks has to be released before this point, or the wait does not return.
  ~DeformationSolverTest() override {
    Solver::blueprintHook = nullptr;
    platform::WaitForAllTasks();
    platform::Application::ResetOverrides();
    platform::Jobs::SetWorkerCount(0);
  }

  static VEXA_Settings* settings() { return VEXA_Settings::Instance(); }

  // A vehicle with `plates` dented plates ahead of its root, one row 2 m
  // apart, and an authored solver child that `configure` sets up.
  VEXA_CarController* SoftVehicle(int plates, std::function<void(Solver&)> configure = {},
                                  std::function<void(GameObject&, VEXA_Damage&)> more = {}) {
    platform::Mesh* plate = Keep(platform::ProceduralMesh::Plane({1.0f, 1.0f}, 8));
    // Captures by copy, so the builder holds its own `configure` and `more` and does not depend on
    // the arguments of this call.
    return Vehicle([=](GameObject& root, VEXA_Damage& damage) {
      // Plate i sits at z = 2 + 2i, so three plates stand at z = 2, 4 and 6. Crash aims at the
      // first of them, and changing this spacing changes which plates an impact reaches.
      for (int i = 0; i < plates; ++i)
        AddPart(root, ("Panel" + std::to_string(i)).c_str(), plate, {0.0f, 1.0f, 2.0f + 2.0f * static_cast<float>(i)});
      damage.softBodyDeformation = true;
      damage.wheelDamage = false;
      damage.deformationDirectionMode = VEXA_Damage::DeformationDirectionMode::Corrected;
      GameObject* child = GameObject::Create("VEXA_DeformationSolver", &damage.transform());
      Solver* solver = child->AddComponent<Solver>();
      // 0 means no per-step limit. It is set before `configure` runs so that a test can still put
      // its own value in, such as 2 in the allowance test.
      solver->islandsPerBuildStep = 0;
      if (configure) configure(*solver);
      if (more) more(root, damage);
    });
  }

  static Solver* SolverOf(VEXA_CarController* car) { return car != nullptr ? car->DeformationSolver().get() : nullptr; }

  // Runs steps until `done` or `limit` steps passed; the steps taken.
  int StepsUntil(const std::function<bool()>& done, int limit = 500) {
    // The condition is tested before stepping, so the result is the number of steps really taken:
    // 0 when it already holds, 3 when it first holds after the third step (seen at n = 4).
    for (int n = 1; n <= limit; ++n) {
      if (done()) return n - 1;
      Steps(1);
      // Steps run much faster than real time. The short sleep gives background tasks wall-clock
      // time to finish before the step limit is used up: 500 steps contain 50 such pauses.
      if (n % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last test covers a condition that became true in the final step. Failure is -1, which is
    // why callers check for a result of at least 0 and not for a non-zero one.
    return done() ? limit : -1;
  }

  // A hit on the first plate's middle, pointing into it.
  static void Crash(VEXA_CarController* car, float impulse = 15000.0f) {
    // The point is given in the vehicle's own space and transformed, so the hit lands on the first
    // plate wherever the vehicle was spawned.
    car->Damage()->ApplyImpact(car->transform().TransformPoint({0.0f, 1.0f, 2.0f}), Vector3::down(), impulse, true, 0);
  }
};

// Main thread: with no per-step limit and no scene budget every panel is
// built in the first step, in queue order; the background path gives the
// same islands bit for bit.
TEST_F(DeformationSolverTest, BothBuildPathsGiveTheSameIslandsInQueueOrder) {
  // Holds copies, not the spans the island returns, because the vehicle is destroyed before its
  // snapshot is compared with that of another run.
  struct Snapshot {
    int particles, constraints, batches;
    std::vector<Vector3> positions;
    std::vector<VEXA_DeformationIsland::ConstraintPair> pairs;
    std::vector<float> rest;
    std::vector<std::int32_t> vertexParticles;
  };
  auto build = [&](int processors, bool async) {
    SCOPED_TRACE(::testing::Message() << processors << " processors, async " << async);
    platform::Application::SetProcessorCountOverride(processors);
    VEXA_CarController* car = SoftVehicle(5);
    Solver* solver = SolverOf(car);
    // Has to be set between spawning and the first step, since building begins in that step and
    // the choice of path would come too late afterwards.
    solver->asyncIslandBuild = async;
    Steps(1);
    // A single processor takes the main-thread path even with asyncIslandBuild on. Of the three
    // runs below, only 8 processors with async on may need more than this one step.
    if (!async || processors == 1) {
      EXPECT_TRUE(solver->IslandsBuilt()) << "the main-thread path builds every panel in one step";
      EXPECT_FALSE(solver->AsyncBuildActive());
    }
    EXPECT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }), 0);
    std::vector<Snapshot> out;
    for (int i = 0; i < solver->IslandCount(); ++i) {
      VEXA_DeformationIsland* island = solver->GetIsland(i);
      // Background blueprints can finish in any order; publication still has to place the island
      // of mesh i at index i.
      EXPECT_EQ(island->MeshDataIndex(), i);
      out.push_back({island->ParticleCount(), island->ConstraintCount(), island->BatchCount(),
                     {island->ParticlePositions().begin(), island->ParticlePositions().end()},
                     {island->ConstraintPairs().begin(), island->ConstraintPairs().end()},
                     {island->ConstraintRestLengths().begin(), island->ConstraintRestLengths().end()},
                     {island->VertexParticles().begin(), island->VertexParticles().end()}});
    }
    EXPECT_TRUE(solver->OwnsMeshes());
    // The extra step lets the destruction take effect before the next run spawns its own vehicle.
    platform::Destroy(&car->gameObject());
    Steps(1);
    return out;
  };
  const std::vector<Snapshot> single = build(1, true);
  const std::vector<Snapshot> offMain = build(8, false);
  const std::vector<Snapshot> background = build(8, true);
  ASSERT_EQ(single.size(), 5u);
  for (const auto* other : {&offMain, &background}) {
    ASSERT_EQ(other->size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ((*other)[i].particles, single[i].particles);
      EXPECT_EQ((*other)[i].constraints, single[i].constraints);
      EXPECT_EQ((*other)[i].batches, single[i].batches);
      EXPECT_TRUE(SameBits(std::span<const Vector3>((*other)[i].positions), std::span<const Vector3>(single[i].positions)));
      EXPECT_EQ(std::memcmp((*other)[i].pairs.data(), single[i].pairs.data(),
                            single[i].pairs.size() * sizeof(VEXA_DeformationIsland::ConstraintPair)),
                0);
      EXPECT_TRUE(SameBits(std::span<const float>((*other)[i].rest), std::span<const float>(single[i].rest)));
      EXPECT_EQ((*other)[i].vertexParticles, single[i].vertexParticles);
    }
  }
}

// The per-step allowance and the scene's build slots: with 2 per step and
// 4 slots, a vehicle of 10 panels publishes in its fifth building step.
TEST_F(DeformationSolverTest, TheAllowanceAndTheSceneSlotsSpreadTheBuild) {
  // One processor forces the main-thread path, which makes the progress after each step exact
  // instead of dependent on task timing.
  platform::Application::SetProcessorCountOverride(1);
  settings()->deformationBuildBudget = 4;
  VEXA_CarController* first = SoftVehicle(10, [](Solver& s) { s.islandsPerBuildStep = 2; });
  Solver* solver = SolverOf(first);
  // The smaller limit wins: min(2, 4) = 2 panels a step, so the count reads 2, 4, 6, 8. With 8 of
  // 10 finished nothing is published yet, as the islands appear together once the last one is
  // done.
  for (int step = 1; step <= 4; ++step) {
    Steps(1);
    EXPECT_EQ(solver->BuildCompletedCount(), 2 * step);
    EXPECT_FALSE(solver->IslandsBuilt());
  }
  Steps(1);
  EXPECT_TRUE(solver->IslandsBuilt());
  EXPECT_EQ(solver->IslandCount(), 10);
  // Asking for no slots grants none, even while a limit of 4 is set.
  EXPECT_EQ(VEXA_DeformationBudget::TryClaimBuildSlots(0), 0);
}

// At most max(1, min(4, processors / 2)) blueprints run at once.
TEST_F(DeformationSolverTest, TheSharedGateCapsTheBackgroundBlueprints) {
  // The rows cover both clamps and the integer division: 1 / 2 = 0 is raised to 1, 7 / 2 gives 3,
  // and 64 / 2 = 32 is cut to 4.
  const struct {
    int processors, limit;
  } rows[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {7, 3}, {8, 4}, {64, 4}};
  for (const auto& row : rows) EXPECT_EQ(Solver::AsyncWorkerLimitFor(row.processors), row.limit) << row.processors;

  // Static because the hook lambda captures nothing. The values outlive the test body, so they are
  // reset by hand in case the test is repeated in one process.
  static std::atomic<int> running{0}, peak{0};
  running = 0;
  peak = 0;
  Solver::blueprintHook = [](const VEXA_DeformationIsland::MeshBuildInput&) {
    const int now = ++running;
    int seen = peak.load();
    // Raises the peak without a lock. A failed exchange reloads `seen`: with now = 3 and seen = 2,
    // if another thread stores 4 first, `seen` becomes 4 and the loop ends without lowering the
    // peak.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    // Holds the blueprint open long enough for others to overlap with it; without the pause they
    // could run one after another and the peak would say little about the gate.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --running;
  };
  platform::Application::SetProcessorCountOverride(8);
  std::vector<VEXA_CarController*> cars;
  // Three vehicles with 6 panels each queue 18 blueprints. The limit belongs to all solvers
  // together, so several vehicles are needed to show that it is not counted per vehicle.
  for (int i = 0; i < 3; ++i) cars.push_back(SoftVehicle(6));
  for (VEXA_CarController* car : cars)
    EXPECT_GE(StepsUntil([&] { return SolverOf(car)->IslandsBuilt(); }), 0);
  EXPECT_GE(peak.load(), 1);
  EXPECT_LE(peak.load(), Solver::AsyncIslandWorkerCapacity());
  EXPECT_LE(Solver::AsyncIslandWorkerCapacity(), 4);
}

// Only wheel-model meshes: the build publishes an empty array at once.
TEST_F(DeformationSolverTest, AVehicleWithOnlyWheelMeshesEndsBuiltWithoutIslands) {
  platform::Application::SetProcessorCountOverride(1);
  platform::Mesh* plate = Keep(platform::ProceduralMesh::Plane({1.0f, 1.0f}, 4));
  VEXA_CarController* car = SoftVehicle(0);
  VEXA_WheelCollider* wheel = car->AllWheelColliders().at(0).get();
  platform::MeshFilter* model = AddPart(wheel->gameObject(), "Model", plate);
  wheel->wheelModel = &model->transform();
  // The list is set by hand before the first step, leaving the wheel's model as the only mesh the
  // solver could consider.
  car->Damage()->automaticInstallation = false;
  car->Damage()->meshFilters = {platform::Ref<platform::MeshFilter>(model)};
  Steps(2);
  Solver* solver = SolverOf(car);
  // Built says that the build has ended, IslandsBuilt that it ended with islands. Here the two
  // differ, so code that touches islands has to ask the second.
  EXPECT_TRUE(solver->Built());
  EXPECT_FALSE(solver->IslandsBuilt());
  EXPECT_FALSE(solver->OwnsMeshes());
  EXPECT_EQ(solver->IslandCount(), 0);
}

// A blueprint that throws: one warning naming the exception, the islands
// finished so far dropped, every panel built on the main thread; a later
// failure of the same component logs nothing.
TEST_F(DeformationSolverTest, AFailingBlueprintFallsBackToTheMainThreadAndWarnsOnce) {
  platform::Application::SetProcessorCountOverride(8);
  static std::atomic<int> calls{0};
  calls = 0;
  // The atomic increment lets exactly one blueprint see the value 2, whichever panel it belongs
  // to, so one panel fails while others may be finished or still running.
  Solver::blueprintHook = [](const VEXA_DeformationIsland::MeshBuildInput&) {
    if (++calls == 2) throw std::runtime_error("no topology");
  };
  platform_test::LogCapture log;
  VEXA_CarController* car = SoftVehicle(4);
  Solver* solver = SolverOf(car);
  ASSERT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }), 0);
  EXPECT_EQ(solver->IslandCount(), 4);
  // The text is compared in full. The name in quotes is that of the object carrying the solver,
  // whereas the rebind message and the idling warning in the tests below carry the vehicle's name.
  const std::string warning = "VEXA_DeformationSolver on 'VEXA_DeformationSolver' could not continue its async island "
                              "build because background topology construction failed (std::runtime_error: no "
                              "topology). This spawn will use the synchronous incremental fallback.";
  EXPECT_EQ(log.Count(platform::LogKind::Warning, warning), 1u);

  // Starting the counter again makes the second build fail as well. Without this the count of 1 at
  // the end would not show that the repeated warning is held back.
  calls = 0;
  solver->SetEnabled(false);
  // Another weld distance makes enabling rebuild. With unchanged settings the finished islands
  // would be rebound in place and no blueprint would run.
  solver->weldEpsilon = 0.0002f;
  solver->SetEnabled(true);
  EXPECT_EQ(solver->LastEnableRoute(), Solver::EnableRoute::RebuiltBuildParamsChanged);
  ASSERT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }), 0);
  EXPECT_EQ(solver->IslandCount(), 4);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "could not continue its async island build"), 1u);
}

// Disabling during a background build cancels it: the running tasks finish,
// give their places back, and their results are never used.
TEST_F(DeformationSolverTest, DisablingDuringABackgroundBuildCancelsIt) {
  platform::Application::SetProcessorCountOverride(8);
  // The hook spins until this is set, which keeps the build in flight for as long as the test
  // needs.
  static std::atomic<bool> release{false};
  static std::atomic<int> started{0};
  release = false;
  started = 0;
  Solver::blueprintHook = [](const VEXA_DeformationIsland::MeshBuildInput&) {
    ++started;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  VEXA_CarController* car = SoftVehicle(6);
  Solver* solver = SolverOf(car);
  Steps(1);
  ASSERT_TRUE(solver->AsyncBuildActive());
  // Read before disabling, as cancellation shows itself by a higher generation number.
  const int generation = solver->AsyncBuildGeneration();
  while (started.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  solver->SetEnabled(false);
  EXPECT_FALSE(solver->BuildInProgress());
  EXPECT_FALSE(solver->Built());
  EXPECT_GT(solver->AsyncBuildGeneration(), generation);
  // The release has to come before the wait: the hooks spin on this flag, and WaitForAllTasks
  // would otherwise not return.
  release = true;
  platform::WaitForAllTasks();
  EXPECT_GE(started.load(), 1);
  // With 8 processors at most 4 of the 6 blueprints pass the gate, and those hold their places
  // until the release. The others find the build cancelled when their turn comes.
  EXPECT_LT(started.load(), 6) << "cancelled tasks still waiting for the gate never run";
  Steps(3);
  EXPECT_FALSE(solver->Built()) << "a disabled solver takes no result";
  Solver::blueprintHook = nullptr;
  solver->SetEnabled(true);
  ASSERT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }), 0);
  EXPECT_EQ(solver->IslandCount(), 6);
}

// An impact during the build dents directly; publication rebinds the built
// islands to the new damaged vertices instead of rebuilding.
TEST_F(DeformationSolverTest, AnImpactDuringTheBuildIsReboundAtPublication) {
  platform::Application::SetProcessorCountOverride(1);
  // One panel a step leaves the build unfinished after the first step, with 1 of 3 panels done, so
  // the impact falls between building an island and publishing it.
  VEXA_CarController* car = SoftVehicle(3, [](Solver& s) { s.islandsPerBuildStep = 1; });
  Solver* solver = SolverOf(car);
  Steps(1);
  ASSERT_TRUE(solver->BuildInProgress());
  VEXA_Damage* damage = car->Damage().get();
  // A copy, since the impact changes this array in place.
  const std::vector<Vector3> before = damage->damagedMeshData[0].meshVerts;
  Crash(car);
  EXPECT_NE(damage->damagedMeshData[0].meshVerts, before) << "dented directly while building";
  // Two more steps build the two remaining panels. Had the impact restarted the build, three steps
  // would have been needed and the next check would fail.
  Steps(2);
  ASSERT_TRUE(solver->IslandsBuilt());
  EXPECT_EQ(solver->IslandCount(), 3);
  // Island 0 was built before the hit, so a displacement from its authored shape shows that it
  // took over the dent at publication.
  EXPECT_GT(solver->GetIsland(0)->MaxDisplacementFromAuthored(), 0.01f);
}

// A panel whose mesh is swapped while its blueprint is computed aborts the
// build at that entry; the next build starts afresh and publishes.
TEST_F(DeformationSolverTest, SwappingAMeshDuringABackgroundBuildStartsItAgain) {
  platform::Application::SetProcessorCountOverride(8);
  static std::atomic<bool> release{false};
  release = false;
  Solver::blueprintHook = [](const VEXA_DeformationIsland::MeshBuildInput&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  VEXA_CarController* car = SoftVehicle(2);
  Solver* solver = SolverOf(car);
  Steps(1);
  ASSERT_TRUE(solver->AsyncBuildActive());
  // The abort has no flag of its own here; the test recognises it by the generation number going
  // up.
  const int generation = solver->AsyncBuildGeneration();
  platform::MeshFilter* second = car->Damage()->meshFilters[1].get();
  // The replacement differs in size only and keeps the same subdivision argument, so the swap has
  // to be noticed even though the mesh is divided alike.
  platform::Mesh* swapped = Keep(platform::ProceduralMesh::Plane({2.0f, 2.0f}, 8));
  second->SetSharedMesh(swapped);
  release = true;
  platform::WaitForAllTasks();
  // Results are taken up during a step, not when the tasks finish. This one meets the swapped
  // panel and gives up the build, so the islands are still missing afterwards.
  Steps(1);
  EXPECT_GT(solver->AsyncBuildGeneration(), generation) << "the build was aborted";
  EXPECT_FALSE(solver->IslandsBuilt());
  ASSERT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }), 0);
  EXPECT_EQ(solver->IslandCount(), 2);
  EXPECT_EQ(solver->GetIsland(1)->BoundMeshFilter(), second);
}

// Starts its tests from published islands, with the meshes already owned by the solver. One
// processor makes that state certain after two steps.
class OwnedMeshTest : public DeformationSolverTest {
 protected:
  VEXA_CarController* Built(int plates = 2, std::function<void(Solver&)> configure = {}) {
    platform::Application::SetProcessorCountOverride(1);
    VEXA_CarController* car = SoftVehicle(plates, std::move(configure));
    Steps(2);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns the car.
    EXPECT_TRUE(SolverOf(car)->OwnsMeshes());
    return car;
  }
};

// 15,000 N·s reaches the solver as 2; the meshes change through the solver
// only; the islands sleep within settleTime once still.
TEST_F(OwnedMeshTest, ImpactsGoToTheSolverWhichAloneWritesTheMeshes) {
  VEXA_CarController* car = Built();
  Solver* solver = SolverOf(car);
  VEXA_Damage* damage = car->Damage().get();
  platform::Mesh* mesh = damage->meshFilters[0]->mesh();
  const std::vector<Vector3> authored = mesh->vertices();
  // Drops events from spawning and building, so the count of 1 below belongs to this crash alone.
  Events().damaged.clear();

  Crash(car);
  EXPECT_FLOAT_EQ(solver->LastImpactEnergy(), 2.0f);
  // The impact only hands energy to the solver. The damaged vertices stay as authored until the
  // next step, in which the solver writes both them and the mesh.
  EXPECT_EQ(damage->damagedMeshData[0].meshVerts, authored) << "the component did not dent";
  // The plates stand 2 m apart and the rebind message further down gives the impact radius as
  // 0.750 m, so the second plate is out of reach.
  EXPECT_EQ(solver->AwakeIslandCount(), 1) << "only the plate in reach wakes";
  Steps(1);
  EXPECT_EQ(Events().damaged.size(), 1u);
  EXPECT_NE(mesh->vertices(), authored);
  EXPECT_EQ(mesh->vertices(), damage->damagedMeshData[0].meshVerts);

  int moving = 0;
  std::vector<Vector3> last = mesh->vertices();
  // The step at which the current run of unchanged frames began, or -1 while the mesh still moves.
  // Any change resets it, so a short pause in the motion does not count as coming to rest.
  int stillSince = -1;
  for (int n = 0; n < 400 && solver->HasLiveIslands(); ++n) {
    Steps(1);
    ++moving;
    if (mesh->vertices() == last) {
      if (stillSince < 0) stillSince = moving;
    } else {
      stillSince = -1;
    }
    last = mesh->vertices();
  }
  EXPECT_FALSE(solver->HasLiveIslands());
  // Steps between the last movement and sleep, with 0.02 s per step. If the mesh is first still at
  // step 61 and the loop ends at step 85, the difference is 24; a settleTime of 0.5 would allow 25
  // + 2. Should no still frame occur, max() makes the whole run count.
  EXPECT_LE(moving - std::max(stillSince, 0), static_cast<int>(solver->settleTime / 0.02f) + 2);
  EXPECT_GT(solver->SolveStepCount(), 0);
}

// Impacts the solver ignores or only records.
TEST_F(OwnedMeshTest, ZeroImpulsesNegativeScalesAndInactiveMeshesKickNothing) {
  VEXA_CarController* car = Built();
  Solver* solver = SolverOf(car);
  const Vector3 at = car->transform().TransformPoint({0.0f, 1.0f, 2.0f});
  solver->InjectImpact(at, Vector3::down(), 0.0f);
  EXPECT_EQ(solver->LastImpactEnergy(), 0.0f);
  EXPECT_EQ(solver->AwakeIslandCount(), 0);

  // The recorded energy is the value before scaling, so it reads 3 although a negative scale lets
  // nothing wake.
  solver->impactEnergyScale = -1.0f;
  solver->InjectImpact(at, Vector3::down(), 3.0f);
  EXPECT_EQ(solver->LastImpactEnergy(), 3.0f);
  EXPECT_EQ(solver->AwakeIslandCount(), 0);

  solver->impactEnergyScale = 1.75f;
  car->Damage()->meshFilters[0]->gameObject().SetActive(false);
  solver->InjectImpact(at, Vector3::down(), 3.0f);
  EXPECT_EQ(solver->AwakeIslandCount(), 0);
  car->Damage()->meshFilters[0]->gameObject().SetActive(true);
  // Repeats the same impact with the object active again. That it now wakes an island shows that
  // the inactive object, and not the position or the strength, held the previous one back.
  solver->InjectImpact(at, Vector3::down(), 3.0f);
  EXPECT_EQ(solver->AwakeIslandCount(), 1);
}

// Disable and enable: unchanged meshes rebind in place; a changed weld
// distance or a frozen island rebuilds.
TEST_F(OwnedMeshTest, EnableRoutesKeepOrRebuildTheIslands) {
  VEXA_CarController* car = Built();
  Solver* solver = SolverOf(car);
  platform_test::LogCapture log;
  solver->SetEnabled(false);
  solver->SetEnabled(true);
  EXPECT_EQ(solver->LastEnableRoute(), Solver::EnableRoute::Rebound);
  EXPECT_TRUE(solver->IslandsBuilt());
  EXPECT_TRUE(log.Contains("VEXA_DeformationSolver on '" + car->gameObject().name() +
                           "' rebound 2 island(s) in place on enable, impact radius 0.750 m."));

  solver->SetEnabled(false);
  // The weld distance shapes the islands themselves, so existing ones cannot be rebound to a new
  // value and are dropped on enable.
  solver->weldEpsilon = 0.0003f;
  solver->SetEnabled(true);
  EXPECT_EQ(solver->LastEnableRoute(), Solver::EnableRoute::RebuiltBuildParamsChanged);
  EXPECT_FALSE(solver->Built());
  Steps(1);
  EXPECT_TRUE(solver->IslandsBuilt());

  // One frozen island out of two is enough to send the whole vehicle through a rebuild.
  solver->GetIsland(1)->Freeze();
  solver->SetEnabled(false);
  solver->SetEnabled(true);
  EXPECT_EQ(solver->LastEnableRoute(), Solver::EnableRoute::RebuiltFrozenIslands);
}

// The routes for a rig changed while the solver was disabled: a mesh of
// another vertex count behind a panel, mesh lists of another length, no
// damage component at all. Each drops the islands for a fresh build.
TEST_F(OwnedMeshTest, ChangedRigsRebuildOnEnable) {
  VEXA_CarController* car = Built();
  Solver* solver = SolverOf(car);
  VEXA_Damage* damage = car->Damage().get();
  platform::MeshFilter* first = damage->meshFilters[0].get();
  // Kept so that the first case can be undone; each of the first two cases restores the rig and
  // waits for fresh islands before the next begins.
  platform::Mesh* authored = first->sharedMesh();

  solver->SetEnabled(false);
  // 4 subdivisions in place of 8 give another vertex count, so the particle binding of the old
  // island no longer fits the mesh.
  first->SetSharedMesh(Keep(platform::ProceduralMesh::Plane({1.0f, 1.0f}, 4)));
  solver->SetEnabled(true);
  EXPECT_EQ(solver->LastEnableRoute(), Solver::EnableRoute::RebuiltBindingInvalid);
  EXPECT_FALSE(solver->Built());
  EXPECT_EQ(solver->IslandCount(), 0);
  first->SetSharedMesh(authored);
  ASSERT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }, 10), 0);

  solver->SetEnabled(false);
  // Adds the same filter a second time. It is valid in itself, so only the length of the list, now
  // 3 against 2, can give the change away.
  damage->meshFilters.push_back(damage->meshFilters[0]);
  solver->SetEnabled(true);
  EXPECT_EQ(solver->LastEnableRoute(), Solver::EnableRoute::RebuiltRigReshaped);
  EXPECT_FALSE(solver->Built());
  // Has to happen before stepping, so that the rebuild sees the two-panel rig again.
  damage->meshFilters.pop_back();
  ASSERT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }, 10), 0);

  solver->SetEnabled(false);
  // Immediate destruction, so the component is already gone when the solver is enabled. `damage`
  // dangles from here on, which is why this case comes last and reads only the solver.
  platform::DestroyImmediate(damage);
  solver->SetEnabled(true);
  EXPECT_EQ(solver->LastEnableRoute(), Solver::EnableRoute::RigUnavailable);
  EXPECT_FALSE(solver->Built());
  EXPECT_EQ(solver->IslandCount(), 0);
}

// A detached part freezes the islands below it until SnapToAuthored puts
// every mesh back on its authored vertices exactly.
TEST_F(OwnedMeshTest, DetachedPartsFreezeTheirIslandsUntilTheSnap) {
  VEXA_CarController* car = Built(2);
  Solver* solver = SolverOf(car);
  VEXA_Damage* damage = car->Damage().get();
  GameObject& panel = damage->meshFilters[0]->gameObject();
  // The part sits on the panel's own object, which puts the first island, and only that one, below
  // it.
  VEXA_DetachablePart* part = panel.AddComponent<VEXA_DetachablePart>();
  Crash(car);
  Steps(3);
  // The event is raised directly, shortly after a crash, so the island is frozen out of motion. It
  // has to leave the awake count as well as enter the frozen one.
  VEXA_Events::Event_OnVEXAPartDetached(car, part);
  EXPECT_EQ(solver->FrozenIslandCount(), 1);
  EXPECT_EQ(solver->AwakeIslandCount(), 0);
  EXPECT_FALSE(solver->HasLiveIslands());
  // A copy to compare with after the second crash, which strikes the frozen panel and must leave
  // it unchanged.
  const std::vector<Vector3> frozen = damage->damagedMeshData[0].meshVerts;
  Crash(car);
  Steps(3);
  EXPECT_EQ(damage->damagedMeshData[0].meshVerts, frozen);

  EXPECT_TRUE(solver->SnapToAuthored());
  EXPECT_EQ(solver->FrozenIslandCount(), 0);
  for (std::size_t i = 0; i < damage->meshFilters.size(); ++i) {
    // Compared by bits, because snapping has to put back the stored authored vertices and not a
    // result that is merely close to them.
    EXPECT_TRUE(SameBits(std::span<const Vector3>(damage->meshFilters[i]->mesh()->vertices()),
                         std::span<const Vector3>(damage->originalMeshData[i].meshVerts)));
  }
}

// A spring-back repair floors the anchors and suspends plasticity; an
// interruption puts the pre-repair dent back exactly; baking writes the
// awake islands and puts everything to sleep.
TEST_F(OwnedMeshTest, RepairRestoreAndBakeWriteTheMeshes) {
  VEXA_CarController* car = Built(1);
  Solver* solver = SolverOf(car);
  VEXA_Damage* damage = car->Damage().get();
  Crash(car, 40000.0f);
  // The dent has to come to rest first. Otherwise motion left from the crash could be mistaken for
  // the repair springing back.
  ASSERT_GE(StepsUntil([&] { return !solver->HasLiveIslands(); }), 0);
  const std::vector<Vector3> dented = damage->damagedMeshData[0].meshVerts;
  // Fatal on purpose: without a lasting dent there would be nothing to spring back from, and the
  // checks below would mean nothing.
  ASSERT_NE(dented, damage->originalMeshData[0].meshVerts);

  solver->BeginRepair();
  EXPECT_TRUE(solver->IsRepairing());
  EXPECT_TRUE(solver->HasRepairSnapshot());
  // The island was asleep, so starting a repair has to wake it; sleeping islands are not solved
  // and would not spring back.
  EXPECT_TRUE(solver->HasLiveIslands());
  Steps(5);
  EXPECT_NE(damage->damagedMeshData[0].meshVerts, dented) << "springing back";
  EXPECT_TRUE(solver->RestoreRepairSnapshot());
  EXPECT_FALSE(solver->IsRepairing());
  // The snapshot holds the vertices themselves, so the restored dent matches bit for bit even
  // after five steps of movement.
  EXPECT_TRUE(SameBits(std::span<const Vector3>(damage->damagedMeshData[0].meshVerts), std::span<const Vector3>(dented)));
  EXPECT_EQ(damage->meshFilters[0]->mesh()->vertices(), damage->damagedMeshData[0].meshVerts);

  Crash(car, 40000.0f);
  // Two steps only, to catch the island while it is still moving: baking has to write a shape that
  // has not settled.
  Steps(2);
  ASSERT_TRUE(solver->HasLiveIslands());
  solver->BakeAndSleepAll();
  EXPECT_FALSE(solver->HasLiveIslands());
  EXPECT_FALSE(solver->HasRepairSnapshot());
  EXPECT_EQ(damage->meshFilters[0]->mesh()->vertices(), damage->damagedMeshData[0].meshVerts);
  const int solved = solver->SolveStepCount();
  Steps(3);
  EXPECT_EQ(solver->SolveStepCount(), solved) << "sleeping islands are not solved";
}

// Normals follow the staggered schedule: (index + solve count) divisible by
// the interval, every step below 2; an interval of 0 becomes 1.
TEST_F(OwnedMeshTest, NormalsFollowTheStaggeredSchedule) {
  VEXA_CarController* car = Built(2);
  Solver* solver = SolverOf(car);
  solver->normalRecalcInterval = 3;
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    // With interval 3, island 1 is due at solve counts 2, 5 and so on, as (1 + 2) % 3 = 0, while
    // island 0 is due at 0 and 3. The offset by index spreads the normals over different steps.
    EXPECT_EQ(solver->IsNormalRecalcDue(1), (1 + solver->SolveStepCount()) % 3 == 0);
    // Striking again in each round keeps an island awake. The solve count stands still once all of
    // them sleep, and the schedule would stop moving with it.
    Crash(car);
    Steps(1);
  }
  solver->normalRecalcInterval = 0;
  // The value is corrected during the step, so it is read only afterwards. A modulo by 0 would be
  // undefined behaviour.
  Steps(1);
  EXPECT_EQ(solver->normalRecalcInterval, 1);
  EXPECT_TRUE(solver->IsNormalRecalcDue(0));
  EXPECT_TRUE(solver->IsNormalRecalcDue(1));
}

// Without islands an impact is still recorded, and the solver is settled.
TEST_F(DeformationSolverTest, AnImpactWithoutIslandsIsRecorded) {
  VEXA_CarController* car = SoftVehicle(1);
  // No step has run, so no island exists yet.
  Solver* solver = SolverOf(car);
  EXPECT_TRUE(solver->IsFullySettled());
  solver->InjectImpact(Vector3::zero(), Vector3::up(), 1.5f);
  EXPECT_EQ(solver->LastImpactEnergy(), 1.5f);
  // An index beyond the islands is allowed and gives zeros and false.
  auto [particles, constraints, awake, speed] = solver->GetIslandStats(3);
  EXPECT_EQ(particles, 0);
  EXPECT_EQ(constraints, 0);
  EXPECT_FALSE(awake);
  EXPECT_EQ(speed, 0.0f);
}

// Warnings: a missing damage component, mesh deformation switched off, a
// preset assigned by script; the preset operation copies the five values.
TEST_F(DeformationSolverTest, WarningsComeOncePerChange) {
  platform::Application::SetProcessorCountOverride(1);
  platform_test::LogCapture log;
  VEXA_CarController* car = SoftVehicle(1);
  Solver* solver = SolverOf(car);
  Steps(2);
  ASSERT_TRUE(solver->IslandsBuilt());

  car->Damage()->meshDeformation = false;
  // Several steps in the same state, to show that the warning follows the change and not the step.
  Steps(3);
  EXPECT_TRUE(solver->InactiveMeshDeformationDisabled());
  // One step with deformation on arms the warning again, so switching it off a second time brings
  // the count to 2.
  car->Damage()->meshDeformation = true;
  Steps(1);
  car->Damage()->meshDeformation = false;
  Steps(2);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "impacts never reach the solver"), 2u);

  // Assigning the field changes the selection but none of the compliance and plasticity values,
  // and this mismatch is what the warning reports.
  solver->stiffnessPreset = Solver::BodyStiffnessPreset::Stiff;
  Steps(3);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "do not match its selected 'Stiff' preset"), 1u);

  solver->ApplyStiffnessPreset(Solver::BodyStiffnessPreset::Soft);
  EXPECT_EQ(solver->anchorCompliance, 0.004f);
  EXPECT_EQ(solver->stretchCompliance, 0.000002f);
  EXPECT_EQ(solver->bendCompliance, 0.0002f);
  EXPECT_EQ(solver->plasticYield, 0.0012f);
  EXPECT_EQ(solver->plasticRate, 0.95f);
  // ApplyStiffnessPreset records the preset together with its values, so selection and values
  // agree and no further warning follows.
  EXPECT_EQ(solver->lastAppliedPreset, Solver::BodyStiffnessPreset::Soft);
  Steps(2);
  // Counts over the whole test, so 1 means that the two steps after applying the preset added
  // nothing.
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "Material Feel"), 1u);
}

// Without a damage component the solver warns once and starts no build, yet it goes on looking: a
// component added later is found without enabling the solver again, and the build then runs as
// usual.
TEST_F(DeformationSolverTest, AVehicleWithoutDamageIdlesUntilOneIsAdded) {
  platform::Application::SetProcessorCountOverride(1);
  platform_test::LogCapture log;
  platform::Mesh* plate = Keep(platform::ProceduralMesh::Plane({1.0f, 1.0f}, 4));
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  options.damage = false;
  options.lamps = false;
  vehicle_test::RegisterTestVehicle("BareVehicle", options, [plate](GameObject& root) {
    AddPart(root, "Panel", plate, {0.0f, 1.0f, 2.0f});
    // The solver hangs from the root here, as there is no damage object to hold it.
    GameObject::Create("VEXA_DeformationSolver", &root.transform())->AddComponent<Solver>()->islandsPerBuildStep = 0;
  });
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("BareVehicle");
  Steps(3);
  Solver* solver = car->gameObject().GetComponentInChildren<Solver>(true);
  ASSERT_NE(solver, nullptr);
  const std::string warning = "VEXA_DeformationSolver on '" + car->gameObject().name() +
                              "' needs an VEXA_Damage component — idling.";
  EXPECT_EQ(log.Count(platform::LogKind::Warning, warning), 1u);
  EXPECT_FALSE(solver->BuildInProgress());

  // Added to a vehicle that has already been stepping, so the solver has to pick it up in a later
  // step of its own.
  GameObject::Create("Damage", &car->transform())->AddComponent<VEXA_Damage>()->wheelDamage = false;
  ASSERT_GE(StepsUntil([&] { return solver->IslandsBuilt(); }, 10), 0);
  EXPECT_EQ(solver->IslandCount(), 1);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, warning), 1u);
}

// Calls the solver's physics step directly.
struct StepAccess : Solver {
  // Naming FixedUpdate through the derived class gives access even to a protected member. The
  // pointer still has the type of a Solver member, so it works on any Solver and no StepAccess
  // object is ever made.
  static void Step(Solver& solver) { (solver.*(&StepAccess::FixedUpdate))(); }
};

// The same crash, run twice and with one and with every worker, gives the
// same vertices bit for bit after every step; a sleeping vehicle's step
// allocates nothing.
TEST_F(DeformationSolverTest, CrashesRepeatBitForBitAndSleepingStepsAllocateNothing) {
  // Fixes the build to the main thread, so that the runs differ only in the number of solving
  // workers, which is set separately.
  platform::Application::SetProcessorCountOverride(1);
  auto run = [&](int workers) {
    platform::Jobs::SetWorkerCount(workers);
    VEXA_CarController* car = SoftVehicle(3);
    Steps(2);
    Crash(car, 40000.0f);
    // One entry per panel and step: 20 steps of 3 panels give 60, and a difference shows at the
    // step where it first arises.
    std::vector<std::vector<Vector3>> frames;
    for (int n = 0; n < 20; ++n) {
      Steps(1);
      for (std::size_t i = 0; i < car->Damage()->damagedMeshData.size(); ++i)
        frames.push_back(car->Damage()->damagedMeshData[i].meshVerts);
    }
    platform::Destroy(&car->gameObject());
    Steps(1);
    return frames;
  };
  const auto first = run(1);
  EXPECT_EQ(run(1), first);
  EXPECT_EQ(run(0), first);

  VEXA_CarController* car = SoftVehicle(3);
  Steps(2);
  Solver* solver = SolverOf(car);
  ASSERT_EQ(solver->AwakeIslandCount(), 0);
  // Steps taken before measuring, so that memory taken on first use is not counted against the
  // sleeping step.
  Steps(2);
  const int solved = solver->SolveStepCount();
  platform::AllocationScope scope;
  // The solver's step is called directly, because full steps would also count what the rest of the
  // runtime allocates.
  for (int n = 0; n < 5; ++n) StepAccess::Step(*solver);
  EXPECT_EQ(scope.bytes(), 0u);
  EXPECT_EQ(solver->SolveStepCount(), solved);
}

}  // namespace

// Three crashed vehicles with dense plates (islands shared by several
// workers): the scene-wide pass gives the same vertices bit for bit on 1, 2,
// 3, 4 and 7 workers after every step, and the runtime completes it after the
// behaviours' physics step, before the simulation: a behaviour after the
// solvers sees their islands in flight, a service's simulation step never.
class PassWatcher final : public platform::RuntimeService {
 public:
  explicit PassWatcher(std::vector<Solver*> solvers) : solvers_(std::move(solvers)) {}
  void SimulateStep(float) override {
    for (const Solver* solver : solvers_) inFlightAtSimulation += solver->SolveInFlight() ? 1 : 0;
    ++steps;
  }
  // The service keeps raw pointers and is still stepped after the vehicles are gone, so the list
  // has to be emptied before they are destroyed.
  void Forget() { solvers_.clear(); }
  int inFlightAtSimulation = 0, steps = 0;

 private:
  std::vector<Solver*> solvers_;
};

class LateWatcher : public platform::Behaviour {
  PLATFORM_TYPE(LateWatcher, platform::Behaviour, "Tests.DeformationPassLateWatcher", 100)

 public:
  // Has to run after the solver's own physics step; before it the pass has not begun and the count
  // would stay at 0.
  void FixedUpdate() override {
    if (solver != nullptr && solver->SolveInFlight()) ++inFlight;
  }
  // May be null, in which case the step counts nothing. It is cleared before the solver it points
  // to is destroyed.
  Solver* solver = nullptr;
  int inFlight = 0;
};

TEST_F(DeformationSolverTest, SeveralVehiclesInOnePassRepeatBitForBitOnAnyNumberOfWorkers) {
  platform::Application::SetProcessorCountOverride(1);
  // 18 subdivisions instead of the usual 8 make the islands large enough to be split into more
  // than two slabs, which is checked below; with smaller ones the workers would share little
  // within an island.
  platform::Mesh* plate = Keep(platform::ProceduralMesh::Plane({1.0f, 1.0f}, 18));
  auto run = [&](int workers) {
    SCOPED_TRACE(::testing::Message() << workers << " workers");
    platform::Jobs::SetWorkerCount(workers);
    std::vector<VEXA_CarController*> cars{Vehicle([plate](GameObject& root, VEXA_Damage& damage) {
      for (int i = 0; i < 2; ++i)
        AddPart(root, ("Panel" + std::to_string(i)).c_str(), plate, {0.0f, 1.0f, 2.0f + 2.0f * static_cast<float>(i)});
      damage.softBodyDeformation = true;
      damage.wheelDamage = false;
      damage.deformationDirectionMode = VEXA_Damage::DeformationDirectionMode::Corrected;
      GameObject::Create("VEXA_DeformationSolver", &damage.transform())->AddComponent<Solver>()->islandsPerBuildStep = 0;
    })};
    // Spawns two more vehicles from the same registered set-up at x = 20 and x = 40, far enough
    // apart that a crash on one does not reach another.
    for (int i = 1; i < 3; ++i) cars.push_back(vehicle_test::SpawnTestVehicle("DamageVehicle", {20.0f * i, 0, 0}));
    std::vector<Solver*> solvers;
    for (VEXA_CarController* car : cars) solvers.push_back(SolverOf(car));
    PassWatcher& watcher = platform::Runtime::Current().AddService<PassWatcher>(solvers);
    auto* late = GameObject::Create("Late")->AddComponent<LateWatcher>();
    late->solver = solvers.back();
    Steps(2);
    for (Solver* solver : solvers) {
      EXPECT_TRUE(solver->IslandsBuilt());
      EXPECT_GT(solver->GetIsland(0)->SlabCount(), 2);
    }
    std::vector<std::vector<Vector3>> frames;
    for (int n = 0; n < 16; ++n) {
      // Crashes at n = 0, 5, 10 and 15 keep the islands awake, with 20,000, 30,000 and 40,000 N·s
      // so that the vehicles do not move alike.
      if (n % 5 == 0)
        for (std::size_t c = 0; c < cars.size(); ++c) Crash(cars[c], 20000.0f + 10000.0f * static_cast<float>(c));
      Steps(1);
      for (VEXA_CarController* car : cars)
        for (std::size_t i = 0; i < car->Damage()->damagedMeshData.size(); ++i)
          frames.push_back(car->Damage()->damagedMeshData[i].meshVerts);
    }
    EXPECT_GT(late->inFlight, 10);
    EXPECT_EQ(watcher.inFlightAtSimulation, 0);
    // The 2 building steps and 16 crash steps make 18, which shows that the watcher really ran and
    // its zero above is not an empty result.
    EXPECT_GT(watcher.steps, 16);
    // Both watchers let go of the solvers before the vehicles are destroyed, as the step that
    // follows still calls the service.
    watcher.Forget();
    late->solver = nullptr;
    for (VEXA_CarController* car : cars) platform::Destroy(&car->gameObject());
    platform::Destroy(&late->gameObject());
    Steps(1);
    return frames;
  };
  const auto first = run(1);
  // 16 steps, 3 vehicles and 2 panels make 96 entries.
  ASSERT_EQ(first.size(), 16u * 3u * 2u);
  // Both entries come from the same plate mesh, so they differ only if solving moved vertices.
  // Without this, runs in which nothing happened would also compare equal.
  EXPECT_NE(first.front(), first.back());
  for (const int workers : {2, 3, 4, 7}) EXPECT_EQ(run(workers), first) << workers << " workers";
}

// Whatever a caller does to a solver whose islands are in flight, it first
// sees the finished step: the same meshes and islands as when the pass was
// completed before it. Destroying a solver in flight leaves the others' pass
// intact.
TEST_F(DeformationSolverTest, AnOperationDuringAPassInFlightSeesTheFinishedStep) {
  platform::Application::SetProcessorCountOverride(1);
  struct Case {
    const char* name;
    std::function<void(Solver&)> operation;
  };
  // Queries stand beside changes because reading is affected too: a query answered in mid-pass
  // would report a half-solved state. The destroy case removes only the solver's child object, so
  // the damage data read afterwards remains.
  const Case cases[] = {
      {"awake islands", [](Solver& s) { EXPECT_GT(s.AwakeIslandCount(), 0); }},
      {"settled", [](Solver& s) { EXPECT_FALSE(s.IsFullySettled()); }},
      {"island stats", [](Solver& s) { EXPECT_GT(std::get<3>(s.GetIslandStats(0)), 0.0f); }},
      {"impact", [](Solver& s) { s.InjectImpact(s.transform().TransformPoint({0, 0, 2}), Vector3::down(), 3000.0f); }},
      {"repair", [](Solver& s) { s.BeginRepair(); }},
      {"snap", [](Solver& s) { s.SnapToAuthored(); }},
      {"bake and sleep", [](Solver& s) { s.BakeAndSleepAll(); }},
      {"disable", [](Solver& s) { s.SetEnabled(false); }},
      {"memory release", [](Solver& s) { s.ReleaseIslandsForMemoryBudget(); }},
      {"destroy", [](Solver& s) { platform::DestroyImmediate(&s.gameObject()); }},
  };
  platform::Jobs::SetWorkerCount(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Indexed by completeFirst: entry 1 is the reference with the pass completed beforehand, entry
    // 0 the run in which the operation meets it in flight.
    std::vector<std::vector<Vector3>> result[2];
    std::vector<Vector3> otherResult[2];
    for (const bool completeFirst : {true, false}) {
      VEXA_CarController* car = SoftVehicle(2);
      VEXA_CarController* other = vehicle_test::SpawnTestVehicle("DamageVehicle", {20.0f, 0, 0});
      Solver* solver = SolverOf(car);
      Steps(2);
      Crash(car, 40000.0f);
      Crash(other, 40000.0f);
      Steps(3);
      // Stepping the solvers by hand leaves the pass open. A full step would run on to the point
      // where the runtime completes it, and nothing would be in flight for the operation to meet.
      StepAccess::Step(*solver);
      StepAccess::Step(*SolverOf(other));
      ASSERT_TRUE(solver->SolveInFlight());
      if (completeFirst) Solver::CompleteSceneSolves();
      c.operation(*solver);
      // The pass is shared by the scene, so an operation on one solver completes the other
      // vehicle's islands as well, not only its own.
      EXPECT_FALSE(SolverOf(other)->SolveInFlight());
      Solver::CompleteSceneSolves();
      for (std::size_t i = 0; i < car->Damage()->damagedMeshData.size(); ++i)
        result[completeFirst].push_back(car->Damage()->damagedMeshData[i].meshVerts);
      // Kept for the bystander vehicle, whose vertices must not depend on what was done to its
      // neighbour during the pass.
      otherResult[completeFirst] = other->Damage()->damagedMeshData[0].meshVerts;
      platform::Destroy(&car->gameObject());
      platform::Destroy(&other->gameObject());
      Steps(1);
    }
    EXPECT_EQ(result[0], result[1]);
    EXPECT_EQ(otherResult[0], otherResult[1]);
  }
}
