// Damage snapshots taken before damaging impacts: sharing within 25 frames,
// eviction under the byte budget and its warning.
#include <gtest/gtest.h>

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "tests/replay/replay_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::Vector3;

// Both cars of the test spawn from one registered vehicle and share one mesh. The spawn lambda
// holds only a raw pointer, so mesh_ must be filled before the registration and stay as it is
// while cars can still spawn.
class SnapshotTest : public replay_test::ReplayTest {
 protected:
  SnapshotTest() {
    WriteSettings(R"("verboseLog": true)");
    // About 50,000 vertices: every snapshot holds well over 1 MB.
    mesh_ = platform::ProceduralMesh::Box({1.6f, 0.8f, 3.8f}, 90);
    // The damage option is off because the lambda adds its own VEXA_Damage, with no spawn
    // protection that could swallow an early hit.
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.damage = false;
    options.audio = false;
    options.lamps = false;
    platform::Mesh* mesh = mesh_.get();
    vehicle_test::RegisterTestVehicle("HeavyMesh", options, [mesh](platform::GameObject& root) {
      auto* damage = platform::GameObject::Create("Damage", &root.transform())->AddComponent<VEXA_Damage>();
      damage->spawnProtectionDuration = 0.0f;
      platform::GameObject* body = platform::GameObject::Create("Shell", &root.transform());
      body->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
      body->AddComponent<platform::MeshRenderer>();
    });
  }

  // A 1000 kg box launched at the car's side from 4 m; 30 steps later it is gone.
  void Hit(VEXA_CarController* car, float side) {
    platform::GameObject* g = platform::GameObject::Create("Box");
    // Offset and velocity carry opposite signs, so the box flies at the car from either side: side
    // 1 starts at x + 4 and moves at -15, side -1 mirrors it.
    g->transform().SetPosition(car->transform().position() + Vector3{4.0f * side, 0.0f, 0.0f});
    g->AddComponent<platform::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
    auto* body = g->AddComponent<platform::Rigidbody>();
    body->SetMass(1000.0f);
    // The cars spawn without gravity too, so box and car stay at one height.
    body->SetUseGravity(false);
    body->SetVelocity({-15.0f * side, 0.0f, 0.0f});
    Steps(30);
    // Gone before the next call, so an old box cannot disturb a hit on the other side.
    platform::DestroyImmediate(g);
  }

  // The snapshot of the newest damaging impact: a box pushed out of the car
  // may touch it again afterwards, too gently to damage, with no snapshot.
  static std::int32_t NewestSnapshotId(VEXA_ReplayBuffer& buffer) {
    // The test runs before the decrement, so the body sees EventCount() - 1 down to 0, and an
    // empty buffer falls through to -1. Id 0 is a real snapshot, hence >= 0.
    for (int i = buffer.EventCount(); i-- > 0;)
      if (buffer.EventAt(i).snapshotId >= 0) return buffer.EventAt(i).snapshotId;
    return -1;
  }

  std::unique_ptr<platform::Mesh> mesh_;
};

TEST_F(SnapshotTest, OverTheBudgetEachCarKeepsItsNewestSnapshotAndTheWarningIsLatched) {
  VEXA_CarController* a = vehicle_test::SpawnTestVehicle("HeavyMesh", {0.0f, 50.0f, 0.0f});
  // 40 units along z keep each box away from the other car.
  VEXA_CarController* b = vehicle_test::SpawnTestVehicle("HeavyMesh", {0.0f, 50.0f, 40.0f});
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(a);
  VEXA_ReplayDirector* d = Director([](VEXA_ReplayDirector& settings) { settings.damageSnapshotBudgetMB = 1.0f; });
  Steps(1);
  VEXA_ReplayCapture& capture = *d->Capture();
  ASSERT_GE(capture.SlotOf(b), 0);
  platform_test::LogCapture log;
  const char* warning = "the damage-snapshot budget (1.0 MB) is exceeded by the retained per-car minimum alone";

  Hit(a, 1.0f);
  ASSERT_EQ(capture.SnapshotCount(), 1);
  EXPECT_GT(capture.SnapshotBytes(), 1048576) << "one snapshot is larger than the budget";
  EXPECT_EQ(log.Count(platform::LogKind::Warning, warning), 1u) << "the only snapshot cannot be evicted";

  Hit(a, -1.0f);
  EXPECT_EQ(capture.SnapshotCount(), 1) << "car a keeps its newest only";
  const std::int32_t newest = NewestSnapshotId(*d->Buffer());
  EXPECT_NE(capture.GetSnapshot(newest), nullptr);
  // Ids start at 0, so this is the snapshot of the first hit.
  EXPECT_EQ(capture.GetSnapshot(0), nullptr) << "evicted";
  Hit(b, 1.0f);
  EXPECT_EQ(capture.SnapshotCount(), 2) << "one per car";
  EXPECT_TRUE(capture.HasSnapshotFor(a));
  EXPECT_TRUE(capture.HasSnapshotFor(b));
  EXPECT_EQ(log.Count(platform::LogKind::Warning, warning), 1u) << "latched";

  // Once the total fits again, the next excess warns again.
  d->damageSnapshotBudgetMB = 100.0f;
  // Under 100 MB nothing has to go: one snapshot of each car plus this one makes three.
  Hit(a, 1.0f);
  EXPECT_EQ(capture.SnapshotCount(), 3);
  d->damageSnapshotBudgetMB = 1.0f;
  // Back at 1 MB, a fourth snapshot arrives and both cars drop their older one.
  Hit(b, -1.0f);
  EXPECT_EQ(capture.SnapshotCount(), 2);
  const std::string_view cars = "Cars: HeavyMesh(Clone), HeavyMesh(Clone)";
  EXPECT_EQ(log.Count(platform::LogKind::Warning, warning), 2u);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, cars));
  const VEXA_DamageData::VEXA_DamageSnapshot* last = capture.GetSnapshot(NewestSnapshotId(*d->Buffer()));
  ASSERT_NE(last, nullptr);
  // Both cars carry the same mesh, so two retained snapshots weigh twice the last.
  EXPECT_EQ(capture.SnapshotBytes(), last->bytes * 2);
}

}  // namespace
