// The damage component's intake: zones by contact point, the scaled impulse,
// the gates (enabled, spawn protection, layer filter), what counts as damage
// done, and the set-up (collected meshes, created modules, destruction).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/damage/damage_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using damage_test::Events;
using platform::GameObject;
using platform::Vector3;

class DamageIntakeTest : public damage_test::DamageTest {
 protected:
  // Only the zones can take damage: no meshes, wheels, parts or lamps.
  static void ZonesOnly(VEXA_Damage& damage) {
    damage.meshDeformation = false;
    damage.wheelDamage = false;
  }
};

// The zone of a contact point in the root's frame, for a root turned against
// the world: the diagonals belong to the front and the rear.
TEST_F(DamageIntakeTest, TheContactPointInTheRootsFramePicksTheZone) {
  VEXA_CarController* car = Vehicle({}, platform::Quaternion::Euler(0.0f, 90.0f, 0.0f));
  VEXA_Damage* damage = DamageOf(car);
  ASSERT_NE(damage, nullptr);
  const struct {
    Vector3 local;
    VEXA_DamageZone zone;
  } rows[] = {
      {{0.0f, 0.0f, 0.0f}, VEXA_DamageZone::Front}, {{1.0f, 0.3f, 1.0f}, VEXA_DamageZone::Front},
      {{-1.0f, 0.0f, 1.0f}, VEXA_DamageZone::Front}, {{1.0f, 0.0f, -1.0f}, VEXA_DamageZone::Rear},
      {{0.0f, 0.0f, -0.01f}, VEXA_DamageZone::Rear},  {{1.0f, 0.0f, 0.5f}, VEXA_DamageZone::Right},
      {{0.9f, 0.0f, -0.5f}, VEXA_DamageZone::Right},  {{-1.0f, 0.0f, 0.99f}, VEXA_DamageZone::Left},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "local " << row.local.x << ", " << row.local.z);
    damage->zoneHealth = {100.0f, 100.0f, 100.0f, 100.0f};
    Events().zones.clear();
    damage->ApplyImpact(car->transform().TransformPoint(row.local), Vector3::up(), 15000.0f, true, 0);
    ASSERT_EQ(Events().zones.size(), 1u);
    EXPECT_EQ(Events().zones[0].zone, static_cast<int>(row.zone));
    EXPECT_FLOAT_EQ(damage->zoneHealth[static_cast<std::size_t>(row.zone)], 94.0f);
  }
}

// m = impulse / 7500, nothing below the minimum (0.5), at most 10; three
// points of health per unit; a zone stops at 0 and then raises nothing.
TEST_F(DamageIntakeTest, TheScaledImpulseLowersTheZoneAndTheReadoutsFollow) {
  VEXA_CarController* car = Vehicle();
  VEXA_Damage* damage = DamageOf(car);
  const Vector3 ahead = car->transform().TransformPoint({0.0f, 0.5f, 2.0f});

  damage->ApplyImpact(ahead, Vector3::back(), 15000.0f, false, 0);
  EXPECT_FLOAT_EQ(damage->zoneHealth[0], 94.0f);
  ASSERT_EQ(Events().zones.size(), 1u);
  EXPECT_EQ(Events().zones[0].vehicle, car);
  EXPECT_EQ(Events().zones[0].zone, 0);
  EXPECT_FLOAT_EQ(Events().zones[0].health01, 0.94f);
  EXPECT_FLOAT_EQ(damage->GetZoneHealth(VEXA_DamageZone::Front), 0.94f);
  EXPECT_NEAR(damage->GetOverallDamageRatio(), 0.015f, 1e-6f);
  EXPECT_EQ(damage->GetZoneHealth(static_cast<VEXA_DamageZone>(7)), 1.0f);
  EXPECT_EQ(damage->GetZoneHealth(static_cast<VEXA_DamageZone>(-1)), 1.0f);

  const struct {
    float impulse;
    float health;  // Front after the hit, from 100
  } rows[] = {{3750.0f, 98.5f}, {3749.0f, 100.0f}, {75000.0f, 70.0f}, {750000.0f, 70.0f}, {0.0f, 100.0f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.impulse);
    damage->zoneHealth = {100.0f, 100.0f, 100.0f, 100.0f};
    damage->ApplyImpact(ahead, Vector3::back(), row.impulse, false, 0);
    EXPECT_FLOAT_EQ(damage->zoneHealth[0], row.health);
  }

  damage->zoneHealth = {1.0f, 100.0f, 100.0f, 100.0f};
  Events().zones.clear();
  damage->ApplyImpact(ahead, Vector3::back(), 75000.0f, false, 0);
  EXPECT_EQ(damage->zoneHealth[0], 0.0f);
  damage->ApplyImpact(ahead, Vector3::back(), 75000.0f, false, 0);
  EXPECT_EQ(Events().zones.size(), 1u) << "a hit on a zone already at 0 raises nothing";

  // Missing zone data reads as undamaged and is refilled by the next hit.
  damage->zoneHealth.clear();
  EXPECT_EQ(damage->GetZoneHealth(VEXA_DamageZone::Rear), 1.0f);
  EXPECT_EQ(damage->GetOverallDamageRatio(), 0.0f);
  damage->ApplyImpact(ahead, Vector3::back(), 15000.0f, false, 0);
  EXPECT_EQ(damage->zoneHealth, (std::vector<float>{94.0f, 100.0f, 100.0f, 100.0f}));
}

// With nothing to damage but the zones the vehicle is no longer repaired and
// the zone event is raised, but no vehicle-damaged event; with the zones off
// too an impact changes nothing.
TEST_F(DamageIntakeTest, WhatCountsAsDamageDone) {
  VEXA_CarController* car = Vehicle([](GameObject&, VEXA_Damage& damage) { ZonesOnly(damage); });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  const Vector3 ahead = car->transform().TransformPoint({0.0f, 0.5f, 2.0f});

  damage->trackZoneHealth = false;
  damage->ApplyImpact(ahead, Vector3::back(), 30000.0f, true, 0);
  Steps(1);
  EXPECT_TRUE(damage->repaired);
  EXPECT_EQ(damage->DamageStamp(), 0);
  EXPECT_TRUE(Events().zones.empty());
  EXPECT_TRUE(Events().damaged.empty());

  damage->trackZoneHealth = true;
  damage->repairNow = true;
  damage->ApplyImpact(ahead, Vector3::back(), 30000.0f, true, 0);
  Steps(1);
  EXPECT_FALSE(damage->repaired);
  EXPECT_FALSE(damage->repairNow);
  EXPECT_EQ(damage->DamageStamp(), 1);
  EXPECT_EQ(Events().zones.size(), 1u);
  EXPECT_TRUE(Events().damaged.empty());

  // A disabled component takes nothing.
  damage->SetEnabled(false);
  damage->ApplyImpact(ahead, Vector3::back(), 30000.0f, true, 0);
  EXPECT_EQ(Events().zones.size(), 1u);
}

// Two impacts that reach the wheels in one step give one vehicle-damaged
// event, in the next frame.
TEST_F(DamageIntakeTest, ImpactsOfOneStepArePushedOnceInTheNextFrame) {
  VEXA_CarController* car = Vehicle();
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  const Vector3 ahead = car->transform().TransformPoint({0.0f, 0.5f, 2.0f});
  damage->ApplyImpact(ahead, Vector3::back(), 15000.0f, true, 0);
  damage->ApplyImpact(ahead, Vector3::back(), 15000.0f, true, 0);
  EXPECT_TRUE(damage->deformingNow);
  EXPECT_TRUE(Events().damaged.empty());
  Steps(1);
  ASSERT_EQ(Events().damaged.size(), 1u);
  EXPECT_EQ(Events().damaged[0], car);
  EXPECT_TRUE(damage->deformed);
  EXPECT_FALSE(damage->deformingNow);
  Steps(2);
  EXPECT_EQ(Events().damaged.size(), 1u);
  EXPECT_EQ(damage->DamageStamp(), 2);

  // Enabling or disabling the component drops a pending push.
  damage->ApplyImpact(ahead, Vector3::back(), 15000.0f, true, 0);
  damage->SetEnabled(false);
  damage->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(Events().damaged.size(), 1u);
}

class DamageGateTest : public damage_test::DamageTest {
 protected:
  // A heavy ball without gravity thrown at the vehicle's front from 3 m,
  // on `layer`.
  platform::Rigidbody* ThrowBall(VEXA_CarController* car, int layer) {
    GameObject* g = GameObject::Create("Ball");
    g->SetLayer(layer);
    g->transform().SetPosition(car->transform().TransformPoint({0.0f, 0.5f, 4.0f}));
    g->AddComponent<platform::SphereCollider>()->SetRadius(0.3f);
    auto* body = g->AddComponent<platform::Rigidbody>();
    body->SetMass(400.0f);
    body->SetUseGravity(false);
    body->SetVelocity(car->transform().TransformDirection({0.0f, 0.0f, -30.0f}));
    return body;
  }
  // Six steps: the ball meets the car within them; then the ball is gone and
  // the car is back at rest at the origin.
  void RunUntilHit(platform::Rigidbody* ball) {
    Steps(6);
    platform::DestroyImmediate(&ball->gameObject());
    auto* body = carBody_;
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
    body->SetPosition(Vector3::zero());
    body->SetRotation(platform::Quaternion::identity());
    Steps(1);
  }
  platform::Rigidbody* carBody_ = nullptr;
};

// Collisions from layers outside the filter do nothing, nor do collisions
// while the vehicle is spawn-protected; recorded and bypassing impacts still
// damage.
TEST_F(DamageGateTest, TheLayerFilterAndSpawnProtectionGateCollisionsOnly) {
  VEXA_CarController* car = Vehicle([](GameObject&, VEXA_Damage& damage) {
    damage.damageFilter = ~(1 << 9);
    damage.meshDeformation = false;
  });
  VEXA_Damage* damage = DamageOf(car);
  carBody_ = car->GetComponent<platform::Rigidbody>();
  Steps(1);
  EXPECT_TRUE(damage->IsSpawnProtected());
  Steps(50);  // 1 s: protection over
  EXPECT_FALSE(damage->IsSpawnProtected());

  RunUntilHit(ThrowBall(car, 9));
  EXPECT_EQ(damage->zoneHealth[0], 100.0f) << "layer 9 is filtered out";
  EXPECT_TRUE(damage->repaired);
  // The same impact passed with the filter bypassed damages.
  const Vector3 front = car->transform().TransformPoint({0.0f, 0.5f, 2.1f});
  damage->ApplyImpact(front, Vector3::back(), 15000.0f, false, 9);
  EXPECT_EQ(damage->zoneHealth[0], 100.0f);
  damage->ApplyImpact(front, Vector3::back(), 15000.0f, true, 9);
  EXPECT_FLOAT_EQ(damage->zoneHealth[0], 94.0f);

  damage->zoneHealth = {100.0f, 100.0f, 100.0f, 100.0f};
  RunUntilHit(ThrowBall(car, 0));
  EXPECT_LT(damage->zoneHealth[0], 100.0f) << "the default layer damages";

  // Re-enabling the vehicle starts the protection again.
  damage->zoneHealth = {100.0f, 100.0f, 100.0f, 100.0f};
  car->SetEnabled(false);
  car->SetEnabled(true);
  EXPECT_TRUE(damage->IsSpawnProtected());
  RunUntilHit(ThrowBall(car, 0));
  EXPECT_EQ(damage->zoneHealth[0], 100.0f) << "spawn protection";
  car->ApplyRecordedImpact(front, Vector3::back(), {0.0f, 0.0f, -15000.0f}, 10.0f, VEXA_Damage::ImpactFlagDamageFilter);
  EXPECT_FLOAT_EQ(damage->zoneHealth[0], 94.0f);
  damage->ResetSpawnProtection();
  EXPECT_TRUE(damage->IsSpawnProtected());
  damage->spawnProtectionDuration = 0.0f;
  EXPECT_FALSE(damage->IsSpawnProtected());
}

class DamageSetUpTest : public damage_test::DamageTest {};

// The body meshes are collected in hierarchy order without wheel models (and
// what lies below them), unreadable meshes and meshes that are not drawn.
TEST_F(DamageSetUpTest, TheCollectionSkipsWheelsUnreadableAndUndrawnMeshes) {
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box());
  platform::Mesh* sealed = Keep(platform::ProceduralMesh::Box());
  sealed->UploadMeshData(true);
  platform_test::LogCapture log;
  VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage&) {
    AddPart(root, "Hood", box);
    AddPart(root, "Sealed", sealed);
    GameObject* bare = GameObject::Create("Undrawn", &root.transform());
    bare->AddComponent<platform::MeshFilter>()->SetSharedMesh(box);
    platform::Transform* model = root.transform().Find("Wheel_FL/Model");
    AddPart(model->gameObject(), "Rim", box);
    model->gameObject().AddComponent<platform::MeshFilter>()->SetSharedMesh(box);
    model->gameObject().AddComponent<platform::MeshRenderer>();
    AddPart(root, "Trunk", box);
  });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  ASSERT_TRUE(damage->initialized);
  std::vector<std::string> names;
  for (const auto& filter : damage->meshFilters) names.push_back(filter->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Hood", "Trunk"}));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "Skipping non-readable mesh 'Sealed' for damage deformation. Enable 'Read/Write' in the "
                           "mesh Import Settings to include this mesh."));
  // Each collected mesh is the object's own copy, marked dynamic, with its data.
  ASSERT_EQ(damage->originalMeshData.size(), 2u);
  ASSERT_EQ(damage->instancedMeshes->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    platform::Mesh* own = damage->meshFilters[i]->sharedMesh();
    EXPECT_NE(own, box);
    EXPECT_TRUE(own->isDynamic());
    EXPECT_EQ(damage->originalMeshData[i].meshVerts, box->vertices());
    EXPECT_EQ(damage->damagedMeshData[i].meshVerts, box->vertices());
    EXPECT_EQ(damage->authoredNormals[i], box->normals());
  }
  EXPECT_EQ(damage->meshDirty, (std::vector<bool>{false, false}));
  // One wheel pose per wheel, in wheel index order.
  const auto& all = car->AllWheelColliders();
  ASSERT_EQ(damage->originalWheelData.size(), all.size());
  ASSERT_EQ(damage->damagedWheelData.size(), all.size());
  EXPECT_EQ(damage->wheels.size(), all.size());
  EXPECT_EQ(damage->originalWheelData[1].wheelPosition, all[1]->transform().localPosition());
  EXPECT_FALSE(damage->originalWheelData.Same(damage->damagedWheelData.shared()));

  // The authoring check names the stored damage after the vehicle, once.
  damage->OnValidate();
  EXPECT_EQ(damage->saveName, car->gameObject().name());
  damage->saveName = "Custom";
  damage->OnValidate();
  EXPECT_EQ(damage->saveName, "Custom");
}

// The switches add the mechanics and the solver once, below the component.
TEST_F(DamageSetUpTest, MechanicsAndSolverAreCreatedOnceBelowTheComponent) {
  VEXA_CarController* car = Vehicle([](GameObject&, VEXA_Damage& damage) {
    damage.mechanicalDamage = true;
    damage.softBodyDeformation = true;
  });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  platform::Transform* mechanics = damage->transform().Find("VEXA_DamageMechanics");
  platform::Transform* solver = damage->transform().Find("VEXA_DeformationSolver");
  ASSERT_NE(mechanics, nullptr);
  ASSERT_NE(solver, nullptr);
  EXPECT_NE(mechanics->GetComponent<VEXA_DamageMechanics>(), nullptr);
  EXPECT_NE(solver->GetComponent<VEXA_DeformationSolver>(), nullptr);
  EXPECT_EQ(mechanics->localPosition(), Vector3::zero());
  EXPECT_EQ(car->DeformationSolver().get(), solver->GetComponent<VEXA_DeformationSolver>());
  EXPECT_FALSE(damage->SolverOwnsMeshes());

  damage->initialized = false;
  damage->Initialize();
  EXPECT_EQ(car->gameObject().GetComponentsInChildren<VEXA_DamageMechanics>(true).size(), 1u);
  EXPECT_EQ(car->gameObject().GetComponentsInChildren<VEXA_DeformationSolver>(true).size(), 1u);
}

// Destroying the component frees its mesh copies (a kept reference reads
// absent) and leaves the shared meshes as they were.
TEST_F(DamageSetUpTest, DestroyingTheComponentFreesItsMeshCopies) {
  platform::Mesh* box = Keep(platform::ProceduralMesh::Box({1.0f, 1.0f, 1.0f}, 3));
  const std::vector<Vector3> authored = box->vertices();
  VEXA_CarController* car = Vehicle([&](GameObject& root, VEXA_Damage& damage) {
    AddPart(root, "Hood", box, {0.0f, 0.5f, 1.8f});
    damage.deformationDirectionMode = VEXA_Damage::DeformationDirectionMode::Corrected;
  });
  VEXA_Damage* damage = DamageOf(car);
  Steps(1);
  const std::size_t runTimeObjects = rt().runTimeObjectCount();
  ASSERT_EQ(damage->instancedMeshes->size(), 1u);
  const platform::Ref<platform::Mesh> copy = damage->instancedMeshes.get()[0];
  damage->ApplyImpact(car->transform().TransformPoint({0.0f, 0.5f, 2.3f}), Vector3::back(), 30000.0f, true, 0);
  Steps(1);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->vertices(), authored);

  platform::Destroy(damage);
  Steps(1);
  EXPECT_FALSE(copy);
  EXPECT_EQ(rt().runTimeObjectCount(), runTimeObjects - 1);
  EXPECT_EQ(box->vertices(), authored);
}

}  // namespace
