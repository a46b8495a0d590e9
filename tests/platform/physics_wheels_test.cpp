// Host wheel colliders on a box car: rest at the suspension's target, drive,
// brake, steer, park on a slope, and run the same way every time.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "tests/platform/physics_scene.h"

namespace {

using namespace platform;

struct Car {
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right
  WheelCollider* front(int i) const { return wheels[i]; }
  WheelCollider* rear(int i) const { return wheels[2 + i]; }
};

class PhysicsWheels : public platform_test::PhysicsTest {
 protected:
  static constexpr float kMass = 1500.0f;
  static constexpr float kRadius = 0.35f;
  static constexpr float kTravel = 0.3f;
  static constexpr float kTarget = 0.5f;

  // A 1.8 x 0.6 x 4 m box of 1500 kg on four wheels (radius 0.35 m, 0.3 m of
  // travel, resting half way), wheel tops 0.1 m below the body's centre.
  Car MakeCar(const Vector3& at, const Quaternion& rotation = Quaternion::identity()) {
    Car car;
    GameObject* g = GameObject::Create("Car");
    g->transform().SetPositionAndRotation(at, rotation);
    g->AddComponent<BoxCollider>()->SetSize({1.8f, 0.6f, 4.0f});
    car.body = g->AddComponent<Rigidbody>();
    car.body->SetMass(kMass);
    const Vector3 places[4] = {{-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = GameObject::Create("Wheel");
      w->transform().SetParent(&g->transform(), false);
      w->transform().SetLocalPosition(places[i]);
      WheelCollider* wheel = w->AddComponent<WheelCollider>();
      wheel->SetRadius(kRadius);
      wheel->SetSuspensionDistance(kTravel);
      wheel->SetSuspensionSpring({35000.0f, 4500.0f, kTarget});
      car.wheels[i] = wheel;
    }
    return car;
  }
  // Steps with the body kept awake, as a driven car is.
  void Drive(const Car& car, int steps) {
    for (int i = 0; i < steps; ++i) {
      car.body->WakeUp();
      Steps(1);
    }
  }
  static float Compression(const WheelCollider& wheel) {
    Vector3 p;
    Quaternion q;
    wheel.GetWorldPose(p, q);
    const Vector3 top = wheel.transform().TransformPoint(wheel.center());
    return kTravel - Vector3::Dot(top - p, wheel.transform().up());
  }
  static float ForwardSpeed(const Car& car) { return Vector3::Dot(car.body->velocity(), car.body->transform().forward()); }
};

TEST_F(PhysicsWheels, ACarRestsWithEveryWheelAtTheSuspensionTarget) {
  BoxGround();
  Car car = MakeCar({0, 0.62f, 0});
  Drive(car, 150);
  for (WheelCollider* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());
    EXPECT_NEAR(w->sprungMass(), kMass / 4.0f, 0.5f);
    EXPECT_NEAR(Compression(*w), kTarget * kTravel, 0.002f);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(hit.force, kMass / 4.0f * 9.81f, 20.0f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_TRUE(hit.collider() != nullptr);
  }
  EXPECT_LT(car.body->velocity().magnitude(), 0.01f);
  EXPECT_LT(Quaternion::Angle(car.body->rotation(), Quaternion::identity()), 0.1f);
  // Resting: the body sits where the wheels put it, clear of the ground.
  EXPECT_NEAR(car.body->position().y, 0.1f + (kTravel - kTarget * kTravel) + kRadius, 0.003f);
}

TEST_F(PhysicsWheels, MotorTorqueDrivesAndBrakesStopTheCar) {
  BoxGround();
  Car car = MakeCar({0, 0.62f, 0});
  Drive(car, 50);
  for (int i = 0; i < 2; ++i) car.rear(i)->SetMotorTorque(400.0f);
  Drive(car, 200);  // 4 s
  const float speed = ForwardSpeed(car);
  // About 800 N·m at 0.35 m on 1500 kg (less the wheels' inertia): ~1.5 m/s².
  EXPECT_GT(speed, 4.0f);
  EXPECT_LT(speed, 7.0f);
  EXPECT_LT(std::fabs(car.body->position().x), 0.05f);
  EXPECT_LT(Quaternion::Angle(car.body->rotation(), Quaternion::identity()), 1.5f);
  // The free front wheels roll with the road.
  const float rolling = speed / kRadius * 60.0f / (2.0f * std::numbers::pi_v<float>);
  EXPECT_NEAR(car.front(0)->rpm(), rolling, 0.02f * rolling);
  WheelHit hit;
  ASSERT_TRUE(car.rear(0)->GetGroundHit(hit));
  EXPECT_GT(hit.forwardSlip, 0.0f);  // driven: spinning a little faster than the road
  EXPECT_NEAR(hit.forwardDir.z, 1.0f, 1e-3f);

  for (WheelCollider* w : car.wheels) {
    w->SetMotorTorque(0.0f);
    w->SetBrakeTorque(1500.0f);
  }
  const float from = car.body->position().z;
  Drive(car, 150);
  EXPECT_LT(car.body->velocity().magnitude(), 0.02f);
  EXPECT_NEAR(car.rear(0)->rpm(), 0.0f, 0.01f);
  // Braking at most about 1 g: no shorter than v² / 2g.
  EXPECT_GT(car.body->position().z - from, speed * speed / (2.0f * 9.81f) * 0.9f);
  const float stopped = car.body->position().z;
  Drive(car, 100);
  EXPECT_NEAR(car.body->position().z, stopped, 0.005f);
}

TEST_F(PhysicsWheels, SteeredFrontWheelsTurnTheCar) {
  BoxGround();
  Car car = MakeCar({0, 0.62f, 0});
  Drive(car, 50);
  for (int i = 0; i < 2; ++i) {
    car.front(i)->SetSteerAngle(15.0f);
    car.rear(i)->SetMotorTorque(150.0f);
  }
  Drive(car, 250);
  // A right turn: heading and position swing toward +x, and the car's yaw
  // rate fits its speed and the wheelbase (v tan(steer) / L).
  const Vector3 heading = car.body->transform().forward();
  EXPECT_GT(heading.x, 0.3f);
  EXPECT_GT(car.body->position().x, 1.0f);
  const float v = ForwardSpeed(car);
  EXPECT_NEAR(car.body->angularVelocity().y, v * std::tan(15.0f * Mathf::Deg2Rad) / 2.6f,
              0.25f * v * std::tan(15.0f * Mathf::Deg2Rad) / 2.6f);
  WheelHit hit;
  ASSERT_TRUE(car.front(0)->GetGroundHit(hit));
  EXPECT_NEAR(std::fabs(hit.sidewaysSlip), 0.0f, 0.1f);  // gripping, not sliding
}

// On a 10 degree slope, all four wheels fully braked: the car settles and
// then creeps less than 2 cm in 10 s.
TEST_F(PhysicsWheels, AFullyBrakedCarHoldsOnATenDegreeSlope) {
  const Quaternion slope = Quaternion::Euler(-10.0f, 0.0f, 0.0f);  // rising toward +z
  GameObject* ground = GameObject::Create("Slope");
  ground->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
  ground->transform().SetPositionAndRotation(slope * Vector3(0, -0.5f, 0), slope);
  Car car = MakeCar(slope * Vector3(0, 0.62f, 0), slope);
  for (WheelCollider* w : car.wheels) w->SetBrakeTorque(5000.0f);
  Drive(car, 100);
  const Vector3 parked = car.body->position();
  Drive(car, 500);
  EXPECT_LT((car.body->position() - parked).magnitude(), 0.02f);
  for (WheelCollider* w : car.wheels) EXPECT_TRUE(w->isGrounded());

  // Released, it rolls down the slope.
  for (WheelCollider* w : car.wheels) w->SetBrakeTorque(0.0f);
  Drive(car, 100);
  EXPECT_LT(ForwardSpeed(car), -1.0f);
}

// A 10 degree slope rising toward +z under the car's start.
void SlopeGround(float degrees) {
  const Quaternion slope = Quaternion::Euler(-degrees, 0.0f, 0.0f);
  GameObject* ground = GameObject::Create("Slope");
  ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
  ground->transform().SetPositionAndRotation(slope * Vector3(0, -0.5f, 0), slope);
}

// Parked cars, braked at 1000 N·m a wheel (well within the tires' grip on
// 10 degrees), settled for 1 s: whichever way they face and whatever the step,
// they creep less than 0.1 m in the next 9 s. On flat ground a small sideways
// nudge does not set the car walking.
TEST_F(PhysicsWheels, ABrakedCarHoldsStillWhicheverWayItFaces) {
  struct Case {
    const char* name;
    float slope;  // degrees
    float yaw;    // degrees, 0 facing uphill
    float dt;
    bool nudge;
  };
  const Case cases[] = {
      {"downhill, 0.02 s", 10, 180, 0.02f, false},  {"downhill, 0.01 s", 10, 180, 0.01f, false},
      {"uphill yawed 1 degree, 0.02 s", 10, 1, 0.02f, false},
      {"uphill yawed 1 degree, 0.01 s", 10, 1, 0.01f, false},
      {"across the slope, 0.02 s", 10, 90, 0.02f, false}, {"across the slope, 0.01 s", 10, 90, 0.01f, false},
      {"flat after a sideways nudge, 0.02 s", 0, 0, 0.02f, true},
      {"flat after a sideways nudge, 0.01 s", 0, 0, 0.01f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(c.dt);
    SlopeGround(c.slope);
    const Quaternion slope = Quaternion::Euler(-c.slope, 0.0f, 0.0f);
    Car car = MakeCar(slope * Vector3(0, 0.62f, 0), slope * Quaternion::Euler(0.0f, c.yaw, 0.0f));
    for (WheelCollider* w : car.wheels) w->SetBrakeTorque(1000.0f);
    const int second = static_cast<int>(std::lround(1.0f / c.dt));
    Drive(car, second);
    if (c.nudge) car.body->SetVelocity(car.body->velocity() + car.body->transform().right() * 0.05f);
    const Vector3 parked = car.body->position();
    float worst = 0.0f;
    for (int i = 0; i < 9 * second; ++i) {
      Drive(car, 1);
      worst = std::max(worst, (car.body->position() - parked).magnitude());
    }
    EXPECT_LT(worst, 0.1f);
    for (WheelCollider* w : car.wheels) EXPECT_TRUE(w->isGrounded());
  }
}

// Brakes off on the slope: the car rolls down at g sin(10 degrees), less what
// spinning up its wheels takes (their inertia over r², as mass), within 5 %,
// its free wheels turning with the ground.
TEST_F(PhysicsWheels, AFreeRollingCarAcceleratesDownTheSlope) {
  SlopeGround(10.0f);
  const Quaternion slope = Quaternion::Euler(-10.0f, 0.0f, 0.0f);
  Car car = MakeCar(slope * Vector3(0, 0.62f, 0), slope);
  for (WheelCollider* w : car.wheels) w->SetBrakeTorque(1000.0f);
  Drive(car, 50);
  for (WheelCollider* w : car.wheels) w->SetBrakeTorque(0.0f);
  Drive(car, 25);
  const float from = ForwardSpeed(car);
  Drive(car, 50);
  const float acceleration = (ForwardSpeed(car) - from) / 1.0f;
  const float wheelInertia = 0.5f * car.wheels[0]->mass() * kRadius * kRadius;
  const float expected =
      -9.81f * std::sin(10.0f * Mathf::Deg2Rad) * kMass / (kMass + 4.0f * wheelInertia / (kRadius * kRadius));
  EXPECT_NEAR(acceleration, expected, 0.05f * std::fabs(expected));
  const float rolling = ForwardSpeed(car) / kRadius * 60.0f / (2.0f * std::numbers::pi_v<float>);
  for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->rpm(), rolling, 0.02f * std::fabs(rolling));
}

// Driving slowly 45 degrees across the slope: the tires hold the car against
// the slope with a small sideways slip that does not swing from side to side,
// and the wheel loads stay near their settled values (no rocking).
TEST_F(PhysicsWheels, DrivingAcrossTheSlopeIsSteady) {
  SlopeGround(10.0f);
  const Quaternion slope = Quaternion::Euler(-10.0f, 0.0f, 0.0f);
  Car car = MakeCar(slope * Vector3(0, 0.62f, 0), slope * Quaternion::Euler(0.0f, 45.0f, 0.0f));
  for (int i = 0; i < 2; ++i) car.rear(i)->SetMotorTorque(450.0f);
  Drive(car, 100);
  constexpr int kSteps = 150;
  std::vector<float> slips[4], loads[4];
  for (int i = 0; i < kSteps; ++i) {
    Drive(car, 1);
    for (int k = 0; k < 4; ++k) {
      WheelHit hit;
      ASSERT_TRUE(car.wheels[k]->GetGroundHit(hit));
      slips[k].push_back(hit.sidewaysSlip);
      loads[k].push_back(hit.force);
    }
  }
  EXPECT_GT(ForwardSpeed(car), 1.0f);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    float mean = 0.0f;
    for (float l : loads[k]) mean += l / kSteps;
    for (int i = 0; i < kSteps; ++i) {
      EXPECT_NEAR(loads[k][static_cast<std::size_t>(i)], mean, 0.2f * mean);
      // Gripping: the slip is small and, beyond rounding, of one sign.
      const float slip = slips[k][static_cast<std::size_t>(i)];
      EXPECT_LT(std::fabs(slip), 0.02f);
      if (i > 0) {
        EXPECT_GE(slip * slips[k][static_cast<std::size_t>(i - 1)], -1e-8f);
      }
    }
  }
}

// Driving steps, once warm, allocate nothing.
TEST_F(PhysicsWheels, SteadyDrivingAllocatesNothing) {
  BoxGround();
  Car car = MakeCar({0, 0.62f, 0});
  for (int i = 0; i < 2; ++i) {
    car.rear(i)->SetMotorTorque(200.0f);
    car.front(i)->SetSteerAngle(5.0f);
  }
  Drive(car, 60);
  AllocationScope scope;
  Drive(car, 30);
  EXPECT_EQ(scope.count(), 0u);
}

// A wheel belongs to the body it sits under now: moved to another car, it
// is shared out with that car's wheels from the next step, and its motor
// torque wakes that car at once; with its car's Rigidbody gone it carries
// nothing.
TEST_F(PhysicsWheels, AWheelFollowsItsBodyAcrossChangesOfParentsAndStructure) {
  BoxGround();
  Car a = MakeCar({0, 0.62f, 0});
  Car b = MakeCar({4, 0.62f, 0});
  Steps(150);  // both settle; b is left to fall asleep
  auto carried = [](const Car& car, const WheelCollider* extra) {
    float sum = extra != nullptr ? extra->sprungMass() : 0.0f;
    for (const WheelCollider* w : car.wheels)
      if (w != nullptr) sum += w->sprungMass();
    return sum;
  };
  ASSERT_TRUE(b.body->IsSleeping());
  WheelCollider* moved = a.front(0);
  a.wheels[0] = nullptr;
  moved->transform().SetParent(&b.body->transform(), true);
  moved->SetMotorTorque(50.0f);
  EXPECT_FALSE(b.body->IsSleeping());
  moved->SetMotorTorque(0.0f);
  Drive(a, 1);
  EXPECT_NEAR(carried(a, nullptr), kMass, 0.5f);
  EXPECT_NEAR(carried(b, moved), kMass, 0.5f);
  EXPECT_GT(moved->sprungMass(), 0.0f);

  DestroyImmediate(b.body);
  Steps(1);
  EXPECT_FALSE(moved->isGrounded());
  for (const WheelCollider* w : b.wheels) EXPECT_FALSE(w->isGrounded());
  EXPECT_TRUE(a.rear(0)->isGrounded());
}

// A car towing a trailer on a hitch (linear axes locked, pitch and roll
// limited, yaw free) through a weave: the hitch holds, the trailer follows,
// and two runs are bit-identical after every step.
TEST_F(PhysicsWheels, ATowedTrailerFollowsTheSameWayEveryRun) {
  auto run = [this](float& worstHitchGap, float& trailerYaw) {
    Fresh();
    BoxGround();
    Car car = MakeCar({0, 0.62f, 0});
    GameObject* t = GameObject::Create("Trailer");
    t->transform().SetPosition({0, 0.62f, -4.6f});
    t->AddComponent<BoxCollider>()->SetSize({1.8f, 0.6f, 3.0f});
    Rigidbody* trailer = t->AddComponent<Rigidbody>();
    trailer->SetMass(600.0f);
    WheelCollider* trailerWheels[2];
    for (int i = 0; i < 2; ++i) {
      GameObject* w = GameObject::Create("TrailerWheel");
      w->transform().SetParent(&t->transform(), false);
      w->transform().SetLocalPosition({i == 0 ? -0.8f : 0.8f, -0.1f, -0.4f});
      trailerWheels[i] = w->AddComponent<WheelCollider>();
      trailerWheels[i]->SetRadius(kRadius);
      trailerWheels[i]->SetSuspensionDistance(kTravel);
      trailerWheels[i]->SetSuspensionSpring({20000.0f, 2500.0f, kTarget});
    }
    auto* hitch = t->AddComponent<ConfigurableJoint>();
    hitch->SetAnchor({0, -0.1f, 2.1f});
    hitch->SetConnectedBody(car.body);
    hitch->SetXMotion(ConfigurableJointMotion::Locked);
    hitch->SetYMotion(ConfigurableJointMotion::Locked);
    hitch->SetZMotion(ConfigurableJointMotion::Locked);
    hitch->SetAngularXMotion(ConfigurableJointMotion::Limited);
    hitch->SetLowAngularXLimit({-20.0f, 0.0f, 0.0f});
    hitch->SetHighAngularXLimit({20.0f, 0.0f, 0.0f});
    hitch->SetAngularYMotion(ConfigurableJointMotion::Free);
    hitch->SetAngularZMotion(ConfigurableJointMotion::Limited);
    hitch->SetAngularZLimit({10.0f, 0.0f, 0.0f});
    std::vector<float> states;
    worstHitchGap = 0.0f;
    for (int i = 0; i < 400; ++i) {
      const float steer = i > 60 ? 20.0f * std::sin(static_cast<float>(i) * 0.02f) : 0.0f;
      for (int k = 0; k < 2; ++k) {
        car.front(k)->SetSteerAngle(steer);
        car.rear(k)->SetMotorTorque(i < 300 ? 500.0f : 0.0f);
        car.rear(k)->SetBrakeTorque(i < 300 ? 0.0f : 800.0f);
      }
      trailer->WakeUp();
      Drive(car, 1);
      const Vector3 onTrailer = t->transform().TransformPoint({0, -0.1f, 2.1f});
      const Vector3 onCar = car.body->transform().TransformPoint({0, -0.1f, -2.5f});
      worstHitchGap = std::max(worstHitchGap, (onTrailer - onCar).magnitude());
      for (Rigidbody* b : {car.body, trailer}) {
        const Vector3 p = b->position();
        const Quaternion q = b->rotation();
        states.insert(states.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
      }
      states.push_back(trailerWheels[0]->rpm());
    }
    trailerYaw = Quaternion::Angle(car.body->rotation(), trailer->rotation());
    return states;
  };
  float gap = 0.0f;
  float yaw = 0.0f;
  const std::vector<float> one = run(gap, yaw);
  EXPECT_LT(gap, 0.02f);
  EXPECT_LT(yaw, 45.0f);
  float gapAgain = 0.0f;
  float yawAgain = 0.0f;
  const std::vector<float> two = run(gapAgain, yawAgain);
  ASSERT_EQ(one.size(), two.size());
  EXPECT_EQ(std::memcmp(one.data(), two.data(), one.size() * sizeof(float)), 0);
}

}  // namespace
