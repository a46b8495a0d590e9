// The AI driver: path geometry and speed planning, the control law in
// scripted states, stuck recovery, the input-setting takeover, brake zones
// through real triggers, the missing navigation mesh, and whole laps of the
// AI demo car on a baked ground.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoAICar.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/VEXA_AIBrakeZone.h"
#include "vexa/drivers/VEXA_AIDynamicObstacleAvoidance.h"
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/resources.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/drivers/ai_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

// Runs before the AI driver in every physics step: writes the telemetry the
// driver reads (the vehicle root recomputes it after the driver).
class DriveScript : public platform_test::Probe {
  // Priority -20 sorts ahead of -11, the value AllocationBracket uses to sit beside the driver, so
  // a speed written here is the one the driver reads in the same step.
  PLATFORM_TYPE(DriveScript, platform_test::Probe, "Tests.AIDriveScript", -20)
 public:
  using Probe::Probe;
};

// Public, so the tables of cases can arrange and check through it.
class AITest : public core_test::VehicleTest {
 public:
  // Registers the demo car's template, which Spawn looks up by name. The lap test calls this again
  // by hand after it replaces the runtime.
  void SetUp() override { VEXA_DemoAICar::Register(); }
  using core_test::VehicleTest::Steps;

  // A car held in place (kinematic) unless `free`; its driver's record is read back.
  VEXA_CarController& Spawn(Vector3 at = {0.0f, 0.5f, 0.0f}, Quaternion heading = Quaternion::identity(),
                            bool free = false) {
    car_ = VEXA_DemoCar::Spawn(VEXA_DemoAICar::TemplateName, at, heading);
    // A kinematic body stays where it was put, so distances to waypoints and zones keep their
    // worked values while a script feeds the driver a made-up speed.
    if (!free) car_->Rigid()->SetIsKinematic(true);
    ai_ = VEXA_DemoAICar::AI(*car_);
    return *car_;
  }
  VEXA_CarController& car() { return *car_; }
  VEXA_AI& ai() { return *ai_; }
  const VEXA_Inputs& record() { return *ai_->inputs; }

  // A flat navigation mesh at height y (no physical ground).
  static void BakeFlat(float y = 0.0f) {
    platform::NavMeshSourceGeometry geometry;
    geometry.AddQuad({0.0f, y, 0.0f}, 400.0f, 400.0f);
    // ASSERT_TRUE leaves just this helper on failure. The calling test carries on, so a failed
    // bake is reported here and may show again as a car without a path.
    ASSERT_TRUE(platform::NavMesh::Bake(geometry));
  }
  // A static ground box (top at y = 0) and the navigation mesh baked from the scene.
  static void BakeGround() { drivers_test::BakeGround(); }
  // Writes the vehicle's speed (km/h) before every step of the driver.
  void HoldSpeed(float kmh) {
    // The script object is made once per test and later calls only swap its callback. Whoever
    // destroys that object must also set script_ to null, or the next call writes to a dead
    // component.
    if (script_ == nullptr) {
      script_ = GameObject::Create("Script")->AddComponent<DriveScript>("script");
      script_->recordSteps = false;
    }
    // The callback holds `this` and reads car_ at each step, so it follows the latest Spawn. The
    // speed itself is copied in.
    script_->onFixedUpdate = [this, kmh](platform_test::Probe&) { car_->speed = kmh; };
  }
  VEXA_AIWaypointsContainer& Route(const std::vector<Vector3>& points, const std::vector<float>& speeds = {}) {
    VEXA_AIWaypointsContainer* route = VEXA_DemoAICar::CreateRoute("Route", points, speeds);
    // Needs a spawned car, since the route is attached to its driver. The returned reference lets
    // a test change or destroy single waypoints afterwards.
    ai_->waypointsContainer = platform::Ref<VEXA_AIWaypointsContainer>(route);
    return *route;
  }
  VEXA_AIBrakeZone& Zone(Vector3 center, Vector3 size, float targetSpeed, const char* name = "Zone") {
    GameObject* object = GameObject::Create(name);
    object->transform().SetPosition(center);
    auto* box = object->AddComponent<platform::BoxCollider>();
    // As a trigger, the box reports overlaps without pushing the car away.
    box->SetIsTrigger(true);
    box->SetSize(size);
    auto* zone = object->AddComponent<VEXA_AIBrakeZone>();
    zone->targetSpeed = targetSpeed;
    return *zone;
  }

  // Spawn sets car_ and ai_, and the accessors dereference them unchecked, so a test must spawn
  // before it calls car(), ai(), record() or Route(). A second Spawn points them at the new car.
  VEXA_CarController* car_ = nullptr;
  VEXA_AI* ai_ = nullptr;
  DriveScript* script_ = nullptr;
};

// ---------------------------------------------------------------------------
// Path geometry and speed planning

TEST_F(AITest, BendRadiusByModel) {
  Spawn();
  struct Case {
    const char* name;
    VEXA_AI::CornerSpeedModel model;
    Vector3 p0, p1, p2;
    float radius;
  };
  using M = VEXA_AI::CornerSpeedModel;
  // A right angle with legs of 20 m has a hypotenuse of 28.284 m, and half of that is the 14.142 m
  // circle through the three points. On a straight the legacy model gives half the first leg: 30 m
  // gives 15 m, while 6 m would give 3 m and is raised to 5 m.
  const Case cases[] = {
      {"straight, curvature", M::Curvature, {0, 0, 0}, {0, 0, 30}, {0, 0, 60}, 1000.0f},
      {"straight, legacy: a / 2", M::Legacy, {0, 0, 0}, {0, 0, 30}, {0, 0, 60}, 15.0f},
      {"straight, legacy, short leg: at least 5", M::Legacy, {0, 0, 0}, {0, 0, 6}, {0, 0, 12}, 5.0f},
      {"waypoints 0.05 m apart", M::Curvature, {0, 0, 0}, {0, 0, 0.05f}, {0.05f, 0, 0.05f}, 1000.0f},
      {"waypoints 0.05 m apart, legacy", M::Legacy, {0, 0, 0}, {0, 0, 0.05f}, {0.05f, 0, 0.05f}, 1000.0f},
      {"right angle, equal legs, curvature", M::Curvature, {0, 0, 0}, {0, 0, 20}, {20, 0, 20}, 14.142f},
      {"right angle, equal legs, legacy", M::Legacy, {0, 0, 0}, {0, 0, 20}, {20, 0, 20}, 14.142f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ai().cornerSpeedModel = c.model;
    // Starting at 2 rather than 0 shows that the call adds the leg from p0 to p1 to the running
    // distance: with a 30 m leg it must end at 32.
    float travelled = 2.0f;
    EXPECT_NEAR(ai().GetRadiusAtPoint(travelled, c.p0, c.p1, c.p2), c.radius, 0.01f);
    EXPECT_NEAR(travelled, 2.0f + Vector3::Distance(c.p0, c.p1), 1e-4f);
  }
}

TEST_F(AITest, WithoutGroundedWheelsBothGripsAreTheRoadGrip) {
  // Twenty metres up with no ground baked, no wheel can touch anything, and the kinematic body
  // does not fall during the two steps.
  Spawn({0.0f, 20.0f, 0.0f});
  Steps(2);
  const VEXA_AI::Grip grip = ai().GetGroundedGrip();
  EXPECT_FLOAT_EQ(grip.lateral, 1.1f);
  EXPECT_FLOAT_EQ(grip.longitudinal, 1.1f);
}

TEST_F(AITest, WaypointLookAheadOnARouteOfNullEntriesIsTheVehicleItself) {
  Spawn({3.0f, 0.5f, 4.0f});
  VEXA_AIWaypointsContainer& route = Route({{0, 0, 10}, {0, 0, 20}, {0, 0, 30}});
  // Destroying the waypoint objects leaves three entries in the list that refer to nothing. The
  // route is therefore not empty, and the look-ahead has to skip each entry instead of testing the
  // size alone.
  for (auto& waypoint : route.waypoints) platform::DestroyImmediate(&waypoint->gameObject());
  const Vector3 point = ai().GetWaypointLookAheadPoint(50.0f);
  EXPECT_EQ(point, car().transform().position());
}

TEST_F(AITest, WaypointLookAheadWalksTheRouteAndWraps) {
  Spawn();
  Route({{0, 0.5f, 20}, {20, 0.5f, 20}, {20, 0.5f, 0}});
  ai().currentWaypointIndex = 0;
  // Distance is measured from the car at the origin. 10 m ends halfway to the first waypoint; 30 m
  // uses up that 20 m leg and goes 10 m along the next one, to x = 10.
  EXPECT_NEAR(Vector3::Distance(ai().GetWaypointLookAheadPoint(10.0f), {0, 0.5f, 10}), 0.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Distance(ai().GetWaypointLookAheadPoint(30.0f), {10, 0.5f, 20}), 0.0f, 1e-4f);
  // Past the last waypoint the route goes on to the first one...
  const float back = 10.0f / std::sqrt(2.0f);  // 10 m along the closing leg toward the first waypoint
  // The three legs take 60 m of the 70. The last 10 m run diagonally from (20, 0) toward (0, 20),
  // which is 7.07 m on each axis, so the point is about (12.93, 7.07).
  EXPECT_NEAR(Vector3::Distance(ai().GetWaypointLookAheadPoint(70.0f), {20 - back, 0.5f, back}), 0.0f, 1e-3f);
  // ...unless the AI stops at the end.
  ai().stopAtEnd = true;
  // The same 70 m is now cut off at the last waypoint, and the 10 m left over are dropped.
  EXPECT_NEAR(Vector3::Distance(ai().GetWaypointLookAheadPoint(70.0f), {20, 0.5f, 0}), 0.0f, 1e-4f);
}

TEST_F(AITest, PlannedSpeedHonoursWaypointSpeedsWithinTheScan) {
  Spawn();
  ai().waypointReachThreshold = 25.0f;
  const float mu = 1.1f;
  // No bend ahead: the straight-road cap.
  Route({{0, 0.5f, 30}, {0, 0.5f, 60}, {0, 0.5f, 90}});
  ai().stopAtEnd = true;
  ai().currentWaypointIndex = 0;
  // A straight counts as a bend of 1000 m radius, so the cap is sqrt(1.1 * 9.81 * 1000), about
  // 103.9 m/s. Stopping at the end keeps the closing leg, which would be a sharp turn back, out of
  // the plan.
  EXPECT_NEAR(ai().GetSolverSpeedAhead(36.0f, mu, mu), std::sqrt(1.1f * 9.81f * 1000.0f), 0.01f);
  // A 30 km/h waypoint 30 m ahead.
  ai().waypointsContainer->waypoints[0]->targetSpeed = 30.0f;
  // The car may arrive faster than the waypoint's speed by what it can brake off on the way. The
  // braking distance is 30 m less the 25 m reach threshold, so 5 m: sqrt(69.4 + 97.1) is about
  // 12.9 m/s, or 46 km/h.
  const float expected = std::sqrt(std::pow(30.0f / 3.6f, 2.0f) + 2.0f * 0.9f * mu * 9.81f * 5.0f);
  EXPECT_NEAR(ai().GetSolverSpeedAhead(36.0f, mu, mu), expected, 1e-3f);
  // 40 m ahead it lies beyond a 36 m scan.
  ai().waypointsContainer->waypoints[0]->transform().SetPosition({0, 0.5f, 40});
  // The scan compares the full 40 m with its 36 m. With the threshold taken off first, 15 m would
  // still be in range and the 30 km/h limit would apply.
  EXPECT_NEAR(ai().GetSolverSpeedAhead(36.0f, mu, mu), std::sqrt(1.1f * 9.81f * 1000.0f), 0.01f);
}

TEST_F(AITest, APathOfManyCornersGrowsTheBufferOnTheFirstRefresh) {
  // A slalom: walls from alternate sides force a corner at each wall end.
  platform::NavMeshSourceGeometry geometry;
  geometry.AddQuad({0.0f, 0.0f, 100.0f}, 40.0f, 240.0f);
  // Each wall is 32 m wide on a strip 40 m wide. Centred at x = -4 it covers -20 to 12, at x = 4
  // it covers -12 to 20, so the 8 m gap changes sides every 10 m.
  for (int i = 0; i < 20; ++i)
    geometry.AddBox({i % 2 == 0 ? -4.0f : 4.0f, 1.0f, 5.0f + static_cast<float>(i) * 10.0f}, {32.0f, 2.0f, 1.0f});
  ASSERT_TRUE(platform::NavMesh::Bake(geometry));
  Spawn({0.0f, 0.5f, -10.0f});
  ai().behaviour = VEXA_AI::BehaviourType::ChaseTarget;
  ai().target = platform::Ref<GameObject>(GameObject::Create("Target"));
  ai().target->transform().SetPosition({0.0f, 0.0f, 215.0f});
  ASSERT_EQ(ai().cornersBuffer.size(), 16u);
  Steps(1);
  platform::NavMeshAgent* agent = ai().Agent();
  ASSERT_TRUE(agent->hasPath());
  // With no buffer the call still returns the number of corners, which gives a count independent
  // of the driver's own buffer.
  const int corners = agent->GetCornersNonAlloc(nullptr, 0);
  // These bounds guard the expected size: 16 doubled twice is 64, which leaves room to spare for
  // 32 to 63 corners. If a change to the mesh moves the count out of this range, the slalom needs
  // adjusting, not the driver.
  ASSERT_GE(corners, 32);
  ASSERT_LT(corners, 64);
  EXPECT_EQ(ai().cornersBuffer.size(), 64u);
  EXPECT_EQ(ai().cornersCount, corners);
  // A second refresh on the same path must find the same corners and leave the buffer at its size.
  EXPECT_EQ(ai().RefreshCornersBuffer(), corners);
  EXPECT_EQ(ai().cornersBuffer.size(), 64u);
}

// ---------------------------------------------------------------------------
// Control law

TEST_F(AITest, ControlsInDrivenStates) {
  struct Case {
    const char* name;
    // Called after the mesh is baked and the car spawned, but before the speed script exists, so a
    // case may remove the mesh, change settings or enter a zone by hand.
    std::function<void(AITest&)> arrange;  // after spawning at the origin, facing +z
    float speed;                           // km/h held
    int steps;
    std::function<void(AITest&, const VEXA_Inputs&)> check;
  };
  auto straight = [](AITest& t) { t.Route({{0, 0.5f, 100}, {0, 0.5f, 200}, {0, 0.5f, 300}}); };
  // The full stop shared by several cases. Brake is compared with maxBrake rather than 1, and some
  // cases lower maxBrake to 0.7 or 0.6 so that a fixed full brake would fail.
  auto hold = [](AITest& t, const VEXA_Inputs& r) {
    EXPECT_EQ(r.steerInput, 0.0f);
    EXPECT_EQ(r.throttleInput, 0.0f);
    EXPECT_EQ(r.brakeInput, t.ai().maxBrake);
    EXPECT_EQ(r.handbrakeInput, 0.0f);
  };
  const Case cases[] = {
      {"no navigation mesh: no path", [](AITest& t) {
         platform::NavMesh::RemoveAllNavMeshData();
         t.ai().maxBrake = 0.7f;
         t.Route({{0, 0.5f, 100}});
       }, 40.0f, 3, hold},
      {"stopNow", [&](AITest& t) {
         straight(t);
         t.ai().maxBrake = 0.6f;
         t.ai().Stop();
       }, 40.0f, 3, hold},
      {"route of null entries", [](AITest& t) {
         for (auto& w : t.Route({{0, 0.5f, 100}, {0, 0.5f, 200}}).waypoints) platform::DestroyImmediate(&w->gameObject());
       }, 40.0f, 3, hold},
      {"bend with a lower planned speed at 20 km/h: no brake", [](AITest& t) {
         // With so little grip the bend is good for very little: legs of 30 m give a radius of
         // 21.2 m, and sqrt(0.02 * 9.81 * 21.2) is about 2 m/s, or 7 km/h. The car is thus over
         // its plan at 20 km/h, yet may only lift off the throttle.
         t.ai().roadGrip = 0.02f;
         t.Route({{0, 0.5f, 30}, {30, 0.5f, 30}});
       }, 20.0f, 30, [](AITest& t, const VEXA_Inputs& r) {
         EXPECT_LT(t.ai().GetSolverSpeedAhead(36.0f, 0.02f, 0.02f) * 3.6f, 20.0f);
         EXPECT_EQ(r.throttleInput, 0.0f);
         EXPECT_EQ(r.brakeInput, 0.0f);
       }},
      {"brake zone 40 at 60 km/h", [&](AITest& t) {
         straight(t);
         // The zone is handed over directly, so these cases test the control law without relying
         // on trigger events.
         t.ai().EnteredBrakeZone(&t.Zone({0, 0, 0}, {10, 4, 10}, 40.0f));
       }, 60.0f, 3, [](AITest& t, const VEXA_Inputs& r) {
         EXPECT_EQ(r.throttleInput, 0.0f);
         EXPECT_GE(r.brakeInput, 0.5f * t.ai().maxBrake);
       }},
      {"brake zone 10 at 15 km/h", [&](AITest& t) {
         straight(t);
         t.ai().maxBrake = 0.8f;
         t.ai().EnteredBrakeZone(&t.Zone({0, 0, 0}, {10, 4, 10}, 10.0f));
       }, 15.0f, 3, [](AITest& t, const VEXA_Inputs& r) {
         EXPECT_EQ(r.throttleInput, 0.0f);
         // A small excess, 15 against 10 km/h, gives exactly half of maxBrake: 0.4 here. The
         // previous case, 20 km/h over, sets half as its lower bound.
         EXPECT_FLOAT_EQ(r.brakeInput, 0.5f * t.ai().maxBrake);
       }},
      {"a disabled zone is forgotten", [&](AITest& t) {
         straight(t);
         VEXA_AIBrakeZone& zone = t.Zone({0, 0, 0}, {10, 4, 10}, 10.0f);
         t.ai().EnteredBrakeZone(&zone);
         // The zone stays entered but is switched off before the first step. At 15 km/h its limit
         // of 10 would brake the car, so throttle above zero proves that the limit is gone.
         zone.SetEnabled(false);
       }, 15.0f, 3, [](AITest& t, const VEXA_Inputs& r) {
         EXPECT_FALSE(t.ai().currentBrakeZone);
         EXPECT_EQ(r.brakeInput, 0.0f);
         EXPECT_GT(r.throttleInput, 0.0f);
       }},
      {"FollowTarget 4 m from the point behind the target", [](AITest& t) {
         t.ai().behaviour = VEXA_AI::BehaviourType::FollowTarget;
         t.ai().target = platform::Ref<GameObject>(GameObject::Create("Leader"));
         // The car aims for a point 5 m behind the leader: 9 - 5 leaves the 4 m in the case's
         // name, close enough to stop.
         t.ai().target->transform().SetPosition({0, 0.5f, 9});
       }, 10.0f, 3, [&](AITest& t, const VEXA_Inputs& r) {
         EXPECT_TRUE(t.ai().stopNow);
         hold(t, r);
         t.ai().Resume();
         // Resume clears stopNow, but the next step measures the same 4 m and sets it again.
         t.Steps(1);
         EXPECT_TRUE(t.ai().stopNow) << "Resume does not last while following";
         hold(t, t.record());
       }},
      {"ChaseTarget against a target without a body", [](AITest& t) {
         t.ai().behaviour = VEXA_AI::BehaviourType::ChaseTarget;
         t.ai().target = platform::Ref<GameObject>(GameObject::Create("Quarry"));
         t.ai().target->transform().SetPosition({10, 0, 40});
       }, 30.0f, 2, [](AITest& t, const VEXA_Inputs&) {
         const Vector3 destination = t.ai().Agent()->destination();
         // A target without a body has no velocity to aim ahead of, so the destination is its
         // exact position.
         EXPECT_EQ(destination, Vector3(10, 0, 40));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Baked afresh for every case, because the first case throws the mesh away.
    BakeFlat();
    Spawn();
    c.arrange(*this);
    HoldSpeed(c.speed);
    Steps(c.steps);
    c.check(*this, record());
    // Clears the whole scene, so no old car, zone or route reaches the next case.
    for (GameObject* root : platform::Runtime::Current().activeScene().GetRootGameObjects())
      platform::DestroyImmediate(root);
    // The script object was among the destroyed roots. Null makes HoldSpeed build a new one.
    script_ = nullptr;
  }
}

TEST_F(AITest, AtThirtyKmhTheBendBrakesOnlyWithADemandOfAtLeastPointThree) {
  BakeFlat();
  Spawn();
  ai().roadGrip = 0.02f;
  Route({{0, 0.5f, 30}, {30, 0.5f, 30}});
  HoldSpeed(30.0f);
  // Counts the steps with braking, since a driver that kept the brake at zero would pass every
  // check inside the loop.
  int braked = 0;
  for (int i = 0; i < 60; ++i) {
    Steps(1);
    const float brake = record().brakeInput;
    EXPECT_TRUE(brake == 0.0f || brake >= 0.3f) << brake;
    if (brake > 0.0f) {
      ++braked;
      EXPECT_EQ(record().throttleInput, 0.0f);
    }
  }
  EXPECT_GT(braked, 0);
}

TEST_F(AITest, AvoidanceSteerBlendsInAboveItsDeadZone) {
  const struct {
    float avoidance;
    // On a straight route the driver's own steering is zero, so the recorded value is the
    // avoidance share alone. It is twice the input, 0.3 giving 0.6, while 0.05 lies inside the
    // dead zone and adds nothing.
    float added;
  } cases[] = {{0.0f, 0.0f}, {0.05f, 0.0f}, {0.3f, 0.6f}, {-0.3f, -0.6f}};
  BakeFlat();
  Spawn();
  Route({{0, 0.5f, 100}, {0, 0.5f, 200}, {0, 0.5f, 300}});
  HoldSpeed(40.0f);
  auto* avoidance = ai().GetComponent<VEXA_AIDynamicObstacleAvoidance>();
  ASSERT_NE(avoidance, nullptr);
  avoidance->brakeInput = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.avoidance);
    avoidance->steerInput = c.avoidance;
    Steps(1);
    EXPECT_NEAR(record().steerInput, c.added, 1e-5f);
  }
}

TEST_F(AITest, StuckAtWalkingPaceTheAIBacksOutForOneAndAHalfSeconds) {
  BakeFlat();
  Spawn();
  ASSERT_EQ(car().Gearbox()->transmissionType, VEXA_Gearbox::TransmissionType::Automatic);
  Route({{0, 0.5f, 100}, {0, 0.5f, 200}, {0, 0.5f, 300}});
  ai().maxThrottle = 0.5f;
  script_ = GameObject::Create("Script")->AddComponent<DriveScript>("script");
  script_->recordSteps = false;
  // 1 km/h forward, or backward once a reverse gear is in.
  script_->onFixedUpdate = [this](platform_test::Probe&) { car_->speed = car_->direction == 1 ? 1.0f : -1.0f; };
  // 100 steps of 0.02 s only reach the 2 s limit. The wait must go past it, so the 101st step is
  // the one that starts the recovery.
  Steps(100);  // 2.00 s of throttle 0.5
  EXPECT_FLOAT_EQ(record().throttleInput, 0.5f);
  EXPECT_FALSE(ai().reverseNow);
  Steps(1);  // past 2 s: the recovery starts
  EXPECT_TRUE(ai().reverseNow);
  // The recovery sets reverseNow by itself, and ScriptReverse must still report that no script
  // asked for it.
  EXPECT_FALSE(ai().ScriptReverse());
  int reversingSteps = 0;
  int step = 0;
  // The limit of 200 steps, 4 s, ends the loop even if the recovery does not.
  for (; ai().reverseNow && step < 200; ++step) {
    Steps(1);
    if (car().reversingNow && ai().reverseNow) {
      ++reversingSteps;
      // The AI turns on inverseThrottleBrakeOnReverse, so the pedals trade places in reverse: full
      // brake in the record is what drives the car backward.
      EXPECT_EQ(record().brakeInput, 1.0f);
      EXPECT_EQ(record().throttleInput, 0.0f);
    }
  }
  // 1.5 s is 75 steps, and the tolerance of 0.03 s allows one step either way.
  EXPECT_NEAR(static_cast<float>(step) * 0.02f, 1.5f, 0.03f);
  EXPECT_GT(reversingSteps, 0) << "the gearbox engaged reverse";
  Steps(100);
  EXPECT_EQ(car().direction, 1) << "forward again";
  EXPECT_FALSE(ai().aiSelectedReverse);
}

// ---------------------------------------------------------------------------
// Enable and disable

TEST_F(AITest, EnablingTakesOverTheSteerSpeedsAndSwitchesAndDisablingRestoresThem) {
  BakeFlat();
  Spawn();
  // The driver took over when it was spawned. It has to let go first, so that the values written
  // below count as the car's own settings and are saved on the next enable.
  ai().SetEnabled(false);
  EXPECT_FALSE(car().externalControl);
  VEXA_Input& stage = *car().Inputs();
  auto& axles = car().AxleManager()->Axles;
  ASSERT_EQ(axles.size(), 2u);
  axles[0]->steerSpeed = 0.7f;
  axles[1]->steerSpeed = 1.3f;
  // The first three switches get the opposite of what the takeover imposes, so each must change
  // and later change back. The limiter's value under the AI depends on the wheels instead.
  stage.autoReverse = true;
  stage.inverseThrottleBrakeOnReverse = false;
  stage.counterSteering = true;
  stage.steeringLimiter = true;

  ai().SetEnabled(true);
  EXPECT_TRUE(car().externalControl);
  EXPECT_EQ(axles[0]->steerSpeed, 10.0f);
  EXPECT_EQ(axles[1]->steerSpeed, 10.0f);
  EXPECT_FALSE(stage.autoReverse);
  EXPECT_TRUE(stage.inverseThrottleBrakeOnReverse);
  EXPECT_FALSE(stage.counterSteering);
  EXPECT_EQ(stage.steeringLimiter, stage.HasSolverSteeredWheels());
  Steps(3);

  ai().SetEnabled(false);
  EXPECT_FALSE(car().externalControl);
  // Exact comparison is right here: the saved numbers are put back, not computed again.
  EXPECT_EQ(axles[0]->steerSpeed, 0.7f);
  EXPECT_EQ(axles[1]->steerSpeed, 1.3f);
  EXPECT_TRUE(stage.autoReverse);
  EXPECT_FALSE(stage.inverseThrottleBrakeOnReverse);
  EXPECT_TRUE(stage.counterSteering);
  EXPECT_TRUE(stage.steeringLimiter);
}

TEST_F(AITest, APresetGoesIntoTheSavedDefaults) {
  BakeFlat();
  Spawn();
  auto& axles = car().AxleManager()->Axles;
  // 0.2 lies below the preset's range of 0.5 to 1.5 and 3.0 above it, so both ends of the clamp
  // are tested. Of the four saved switches, the preset changes the last two and leaves the first
  // two alone.
  ai().defaultSteerSpeedOfAxle = {0.2f, 3.0f};
  ai().defaultInputStates = {true, true, true, true};
  VEXA_Settings::BehaviorType preset;
  preset.counterSteering = false;
  preset.limitSteering = false;
  preset.steeringSpeedMinimum = 0.5f;
  preset.steeringSpeedMaximum = 1.5f;
  ai().ApplyBehaviorToSavedDefaults(preset);
  EXPECT_EQ(ai().defaultInputStates, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(ai().defaultSteerSpeedOfAxle, (std::vector<float>{0.5f, 1.5f}));
  // Disabling writes the saved defaults to the car, so the preset shows on the axles only now.
  ai().SetEnabled(false);
  EXPECT_EQ(axles[0]->steerSpeed, 0.5f);
  EXPECT_FALSE(car().Inputs()->counterSteering);
}

TEST_F(AITest, OffTheNavigationMeshTheAIWarnsAndHoldsTheBrake) {
  platform_test::LogCapture log;
  Spawn();
  Route({{0, 0.5f, 100}});
  // Spawning alone logs nothing; the check for a mesh happens when the driver starts. This test
  // bakes none on purpose.
  EXPECT_FALSE(log.Contains(platform::LogKind::Warning, "VEXA: '"));
  Steps(1);  // the driver starts, then its first physics step
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA: 'AI' AI agent is not on a navigation mesh"), 1u);
  EXPECT_EQ(record().brakeInput, ai().maxBrake);
  EXPECT_EQ(record().throttleInput, 0.0f);
  Steps(5);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA: '"), 1u) << "warned once";
}

// ---------------------------------------------------------------------------
// Brake zones through their triggers

TEST_F(AITest, ABrakeZoneTakesOnlyAVehicleWhoseRootLiesInItsBox) {
  Spawn({0.0f, 0.5f, 0.0f});
  // The body reaches 2.1 m ahead of the root: it touches a box starting 1 m ahead.
  VEXA_AIBrakeZone& ahead = Zone({0.0f, 1.0f, 6.0f}, {10.0f, 4.0f, 10.0f}, 30.0f, "Ahead");
  Steps(3);
  // The box spans z = 1 to 11, so the body overlaps it while the root at z = 0 lies outside. The
  // overlap alone must not count as entering.
  EXPECT_FALSE(ai().currentBrakeZone);

  // At z = 3 the root is inside. The body was already touching the trigger, so the zone has to be
  // picked up during a lasting overlap, not just at first contact.
  car().Rigid()->MovePosition({0.0f, 0.5f, 3.0f});
  Steps(2);
  EXPECT_EQ(ai().currentBrakeZone.get(), &ahead);
}

TEST_F(AITest, LeavingOneOfTwoOverlappingZonesHandsOverToTheOther) {
  Spawn({0.0f, 0.5f, 3.0f});
  VEXA_AIBrakeZone& first = Zone({0.0f, 1.0f, 0.0f}, {10.0f, 4.0f, 10.0f}, 30.0f, "First");
  VEXA_AIBrakeZone& second = Zone({0.0f, 1.0f, 6.0f}, {10.0f, 4.0f, 10.0f}, 40.0f, "Second");
  Steps(3);
  // The root at z = 3 lies in both boxes, -5 to 5 and 1 to 11. Either zone may be current, so the
  // test asks only for one.
  ASSERT_TRUE(ai().currentBrakeZone);
  // Out of the first trigger, still inside the second.
  car().Rigid()->MovePosition({0.0f, 0.5f, 9.5f});
  Steps(1);
  // One step after the move the first zone must be gone, and the second may need one more step to
  // take over.
  EXPECT_NE(ai().currentBrakeZone.get(), &first);
  Steps(1);
  EXPECT_EQ(ai().currentBrakeZone.get(), &second);
}

// ---------------------------------------------------------------------------
// Whole laps

struct LapRun {
  int laps = 0;
  // Kept as raw floats in a fixed order, so that two runs can be compared bit for bit.
  std::vector<float> state;  // body position, rotation and velocities at the end
};

class AILapTest : public AITest {
 protected:
  // The AI demo car on a closed 4-waypoint square for `seconds`.
  LapRun Laps(float seconds) {
    LapRun run;
    BakeGround();
    Spawn({0.0f, 0.5f, -10.0f}, Quaternion::identity(), true);
    ai().behaviour = VEXA_AI::BehaviourType::FollowWaypoints;
    Route({{0, 0.5f, 0}, {0, 0.5f, 60}, {60, 0.5f, 60}, {60, 0.5f, 0}});
    int last = ai().currentWaypointIndex;
    const int steps = static_cast<int>(seconds / 0.02f);
    for (int i = 0; i < steps; ++i) {
      Steps(1);
      // A lap counts when the index falls back to 0 from a later waypoint. The start, where it is
      // 0 already, does not count.
      if (ai().currentWaypointIndex == 0 && last > 0) ++run.laps;
      last = ai().currentWaypointIndex;
    }
    const platform::Rigidbody& body = *car().Rigid();
    const Vector3 p = body.position(), v = body.velocity(), w = body.angularVelocity();
    const Quaternion q = body.rotation();
    run.state = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z};
    return run;
  }
};

TEST_F(AILapTest, TheAIDemoCarLapsAClosedRouteBitIdenticallyOnOneWorkerAndOnAll) {
  platform::Jobs::SetWorkerCount(1);
  const LapRun first = Laps(45.0f);
  EXPECT_GE(first.laps, 1);
  // Reset first: assigning straight away would build the new runtime while the old one still
  // exists.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  // A new runtime starts without the fixture's settings, so the resource root, both time steps and
  // the car template are set again. A different step would make the runs differ for reasons other
  // than threads.
  platform::ResourceStore::Current()->SetRoot(resources_.path());
  platform::Time::SetFixedDeltaTime(0.02f);
  platform::Time::SetCaptureDeltaTime(0.02f);
  SetUp();
  platform::Jobs::SetWorkerCount(0);  // all of them
  const LapRun second = Laps(45.0f);
  // Guards the comparison: with a single worker here, the two runs would prove nothing about
  // threading.
  EXPECT_GT(platform::Jobs::workerCount(), 1);
  EXPECT_EQ(first.laps, second.laps);
  ASSERT_EQ(first.state.size(), second.state.size());
  // Compares bits, not values, so even 0 against -0 counts as a difference.
  EXPECT_EQ(std::memcmp(first.state.data(), second.state.data(), first.state.size() * sizeof(float)), 0);
}

// Opens (or closes) a count of the main thread's allocations around the
// drivers' pass: same priority, made before (or after) the car.
class AllocationBracket : public platform::Behaviour {
  PLATFORM_TYPE(AllocationBracket, platform::Behaviour, "Tests.AIAllocationBracket", -11)
 public:
  AllocationBracket() = default;
  AllocationBracket(std::uint64_t* start, std::uint64_t* total) : start_(start), total_(total) {}
  void FixedUpdate() override {
    // A null total marks the opening bracket, which notes the count; the closing one adds what has
    // been allocated since.
    if (total_ == nullptr)
      *start_ = platform::AllocationCounter::ThreadCount();
    else
      *total_ += platform::AllocationCounter::ThreadCount() - *start_;
  }
 private:
  std::uint64_t* start_ = nullptr;
  std::uint64_t* total_ = nullptr;
};

TEST_F(AILapTest, TheDriversStepAllocatesNothingOnceItsBuffersHaveGrown) {
  std::uint64_t start = 0, total = 0;
  // Creation order decides among equal priorities: this object comes before Laps spawns the car
  // and the closing one after it, so the driver's step falls between them.
  GameObject::Create("Open")->AddComponent<AllocationBracket>(&start, nullptr);
  Laps(2.0f);
  GameObject::Create("Close")->AddComponent<AllocationBracket>(&start, &total);
  Steps(2);
  // Drops what was counted while the closing bracket was starting up, leaving the 200 steps below
  // as the measurement.
  total = 0;
  Steps(200);
  EXPECT_EQ(total, 0u);
  // A car standing still could allocate nothing for the wrong reason.
  EXPECT_GT(car().absoluteSpeed(), 10.0f) << "driving";
}

TEST_F(AILapTest, StopAtEndHoldsNearTheLastWaypointUntilResumed) {
  BakeGround();
  Spawn({0.0f, 0.5f, -10.0f}, Quaternion::identity(), true);
  ai().behaviour = VEXA_AI::BehaviourType::FollowWaypoints;
  ai().stopAtEnd = true;
  Route({{0, 0.5f, 20}, {0, 0.5f, 80}, {40, 0.5f, 110}});
  const Vector3 last(40, 0.5f, 110);
  int steps = 0;
  // 3000 steps are 60 s, which keeps a car that never arrives from hanging the test.
  while (!ai().stopNow && steps < 3000) {
    Steps(1);
    ++steps;
  }
  ASSERT_TRUE(ai().stopNow) << "never reached the end";
  EXPECT_LT(Vector3::Distance(car().transform().position(), last), 25.0f);
  // The index stays on the last waypoint and does not wrap to 0 as on a closed route.
  EXPECT_EQ(ai().currentWaypointIndex, 2);
  Steps(400);
  EXPECT_TRUE(ai().stopNow);
  EXPECT_LT(car().absoluteSpeed(), 1.0f) << "held";
  EXPECT_LT(Vector3::Distance(car().transform().position(), last), 25.0f);
  EXPECT_EQ(record().brakeInput, ai().maxBrake);
  ai().Resume();
  // Checked before another step, so this covers the flag alone and not whether the car drives off.
  EXPECT_FALSE(ai().stopNow);
}

}  // namespace
