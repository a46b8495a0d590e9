// The traffic spawner: its pool cloned inactive and shuffled at wake, the
// repeating check and its ring of candidates, the activation rules (spacing,
// lane classes, no-spawn zones, the camera's facing, the cap), the parking of
// cars behind the camera and beyond the radius, following the camera, and a
// newer spawner replacing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficCar.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/traffic/traffic_scene.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Ref;
using platform::Vector3;

// Drives the traffic spawner over lanes laid out along x, with distances chosen so that the
// expected cars can be worked out by hand. At wake the spawner clones its templates into an
// inactive pool; a repeating check then gathers the waypoints between closeRadius and radius and
// activates pooled cars on them, while Update parks those that fall outside. Lanes must be listed
// by the registry before a check can find them, so a test builds its lanes first and refreshes the
// registry after. Settings that matter at wake are made on a spawner that is still inactive.
class MvtTrafficSpawnerTest : public traffic_test::TrafficTest {
 protected:
  // A template of class `classIndex`, never woken, lifted onto its wheels
  // when a clone is activated on a waypoint at ground level.
  static MVT_CarController* Template(int classIndex = 0) {
    MVT_CarController* car = MVT_TrafficCar::Build(MVT_TrafficCar::Classes()[static_cast<std::size_t>(classIndex)],
                                                   {0, 0, -150}, Quaternion::identity(), false);
    // Adds the template's own height and 5 cm of clearance, so that a clone put on a waypoint at y
    // = 0 does not start with its wheels in the ground.
    car->spawnPositionOffset = {0, car->transform().position().y + 0.05f, 0};
    return car;
  }
  // A spawner at the origin that stays where it is, with a pool of `amount`
  // clones of a sedan template; woken when `wake`.
  static MVT_TrafficSpawner* Spawner(int amount, bool wake = true) {
    GameObject* g = GameObject::Create("Spawner");
    // Inactive until its pool is described, because the clones are made at wake from the entries
    // present then.
    g->SetActive(false);
    auto* s = g->AddComponent<MVT_TrafficSpawner>();
    s->followType = MVT_TrafficSpawner::FollowType::Off;
    // Without this the ring would start at zero after enabling instead of at the inner radius most
    // tests count on.
    s->ignoreCloseRadiusOnEnable = false;
    s->trafficVehicles.push_back({Ref<MVT_CarController>(Template()), amount});
    // With `wake` false the caller can still change settings and must activate the object itself.
    if (wake) g->SetActive(true);
    return s;
  }
  // A lane along +x at z = `z` from x = `from`, one waypoint every `step` m.
  static MVT_Lane* LaneX(float z, float from, float step, int count) {
    std::vector<Vector3> points;
    // From 10 with a step of 20 the waypoints lie at 10, 30, 50 and so on.
    for (int i = 0; i < count; ++i) points.push_back({from + step * static_cast<float>(i), 0.0f, z});
    return MVT::CreateNewLaneWithWaypoints(points, 1.5f, 50.0f);
  }
  // Counts by each object's own active flag and passes over empty references.
  static int Active(const MVT_TrafficSpawner& s) {
    return static_cast<int>(std::count_if(s.spawnedTrafficVehicles.begin(), s.spawnedTrafficVehicles.end(),
                                          [](const auto& c) { return c && c->gameObject().activeSelf(); }));
  }
  static platform::Camera* MainCamera(const Vector3& at, const Vector3& forward) {
    GameObject* g = GameObject::Create("Camera");
    // The tag is what lets Camera::main() find this camera.
    g->SetTag("MainCamera");
    g->transform().SetPosition(at);
    g->transform().SetForward(forward);
    return g->AddComponent<platform::Camera>();
  }
  // Places pooled car `i` at `at` facing +x and activates it directly.
  static MVT_CarController* Place(MVT_TrafficSpawner& s, std::size_t i, const Vector3& at, bool active = true) {
    MVT_CarController* car = s.spawnedTrafficVehicles[i].get();
    // A yaw of 90 degrees turns the car's forward from +z to +x, the direction of the lanes.
    car->transform().SetPositionAndRotation(at, Quaternion::Euler(0, 90, 0));
    car->gameObject().SetActive(active);
    return car;
  }
};

TEST_F(MvtTrafficSpawnerTest, WakeClonesThePoolInactiveAtTheOriginShuffledByTheSeededSource) {
  GameObject* g = GameObject::Create("Spawner");
  g->SetActive(false);
  auto* s = g->AddComponent<MVT_TrafficSpawner>();
  s->isNight = true;
  // The entry without a template contributes no car despite its amount of 4, so the pool holds 3 +
  // 2 = 5.
  s->trafficVehicles = {{Ref<MVT_CarController>(Template(0)), 3},
                        {Ref<MVT_CarController>(), 4},
                        {Ref<MVT_CarController>(Template(2)), 2}};
  // Predicts the shuffle by drawing one key per car from the same seed and sorting the indexes by
  // key. The seed is set again before the wake so that the spawner draws the same five values.
  platform::Random::InitState(90);
  std::vector<float> keys;
  for (int i = 0; i < 5; ++i) keys.push_back(platform::Random::value());
  std::vector<int> order(5);
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps equal keys in their original order, so the prediction has one definite
  // result.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  platform::Random::InitState(90);
  g->SetActive(true);

  ASSERT_EQ(s->spawnedTrafficVehicles.size(), 5u);
  const GameObject* container = GameObject::Find("MVT_TrafficVehiclesContainer");
  ASSERT_NE(container, nullptr);
  for (std::size_t i = 0; i < 5; ++i) {
    const MVT_CarController* car = s->spawnedTrafficVehicles[i].get();
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->gameObject().activeSelf());
    EXPECT_EQ(car->transform().parent(), &container->transform());
    // The template stands at z = -150, so a clone at the origin has not kept its position.
    EXPECT_EQ(car->transform().position(), Vector3());
    EXPECT_TRUE(car->isNight);
    // Before the shuffle, indexes 0 to 2 are clones of the first template and 3 and 4 of the
    // second, so an order value of 3 expects class 2.
    const auto expected = order[i] < 3 ? MVT_TrafficCar::Classes()[0].type : MVT_TrafficCar::Classes()[2].type;
    EXPECT_EQ(car->vehicleType, expected) << "pool index " << i;
  }
}

TEST_F(MvtTrafficSpawnerTest, TheFirstCheckRunsAfterFortyMillisecondsThenEveryPeriod) {
  SetStep(0.01f);
  LaneX(0, 100, 20, 3);
  Registry();
  MVT_TrafficSpawner* s = Spawner(1, false);
  // Despite its name the value works as a period in seconds: 2 gives checks at about 0.04, 2.04
  // and 4.04 s.
  s->checkTrafficPerSecond = 2;
  s->radius = 200.0f;
  s->maximumActiveVehicles = 0;  // the checks only gather candidates
  s->gameObject().SetActive(true);
  std::vector<float> runs;
  // 450 frames of 0.01 s are 4.5 s, which takes in three checks and ends well before a fourth at
  // 6.04 s.
  for (int frame = 0; frame < 450; ++frame) {
    Steps(1);
    // A filled list marks a frame in which a check ran. The list is emptied after every frame so
    // that one check is not counted again.
    if (!s->waypointsInRadius.empty()) runs.push_back(platform::Time::time());
    s->waypointsInRadius.clear();
  }
  ASSERT_EQ(runs.size(), 3u);
  // The tolerance is a little more than one frame, as a check can only run on a frame boundary.
  EXPECT_NEAR(runs[0], 0.04f, 0.011f);
  EXPECT_NEAR(runs[1], 2.04f, 0.011f);
  EXPECT_NEAR(runs[2], 4.04f, 0.011f);
}

TEST_F(MvtTrafficSpawnerTest, TheRingFollowsTheRadiusAndAnInnerRadiusAboveItLeavesNoCandidate) {
  LaneX(0, 10, 20, 15);  // waypoints at 10, 30, ... 290 m
  Registry();
  MVT_TrafficSpawner* s = Spawner(1);
  s->maximumActiveVehicles = 0;
  s->radius = 200.0f;
  Steps(1);
  // The automatic inner radius is half the outer one, here 200 / 2.
  EXPECT_EQ(s->closeRadius, 100.0f);
  s->GetClosestWaypoints();
  EXPECT_EQ(s->waypointsInRadius.size(), 5u);  // 110 to 190 m
  s->autoCalculateCloseRadius = false;
  // An inner radius above the outer one is lowered to it in the next frame, so 250 becomes 200 and
  // the ring has no width left.
  s->closeRadius = 250.0f;
  Steps(1);
  EXPECT_EQ(s->closeRadius, 200.0f);
  s->GetClosestWaypoints();
  EXPECT_TRUE(s->waypointsInRadius.empty());
}

TEST_F(MvtTrafficSpawnerTest, RightAfterEnablingCandidatesStartAtZeroAndTheSpacingStillHolds) {
  LaneX(0, 5, 10, 4);  // waypoints at 5, 15, 25, 35 m
  Registry();
  MVT_TrafficSpawner* s = Spawner(4, false);
  s->ignoreCloseRadiusOnEnable = true;
  s->radius = 60.0f;
  // The cap, the pool and the waypoints are all four, so the spacing is what limits the number of
  // active cars.
  s->maximumActiveVehicles = 4;
  s->gameObject().SetActive(true);
  // Three steps of 0.02 s reach 0.06 s, past the first check at 0.04 s.
  Steps(3);  // the first check has run
  EXPECT_EQ(s->closeRadius, 0.0f);
  EXPECT_FALSE(s->autoCalculateCloseRadius);
  EXPECT_GE(Active(*s), 1);
  for (const auto& a : s->spawnedTrafficVehicles) {
    for (const auto& b : s->spawnedTrafficVehicles) {
      if (a != b && a->gameObject().activeSelf() && b->gameObject().activeSelf()) {
        // Neighbouring waypoints are 10 m apart, so two cars on neighbours would fail; one
        // waypoint left free between them gives 20 m.
        EXPECT_GE(Vector3::Distance(a->transform().position(), b->transform().position()), 14.0f);
      }
    }
  }
  // About 1.1 s later the start phase is over and the inner radius is calculated again, 60 / 2 =
  // 30.
  Steps(static_cast<int>(1.1f / 0.02f) + 1);
  EXPECT_TRUE(s->autoCalculateCloseRadius);
  EXPECT_EQ(s->closeRadius, 30.0f);
}

TEST_F(MvtTrafficSpawnerTest, ACheckNeverActivatesMoreThanTheCap) {
  // Eleven lanes 20 m apart offer far more candidates than the cap allows, and the nearest
  // waypoint at 130 m lies just outside the inner radius of 125 m.
  for (int row = 0; row <= 10; ++row) LaneX(-100.0f + 20.0f * static_cast<float>(row), 130, 20, 6);
  Registry();
  MVT_TrafficSpawner* s = Spawner(6);
  s->radius = 250.0f;
  s->maximumActiveVehicles = 3;
  // This car is 80 m away, inside the radius and so not parked, and it counts towards the cap. The
  // check may therefore add two more cars, not three.
  Place(*s, 0, {0, 0.6f, -80});  // activated before the check, out of the ring
  Steps(3);
  EXPECT_EQ(Active(*s), 3);
}

TEST_F(MvtTrafficSpawnerTest, RefusedCarsStayInactiveAndTheirPushIsDropped) {
  struct Row {
    const char* what;
    bool laneRefuses;
    bool zone;
  };
  const Row rows[] = {{"a lane that refuses its class", true, false}, {"inside a zone", false, true}};
  for (const Row& row : rows) {
    // Each row needs a world of its own, otherwise the lane, the zone and the spawner of the row
    // before would still take part.
    Fresh();
    Ground();
    MVT_Lane* lane = LaneX(0, 100, 20, 2);
    // The pool holds only a sedan, so refusing that one class is enough to refuse the car.
    lane->supportedSedan = !row.laneRefuses;
    if (row.zone) {
      GameObject* z = GameObject::Create("Zone");
      // The zone covers x from 80 to 140 and with it both waypoints, at 100 and 120 m. With a
      // radius of 150 the ring starts at 75, so they are still candidates.
      z->transform().SetPosition({110, 0, 0});
      z->AddComponent<MVT_DontSpawnAround>()->radius = 30.0f;
    }
    Registry();
    MVT_TrafficSpawner* s = Spawner(1);
    s->radius = 150.0f;
    Steps(3);
    MVT_CarController* car = s->spawnedTrafficVehicles[0].get();
    EXPECT_FALSE(car->gameObject().activeSelf()) << row.what;
    // A current waypoint shows that the check took this car and placed it before refusing it; a
    // car that was never picked would also be inactive.
    EXPECT_NE(car->currentWaypoint.get(), nullptr) << row.what << ": it was placed all the same";
    // Turned off so that no later check moves or parks the car while it is woken by hand.
    s->SetEnabled(false);
    const Vector3 placed = car->transform().position();
    car->gameObject().SetActive(true);
    Steps(2);
    // The car is now active and free to move, so a push left over from the refused placement would
    // show as speed.
    EXPECT_LT(car->Rigid()->velocity().magnitude(), 1.0f) << row.what << ": the push was kept";
    // Activation lifts the car by its spawn offset, so that offset is added to the place where it
    // was left.
    EXPECT_LT(Vector3::Distance(car->transform().position(), placed + car->spawnPositionOffset), 0.2f) << row.what;
  }
}

TEST_F(MvtTrafficSpawnerTest, TheFacingTestIsSkippedWithoutAMainCamera) {
  LaneX(0, -120, 20, 1);  // behind the spawner's +z facing as much as ahead
  Registry();
  MVT_TrafficSpawner* s = Spawner(1);
  s->radius = 200.0f;
  s->dontSpawnBehindCamera = true;
  Steps(3);
  EXPECT_EQ(Active(*s), 1);
  // With a camera facing +x, a car at -x is behind it and refused.
  Fresh();
  Ground();
  LaneX(0, -120, 20, 1);
  Registry();
  MainCamera({0, 5, 0}, {1, 0, 0});
  s = Spawner(1);
  // The camera is assigned before the first step and so before the first check, which tests the
  // facing against it.
  s->mainCamera = Ref<platform::Camera>(platform::Camera::main());
  s->radius = 200.0f;
  s->dontSpawnBehindCamera = true;
  Steps(3);
  EXPECT_EQ(Active(*s), 0);
}

TEST_F(MvtTrafficSpawnerTest, CarsBehindTheCameraAndBeyondTheRadiusAreParked) {
  SetStep(0.05f);
  Registry();
  MVT_TrafficSpawner* s = Spawner(4);
  s->mainCamera = Ref<platform::Camera>(MainCamera({0, 5, 0}, {1, 0, 0}));
  s->disableVehiclesBehindCamera = true;
  s->distanceToDisable = 50.0f;
  s->radius = 150.0f;
  // With a cap of zero the check can park cars but activates none, so the active flags below
  // depend only on the parking rules.
  s->maximumActiveVehicles = 0;
  LaneX(0, 100, 20, 1);  // one candidate, so the check runs its loop
  // The lane was made after the registry's first refresh, so the registry has to gather again
  // before the check can see its waypoint.
  MVT_SceneManager::Instance()->UpdateEverything();
  // The cars are placed and checked between frames, level with the spawner.
  MVT_CarController* near = Place(*s, 0, {-49, 0, 0});
  MVT_CarController* far = Place(*s, 1, {-60, 0, 0});
  MVT_CarController* at = Place(*s, 2, {150, 0, 0});
  MVT_CarController* beyond = Place(*s, 3, {151, 0, 0});
  // Spawner and cars share one height, so the distance is the difference in x alone. Even a small
  // offset in height would put the car at exactly 150 m beyond the radius.
  s->transform().SetPosition({0, near->transform().position().y, 0});
  for (MVT_CarController* car : {far, at, beyond})
    car->transform().SetPosition({car->transform().position().x, near->transform().position().y, 0});
  // Both are called directly and no frame runs, so physics cannot move the cars off their exact
  // distances.
  s->Update();
  s->Check();
  EXPECT_TRUE(near->gameObject().activeSelf()) << "49 m behind";
  EXPECT_FALSE(far->gameObject().activeSelf()) << "60 m behind";
  EXPECT_TRUE(at->gameObject().activeSelf()) << "exactly at the radius";
  EXPECT_FALSE(beyond->gameObject().activeSelf()) << "beyond the radius";
  // Beyond the radius is parked every frame, whatever the settings.
  s->disableVehiclesBehindCamera = false;
  beyond->gameObject().SetActive(true);
  beyond->transform().SetPosition({151, near->transform().position().y, 0});
  // No check follows this time, so Update alone has to park the car.
  s->Update();
  EXPECT_FALSE(beyond->gameObject().activeSelf());
}

TEST_F(MvtTrafficSpawnerTest, EachFollowTypePlacesTheSpawner) {
  platform::Camera* camera = MainCamera({10, 5, 20}, {1, 0, 1});
  MVT_TrafficSpawner* s = Spawner(1);
  s->mainCamera = Ref<platform::Camera>(camera);
  s->transform().SetPosition({-3, 0, -3});
  Steps(1);
  EXPECT_EQ(s->transform().position(), Vector3(-3, 0, -3)) << "Off";
  // The spawner becomes a child of the camera and takes over its position, leaving its own earlier
  // place at (-3, 0, -3).
  s->followType = MVT_TrafficSpawner::FollowType::ParentCamera;
  Steps(1);
  EXPECT_EQ(s->transform().parent(), &camera->transform());
  EXPECT_LT(Vector3::Distance(s->transform().position(), camera->transform().position()), 1e-4f);
  s->followType = MVT_TrafficSpawner::FollowType::FollowCamera;
  camera->transform().SetPosition({30, 5, 0});
  Steps(1);
  // Changing from ParentCamera to FollowCamera must also release the parent; from then on the
  // position and facing are copied.
  EXPECT_EQ(s->transform().parent(), nullptr);
  EXPECT_LT(Vector3::Distance(s->transform().position(), Vector3(30, 5, 0)), 1e-4f);
  // A dot product of two unit directions close to 1 means they point the same way.
  EXPECT_GT(Vector3::Dot(s->transform().forward(), camera->transform().forward()), 0.9999f);
}

TEST_F(MvtTrafficSpawnerTest, ANewerSpawnerDestroysTheOldOneWhosePoolStaysInTheContainer) {
  Registry();
  MVT_TrafficSpawner* first = Spawner(2);
  Steps(1);
  ASSERT_EQ(Registry()->spawner.get(), first);
  // Holds a pooled car by reference so that it can be checked after its spawner is gone.
  const Ref<MVT_CarController> pooled = first->spawnedTrafficVehicles[0];
  MVT_TrafficSpawner* second = Spawner(1);
  Steps(2);
  EXPECT_EQ(Registry()->spawner.get(), second);
  // Both spawners carry the same name, so finding the second one shows that the first has left the
  // scene.
  EXPECT_EQ(GameObject::Find("Spawner"), &second->gameObject());
  ASSERT_TRUE(pooled);
  // The clones hang below the container and not below the spawner, which is why destroying the
  // spawner does not take them along.
  EXPECT_EQ(pooled->transform().parent()->gameObject().name(), "MVT_TrafficVehiclesContainer");
}

TEST_F(MvtTrafficSpawnerTest, TheAuthoringEditTurnsAnEmptyAmountIntoTen) {
  MVT_TrafficSpawner* s = Spawner(0, false);
  s->trafficVehicles.push_back({Ref<MVT_CarController>(), 7});
  // Only an amount of zero is replaced. The entry of 7 keeps its amount even though it has no
  // template.
  s->OnAuthoringEdit();
  EXPECT_EQ(s->trafficVehicles[0].amount, 10);
  EXPECT_EQ(s->trafficVehicles[1].amount, 7);
}

}  // namespace
