// Level of detail on the shared test car: the levels by camera distance and
// factor, what each level switches off, the return to the states recorded at
// wake, the force flags, no main camera, and the player's mesh groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lod_group.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;

// Apart from the factor test, the tests build a car from the "LodCar" template, place a camera on
// the z axis, step some frames and then compare the module's level with the flags read back from
// the car's parts. The car has no gravity, so it stays where it was spawned and the camera
// position alone sets the distance.
class LodTest : public core_test::VehicleTest {
 protected:
  // The scene manager is requested before a car is spawned; the player test later fetches it
  // through Existing() and expects the first car to be its active vehicle.
  LodTest() { VEXA_SceneManager::Instance(); }

  // The test car (no gravity, at `at`) with a level of detail, a wheel blur
  // and one mesh group; `dress` runs on the template.
  VEXA_CarController* Spawn(Vector3 at = {}, float lodFactor = 1.0f,
                            std::function<void(GameObject& root)> dress = {}) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    // The lambda holds copies of the factor and of dress, so it does not depend on this call's
    // arguments still being alive when the template is built.
    vehicle_test::RegisterTestVehicle("LodCar", options, [lodFactor, dress](GameObject& root) {
      GameObject* addOns = &root.GetComponentInChildren<VEXA_OtherAddons>(true)->gameObject();
      GameObject::Create("WheelBlur", &addOns->transform())->AddComponent<VEXA_WheelBlur>();
      GameObject::Create("LOD", &root.transform())->AddComponent<VEXA_Lod>()->lodFactor = lodFactor;
      auto* group = GameObject::Create("Meshes", &root.transform())->AddComponent<platform::LODGroup>();
      // Two levels without renderers are enough, because the tests read only which level is forced
      // and not what is drawn.
      group->SetLODs({platform::LOD{0.5f, {}}, platform::LOD{0.1f, {}}});
      // Runs last, so dress can find and override the parts added above.
      if (dress) dress(root);
    });
    return vehicle_test::SpawnTestVehicle("LodCar", at);
  }
  platform::Camera* MainCamera(Vector3 at) {
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    go->transform().SetPosition(at);
    return go->AddComponent<platform::Camera>();
  }
  static VEXA_Lod* Lod(VEXA_CarController* car) { return car->gameObject().GetComponentInChildren<VEXA_Lod>(true); }
  static platform::LODGroup* Group(VEXA_CarController* car) {
    return car->gameObject().GetComponentInChildren<platform::LODGroup>(true);
  }

  // What the level switched, read off the car.
  struct Switched {
    // For wheels and exhaust tips, true means that all of them are on, while false says only that
    // at least one is off.
    bool aligned, skids, particles, exhausts, blur, audio;
  };
  static Switched Read(VEXA_CarController* car) {
    Switched s{true, true, car->Particles()->enabled(), true, car->OtherAddonsManager()->WheelBlur()->enabled(),
               car->Audio()->enabled()};
    for (const auto& w : car->AllWheelColliders()) {
      s.aligned = s.aligned && w->alignWheels;
      s.skids = s.skids && w->drawSkid;
    }
    // A car without tips would leave this flag true at any level, which is why the level test
    // first asserts that the module found some.
    for (VEXA_Exhaust* tip : car->gameObject().GetComponentsInChildren<VEXA_Exhaust>(true))
      s.exhausts = s.exhausts && tip->enabled();
    return s;
  }
  // Audio has its own argument because it stays on one level longer: at level 1 the other five are
  // off and audio is still enabled, from level 2 it is off too. Levels 2 and 3 read the same here,
  // so only currentLODLevel tells them apart.
  static void Expect(const Switched& s, bool full, bool audio) {
    EXPECT_EQ(s.aligned, full);
    EXPECT_EQ(s.skids, full);
    EXPECT_EQ(s.particles, full);
    EXPECT_EQ(s.exhausts, full);
    EXPECT_EQ(s.blur, full);
    EXPECT_EQ(s.audio, audio);
  }
};

TEST_F(LodTest, TheFactorScalesTheReachOfFullDetail) {
  VEXA_Lod lod;
  struct Case {
    float lodFactor, F;
  };
  // The expected values clamp lodFactor to 0.1..1 and map it linearly to 0.5..1.5. For 0.8 that is
  // (0.8 - 0.1) / 0.9 + 0.5, about 1.278; 0 and 2 lie outside the range and give the same results
  // as 0.1 and 1.
  for (const Case& c : {Case{0.1f, 0.5f}, Case{1.0f, 1.5f}, Case{0.8f, 0.7f / 0.9f + 0.5f}, Case{0.0f, 0.5f},
                        Case{2.0f, 1.5f}}) {
    lod.lodFactor = c.lodFactor;
    EXPECT_NEAR(lod.LODFactor(), c.F, 1e-6f) << c.lodFactor;
  }
}

TEST_F(LodTest, EachLevelSwitchesItsModulesAndFullDetailRestoresThem) {
  VEXA_CarController* car = Spawn();
  platform::Camera* camera = MainCamera({0.0f, 0.0f, 10.0f});
  Steps(2);
  VEXA_Lod* lod = Lod(car);
  ASSERT_EQ(lod->currentLODLevel, 0);
  ASSERT_FALSE(lod->exhausts.empty());
  Expect(Read(car), true, true);
  struct Case {
    float distance;
    int level;
    bool full, audio;
  };
  // lodFactor 1: the levels change at 75, 90 and 112.5 m.
  const Case cases[] = {{85.0f, 1, false, true},  {100.0f, 2, false, false}, {120.0f, 3, false, false},
                        {74.0f, 0, true, true},   {200.0f, 3, false, false}, {10.0f, 0, true, true},
                        {89.0f, 1, false, true}, {112.0f, 2, false, false}, {113.0f, 3, false, false}};
  // The changes lie at 50, 60 and 75 m times the factor 1.5. The order jumps both ways, for
  // instance from 120 m (level 3) to 74 m (level 0) and straight out to 200 m, so restoring and
  // switching off are both tested across several levels at once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    camera->transform().SetPosition({0.0f, 0.0f, c.distance});
    Steps(1);  // a jump of several levels applies in one frame
    EXPECT_EQ(lod->currentLODLevel, c.level);
    Expect(Read(car), c.full, c.audio);
  }
}

TEST_F(LodTest, TheRecordedStatesWinOverLaterChangesByOtherParts) {
  VEXA_CarController* car = Spawn({}, 1.0f, [](GameObject& root) {
    root.GetComponentInChildren<VEXA_Particles>(true)->SetEnabled(false);  // off as authored
  });
  platform::Camera* camera = MainCamera({0.0f, 0.0f, 10.0f});
  // The states must be recorded before drawSkid changes below, otherwise false would be the
  // recorded value and the check for true would fail.
  Steps(2);
  VEXA_WheelCollider* wheel = car->AllWheelColliders()[0].get();
  wheel->drawSkid = false;  // another part's choice after wake
  // 85 m is level 1, which already switches skids off; the return to 10 m then writes the recorded
  // states back.
  camera->transform().SetPosition({0.0f, 0.0f, 85.0f});
  Steps(1);
  camera->transform().SetPosition({0.0f, 0.0f, 10.0f});
  Steps(1);
  EXPECT_TRUE(wheel->drawSkid) << "the recorded value wins";
  EXPECT_FALSE(car->Particles()->enabled()) << "disabled at wake stays disabled";
  EXPECT_TRUE(car->Audio()->enabled());
}

TEST_F(LodTest, ASmallFactorBringsTheLevelsCloser) {
  VEXA_CarController* car = Spawn({}, 0.1f);
  platform::Camera* camera = MainCamera({});
  VEXA_Lod* lod = Lod(car);
  struct Case {
    float distance;
    int level;
  };
  // Factor 0.1 gives 0.5, so the changes come at 25, 30 and 37.5 m, a third of the distances at
  // factor 1. The cases bracket each change by 0.1 m on both sides.
  for (const Case& c : {Case{24.9f, 0}, Case{25.1f, 1}, Case{29.9f, 1}, Case{30.1f, 2}, Case{37.4f, 2},
                        Case{37.6f, 3}}) {
    camera->transform().SetPosition({0.0f, 0.0f, c.distance});
    Steps(1);
    EXPECT_EQ(lod->currentLODLevel, c.level) << c.distance;
  }
}

TEST_F(LodTest, TheForceFlagsAndAMissingCameraDecideTheLevel) {
  VEXA_CarController* car = Spawn();
  platform::Camera* camera = MainCamera({0.0f, 0.0f, 10.0f});
  VEXA_Lod* lod = Lod(car);
  struct Case {
    bool first, latest;
    float distance;
    int level;
  };
  // With both flags set the first level wins over the latest. The single flags are paired with a
  // distance that would give the opposite level, and the last case clears both so that 200 m
  // decides again.
  for (const Case& c : {Case{false, true, 10.0f, 3}, Case{true, true, 10.0f, 0}, Case{true, false, 200.0f, 0},
                        Case{false, false, 200.0f, 3}}) {
    lod->forceToFirstLevel = c.first;
    lod->forceToLatestLevel = c.latest;
    camera->transform().SetPosition({0.0f, 0.0f, c.distance});
    Steps(1);
    EXPECT_EQ(lod->currentLODLevel, c.level) << c.first << c.latest << c.distance;
  }
  // Without a main camera every vehicle is at level 0.
  platform::DestroyImmediate(&camera->gameObject());
  // The last case left the car at level 3, so this step has to bring it back to 0 and not merely
  // keep it there.
  Steps(1);
  EXPECT_EQ(lod->currentLODLevel, 0);
  Expect(Read(car), true, true);
}

TEST_F(LodTest, ThePlayersMeshGroupsAreHeldAtTheMostDetailedLevel) {
  VEXA_CarController* first = Spawn();
  // 300 m is far beyond the last change at 112.5 m, so a forced level 0 cannot come from the
  // distance.
  MainCamera({0.0f, 0.0f, 300.0f});
  Steps(2);
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  ASSERT_EQ(manager->activePlayerVehicle.get(), first);
  EXPECT_TRUE(Lod(first)->lodGroupsForced);
  EXPECT_EQ(Group(first)->forcedLOD(), 0) << "at any distance";
  // Another vehicle becomes the player's: the first one's groups go back to
  // automatic selection in the next frame.
  VEXA_CarController* second = Spawn({10.0f, 0.0f, 0.0f});
  manager->activePlayerVehicle = second;
  Steps(1);
  EXPECT_EQ(Group(first)->forcedLOD(), -1);
  EXPECT_FALSE(Lod(first)->lodGroupsForced);
  EXPECT_EQ(Group(second)->forcedLOD(), 0);
  // Disabling the module releases them.
  Lod(second)->SetEnabled(false);
  // No frame runs after the call above, so the release has to happen within SetEnabled itself.
  EXPECT_EQ(Group(second)->forcedLOD(), -1);
}

TEST_F(LodTest, ReloadReturnsToFullDetail) {
  VEXA_CarController* car = Spawn();
  MainCamera({0.0f, 0.0f, 200.0f});
  Steps(2);
  VEXA_Lod* lod = Lod(car);
  ASSERT_EQ(lod->currentLODLevel, 3);
  // The checks below read the result before another frame runs, since the camera is still 200 m
  // away and that distance selects level 3.
  lod->Reload();
  EXPECT_EQ(lod->currentLODLevel, 0);
  EXPECT_EQ(lod->currentLODLevel_Old, 0);
  Expect(Read(car), true, true);
}

}  // namespace
