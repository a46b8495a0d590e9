// Repair on the floating test vehicle: the direct route puts meshes, wheels,
// tires, lamps and zones back in the frame after the request; with the
// deformation solver owning the meshes the repair snaps at once or settles
// until the islands rest or the real-time backstop ends it; a settling repair
// whose solver stops owning the meshes still ends with a repaired car.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/jobs/task.h"
#include "vexa/platform/runtime/time.h"
#include "tests/damage/damage_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;
using Route = VEXA_Damage::RepairRoute;

int g_repaired = 0;
void CountRepaired(VEXA_CarController*) { ++g_repaired; }

// Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different. The
// sizes are compared first so that memcmp never reads past the shorter vector.
bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

// The tests share one pattern: build a car, copy its authored state, crash it, set repairNow and
// step. The copies must be taken before the crash, since the repair is judged against them.
class DamageRepairTest : public damage_test::DamageTest {
 protected:
  // The settings are written here so that they are in place before a test builds its car.
  DamageRepairTest() {
    WriteSettings(R"("deformationBuildBudget": 0, "verboseLog": false)");
    g_repaired = 0;
    VEXA_Events::OnVEXARepaired.Subscribe(&CountRepaired);
  }
  // A failed ASSERT leaves a test early, perhaps with time still paused, so the time scale is
  // restored here and not only in the tests. Waiting for the tasks keeps background work from
  // running on into the next test.
  ~DamageRepairTest() override {
    VEXA_Events::OnVEXARepaired.Unsubscribe(&CountRepaired);
    platform::Time::SetTimeScale(1.0f);
    platform::WaitForAllTasks();
  }

  // A plate ahead of the root and a lamp on it; with `soft`, a solver that
  // owns the plate once its island is built.
  VEXA_CarController* Car(bool soft, std::function<void(VEXA_DeformationSolver&)> configure = {}) {
    platform::Mesh* plate = Keep(platform::ProceduralMesh::Plane({1.0f, 1.0f}, 8));
    VEXA_CarController* car = Vehicle([=](GameObject& root, VEXA_Damage& damage) {
      AddPart(root, "Panel", plate, {0.0f, 1.0f, 2.0f});
      GameObject::Create("Lamp", &root.transform())->transform().SetLocalPosition({0.0f, 1.0f, 2.0f});
      root.transform().Find("Lamp")->gameObject().AddComponent<VEXA_Light>();
      damage.wheelDamageMode = VEXA_Damage::WheelDamageMode::Mechanical;
      damage.deformationDirectionMode = VEXA_Damage::DeformationDirectionMode::Corrected;
      if (soft) {
        damage.softBodyDeformation = true;
        auto* solver = GameObject::Create("VEXA_DeformationSolver", &damage.transform())
                           ->AddComponent<VEXA_DeformationSolver>();
        solver->islandsPerBuildStep = 0;
        // Runs last, so a test can override the solver values set above.
        if (configure) configure(*solver);
      }
    });
    Steps(2);
    if (soft) {
      // Without this wait a repair could be requested while the solver does not yet own the
      // meshes, and the test would not exercise the solver's routes. It is an EXPECT because
      // ASSERT can't be used in a function that returns a value.
      EXPECT_GE(StepsUntil([car] { return car->DeformationSolver()->OwnsMeshes(); }), 0);
    }
    return car;
  }
  // Returns how many steps ran before the condition held, or -1 if it still fails after the limit.
  // The condition is checked before stepping, so one that already holds gives 0, and one first met
  // after three steps gives 3.
  int StepsUntil(const std::function<bool()>& done, int limit = 600) {
    for (int n = 1; n <= limit; ++n) {
      if (done()) return n - 1;
      Steps(1);
      // Steps can run faster than background tasks finish, so a short sleep every tenth step gives
      // those tasks time.
      if (n % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done() ? limit : -1;
  }
  static VEXA_WheelCollider& Wheel(VEXA_CarController* car, int i) {
    return *car->AllWheelColliders()[static_cast<std::size_t>(i)];
  }
  // Dents the plate, bends the wheels near it, tears off wheel 1, lets
  // wheel 2 go flat and breaks the lamp.
  void Crash(VEXA_CarController* car) {
    VEXA_Damage* damage = DamageOf(car);
    // The point is the panel's own position under the root, turned into world space, so the hit
    // lands on the plate wherever the car floats.
    damage->ApplyImpact(car->transform().TransformPoint({0.0f, 1.0f, 2.0f}), Vector3::down(), 60000.0f, true, 0);
    damage->DetachWheel(&Wheel(car, 1));
    Wheel(car, 2).Deflate();
    damage->lights[0]->broken = true;
    Steps(2);
  }
  static void ExpectWheelsAndLampsBack(VEXA_CarController* car, const std::vector<Vector3>& poses) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(Wheel(car, i).IsLive());
      EXPECT_FALSE(Wheel(car, i).deflated);
      EXPECT_EQ(Wheel(car, i).transform().localPosition(), poses[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(DamageOf(car)->lights[0]->broken);
  }
  // Call this before Crash; the values are copies and later serve as the expected wheel positions.
  static std::vector<Vector3> Poses(VEXA_CarController* car) {
    std::vector<Vector3> poses;
    for (int i = 0; i < 4; ++i) poses.push_back(Wheel(car, i).transform().localPosition());
    return poses;
  }
};

TEST_F(DamageRepairTest, DirectRepairPutsEverythingBackInTheNextFrame) {
  VEXA_CarController* car = Car(false);
  VEXA_Damage* damage = DamageOf(car);
  const std::vector<Vector3> authored = damage->meshFilters[0]->mesh()->vertices();
  const std::vector<Vector3> poses = Poses(car);
  Crash(car);
  // These two checks prove that the crash did damage the car. Without them the comparisons after
  // the repair could pass on a car that was never dented.
  ASSERT_FALSE(SameBits(damage->meshFilters[0]->mesh()->vertices(), authored));
  ASSERT_FALSE(Wheel(car, 1).IsLive());
  // Only a request: the repair is carried out during the next step, which is why a single step
  // follows.
  damage->repairNow = true;
  Steps(1);
  EXPECT_EQ(damage->LastRepairRoute(), Route::LegacySameFrame);
  EXPECT_EQ(damage->LastRepairSeconds(), 0.0f);
  EXPECT_TRUE(damage->repaired);
  EXPECT_EQ(g_repaired, 1);
  EXPECT_EQ(damage->zoneHealth, (std::vector<float>{100.0f, 100.0f, 100.0f, 100.0f}));
  EXPECT_TRUE(SameBits(damage->meshFilters[0]->mesh()->vertices(), authored));
  ExpectWheelsAndLampsBack(car, poses);
}

TEST_F(DamageRepairTest, AnInstantSolverRepairSnapsInTheRepairFrame) {
  VEXA_CarController* car = Car(true, [](VEXA_DeformationSolver& s) { s.instantRepair = true; });
  VEXA_Damage* damage = DamageOf(car);
  const std::vector<Vector3> authored = damage->meshFilters[0]->mesh()->vertices();
  Crash(car);
  damage->repairNow = true;
  Steps(1);
  EXPECT_EQ(damage->LastRepairRoute(), Route::InstantSnap);
  EXPECT_TRUE(damage->repaired);
  EXPECT_FALSE(damage->RepairPending());
  // The repair already counts as finished, but the vertices are compared one step later.
  Steps(1);
  EXPECT_TRUE(SameBits(damage->meshFilters[0]->mesh()->vertices(), authored));
}

TEST_F(DamageRepairTest, ASettlingRepairEndsWhenTheIslandsRestOrTheBackstopRunsOut) {
  // The first pass runs at normal speed and the second with time paused, where the islands can't
  // come to rest and only the backstop can end the repair.
  for (const float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    g_repaired = 0;
    VEXA_CarController* car = Car(true, [](VEXA_DeformationSolver& s) {
      s.instantRepair = false;
      s.repairSettleTimeout = 0.5f;
    });
    VEXA_Damage* damage = DamageOf(car);
    const std::vector<Vector3> authored = damage->meshFilters[0]->mesh()->vertices();
    const std::vector<Vector3> poses = Poses(car);
    Crash(car);
    // Set after the crash so that the dents form at normal speed in both passes.
    platform::Time::SetTimeScale(timeScale);
    damage->repairNow = true;
    Steps(1);
    // At normal speed the repair may already be over after one step, so these checks apply only
    // while it is pending. Until it ends, the car must not be reported as repaired.
    if (damage->RepairPending()) {
      EXPECT_FALSE(damage->repaired);
      EXPECT_EQ(g_repaired, 0);
    }
    ExpectWheelsAndLampsBack(car, poses);  // back on while the body settles
    ASSERT_GE(StepsUntil([damage] { return !damage->RepairPending(); }), 0);
    platform::Time::SetTimeScale(1.0f);
    const Route route = damage->LastRepairRoute();
    // How the plate settles decides the route at normal speed, so all three endings are accepted.
    EXPECT_TRUE(route == Route::SettledClean || route == Route::SettledShortSnap || route == Route::BackstopSnap);
    if (timeScale == 0.0f) {
      EXPECT_EQ(route, Route::BackstopSnap) << "nothing settles while the game is paused";
      // Scaled time stands still here, so reaching 0.5 s shows that the timeout counts real time.
      EXPECT_GE(damage->LastRepairSeconds(), 0.5f);
    }
    EXPECT_TRUE(damage->repaired);
    EXPECT_EQ(g_repaired, 1);
    Steps(1);
    EXPECT_TRUE(SameBits(damage->meshFilters[0]->mesh()->vertices(), authored));
    // The second pass builds its own car, so this one is removed first, with a step for the
    // removal to take effect.
    platform::Destroy(&car->gameObject());
    Steps(1);
  }
}

TEST_F(DamageRepairTest, ASettlingRepairWhoseSolverIsDisabledStillRepairsTheCar) {
  VEXA_CarController* car = Car(true, [](VEXA_DeformationSolver& s) {
    s.instantRepair = false;
    // Far longer than the test runs, so the backstop can't be what ends the repair.
    s.repairSettleTimeout = 60.0f;
  });
  VEXA_Damage* damage = DamageOf(car);
  const std::vector<Vector3> authored = damage->meshFilters[0]->mesh()->vertices();
  Crash(car);
  platform::Time::SetTimeScale(0.0f);  // keeps the islands from settling
  damage->repairNow = true;
  Steps(1);
  // The repair has to be under way when the solver is switched off, or the handover would not be
  // tested.
  ASSERT_TRUE(damage->RepairPending());
  car->DeformationSolver()->SetEnabled(false);
  Steps(3);
  platform::Time::SetTimeScale(1.0f);
  EXPECT_FALSE(damage->RepairPending());
  EXPECT_TRUE(damage->repaired);
  // The route reads as the direct one although the repair began as a settling one, because the
  // meshes are finally restored without the solver.
  EXPECT_EQ(damage->LastRepairRoute(), Route::LegacySameFrame);
  // One event in total: changing routes midway must not announce the repair twice.
  EXPECT_EQ(g_repaired, 1);
  EXPECT_TRUE(SameBits(damage->meshFilters[0]->mesh()->vertices(), authored));
}

}  // namespace
