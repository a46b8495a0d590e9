// The damage probe on the shared test vehicle: the deformation measures over
// staged vertex arrays, the lane search on built ground, the launch's hold and
// its ends, which collisions count for the crash measure, the check rules on
// staged damage states, and whole runs: refused set-up, re-entry, a lane-less
// run, a section that throws, and disabling mid-crash, each giving back the
// stored damage, the stations, the wall and the control flags.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/demo/VEXA_RepairStation.h"
#include "vexa/demo/VEXA_Teleporter.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "tests/probes/damage_probe_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Damage;
using QuorvaneGames::VEXA_DamageProbe;
using QuorvaneGames::VEXA_DamageZone;

constexpr const char* kDamageProbeCar = "DamageProbeCar";

// A static box whose top face is at `top`, centred on (x, z).
GameObject* AddGroundBox(float x, float z, float top, Vector3 size) {
  GameObject* box = GameObject::Create("Ground");
  // The transform sits at the box's middle, so the centre is half the height below `top`: with top
  // 3 and size.y 3 the centre is at y = 1.5 and the box reaches from 0 to 3.
  box->transform().SetPosition({x, top - size.y * 0.5f, z});
  box->AddComponent<platform::BoxCollider>()->SetSize(size);
  return box;
}

// `StagedMesh` and `RunUntilGivenBack` work through the fixture's own runtime, `rt()`. Tests that
// declare a local `platform::Runtime` for each case step that one themselves, so do not call these
// two helpers from such a loop.
class DamageProbeTest : public platform_test::RuntimeTest {
 protected:
  // The test vehicle as the scene's player vehicle.
  VEXA_CarController* SpawnPlayer(Vector3 position, bool gravity = true, bool damage = true) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = gravity;
    options.damage = damage;
    options.audio = false;
    vehicle_test::RegisterTestVehicle(kDamageProbeCar, options);
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle(kDamageProbeCar, position);
    // A whole run looks for its car through the scene manager and fails its set-up without one.
    // Tests that call single probe methods set `probe->car` by hand as well.
    QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(car);
    return car;
  }
  VEXA_DamageProbe* AddProbe() {
    return GameObject::Create(VEXA_DamageProbe::ClassName)->AddComponent<VEXA_DamageProbe>();
  }
  // Runs frames until the probe's run has given back (at most `seconds`).
  void RunUntilGivenBack(VEXA_DamageProbe& probe, double seconds) {
    // `budgetOverridesCaptured` serves as the sign that a run is still in progress. The bound is
    // in unscaled time, so a stopped game clock cannot make this wait endless. Running out of time
    // is not reported here; the caller has to assert the flag afterwards.
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (probe.budgetOverridesCaptured && platform::Time::realtimeSinceStartupAsDouble() - start < seconds)
      rt().Frame();
  }
  // A repair station, and a teleporter switched off (found too, and left as it was).
  struct Stations {
    GameObject* station;
    GameObject* gate;
  };
  Stations AddStations() {
    GameObject* station = GameObject::Create("Station");
    station->AddComponent<QuorvaneGames::VEXA_RepairStation>();
    GameObject* gate = GameObject::Create("Gate");
    gate->AddComponent<QuorvaneGames::VEXA_Teleporter>();
    // Switched off after its component is added, so the scene holds one active and one inactive
    // station. That lets a test tell "put back as it was" from "switched everything on".
    gate->SetActive(false);
    return {station, gate};
  }
  std::size_t ReportCount() {
    // Reports go to a folder named after the probe's class under the persistent data path. The
    // count covers whatever is in that folder, so the tests compare it with exact numbers, 0 or 1.
    const auto files =
        platform::Files::ListFiles(platform::Application::persistentDataPath() / VEXA_DamageProbe::ClassName);
    return files.value.size();
  }
  static std::vector<std::string> Names(const VEXA_DamageProbe& probe) {
    return probes_test::DamageProbeCheckNames(probe);
  }
  static const VEXA_DamageProbe::CheckResult* Find(const VEXA_DamageProbe& probe, const std::string& name) {
    return probes_test::FindDamageProbeCheck(probe, name);
  }
  // A mesh drawn by a new child of `car`, its local frame the vehicle's.
  platform::MeshFilter* StagedMesh(VEXA_CarController& car, std::vector<Vector3> verts, std::vector<int> tris = {}) {
    // Without `tris` the mesh has vertices but no triangles, which leaves the flipped-triangle
    // count nothing to examine (total 0).
    auto mesh = std::make_unique<platform::Mesh>();
    mesh->SetVertices(std::move(verts));
    if (!tris.empty()) mesh->SetTriangles(std::move(tris));
    // The runtime takes ownership of the mesh and the filter is given a plain pointer to it, so
    // the mesh stays alive after this function returns.
    auto* owned = static_cast<platform::Mesh*>(rt().OwnRunTimeObject(std::move(mesh)));
    auto* filter = GameObject::Create("Staged", &car.transform())->AddComponent<platform::MeshFilter>();
    filter->SetSharedMesh(owned);
    return filter;
  }
};

// Packs one vertex list per mesh, in the order given. The measures pair entry i of this array with
// `meshFilters[i]`, so authored data, damaged data and filters have to be listed in the same
// order.
VEXA_Damage::MeshDataArray MeshData(std::vector<std::vector<Vector3>> meshes) {
  auto array = std::make_shared<std::vector<VEXA_Damage::OriginalMeshVerts>>();
  for (auto& verts : meshes) array->push_back({std::move(verts)});
  return VEXA_Damage::MeshDataArray(array);
}

// ---------------------------------------------------------------------------
// Measures

TEST_F(DamageProbeTest, TheMeasuresReadStagedVertexArrays) {
  // Gravity is off and there is no ground, so the vehicle hangs undisturbed at 5 m and no contact
  // can dent it while the arrays are being staged.
  VEXA_CarController* car = SpawnPlayer({0.0f, 5.0f, 0.0f}, false);
  rt().RunFrames(3);
  VEXA_DamageProbe* probe = AddProbe();
  probe->car = car;
  VEXA_Damage* damage = car->Damage().get();
  ASSERT_NE(damage, nullptr);

  // The vehicle as built: nothing dented.
  ASSERT_FALSE(damage->meshFilters.empty());
  // Starts at -1, a value no count can have, so the checks on `total` also prove that the call
  // wrote its out parameter.
  int total = -1;
  EXPECT_EQ(probe->DentMean(), 0.0f);
  EXPECT_EQ(probe->DentMax(), 0.0f);
  EXPECT_EQ(probe->LiveMeshDeltaMax(), 0.0f);
  // -1 stands for "no mesh is dented"; 0 would name the first mesh.
  EXPECT_EQ(probe->DeepestDentMeshIndex(), -1);
  EXPECT_EQ(probe->CountFlippedTriangles(total), 0);
  EXPECT_GT(total, 0);
  EXPECT_TRUE(probe->IsHiddenMeshCandidate(0));
  // One past the last filter: an index out of range is answered with false instead of being looked
  // up.
  EXPECT_FALSE(probe->IsHiddenMeshCandidate(static_cast<int>(damage->meshFilters.size())));

  // Three corners of a right triangle, 0.9 m along X and 1 m along Y, so b and c lie about 1.345 m
  // apart. Swapping them moves two vertices by that distance and turns the face round.
  const Vector3 a(0.1f, 0.2f, 0.3f), b(1.0f, 0.2f, 0.3f), c(0.1f, 1.2f, 0.3f);
  struct Case {
    const char* what;
    std::vector<std::vector<Vector3>> authored, damaged;
    bool triangles;  // each mesh draws the triangle (0, 1, 2)
    // The mean is taken over all vertices compared, moved or not. In the first case two of six
    // vertices move 0.01, giving 0.02 / 6 = 0.01 / 3. With the short array five vertices are
    // compared and one moves 0.03, giving 0.03 / 5.
    float dentMean, dentMax;
    // Index of the mesh holding the largest dent. On a tie the lower index is kept, as the first
    // case shows.
    int deepest;
    // `examined` counts the triangles that were judged. A mesh whose damaged array is shorter than
    // its authored one is left out, so the last case examines 1 triangle although two meshes draw
    // one.
    int flipped, examined;
    // Largest difference in displacement between vertices of different meshes that were authored
    // at the same place: moves of 0.01 and 0.03 give 0.02. 0 means the seam held together, -1
    // means there was no pair to compare.
    float seam;
    int pairs;
  };
  const Vector3 x1(0.01f, 0.0f, 0.0f), x3(0.03f, 0.0f, 0.0f);
  const Case cases[] = {
      {"two meshes dented alike: the lower index", {{a, b, c}, {a, b, c}}, {{a + x1, b, c}, {a + x1, b, c}}, true,
       0.01f / 3.0f, 0.01f, 0, 0, 2, 0.0f, 3},
      {"a mirrored damaged triangle is flipped", {{a, b, c}}, {{a, c, b}}, true, 2.0f * (b - c).magnitude() / 3.0f,
       (b - c).magnitude(), 0, 1, 1, -1.0f, 0},
      {"coincident vertices moved 0.01 and 0.03 along X", {{a}, {a}}, {{a + x1}, {a + x3}}, false, 0.02f, 0.03f, 1, 0,
       0, 0.02f, 1},
      {"a body of one mesh has no seam", {{a, b}}, {{a + x1, b}}, false, 0.005f, 0.01f, 0, 0, 0, -1.0f, 0},
      {"a short damaged array: dents only, over its length", {{a, b, c}, {a, b, c}}, {{a, b, c}, {a + x3, b}}, true,
       0.03f / 5.0f, 0.03f, 1, 0, 1, -1.0f, 0},
  };
  for (const Case& k : cases) {
    // New filters are staged for each case and replace the previous list. The filters of earlier
    // cases stay in the scene as children of the car, but the measures no longer reach them
    // through `meshFilters`.
    std::vector<platform::Ref<platform::MeshFilter>> filters;
    for (const auto& verts : k.authored)
      filters.emplace_back(StagedMesh(*car, verts, k.triangles ? std::vector<int>{0, 1, 2} : std::vector<int>{}));
    damage->meshFilters = filters;
    damage->originalMeshData = MeshData(k.authored);
    damage->damagedMeshData = MeshData(k.damaged);
    EXPECT_NEAR(probe->DentMean(), k.dentMean, 1e-6f) << k.what;
    EXPECT_NEAR(probe->DentMax(), k.dentMax, 1e-6f) << k.what;
    EXPECT_EQ(probe->DeepestDentMeshIndex(), k.deepest) << k.what;
    EXPECT_EQ(probe->CountFlippedTriangles(total), k.flipped) << k.what;
    EXPECT_EQ(total, k.examined) << k.what;
    int pairs = -1;
    EXPECT_NEAR(probe->MaxSeamDisplacementMismatch(pairs), k.seam, 1e-6f) << k.what;
    EXPECT_EQ(pairs, k.pairs) << k.what;
    EXPECT_EQ(probe->LiveMeshDeltaMax(), 0.0f) << k.what;  // the live meshes still hold the authored vertices
  }

  // Profiles and drifts.
  const std::vector<float> two{0.1f, 0.4f}, three{0.1f, 0.4f, 0.0f}, other{0.3f, 0.1f};
  // Profiles of different length cannot be compared entry by entry; the answer is -1, the same as
  // for a missing profile, so a caller has to treat a negative drift as "not measured" and not as
  // a small one.
  EXPECT_EQ(VEXA_DamageProbe::ProfileMaxDrift(&two, &three), -1.0f);
  // Entry by entry the drifts are |0.1 - 0.3| = 0.2 and |0.4 - 0.1| = 0.3; the larger is returned.
  EXPECT_NEAR(VEXA_DamageProbe::ProfileMaxDrift(&two, &other), 0.3f, 1e-6f);
  EXPECT_EQ(VEXA_DamageProbe::ProfileMaxDrift(nullptr, &two), -1.0f);
  EXPECT_EQ(VEXA_DamageProbe::ProfileMax(&two), 0.4f);
  // The threshold itself does not count as dented: of 0.1, 0.4 and 0.0 just 0.4 lies above 0.1.
  EXPECT_EQ(VEXA_DamageProbe::ProfileDentedCount(&three, 0.1f), 1);
  const std::vector<Vector3> p2{a, b}, p1{a};
  // Here a length mismatch gives the largest float, unlike the -1 of the profiles, so a test for a
  // small drift fails on it.
  EXPECT_EQ(VEXA_DamageProbe::MaxVertexDrift(&p2, &p1), 3.4028235e38f);
  EXPECT_EQ(VEXA_DamageProbe::MaxVertexDrift(&p2, &p2), 0.0f);

  // Without a vehicle every measure is neutral.
  probe->car = nullptr;
  EXPECT_EQ(probe->DentMax(), 0.0f);
  EXPECT_EQ(probe->DeepestDentMeshIndex(), -1);
  EXPECT_TRUE(probe->LiveMeshDeltaProfile().empty());
}

// ---------------------------------------------------------------------------
// Crash staging

TEST(DamageProbeLane, TheLaneSearchReadsTheGroundBesideTheVehicle) {
  struct Case {
    const char* what;
    float carHeight;      // m above the ground under it
    // The span is the difference between the highest and lowest ground met along a lane. Raising
    // the far end by 0.5 is still accepted and by 0.8 is refused.
    float bumpPlus;       // m the ground 12 m ahead on the +15 side is raised
    float bumpMinus;      // the same on the -15 side
    float laneGround;     // top of the ground under both lanes
    bool groundAtWall;    // the lanes' ends stay for the wall
    bool placed;
    float laneX;          // of the lane found
    // The lane point keeps the car's height above its own ground: 0.3 m up over a lane whose
    // ground is at 0.2 gives 0.5.
    float laneY;
    // Height of the wall's centre, 1.75 m above the ground found where it stands: 0.5 + 1.75 =
    // 2.25 on the raised end. With no ground there it falls back to 1 m above the lane point.
    float wallY;
  };
  const Case cases[] = {
      {"flat ground: the +15 side", 0.0f, 0.0f, 0.0f, 0.0f, true, true, 15.0f, 0.0f, 1.75f},
      {"a 0.5 m span is accepted", 0.0f, 0.5f, 0.0f, 0.0f, true, true, 15.0f, 0.0f, 2.25f},
      {"a 0.8 m span on +15: the -15 side", 0.0f, 0.8f, 0.0f, 0.0f, true, true, -15.0f, 0.0f, 1.75f},
      {"both sides span 0.8 m: refused", 0.0f, 0.8f, 0.8f, 0.0f, true, false, 0.0f, 0.0f, 0.0f},
      {"0.3 m above its ground: 0.3 m above the lane's", 0.3f, 0.0f, 0.0f, 0.2f, true, true, 15.0f, 0.5f, 1.95f},
      {"no ground at the wall: it hangs 1 m above the lane", 0.0f, 0.0f, 0.0f, 0.0f, false, true, 15.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // A new runtime for each case, so ground, car and wall of the previous case cannot be hit by
    // this one's ground queries.
    platform::Runtime runtime;
    // Ground under the vehicle (its top at 0), each lane's first 11 m and,
    // 12 m ahead, the end where the wall stands.
    AddGroundBox(0.0f, 0.0f, 0.0f, {6.0f, 1.0f, 8.0f});
    std::vector<GameObject*> ends;
    for (float side : {15.0f, -15.0f}) {
      // This box covers z from -1 to 11 and the end box below covers 11 to 13, so they meet
      // without overlapping and the wall's place at z = 12 is on the end box alone.
      AddGroundBox(side, 5.0f, c.laneGround, {4.0f, 1.0f, 12.0f});
      ends.push_back(
          AddGroundBox(side, 12.0f, c.laneGround + (side > 0.0f ? c.bumpPlus : c.bumpMinus), {4.0f, 1.0f, 2.0f}));
    }
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.audio = false;
    vehicle_test::RegisterTestVehicle(kDamageProbeCar, options);
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle(kDamageProbeCar, {0.0f, c.carHeight, 0.0f});
    auto* probe = GameObject::Create("Probe")->AddComponent<VEXA_DamageProbe>();
    probe->car = car;
    // No frame is run in this test, so the positions just set have to be handed to the physics
    // scene before the ground queries can see them.
    platform::Physics::SyncTransforms();

    // The vehicle's own colliders are never ground.
    float under = -1.0f;
    // The query starts from the car's own position, so a hit on the body or wheels would show here
    // as a height other than 0.
    ASSERT_TRUE(probe->GroundYAt(car->transform().position(), under)) << c.what;
    EXPECT_FLOAT_EQ(under, 0.0f) << c.what;

    Vector3 lane;
    // The +15 side is tried first and `||` stops there when it succeeds, so -15 is reached just
    // when +15 was refused. `lane` is written by whichever call runs last.
    const bool placed = probe->TryPlaceLane(15.0f, lane) || probe->TryPlaceLane(-15.0f, lane);
    ASSERT_EQ(placed, c.placed) << c.what;
    if (!placed) {
      // A refused search leaves the zero vector behind, not the point of the side it rejected.
      EXPECT_EQ(lane, Vector3::zero()) << c.what;
      continue;
    }
    EXPECT_FLOAT_EQ(lane.x, c.laneX) << c.what;
    EXPECT_NEAR(lane.y, c.laneY, 1e-5f) << c.what;
    if (!c.groundAtWall) {
      // The ends go away after the lane has been found, because the search itself reads the ground
      // out to 12 m. What is tested is the wall's own fallback.
      for (GameObject* end : ends) end->SetActive(false);
      platform::Physics::SyncTransforms();
    }
    const Vector3 anchor = probe->WallAnchor(lane);
    EXPECT_NEAR(anchor.y, c.wallY, 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(anchor.z, lane.z + 12.0f) << c.what;

    // Nor is the wall, once it stands there.
    GameObject* wall = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
    // The wall is 4 m tall with its centre 1.75 m above the ground, so its foot is sunk 0.25 m and
    // leaves no gap under it.
    wall->transform().SetLocalScale({6.0f, 4.0f, 1.0f});
    wall->transform().SetPosition(anchor);
    // The probe has to know the wall to leave it out of its ground queries; otherwise the lookup
    // below would hit the wall's top.
    probe->wall = wall;
    platform::Physics::SyncTransforms();
    float atWall = -1.0f;
    // With the end box gone nothing but the wall is left at this spot, so the query has to report
    // no ground.
    EXPECT_EQ(probe->GroundYAt(lane + Vector3(0.0f, 0.0f, 12.0f), atWall), c.groundAtWall) << c.what;
    if (c.groundAtWall) {
      EXPECT_NEAR(atWall, c.wallY - 1.75f, 1e-5f) << c.what;
    }
  }
}

TEST_F(DamageProbeTest, ALaunchHoldsItsSpeedUntilFourMetresFromTheWallAndEndsOnTime) {
  struct Case {
    const char* what;
    float timeScale;
    float wallAhead;  // m
    // For the near wall the car starts about 12.37 m away and holds its speed until 4 m, so it
    // covers about 8.37 m at 14 m/s, roughly 0.6 s, before the extra frames.
    double minSeconds, maxSeconds;  // unscaled, the launch with its 10 frames
    bool coasts;      // the car gets within 4 m of the wall's centre
  };
  const Case cases[] = {
      {"a wall out of reach: 4 game seconds", 1.0f, 200.0f, 4.0, 4.4, false},
      {"a frozen clock: 4 x 4 + 5 unscaled seconds", 0.0f, 200.0f, 21.0, 21.4, false},
      {"a wall 12 m ahead: coasts in and stops there", 1.0f, 12.0f, 0.6, 3.0, true},
  };
  for (const Case& c : cases) {
    platform::Runtime runtime;
    AddGroundBox(0.0f, 0.0f, 0.0f, {500.0f, 1.0f, 500.0f});
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    vehicle_test::RegisterTestVehicle(kDamageProbeCar, options);
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle(kDamageProbeCar, {0.0f, 0.5f, 0.0f});
    // One second at normal speed lets the car settle on its suspension before the launch. The line
    // after the next puts it back to x = z = 0 but keeps the settled height, so the distances to
    // the wall are exact.
    runtime.RunFor(1.0);
    car->transform().SetPosition({0.0f, car->transform().position().y, 0.0f});
    auto* probe = GameObject::Create("Probe")->AddComponent<VEXA_DamageProbe>();
    probe->car = car;
    GameObject* wall = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
    wall->transform().SetLocalScale({6.0f, 4.0f, 1.0f});
    // The sideways offset makes the launch direction differ from the car's forward axis, so a
    // launch that simply drove along +Z would fail the velocity comparison.
    const Vector3 wallAt(3.0f, 1.75f, c.wallAhead);  // ahead and a little to the right
    wall->transform().SetPosition(wallAt);
    probe->wall = wall;
    platform::Physics::SyncTransforms();
    // The height difference to the wall is left out of the direction. For the near wall 14 m/s
    // splits into about 3.4 along X and 13.6 along Z.
    const Vector3 flat = Vector3(3.0f, 0.0f, c.wallAhead).normalized();
    int held = 0, coasting = 0;
    // The hook runs during the launch and compares the velocity as long as the flat distance
    // exceeds 4 m. Past that point the car coasts, and its speed is no longer checked.
    probe->onLaunchFrame = [&] {
      const Vector3 v = car->Rigid()->velocity();
      const Vector3 gap = wallAt - car->transform().position();
      if (Vector3(gap.x, 0.0f, gap.z).magnitude() > 4.0f) {
        EXPECT_EQ(v, flat * 14.0f) << c.what;
        ++held;
      } else {
        ++coasting;
      }
    };
    // Set after the settling, so the frozen case freezes the launch alone. At scale 0 the 4 game
    // seconds never pass and the launch has to end by its unscaled bound.
    platform::Time::SetTimeScale(c.timeScale);
    bool done = false;
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    // The lambda captures nothing and takes the probe and the flag as parameters on purpose:
    // parameters are kept in the coroutine's frame, while captures would live in the temporary
    // lambda, which is gone after this statement although the coroutine is still running.
    probe->StartCoroutine([](VEXA_DamageProbe& p, bool& end) -> platform::Coroutine {
      co_await p.Launch(14.0f);
      end = true;
    }(*probe, done));
    while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < 30.0) runtime.Frame();
    platform::Time::SetTimeScale(1.0f);
    const double took = platform::Time::realtimeSinceStartupAsDouble() - start;
    EXPECT_TRUE(done) << c.what;
    EXPECT_GE(took, c.minSeconds) << c.what;
    EXPECT_LE(took, c.maxSeconds) << c.what;
    // Guards against an empty pass: without enough held frames the velocity comparison inside the
    // hook would have proved nothing.
    EXPECT_GT(held, 10) << c.what;
    EXPECT_EQ(coasting > 0, c.coasts) << c.what;
    if (c.coasts) {
      EXPECT_LT(car->transform().position().z, c.wallAhead) << c.what;  // stopped at the wall, not through it
    }
  }
}

TEST_F(DamageProbeTest, OnlyTheCarHittingTheWallRaisesTheCrashMaximum) {
  AddGroundBox(0.0f, 0.0f, 0.0f, {200.0f, 1.0f, 200.0f});
  VEXA_CarController* car = SpawnPlayer({0.0f, 0.5f, 0.0f});
  vehicle_test::RegisterTestVehicle("OtherCar", {});
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("OtherCar", {30.0f, 0.5f, 0.0f});
  // With its top at 3 and a height of 3 the box stands on the ground as an obstacle, its near face
  // at z = 9.5 in front of the car's later starting point.
  GameObject* post = AddGroundBox(-30.0f, 10.0f, 3.0f, {6.0f, 3.0f, 1.0f});  // something else to hit
  rt().RunFor(1.5);
  VEXA_DamageProbe* probe = AddProbe();
  probe->car = car;
  GameObject* wall = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  wall->transform().SetLocalScale({6.0f, 4.0f, 1.0f});
  wall->transform().SetPosition({30.0f, 1.75f, 12.0f});
  probe->wall = wall;
  // The test listens for collisions without starting a whole run, so the listening has to begin
  // before the first impact and `RestoreAll` is called by hand at the end.
  probe->StartCoroutine(probe->SubscribeBus());

  // Another vehicle into the wall, and the car into the post: nothing counts.
  other->Rigid()->SetVelocity({0.0f, 0.0f, 14.0f});
  car->transform().SetPosition({-30.0f, 0.5f, 0.0f});
  car->Rigid()->SetVelocity({0.0f, 0.0f, 14.0f});
  // At 14 m/s the targets 10 and 12 m ahead are reached well within the two seconds, so a maximum
  // still at 0 means the hits were ignored, not missed.
  rt().RunFor(2.0);
  EXPECT_LT(other->transform().position().z, 12.0f);  // it did reach the wall
  EXPECT_LT(car->transform().position().z, 10.0f);
  EXPECT_EQ(probe->crashMaxScaledImpulse, 0.0f);

  // The car into the wall counts, as |impulse| / 7500.
  other->gameObject().SetActive(false);
  post->SetActive(false);
  // The rotation is reset too, since the hit on the post may have turned the car and it has to
  // meet the wall head on.
  car->transform().SetPositionAndRotation({30.0f, 0.5f, 0.0f}, platform::Quaternion::identity());
  car->Rigid()->SetVelocity({0.0f, 0.0f, 14.0f});
  rt().RunFor(2.0);
  // 0.5 of the scaled value stands for an impulse of at least 3750, the floor below which
  // `RecordCrashChecks` takes the crash as not having connected.
  EXPECT_GE(probe->crashMaxScaledImpulse, 0.5f);
  probe->RestoreAll();
}

// ---------------------------------------------------------------------------
// Check rules

TEST_F(DamageProbeTest, TheChecksJudgeStagedDamageStates) {
  // Both vehicles float without ground contact or are left alone for a few frames, and the damage
  // state is then written straight into the module, so the verdicts depend on the staged values.
  VEXA_CarController* car = SpawnPlayer({0.0f, 5.0f, 0.0f}, false);
  vehicle_test::RegisterTestVehicle("OtherCar", {});
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("OtherCar", {10.0f, 5.0f, 0.0f});
  rt().RunFrames(3);
  VEXA_DamageProbe* probe = AddProbe();
  probe->car = car;
  VEXA_Damage* damage = car->Damage().get();
  ASSERT_NE(damage, nullptr);

  struct Case {
    const char* what;
    float impulse;      // crashMaxScaledImpulse
    // Given as a fraction while `front` below is on the module's 0 to 100 scale: 0.85 before and
    // 85 now are the same health, which is no drop and fails. The comparison is with the health
    // before the crash, not with full health.
    float frontBefore;  // 0..1
    float front;        // 0..100, the zone now
    bool repaired, deformed;
    const char* check;
    bool pass;
    const char* detail;  // nullptr: not compared
  };
  const Case crashCases[] = {
      {"front 0.85 before and after", 1.0f, 0.85f, 85.0f, false, true, "front-zone-drops", false, "front=0.85"},
      {"front 0.85 to 0.6", 1.0f, 0.85f, 60.0f, false, true, "front-zone-drops", true, "front=0.6"},
      {"exactly the floor connects", 0.5f, 1.0f, 60.0f, false, true, "deformed-latched", true, "deformed=True"},
      {"a repaired flag unlatches", 0.5f, 1.0f, 60.0f, true, true, "deformed-latched", false, "deformed=True"},
      {"0.2 is below the floor", 0.2f, 1.0f, 60.0f, false, true, "crash-section-skipped", true,
       "the wall crash never delivered a qualifying impulse (max scaled impulse 0.200 vs the 0.5 processing floor) "
       "\u2014 skipped, not failed: front-zone-drops, rear-zone-intact, deformed-latched, zone-event-fired, "
       "damaged-event-fired, overall-ratio-positive, part-strength-drops (when parts exist), repaired-event-fired, "
       "load-restores-deform"},
  };
  for (const Case& c : crashCases) {
    // The results pile up across calls, so they are cleared before each case; otherwise the lookup
    // by name could find an earlier case's verdict and the count would be off.
    probe->results.clear();
    probe->crashMaxScaledImpulse = c.impulse;
    damage->zoneHealth = {c.front, 100.0f, 100.0f, 100.0f};
    damage->repaired = c.repaired;
    damage->deformed = c.deformed;
    probe->RecordCrashChecks(c.frontBefore);
    const auto* check = Find(*probe, c.check);
    ASSERT_NE(check, nullptr) << c.what;
    EXPECT_EQ(check->pass, c.pass) << c.what << ": " << check->detail;
    if (c.detail != nullptr) {
      EXPECT_EQ(check->detail, c.detail) << c.what;
    }
    // A crash that connects gives six results on this vehicle. Below the floor a single skip
    // stands in for them and is recorded as a pass, so a weak impact does not fail a run.
    EXPECT_EQ(probe->results.size(), c.impulse >= 0.5f ? 6u : 1u) << c.what;
  }

  // A repair that leaves the module pending, then one that finished.
  probe->crashConnected = false;
  // The zones are full in both rounds, so the `repaired` flag alone decides: full health with a
  // repair still pending is not yet a finished repair.
  damage->zoneHealth = {100.0f, 100.0f, 100.0f, 100.0f};
  for (const bool repaired : {false, true}) {
    probe->results.clear();
    damage->repaired = repaired;
    probe->RecordRepairChecks();
    ASSERT_EQ(Names(*probe), std::vector<std::string>{"repair-restores"});
    EXPECT_EQ(probe->results[0].pass, repaired);
  }

  // A load within 0.005 of the saved front passes, 0.02 away fails.
  for (const auto& [front, pass] : {std::pair{80.5f, true}, std::pair{82.0f, false}}) {
    probe->results.clear();
    damage->zoneHealth = {front, 100.0f, 100.0f, 100.0f};
    probe->RecordLoadChecks(0.8f);
    ASSERT_EQ(probe->results.size(), 1u);
    EXPECT_EQ(probe->results[0].name, "load-restores-zones");
    EXPECT_EQ(probe->results[0].pass, pass) << front;
  }

  // A first wheel that cannot deflate (not live) fails; a live one passes.
  QuorvaneGames::VEXA_WheelCollider* wheel = car->AllWheelColliders().front().get();
  ASSERT_NE(wheel, nullptr);
  for (const bool live : {false, true}) {
    probe->results.clear();
    // The live flag has to be set before `Deflate`, because a wheel that is not live ignores the
    // call and the check then finds it still inflated.
    wheel->SetIsLive(live);
    wheel->Deflate();
    probe->RecordDeflationCheck(wheel);
    EXPECT_EQ(probe->results[0].pass, live) << probe->results[0].detail;
    // Undoes the deflation so the next round starts from an inflated wheel and its verdict comes
    // from its own `Deflate`.
    wheel->Inflate();
  }

  // The counters count the probe's car only.
  probe->zoneEvents = probe->damagedEvents = probe->repairedEvents = 0;
  // One event of each kind comes from the other vehicle and two from the probe's car, so a counter
  // that ignored the sender would read 3.
  for (VEXA_CarController* vehicle : {other, car, car}) {
    probe->OnZone(vehicle, VEXA_DamageZone::Front, 0.5f);
    probe->OnDamaged(vehicle);
    probe->OnRepaired(vehicle);
  }
  EXPECT_EQ(probe->zoneEvents, 2);
  EXPECT_EQ(probe->damagedEvents, 2);
  EXPECT_EQ(probe->repairedEvents, 2);
}

// ---------------------------------------------------------------------------
// Whole runs

TEST_F(DamageProbeTest, WithoutAPlayerVehicleWithDamageTheRunFailsSetupAndSwitchesNothingOff) {
  struct Case {
    const char* what;
    bool vehicle, damage;
  };
  const Case cases[] = {{"no player vehicle", false, false}, {"a player vehicle without damage", true, false}};
  for (const Case& c : cases) {
    // A runtime of its own for each case leaves the scene manager without the previous case's
    // player vehicle.
    platform::Runtime runtime;
    AddGroundBox(0.0f, 0.0f, 0.0f, {60.0f, 1.0f, 60.0f});
    const Stations stations = AddStations();
    VEXA_CarController* car = c.vehicle ? SpawnPlayer({0.0f, 0.5f, 0.0f}, true, c.damage) : nullptr;
    runtime.RunFrames(2);
    VEXA_DamageProbe* probe = AddProbe();
    // The capture has to be in place before `RunAll`, as it is later searched for the run's
    // closing line.
    platform_test::LogCapture log;
    probe->RunAll();
    // The budget sections take a few physics steps before the set-up.
    for (int i = 0; i < 50 && probe->budgetOverridesCaptured; ++i) runtime.Frame();
    EXPECT_FALSE(probe->budgetOverridesCaptured) << c.what;
    ASSERT_FALSE(probe->results.empty()) << c.what;
    // The set-up failure is the last result because the budget sections have already recorded
    // theirs; nothing after the set-up runs.
    EXPECT_EQ(probe->results.back().name, "setup") << c.what;
    EXPECT_FALSE(probe->results.back().pass) << c.what;
    EXPECT_EQ(probe->results.back().detail, "No player vehicle with VEXA_Damage in scene.") << c.what;
    EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_DamageProbe: DONE allPass=False -> ")) << c.what;
    // The early end must leave both stations as they were: the active one still on, the inactive
    // one still off.
    EXPECT_TRUE(stations.station->activeSelf()) << c.what;
    EXPECT_FALSE(stations.gate->activeSelf()) << c.what;
    EXPECT_EQ(GameObject::Find(VEXA_DamageProbe::WallName), nullptr) << c.what;
    if (car != nullptr) {
      EXPECT_TRUE(car->canControl) << c.what;
    }
  }
}

TEST_F(DamageProbeTest, ALanelessRunSkipsTheCrashAndStartsOneRunAtATime) {
  // Ground under the vehicle only: neither side has a runway.
  AddGroundBox(0.0f, 0.0f, 0.0f, {5.0f, 1.0f, 7.0f});
  VEXA_CarController* car = SpawnPlayer({0.0f, 0.5f, 0.0f});
  rt().RunFor(1.0);
  const Vector3 start = car->transform().position();
  VEXA_DamageProbe* probe = AddProbe();
  int launchFrames = 0;
  // Launches before the solver section, whose later launches still run
  // from the lane point.
  probe->onLaunchFrame = [&] {
    if (Find(*probe, "xpbd-legacy-liveness") == nullptr) ++launchFrames;
  };
  platform_test::LogCapture log;
  // Two calls in the same frame and a third one frame later: the run has to mark itself as started
  // at once, not when its coroutine first gets on. One closing line and one report below prove the
  // extra calls were dropped.
  probe->RunAll();
  probe->RunAll();
  rt().Frame();
  probe->RunAll();
  RunUntilGivenBack(*probe, 900.0);
  ASSERT_FALSE(probe->budgetOverridesCaptured);
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_DamageProbe: DONE "), 1u);
  EXPECT_EQ(ReportCount(), 1u);

  // With no lane accepted the launch point still gets a value, 15 m along +X from the car, and
  // later sections use it. It must therefore not be read as a sign that a lane exists.
  EXPECT_FALSE(probe->crashEnvironmentSupported);
  // The set-up follows the budget sections' few physics steps, in which the
  // resting vehicle may sink by a hair.
  EXPECT_LT(Vector3::Distance(probe->launchLanePos, start + Vector3(15.0f, 0.0f, 0.0f)), 1e-3f);
  EXPECT_EQ(launchFrames, 0);
  const auto* skipped = Find(*probe, "crash-section-skipped");
  ASSERT_NE(skipped, nullptr);
  EXPECT_TRUE(skipped->pass);
  EXPECT_EQ(skipped->detail,
            "no usable crash lane (no consistent ground for a 12 m runway at +/-15 m of the vehicle) \u2014 skipped, "
            "not failed: front-zone-drops, rear-zone-intact, deformed-latched, zone-event-fired, damaged-event-fired, "
            "overall-ratio-positive, part-strength-drops (when parts exist), repaired-event-fired, "
            "load-restores-deform");
  // The budget sections come first; the mechanics section follows the crash
  // section whether it ran or not, and the solver section follows it with
  // the legacy crash skipped too.
  std::vector<std::string> expected = probes_test::kDamageProbeBudgetChecks;
  expected.insert(expected.end(), {"crash-section-skipped", "repair-restores", "load-restores-zones", "deflation-persists"});
  expected.insert(expected.end(), probes_test::kDamageMechanicsChecks.begin(),
                  probes_test::kDamageMechanicsChecks.end());
  expected.push_back("xpbd-legacy-liveness");
  const std::vector<std::string> names = Names(*probe);
  // Has to hold before the next line, which builds a range from the first `expected.size()` names.
  // The solver section may add more names after these, so just the leading part is compared.
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(expected.size())), expected);
  const auto* legacy = Find(*probe, "xpbd-legacy-liveness");
  ASSERT_NE(legacy, nullptr);
  EXPECT_TRUE(legacy->pass);
  // `rfind` with position 0 can match at the very start only, so this is a prefix test; the rest
  // of the text is left open.
  EXPECT_EQ(legacy->detail.rfind("SKIPPED (recorded, not asserted) \u2014 no usable crash lane", 0), 0u) << legacy->detail;
}

TEST_F(DamageProbeTest, AThrowingCrashSectionIsReportedAndEverythingIsGivenBack) {
  struct Case {
    const char* what;
    bool stored;  // a value under the car's key before the run
    bool disable;  // disable the probe in the crash instead of throwing
  };
  const Case cases[] = {
      {"throw, stored damage kept", true, false},
      {"throw, no stored damage", false, false},
      {"disabled mid-crash", true, true},
  };
  for (const Case& c : cases) {
    platform::Runtime runtime;
    AddGroundBox(0.0f, 0.0f, 0.0f, {100.0f, 1.0f, 100.0f});
    const Stations stations = AddStations();
    VEXA_CarController* car = SpawnPlayer({0.0f, 0.5f, 0.0f});
    runtime.RunFor(1.0);
    QuorvaneGames::VEXA_Input* input = car->Inputs().get();
    ASSERT_NE(input, nullptr);
    // The two flags are given opposite values, so a give-back that wrote one fixed value to both
    // would be caught.
    input->applyBrakeOnDisable = true;
    input->applyHandBrakeOnDisable = false;
    const std::string key = VEXA_Damage::StoreKey(car->Damage()->saveName);
    ASSERT_FALSE(key.empty());
    if (c.stored) {
      // The text is no real damage record on purpose: the run has to put back the stored string as
      // it was, without needing to understand it.
      ASSERT_TRUE(platform::Prefs::SetString(key, "the user's damage"));
    }

    VEXA_DamageProbe* probe = AddProbe();
    bool inCrash = false;
    probe->onLaunchFrame = [&] {
      inCrash = true;
      // Checked from inside the launch, the one moment that shows the station is really switched
      // off during the crash and not merely on again at the end.
      EXPECT_FALSE(stations.station->activeSelf()) << c.what;
      // The exception leaves the hook inside the launch, so it has to travel up through the
      // awaiting coroutines to the section's handler.
      if (!c.disable) throw std::runtime_error("launch hook failed");
    };
    platform_test::LogCapture log;
    probe->RunAll();
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    // The disabling case leaves the loop after the first launch frame, with the run still in
    // progress; the throwing cases stay until the run has given back.
    while (probe->budgetOverridesCaptured && !(c.disable && inCrash) &&
           platform::Time::realtimeSinceStartupAsDouble() - start < 60.0)
      runtime.Frame();
    if (c.disable) {
      ASSERT_TRUE(inCrash) << c.what;
      // No frame runs between this call and the flag check below, so the give-back has to happen
      // inside `SetEnabled` itself and not in a later coroutine step.
      probe->SetEnabled(false);
    }
    ASSERT_FALSE(probe->budgetOverridesCaptured) << c.what;
    runtime.Frame();

    EXPECT_EQ(GameObject::Find(VEXA_DamageProbe::WallName), nullptr) << c.what;
    EXPECT_TRUE(stations.station->activeSelf()) << c.what;
    EXPECT_FALSE(stations.gate->activeSelf()) << c.what;  // inactive before, inactive after
    EXPECT_TRUE(car->canControl) << c.what;
    EXPECT_TRUE(input->applyBrakeOnDisable) << c.what;
    EXPECT_FALSE(input->applyHandBrakeOnDisable) << c.what;
    // Works both ways: a stored value must survive, and where nothing was stored the run must not
    // leave a key of its own behind.
    EXPECT_EQ(platform::Prefs::HasKey(key), c.stored) << c.what;
    if (c.stored) {
      EXPECT_EQ(platform::Prefs::GetString(key), "the user's damage") << c.what;
    }
    if (c.disable) {
      // A run cut short gives back what it took but writes neither a report nor a closing line, so
      // the checks on the thrown section further down do not apply to it.
      EXPECT_EQ(ReportCount(), 0u) << c.what;
      EXPECT_FALSE(log.Contains(platform::LogKind::Log, "VEXA_DamageProbe: DONE")) << c.what;
      continue;
    }
    const auto* threw = Find(*probe, "section-threw");
    ASSERT_NE(threw, nullptr) << c.what;
    EXPECT_FALSE(threw->pass);
    // The detail has to carry both the name of the section that failed and the exception's own
    // text, since the report is where a reader would look for the cause.
    EXPECT_NE(threw->detail.find("crash-repair-section threw"), std::string::npos) << threw->detail;
    EXPECT_NE(threw->detail.find("launch hook failed"), std::string::npos) << threw->detail;
    EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_DamageProbe: DONE allPass=False -> ")) << c.what;
    // The final repair still ran after the section that threw.
    EXPECT_TRUE(car->Damage()->repaired) << c.what;
  }
}

}  // namespace
