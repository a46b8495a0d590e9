// The demo car driven through a simulated keyboard and its input stage:
// acceleration with automatic upshifts, braking, steering, a held brake on a
// slope, the physical bounds of braking distance and acceleration; and many
// vehicles at once stepping bit-identically whatever the worker count.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/wheels/solver_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::GameObject;
using platform::Vector3;
using solvertest::RestHeight;
using solvertest::SolverTest;

constexpr float kKmh = 3.6f;  // km/h per m/s

// The repository's resources (the input actions among them) and a keyboard.
class DriveTest : public platform_test::RuntimeTest {
 protected:
  DriveTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    VEXA_InputManager::Instance();
    keys_ = &platform::InputSystem::Current().AddDevice<platform::Keyboard>();
  }

  void Steps(int n) { rt().RunFrames(n); }
  void Hold(const char* key, bool down) {
    platform::InputControl* control = keys_->TryGetChildControl(key);
    ASSERT_NE(control, nullptr) << key;
    if (down) {
      platform::InputSystem::Current().Press(*control);
    } else {
      platform::InputSystem::Current().Release(*control);
    }
  }
  // Static ground through the origin, tilted `slopeDeg` about x (rising ahead).
  void Ground(float slopeDeg = 0.0f) {
    GameObject* g = GameObject::Create("Ground");
    const platform::Quaternion tilt = platform::Quaternion::Euler(-slopeDeg, 0.0f, 0.0f);
    g->transform().SetPositionAndRotation(tilt * Vector3{0.0f, -0.5f, 0.0f}, tilt);
    g->AddComponent<platform::BoxCollider>()->SetSize({400.0f, 1.0f, 2000.0f});
  }
  // The demo car at rest height on the ground of Ground(slopeDeg), facing +z
  // (turned by `yawDeg` about the ground's normal).
  VEXA_CarController* Car(float slopeDeg = 0.0f, float yawDeg = 0.0f) {
    VEXA_DemoCar::Register();
    const platform::Quaternion tilt = platform::Quaternion::Euler(-slopeDeg, 0.0f, 0.0f);
    car_ = VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, tilt * Vector3{0.0f, RestHeight(), 0.0f},
                               tilt * platform::Quaternion::Euler(0.0f, yawDeg, 0.0f));
    return car_;
  }
  platform::Rigidbody& Body() { return *car_->Rigid().get(); }
  float Speed() { return Vector3::Dot(Body().velocity(), car_->transform().forward()); }  // m/s

  platform::Keyboard* keys_ = nullptr;
  VEXA_CarController* car_ = nullptr;
};

TEST_F(DriveTest, FullThrottleUpshiftsAndPassesFortyBrakeStopsSteeringRightYawsRight) {
  Ground();
  Car();
  Steps(50);  // settle
  Hold("w", true);
  float upshiftKmh = -1.0f;
  int steps = 0;
  for (; steps < 300 && Speed() * kKmh < 40.0f; ++steps) {
    Steps(1);
    if (upshiftKmh < 0.0f && car_->currentGear > 0) upshiftKmh = Speed() * kKmh;
  }
  EXPECT_LT(steps, 300) << "40 km/h within 6 s";
  EXPECT_GT(upshiftKmh, 0.0f) << "an automatic upshift on the way";
  EXPECT_NEAR(upshiftKmh, 37.5f, 8.0f);

  Hold("w", false);
  Hold("s", true);
  int stopping = 0;
  for (; stopping < 400 && Speed() > 0.1f; ++stopping) Steps(1);
  EXPECT_LT(stopping, 400) << "full brake stops the car";
  Hold("s", false);

  // Up to 30 km/h again, then steer right holding the speed roughly.
  Steps(50);
  Hold("w", true);
  for (int i = 0; i < 400 && Speed() * kKmh < 30.0f; ++i) Steps(1);
  Hold("w", false);
  ASSERT_GT(Speed() * kKmh, 29.0f);
  Hold("d", true);
  Steps(25);
  EXPECT_GT(Body().angularVelocity().y, 0.1f) << "a right turn: clockwise seen from above";
}

// Full braking from 100 km/h on ground of friction 1 takes at least the
// distance the tire's peak grip allows (less 5 %).
TEST_F(DriveTest, BrakingFromHundredIsNoShorterThanThePeakGripAllows) {
  Ground();
  Car();
  car_->Inputs()->autoReverse = false;
  Steps(25);
  Body().SetVelocity({0.0f, 0.0f, 100.0f / kKmh});
  Steps(10);  // the wheels spin up to the road speed
  const float v0 = Speed();
  const float z0 = Body().position().z;
  Hold("s", true);
  for (int i = 0; i < 1000 && Speed() > 0.05f; ++i) Steps(1);
  const float distance = Body().position().z - z0;
  const float mu = VEXA_TireAuthoring::RoadCar().peakGripLongitudinal;
  EXPECT_GT(distance, 0.95f * v0 * v0 / (2.0f * mu * solvertest::kGravity));
  EXPECT_LT(distance, 3.0f * v0 * v0 / (2.0f * mu * solvertest::kGravity));  // and it does brake
}

TEST_F(DriveTest, BrakeHoldsOnATenDegreeSlopeAndTheCarDrivesOffWhenReleased) {
  Ground(10.0f);
  Car(10.0f);
  car_->Inputs()->autoReverse = false;
  Hold("s", true);
  Steps(100);  // settle with the brake on
  const Vector3 parked = Body().position();
  Steps(500);  // 10 s
  EXPECT_LT((Body().position() - parked).magnitude(), 0.02f);
  Hold("s", false);
  Hold("w", true);
  Steps(250);
  EXPECT_GT(Vector3::Dot(Body().position() - parked, car_->transform().forward()), 2.0f) << "drives off uphill";
}

// The handbrake alone (it brakes the rear axle) keeps the parked car on a
// 20° slope, facing uphill and facing downhill.
TEST_F(DriveTest, HandbrakeAloneHoldsTheCarOnATwentyDegreeSlopeFacingUpAndDown) {
  constexpr float kSlope = 20.0f;
  Ground(kSlope);
  for (const float yaw : {0.0f, 180.0f}) {
    SCOPED_TRACE(yaw == 0.0f ? "facing uphill" : "facing downhill");
    Car(kSlope, yaw);
    Hold("space", true);
    Steps(100);  // settle on the handbrake
    const Vector3 parked = Body().position();
    Steps(500);  // 10 s
    EXPECT_LT((Body().position() - parked).magnitude(), 0.1f);
    Hold("space", false);
    platform::DestroyImmediate(&car_->gameObject());
    Steps(1);
  }
}

// 0 to 100 km/h takes at least the time the engine's peak power needs to
// give the car that kinetic energy.
TEST_F(DriveTest, ZeroToHundredTakesNoLessThanTheEnergyBound) {
  Ground();
  Car();
  Steps(50);
  const VEXA_Engine& engine = *car_->Engine().get();
  float peakPower = 0.0f;  // W
  for (float rpm = engine.minEngineRPM; rpm <= engine.maxEngineRPM; rpm += 10.0f)
    peakPower = std::max(peakPower, engine.maximumTorqueAsNM * engine.NMCurve.Evaluate(rpm) * rpm *
                                        2.0f * std::numbers::pi_v<float> / 60.0f);
  ASSERT_GT(peakPower, 0.0f);
  Hold("w", true);
  int steps = 0;
  for (; steps < 2500 && Speed() * kKmh < 100.0f; ++steps) Steps(1);
  ASSERT_LT(steps, 2500) << "reaches 100 km/h";
  const float v = 100.0f / kKmh;
  EXPECT_GE(static_cast<float>(steps) * 0.02f, Body().mass() * v * v / (2.0f * peakPower));
}

// Scripted requests for every car, after the axles and before the wheels'
// own pass: throttle, brake pulses and a weave that differ from car to car.
class ScriptedDriver : public platform::Behaviour {
  PLATFORM_TYPE(ScriptedDriver, platform::Behaviour, "Tests.SolverScriptedDriver", -1)
 public:
  std::vector<VEXA_CarController*> cars;
  int step = 0;
  // The rare steps, when set: car 3 teleported at step 200, car 5 made
  // heavier at step 300, a wheel of car 7 given new settings at step 400.
  bool disturb = false;
  void FixedUpdate() override {
    if (disturb && cars.size() > 7) {
      if (step == 200) {
        platform::Rigidbody* body = cars[3]->Rigid().get();
        body->SetPosition(body->position() + Vector3{40.0f, 0.0f, 0.0f});
      }
      if (step == 300) cars[5]->Rigid()->SetMass(cars[5]->Rigid()->mass() * 1.2f);
      if (step == 400) SolverTest::Wheel(cars[7], 1)->BumpSettingsRevision();
    }
    const float t = static_cast<float>(step++) * 0.02f;
    for (std::size_t i = 0; i < cars.size(); ++i) {
      const float phase = static_cast<float>(i) * 0.7f;
      const float steer = 25.0f * std::sin(0.8f * t + phase);
      const float throttle = 250.0f * (0.6f + 0.4f * std::sin(0.5f * t + phase));
      const bool braking = std::fmod(t + phase, 7.0f) > 6.0f;
      for (int w = 0; w < 4; ++w) {
        VEXA_WheelCollider* wheel = SolverTest::Wheel(cars[i], w);
        if (w < 2) wheel->ApplySteering(steer);
        if (w >= 2 && !braking) wheel->AddMotorTorque(throttle);
        if (braking) wheel->AddBrakeTorque(1500.0f);
      }
    }
  }
};

// Position, rotation, velocity and angular velocity of every body after every step.
std::vector<float> Drive(platform_test::RuntimeTest& test, int workers, int cars, int steps, bool disturb = false,
                         int* teleportResets = nullptr) {
  static_cast<void>(test);
  platform::Runtime runtime;
  platform::Jobs::SetWorkerCount(workers);  // after the runtime, which resets it
  if (workers == 1) {
    EXPECT_EQ(platform::Jobs::workerCount(), 1);
  }
  platform::Time::SetFixedDeltaTime(0.02f);
  platform::Time::SetCaptureDeltaTime(0.02f);
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
  ground->AddComponent<platform::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
  // The solver's inputs only: no sound, lamps or tyre meshes to pay for.
  VEXA_DemoCarOptions options;
  options.audio = false;
  options.lamps = false;
  options.tires = false;
  VEXA_DemoCar::Register(VEXA_DemoCar::TemplateName, options);
  auto* driver = GameObject::Create("Driver")->AddComponent<ScriptedDriver>();
  driver->disturb = disturb;
  for (int i = 0; i < cars; ++i) {
    const float x = static_cast<float>(i % 5) * 30.0f - 60.0f;
    const float z = static_cast<float>(i / 5) * 30.0f - 45.0f;
    const platform::Quaternion heading = platform::Quaternion::Euler(0.0f, static_cast<float>(i) * 17.0f, 0.0f);
    VEXA_CarController* car = VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, {x, RestHeight() + 0.05f, z}, heading);
    car->Rigid()->SetVelocity(heading * Vector3{0.0f, 0.0f, 6.0f + static_cast<float>(i % 4)});
    driver->cars.push_back(car);
  }
  std::vector<float> trace;
  trace.reserve(static_cast<std::size_t>(steps * cars * 13));
  for (int s = 0; s < steps; ++s) {
    runtime.RunFrames(1);
    for (VEXA_CarController* car : driver->cars) {
      const platform::Rigidbody* body = car->Rigid().get();
      const Vector3 p = body->position(), v = body->velocity(), w = body->angularVelocity();
      const platform::Quaternion q = body->rotation();
      trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z});
    }
  }
  if (teleportResets != nullptr) {
    *teleportResets = 0;
    for (VEXA_CarController* car : driver->cars) *teleportResets += car->WheelSolver()->TeleportResets;
  }
  platform::Jobs::SetWorkerCount(0);
  return trace;
}

// The first step (of `steps`) at which two traces differ, or -1.
int FirstDifference(const std::vector<float>& a, const std::vector<float>& b, int cars) {
  if (a.size() != b.size()) return 0;
  const std::size_t perStep = static_cast<std::size_t>(cars) * 13;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i / perStep);
  return -1;
}

TEST_F(SolverTest, TwentyCarsDriveBitIdenticallyOnOneWorkerAndOnAll) {
  constexpr int kCars = 20;
  constexpr int kSteps = 1500;  // 30 s
  runtime_.reset();             // each run below makes its own runtime
  const std::vector<float> one = Drive(*this, 1, kCars, kSteps);
  const std::vector<float> all = Drive(*this, 0, kCars, kSteps);
  const std::vector<float> again = Drive(*this, 0, kCars, kSteps);
  runtime_ = std::make_unique<platform::Runtime>();
  EXPECT_GT(platform::Jobs::workerCount(), 1);
  EXPECT_EQ(FirstDifference(one, all, kCars), -1);
  EXPECT_EQ(FirstDifference(all, again, kCars), -1);
  // The cars did move: they drove off their spawn points (on the ground plane).
  const std::size_t last = one.size() - 13 * kCars;
  EXPECT_GT(std::hypot(one[last] - one[0], one[last + 2] - one[2]), 10.0f);
}

// The steps a vehicle gathers on the main thread (a teleport reset, new
// sprung masses after a mass change, a wheel converted again) among the
// others gathering on the workers: the same bits on one worker and on all.
TEST_F(SolverTest, RareGatherStepsGiveTheSameBitsOnOneWorkerAndOnAll) {
  constexpr int kCars = 12;
  constexpr int kSteps = 450;
  runtime_.reset();
  int resetsOne = 0, resetsAll = 0;
  const std::vector<float> one = Drive(*this, 1, kCars, kSteps, true, &resetsOne);
  const std::vector<float> all = Drive(*this, 0, kCars, kSteps, true, &resetsAll);
  const std::vector<float> calm = Drive(*this, 0, kCars, kSteps);
  runtime_ = std::make_unique<platform::Runtime>();
  EXPECT_EQ(FirstDifference(one, all, kCars), -1);
  EXPECT_EQ(resetsOne, 1);
  EXPECT_EQ(resetsAll, 1);
  EXPECT_EQ(FirstDifference(all, calm, kCars), 200) << "the teleport shows in the step it was made";
}

}  // namespace
}  // namespace QuorvaneGames
