// One traffic car: its life cycle, navigation along the lane graph, the
// throttle, brake and steering requests and the applied inputs, waits,
// backing out of a jam, crashes and righting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficCar.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/traffic/traffic_scene.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Ref;
using platform::Vector3;
using traffic_test::TrafficTest;

using MvtCarLifeCycleTest = TrafficTest;

TEST_F(MvtCarLifeCycleTest, EnablingAttachesSpawnsMovesAndResets) {
  MVT_Lane* lane = StraightLane(0.0f);
  MVT_Lane* other = StraightLane(40.0f);
  Registry();
  // Without a waypoint: the nearest one.
  MVT_CarController* near = Car(Vector3(1, 0, 21), false);
  // Set while the car is still inactive, because the offset is applied at the moment it is
  // enabled. With 0.5 m up, the car must end exactly that far above where it was built, which is
  // why its position is read just before.
  near->spawnPositionOffset = Vector3(0, 0.5f, 0);
  const Vector3 built = near->transform().position();
  near->gameObject().SetActive(true);
  // The car stands at z 21 beside the first lane, so the search has to settle on that lane's
  // second waypoint, not on its first or on anything in the lane 40 m away.
  EXPECT_EQ(near->currentWaypoint.get(), lane->waypoints[1].get());
  EXPECT_EQ(near->transform().position(), built + Vector3(0, 0.5f, 0));
  // With one set: it is kept.
  MVT_CarController* placed = Car(Vector3(1, 0, 21), false);
  // A waypoint on the far lane, although the car stands beside the near one: a nearest-waypoint
  // search on enabling would replace it and be noticed.
  placed->currentWaypoint = other->waypoints[2];
  placed->gameObject().SetActive(true);
  EXPECT_EQ(placed->currentWaypoint.get(), other->waypoints[2].get());
  // Cars enter the registry when enabled, in that order, and leave it when disabled. The entry is
  // taken out, not left empty, so the remaining car moves to or stays at index 0.
  const auto& listed = Registry()->allVehicles;
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].get(), near);
  EXPECT_EQ(listed[1].get(), placed);
  placed->gameObject().SetActive(false);
  ASSERT_EQ(Registry()->allVehicles.size(), 1u);
  EXPECT_EQ(Registry()->allVehicles[0].get(), near);
}

TEST_F(MvtCarLifeCycleTest, WakeMakesTheChildrenAndSetsTheCentreOfMass) {
  StraightLane(0.0f);
  Registry();
  MVT_CarController* car = Car(Vector3(0, 0, 0), true);
  // The body's centre of mass is the COM child's position expressed in the car's own space, so
  // moving that child moves the balance of the car.
  EXPECT_EQ(car->Rigid()->centerOfMass(), car->transform().InverseTransformPoint(car->COM->position()));
  EXPECT_NE(car->COM->localPosition(), Vector3());  // between the axles, off the origin
  EXPECT_EQ(car->COM->localPosition().x, 0.0f);
  for (const char* name : {"Navigator", "NavigatorPoint", "Projector"}) EXPECT_NE(car->transform().Find(name), nullptr) << name;
  platform::BoxCollider* box = car->projection();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger());
  // The projector starts at the front bumper. Its width and height are carried by the scale, which
  // leaves the collider's own size free to hold the reach in metres along z.
  EXPECT_EQ(box->transform().localPosition(), Vector3(0, 0, car->bounds.front));
  EXPECT_EQ(box->transform().localScale(), Vector3(2 * car->bounds.right, 2 * car->bounds.up, 1));
}

TEST_F(MvtCarLifeCycleTest, ACarWithoutItsCentreOfMassLogsAndIsDisabled) {
  traffic_test::LogCaptureScope log;
  StraightLane(0.0f);
  Registry();
  MVT_CarController* car = Car(Vector3(0, 0, 0), false);
  // The child has to be gone before the car is first activated, since that is when the centre of
  // mass is looked up. Hence the car is built inactive and the child is destroyed at once instead
  // of at the end of a frame.
  platform::DestroyImmediate(&car->COM->gameObject());
  car->gameObject().SetActive(true);
  EXPECT_TRUE(log.capture.Contains(platform::LogKind::Error, "Traffic car MVT_Traffic_Sedan has no COM"));
  EXPECT_FALSE(car->enabled());
  EXPECT_TRUE(Registry()->allVehicles.empty());
  Steps(5);  // stands without faults
  car->gameObject().SetActive(false);
}

// Every field ResetVehicle clears, set to something else first; and the ones it leaves.
TEST_F(MvtCarLifeCycleTest, ResetVehicleClearsTheDriveAndLeavesTheProgression) {
  MVT_Lane* lane = StraightLane(0.0f);
  Registry();
  MVT_CarController* car = Car(Vector3(1, 0, 1), true);
  MVT_CarController* other = Car(Vector3(1, 0, 30), true);
  struct Field {
    const char* name;
    float* value;
    float cleared;
  };
  // Pairs a field with the value the reset must leave. Nearly all go to 0, but both engine speeds
  // go to 800, which is what they hold while the engine counts as running.
  const std::vector<Field> fields{
      {"throttleInput", &car->throttleInput, 0},   {"brakeInput", &car->brakeInput, 0},
      {"steerInput", &car->steerInput, 0},         {"clutchInput", &car->clutchInput, 0},
      {"fuelInput", &car->fuelInput, 0},           {"idleInput", &car->idleInput, 0},
      {"throttleInputRaw", &car->throttleInputRaw, 0}, {"brakeInputRaw", &car->brakeInputRaw, 0},
      {"steerInputRaw", &car->steerInputRaw, 0},   {"clutchInputRaw", &car->clutchInputRaw, 0},
      {"tractionWheelRPM2EngineRPM", &car->tractionWheelRPM2EngineRPM, 0},
      {"wheelRPM2Speed", &car->wheelRPM2Speed, 0}, {"targetWheelSpeedForCurrentGear", &car->targetWheelSpeedForCurrentGear, 0},
      {"lastTimeShifted", &car->lastTimeShifted, 0}, {"desiredSpeed", &car->desiredSpeed, 0},
      {"currentSpeed", &car->currentSpeed, 0},     {"waitingAtWaypoint", &car->waitingAtWaypoint, 0},
      {"stoppedTime", &car->stoppedTime, 0},       {"overtakingTimer", &car->overtakingTimer, 0},
      {"waitForHorn", &car->waitForHorn, 0},       {"raycastHitDistance", &car->raycastHitDistance, 0},
      {"indicatorTimer", &car->indicatorTimer, 0}, {"m_disableAfterCrash", &car->m_disableAfterCrash, 0},
      {"m_checkUpsideDown", &car->m_checkUpsideDown, 0}, {"currentEngineRPM", &car->currentEngineRPM, 800},
      {"wantedEngineRPMRaw", &car->wantedEngineRPMRaw, 800},
  };
  std::vector<bool*> flags{&car->gearShiftingNow, &car->stopNow,        &car->interconnecting, &car->willTurnLeft,
                           &car->willTurnRight,   &car->crashed,        &car->stoppedForReason, &car->passingObstacle};
  // 0.7 differs from both cleared values, 0 and 800, so a field the reset skips cannot pass by
  // accident. The flags are all raised for the same reason.
  for (const Field& f : fields) *f.value = 0.7f;
  for (bool* f : flags) *f = true;
  car->currentGear = 3;
  car->direction = -1;
  car->raycastedVehicle = Ref<MVT_CarController>(other);
  car->ignoreInputs = true;
  car->useSideRaycasts = true;
  car->SetWaypoint(lane->waypoints[2].get());
  MVT_Waypoint* past = car->pastWaypoint.get();
  car->Rigid()->SetVelocity(Vector3(0, 0, 5));
  for (const auto& wheel : car->wheels) wheel.wheelCollider->SetBrakeTorque(50.0f);

  // Disabling the car is what runs the reset here; nothing calls it directly. The checks below
  // therefore read a car that is inactive.
  car->gameObject().SetActive(false);
  for (const Field& f : fields) EXPECT_EQ(*f.value, f.cleared) << f.name;
  for (bool* f : flags) EXPECT_FALSE(*f);
  EXPECT_EQ(car->currentGear, 0);
  EXPECT_EQ(car->direction, 1);
  EXPECT_EQ(car->raycastedVehicle.get(), nullptr);
  EXPECT_EQ(car->Rigid()->velocity(), Vector3());
  for (const auto& wheel : car->wheels) EXPECT_EQ(wheel.wheelCollider->brakeTorque(), 0.0f);
  // Left alone.
  EXPECT_TRUE(car->ignoreInputs);
  EXPECT_TRUE(car->useSideRaycasts);
  EXPECT_EQ(car->currentWaypoint.get(), lane->waypoints[2].get());
  EXPECT_EQ(car->pastWaypoint.get(), past);

  // Switched off between the disabling and the enabling: the reset left 800, and enabling a car
  // whose engine is off must bring that down to 0.
  car->engineRunning = false;
  car->gameObject().SetActive(true);
  EXPECT_EQ(car->currentEngineRPM, 0.0f);
}

TEST_F(MvtCarLifeCycleTest, ACrashedCarDisabledAndEnabledIsNoLongerCrashed) {
  StraightLane(0.0f);
  Registry();
  MVT_CarController* car = Car(Vector3(1, 0, 1), true);
  car->crashed = true;
  car->gameObject().SetActive(false);
  car->gameObject().SetActive(true);
  EXPECT_FALSE(car->crashed);
}

TEST_F(MvtCarLifeCycleTest, CalculateBoundsIsSymmetricAndMeasuredUpright) {
  StraightLane(0.0f);
  Registry();
  const MVT_TrafficCarClass& sedan = MVT_TrafficCar::Classes()[0];
  // An odd angle, because a box taken along the world axes around a turned car would mix its
  // length into its width. The measurement has to be made with the car upright and straight, and
  // the rotation must afterwards be exactly what it was.
  const Quaternion turned = Quaternion::Euler(0, 37, 0);
  MVT_CarController* car = MVT_TrafficCar::Build(sedan, Vector3(3, 0, 3), turned, true);
  const MVT_CarController::Bound built = car->bounds;  // the template's own figures
  // Emptied first, so the figures checked below can only come from CalculateBounds and not from
  // the template. The template's copy in `built` then serves as a second reference.
  car->bounds = MVT_CarController::Bound{};
  car->CalculateBounds();
  EXPECT_EQ(car->transform().rotation(), turned);
  EXPECT_NEAR(car->bounds.front, sedan.size.z * 0.5f + 0.13f, 1e-3f);  // to the bumpers' faces
  EXPECT_EQ(car->bounds.rear, -car->bounds.front);
  EXPECT_EQ(car->bounds.left, -car->bounds.right);
  EXPECT_EQ(car->bounds.down, -car->bounds.up);
  EXPECT_NEAR(car->bounds.right, sedan.size.x * 0.5f + 0.03f, 1e-3f);  // to the indicators
  EXPECT_NEAR(car->bounds.up, built.up, 1e-3f);
  EXPECT_NEAR(car->bounds.front, built.front, 1e-3f);
}

// ---- Navigation --------------------------------------------------------------

class MvtCarNavigationTest : public TrafficTest {
 protected:
  // The single step lets the car run once in the ordinary way before the tests start calling its
  // Update and FixedUpdate by hand.
  void SetUp() override {
    lane_ = StraightLane(0.0f);
    Registry();
    car_ = Car(Vector3(1, 0, 1), true);
    Steps(1);
  }
  MVT_Waypoint* W(int i) const { return lane_->waypoints[static_cast<std::size_t>(i)].get(); }
  // The car placed at `at` driving from waypoint `past` to `current`, one frame of its own work run.
  void At(const Vector3& at, int past, int current, float kmh = 0.0f) {
    // Update is called directly, without a physics step, so the car is still exactly where it was
    // put when the results are read. The speed is just the field Update reads; the body itself is
    // not set moving.
    car_->transform().SetPosition(at);
    car_->pastWaypoint = past >= 0 ? lane_->waypoints[static_cast<std::size_t>(past)] : Ref<MVT_Waypoint>();
    car_->SetWaypoint(W(current));
    car_->nextWaypoint = W(current)->nextWaypoint;
    car_->currentSpeed = kmh;
    car_->Update();
  }
  MVT_Lane* lane_ = nullptr;
  MVT_CarController* car_ = nullptr;
};

TEST_F(MvtCarNavigationTest, TheLookAheadPointRunsAlongTheLaneAndIsClamped) {
  const float y = W(1)->transform().position().y;
  // The look-ahead is (10 + km/h) × 0.125 m, measured from the car's foot point on the lane. The
  // car is 1 m to the side at z 25, so at rest the point is at x 0, z 25 + 1.25 = 26.25; at 30
  // km/h it is at z 25 + 5 = 30.
  At(Vector3(1, 0, 25), 1, 2);  // at rest: 10 x 0.125 m past the foot point
  EXPECT_NEAR(Vector3::Distance(car_->navigatorPointTransform()->position(), Vector3(0, y, 26.25f)), 0.0f, 1e-4f);
  At(Vector3(1, 0, 25), 1, 2, 30.0f);  // 40 x 0.125 m
  EXPECT_NEAR(car_->navigatorPointTransform()->position().z, 30.0f, 1e-4f);
  // Past the current waypoint the point stays on it, and it is passed.
  At(Vector3(1, 0, 36), 1, 2, 100.0f);
  // At 100 km/h the look-ahead would be 110 × 0.125 = 13.75 m and reach z 49.75, well beyond the
  // waypoint at z 40. Passing shifts the pair by one: the old current waypoint becomes the past
  // one.
  EXPECT_EQ(car_->currentWaypoint.get(), W(3));
  EXPECT_EQ(car_->pastWaypoint.get(), W(2));
}

TEST_F(MvtCarNavigationTest, AWaypointLeftBehindWithinTenMetresIsPassed) {
  At(Vector3(1, 0, 45), -1, 2);  // 5 m behind, outside its radius
  EXPECT_EQ(car_->currentWaypoint.get(), W(3));
  At(Vector3(1, 0, 52), -1, 2);  // 12 m behind: kept
  EXPECT_EQ(car_->currentWaypoint.get(), W(2));
}

TEST_F(MvtCarNavigationTest, TheTargetSpeedFollowsTheDistanceToTheWaypoint) {
  // The first leg is 200 m long so that the look-ahead point can be placed up to 100 m short of
  // the waypoint.
  MVT_Lane* longLane = MVT::CreateNewLaneWithWaypoints({{10, 0, 0}, {10, 0, 200}, {10, 0, 300}}, 1.5f, 50.0f);
  MVT_Waypoint* far = longLane->waypoints[1].get();
  const float wanted = far->desiredSpeedForNextWaypoint;
  struct Row {
    float pointDistance;  // m from the look-ahead point to the waypoint
    float expected;
  };
  // One distance from each speed band: far away the car's own top speed, then 1.25 times the
  // waypoint's speed, then that speed itself, and close by 0.8 of it.
  for (const Row& row : {Row{100.0f, car_->maximumSpeed}, Row{60.0f, 1.25f * wanted}, Row{30.0f, wanted},
                         Row{6.0f, 0.8f * wanted}}) {
    SCOPED_TRACE(row.pointDistance);
    // A car at rest looks 1.25 m ahead, so it is set back by that much more. For the 30 m row it
    // stands at z 168.75, its point is at z 170, and 30 m remain to the waypoint at z 200.
    car_->transform().SetPosition(Vector3(10, 0, 200.0f - row.pointDistance - 1.25f));
    car_->pastWaypoint = longLane->waypoints[0];
    car_->SetWaypoint(far);
    car_->interconnecting = false;
    car_->currentSpeed = 0.0f;
    car_->Update();
    EXPECT_NEAR(car_->desiredSpeed, row.expected, 1e-3f);
  }
  // Leaving through the interconnection: its own speed.
  far->desiredSpeedForInterConnectionWaypoint = 20.0f;
  // The place of the 30 m row again, where the ordinary answer would be the waypoint's normal
  // speed. With the interconnection chosen the 20 must appear instead.
  car_->transform().SetPosition(Vector3(10, 0, 168.75f));
  car_->interconnecting = true;
  car_->Update();
  EXPECT_NEAR(car_->desiredSpeed, 20.0f, 1e-3f);
}

TEST_F(MvtCarNavigationTest, SignalsComeOnForTheTurnAheadAndOffFarFromIt) {
  struct Row {
    float turn;  // degrees the next waypoint faces to the right of the car
    float carZ;
    bool left, right;
  };
  // At z 30 the car is 10 m short of its waypoint and a 30 degree turn signals, to the side given
  // by its sign, while 25 degrees does not. At z -1 it is 41 m away and even 30 degrees leaves
  // both signals off.
  for (const Row& row : {Row{30, 30, false, true}, Row{-30, 30, true, false}, Row{25, 30, false, false},
                         Row{30, -1.0f, false, false}}) {
    SCOPED_TRACE(row.turn);
    SCOPED_TRACE(row.carZ);
    // The turn is read from the way the next waypoint faces, not from the shape of the lane, so
    // rotating it is enough to make a bend on a straight lane.
    W(3)->transform().SetRotation(Quaternion::Euler(0, row.turn, 0));
    At(Vector3(1, 0, row.carZ), 1, 2);
    EXPECT_EQ(car_->nextWaypoint.get(), W(3));
    EXPECT_EQ(car_->willTurnLeft, row.left);
    EXPECT_EQ(car_->willTurnRight, row.right);
  }
}

TEST_F(MvtCarNavigationTest, TheProjectorReachesAheadWithSpeedAndTurnsWithTheSteering) {
  // Applied and requested steering are set alike, so the smoothing in Update has nothing to move
  // and the projector sees exactly 0.5.
  car_->steerInput = car_->steerInputRaw = 0.5f;
  At(Vector3(1, 0, 25), 1, 2, 40.0f);
  platform::BoxCollider* box = car_->projection();
  // At 40 km/h the box reaches 10 m. Its centre is at half that, which keeps the near face at the
  // bumper however far the box extends.
  EXPECT_NEAR(box->size().z, 10.0f, 1e-4f);
  EXPECT_NEAR(box->center().z, 5.0f, 1e-4f);
  EXPECT_EQ(box->size().x, 1.0f);  // the width and height come from the scale
  EXPECT_NEAR(box->transform().localEulerAngles().y, 20.0f, 1e-3f);
}

TEST_F(MvtCarNavigationTest, ACrashedCarOrOneWithoutAWaypointStandsWithFullBrake) {
  At(Vector3(1, 0, 25), 1, 2, 0.0f);
  car_->crashed = true;
  car_->Update();
  EXPECT_EQ(car_->navigatorTransform()->localRotation(), Quaternion::identity());
  EXPECT_EQ(car_->desiredSpeed, 0.0f);
  // A crash also drops the next and past waypoints, so navigation does not carry on from the old
  // leg.
  EXPECT_EQ(car_->nextWaypoint.get(), nullptr);
  EXPECT_EQ(car_->pastWaypoint.get(), nullptr);
  EXPECT_EQ(car_->brakeInput, 1.0f);
  EXPECT_EQ(car_->throttleInput, 0.0f);

  // The crash is lifted first, so the full brake that follows is owed to the missing waypoint
  // alone. FixedUpdate makes the requests, hence the raw inputs are checked here and not the
  // applied ones.
  car_->crashed = false;
  car_->currentWaypoint = Ref<MVT_Waypoint>();
  car_->FixedUpdate();
  EXPECT_EQ(car_->brakeInputRaw, 1.0f);
  EXPECT_EQ(car_->throttleInputRaw, 0.0f);
}

// ---- Requests and applied inputs ----------------------------------------------

TEST_F(MvtCarNavigationTest, RequestsFromSpeedSteeringAndTheProbe) {
  struct Row {
    const char* name;
    float kmh, desired, steer, lastBrake;
    bool shifting;
    float probeHit;  // m, of a 3 m probe
    float throttle, brake;
  };
  // The throttle starts from 1 - speed / target: 10 of 50 km/h gives 0.8, and 5 of 5.2 gives 0.04,
  // which is raised to 0.1. Half steering takes off 0.1, and a hit halfway along the probe takes
  // off 0.5 and asks for 0.5 brake. At 14 km/h against a target of 10 the car merely coasts. The
  // 1.1 shows that a brake request may exceed 1.
  const Row rows[] = {
      {"pulling away", 10, 50, 0, 0, false, 0, 0.8f, 0},
      {"raised to a tenth", 5, 5.2f, 0, 0, false, 0, 0.1f, 0},
      {"slow above the target", 14, 10, 0, 0, false, 0, 0, 0},
      {"above the target", 16, 10, 0.5f, 0, false, 0, 0, 1.1f},
      {"steering share", 10, 50, 0.5f, 0, false, 0, 0.7f, 0},
      {"probe hit", 10, 50, 0, 0, false, 1.5f, 0.3f, 0.5f},
      {"braking last step", 10, 50, 0, 0.06f, false, 0, 0, 0},
      {"shifting", 10, 50, 0, 0, true, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    car_->transform().SetPositionAndRotation(Vector3(1, 0, 25), Quaternion::identity());
    car_->SetWaypoint(W(2));
    SetSpeed(*car_, row.kmh);
    // Set by hand, since Update, which works the target speed out from the waypoint, is not run
    // between here and the check.
    car_->desiredSpeed = row.desired;
    car_->steerInput = row.steer;
    // FixedUpdate both reads and rewrites this field: a brake request left from the step before,
    // even 0.06, keeps the throttle at 0 for this one.
    car_->brakeInputRaw = row.lastBrake;
    car_->gearShiftingNow = row.shifting;
    car_->raycastDistance = 3.0f;
    car_->raycastHitDistance = row.probeHit;
    car_->FixedUpdate();
    EXPECT_NEAR(car_->throttleInputRaw, row.throttle, 1e-4f);
    EXPECT_NEAR(car_->brakeInputRaw, row.brake, 1e-4f);
    car_->gearShiftingNow = false;
  }
}

TEST_F(MvtCarNavigationTest, SteeringFollowsTheHeadingErrorWrappedRoundTheCircle) {
  car_->transform().SetPositionAndRotation(Vector3(1, 0, 25), Quaternion::identity());
  // The request is the error divided by 35 degrees: 17.5 gives 0.5. An error of 190 is taken the
  // short way round as -170 and gives about -4.86, so the request is not limited to the range -1
  // to 1.
  for (const auto& [error, steer] : std::vector<std::pair<float, float>>{{17.5f, 0.5f}, {190.0f, -170.0f / 35.0f},
                                                                         {-35.0f, -1.0f}, {0.0f, 0.0f}}) {
    SCOPED_TRACE(error);
    // The navigator's rotation in the car's frame is the heading error. Update would aim it anew,
    // so just FixedUpdate is run.
    car_->navigatorTransform()->SetLocalRotation(Quaternion::Euler(0, error, 0));
    car_->FixedUpdate();
    EXPECT_NEAR(car_->steerInputRaw, steer, 1e-3f);
  }
}

TEST_F(MvtCarNavigationTest, AppliedInputsMoveAtTheirRatesAndWaitsAndCrashesBrake) {
  const float dt = platform::Time::deltaTime();
  // With a zero frame time the smoothed row would expect 0 everywhere and prove nothing.
  ASSERT_GT(dt, 0.0f);
  struct Row {
    const char* name;
    bool stopNow, crashed;
    float throttle, brake, steer;
  };
  // Throttle moves by 5 a second, brake and steering by 10, so a 0.02 s frame gives 0.1, 0.2 and
  // 0.2. A wait or a crash skips the smoothing for the pedals: brake 1 and throttle 0 at once. A
  // waiting car still turns its wheels, whereas a crashed one has its steering held at 0.
  for (const Row& row : {Row{"smoothed", false, false, 5 * dt, 10 * dt, 10 * dt}, Row{"waiting", true, false, 0, 1, 10 * dt},
                         Row{"crashed", false, true, 0, 1, 0}}) {
    SCOPED_TRACE(row.name);
    car_->throttleInput = car_->brakeInput = car_->steerInput = 0.0f;
    car_->throttleInputRaw = car_->brakeInputRaw = car_->steerInputRaw = 1.0f;
    car_->stopNow = row.stopNow;
    car_->crashed = row.crashed;
    car_->Update();
    EXPECT_NEAR(car_->throttleInput, row.throttle, 1e-5f);
    EXPECT_NEAR(car_->brakeInput, row.brake, 1e-5f);
    EXPECT_NEAR(car_->steerInput, row.steer, 1e-5f);
  }
}

// ---- Waits, jams, crashes, righting -------------------------------------------

using MvtCarEventsTest = TrafficTest;

TEST_F(MvtCarEventsTest, AWaypointsWaitHoldsTheCarWithFullBrake) {
  MVT_Lane* lane = StraightLane(0.0f);
  Registry();
  MVT_CarController* car = Car(Vector3(0, 0, 18), true);
  lane->waypoints[1]->wait = 5.0f;
  car->SetWaypoint(lane->waypoints[1].get());
  car->nextWaypoint = lane->waypoints[2];
  // Called directly instead of driving the last 2 m, so the start of the wait is known exactly.
  // Steps last 0.02 s: 245 of them end at 4.9 s, just inside the 5 s wait, and 10 more end at 5.1
  // s, just past it.
  car->PassWaypoint();
  Steps(245);  // 4.9 s
  EXPECT_TRUE(car->stopNow);
  EXPECT_EQ(car->brakeInput, 1.0f);
  EXPECT_EQ(car->throttleInput, 0.0f);
  Steps(10);
  EXPECT_FALSE(car->stopNow);
}

class MvtCarJamTest : public TrafficTest {
 protected:
  // A car 1 m short of a block across its lane, allowed to back out after 1 s.
  MVT_CarController* Jammed(bool stopBox, bool canTakeover) {
    StraightLane(0.0f);
    Registry();
    MVT_CarController* car = Car(Vector3(0, 0, 10), true);
    car->canTakeover = canTakeover;
    car->timeNeededToTakeover = 1.0f;
    GameObject* block = GameObject::Create("Block");
    // The centre is 1.5 m beyond the bumper and the block is 1 m deep, so its near face is 1 m
    // ahead. Being 6 m wide, it leaves no way past within the lane.
    block->transform().SetPosition(Vector3(0, 1, 10 + car->bounds.front + 1.5f));
    auto* box = block->AddComponent<platform::BoxCollider>();
    box->SetSize({6, 2, 1});
    // As a trigger the box stops nothing by contact; the car has to recognise it by its layer as a
    // reason to wait.
    if (stopBox) {
      box->SetIsTrigger(true);
      block->SetLayer(MVT_TrafficCar::NamedLayer("MVT_TrafficLight"));
    }
    return car;
  }
  // Runs `frames` and tells whether the car ever backed out.
  bool BacksOut(MVT_CarController* car, int frames, bool* sideProbes = nullptr) {
    bool backed = false;
    for (int i = 0; i < frames; ++i) {
      // One step at a time, so that even a short spell of reversing is seen and its inputs are
      // checked throughout.
      Steps(1);
      if (car->direction == -1) {
        backed = true;
        // While backing out the car must hold full throttle and full steering itself. The usual
        // requests are ignored, as they would brake for the very block it is trying to leave.
        EXPECT_TRUE(car->ignoreInputs);
        EXPECT_EQ(car->throttleInput, 1.0f);
        EXPECT_EQ(car->steerInput, 1.0f);
      }
      // Gathered over the whole run, because the side probes may be on for just part of it.
      if (sideProbes != nullptr && car->useSideRaycasts) *sideProbes = true;
    }
    return backed;
  }
};

TEST_F(MvtCarJamTest, AStuckCarBacksOutAndThenProbesItsSides) {
  MVT_CarController* car = Jammed(false, true);
  const float startZ = car->transform().position().z;
  bool sides = false;
  // 200 steps are 4 s: 1 s stuck before backing out is allowed, and the rest for the manoeuvre and
  // the side probing that follows it.
  EXPECT_TRUE(BacksOut(car, 200, &sides));
  EXPECT_TRUE(sides);
  EXPECT_LT(car->transform().position().z, startZ - 0.3f);
}

TEST_F(MvtCarJamTest, ACarAtARedStopBoxOrWithoutTakeoverNeverBacksOut) {
  // Each pair leaves a single thing to prevent backing out: the stop box with takeover allowed,
  // then a solid block with takeover forbidden.
  for (const auto& [stopBox, allowed] : {std::pair{true, true}, std::pair{false, false}}) {
    SCOPED_TRACE(stopBox);
    Fresh();
    Ground();
    MVT_CarController* car = Jammed(stopBox, allowed);
    EXPECT_FALSE(BacksOut(car, 200));
    if (stopBox) {
      EXPECT_TRUE(car->stoppedForReason);
    }
  }
}

TEST_F(MvtCarEventsTest, AHardContactCrashesTheCarAndItGoesAfterItsDelay) {
  for (const float delay : {2.0f, 0.0f}) {
    SCOPED_TRACE(delay);
    Fresh();
    Ground();
    StraightLane(0.0f);
    Registry();
    MVT_CarController* car = Car(Vector3(0, 0, 10), true);
    car->canCrash = true;
    car->disableAfterCrash = delay;
    GameObject* wall = GameObject::Create("Wall");
    // The wall is 1 m deep, so its near face is 0.45 - 0.5 = -0.05 m from the front of the bounds,
    // practically at the bumper. Once given speed, the car meets it within a few steps.
    wall->transform().SetPosition(Vector3(0, 1, 10 + car->bounds.front + 0.45f));
    wall->AddComponent<platform::BoxCollider>()->SetSize({6, 2, 1});
    Steps(10);
    EXPECT_FALSE(car->crashed);  // standing on its wheels is no crash
    // SetSpeed takes km/h, so this is 5 m/s.
    SetSpeed(*car, 5.0f * 3.6f);
    // 20 steps are 0.4 s, long enough for the impact yet well short of the 2 s delay, so the
    // crashed car must still be active.
    Steps(20);
    EXPECT_TRUE(car->crashed);
    EXPECT_EQ(car->brakeInput, 1.0f);
    EXPECT_TRUE(car->gameObject().activeSelf());
    // A further 2.2 s, more than the 2 s delay even when counted from here. A delay of 0 means the
    // wreck stays, not that it goes at once.
    Steps(110);
    EXPECT_EQ(car->gameObject().activeSelf(), delay == 0.0f);
  }
}

TEST_F(MvtCarEventsTest, ACarOnItsSideForThreeSecondsStandsUpOnItsHeading) {
  StraightLane(0.0f);
  Registry();
  // Rolled by 90 degrees with a heading of 30, so the car's up direction is level and its dot
  // product with the world's up is about 0. The heading is what righting has to keep.
  MVT_CarController* car = Car(Vector3(0, 1.2f, 10), true, Quaternion::Euler(0, 30, 90));
  car->checkUpsideDown = true;
  car->Rigid()->SetIsKinematic(true);  // held on its side: only the righting turns it
  // 140 steps are 2.8 s, just under the three seconds, so the car must still be on its side. The
  // next 30 bring it to 3.4 s, by when it must stand.
  Steps(140);
  EXPECT_LT(Vector3::Dot(car->transform().up(), Vector3::up()), 0.5f);
  Steps(30);
  EXPECT_GT(Vector3::Dot(car->transform().up(), Vector3::up()), 0.9f);
  const Vector3 f = car->transform().forward();
  // Headings are measured from +z towards +x, hence x comes first in the arc tangent. The 3
  // degrees allow for a small change of heading while the car is set upright.
  EXPECT_NEAR(std::atan2(f.x, f.z) * platform::Mathf::Rad2Deg, 30.0f, 3.0f);
}

}  // namespace
