// Many vehicles driving at once: the solver's results are bit-identical
// whatever the worker count and from one run to the next.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/jobs/jobs.h"
#include "platform/runtime/runtime.h"
#include "tests/wheels/solver_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::GameObject;
using platform::Vector3;
using solvertest::RestHeight;
using solvertest::SolverTest;

// Scripted requests for every car, after the axles and before the wheels'
// own pass: throttle, brake pulses and a weave that differ from car to car.
class ScriptedDriver : public platform::Behaviour {
  PLATFORM_TYPE(ScriptedDriver, platform::Behaviour, "Tests.SolverScriptedDriver", -1)
 public:
  std::vector<VEXA_CarController*> cars;
  int step = 0;
  void FixedUpdate() override {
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
std::vector<float> Drive(platform_test::RuntimeTest& test, int workers, int cars, int steps) {
  static_cast<void>(test);
  platform::Jobs::SetWorkerCount(workers);
  platform::Runtime runtime;
  platform::Time::SetFixedDeltaTime(0.02f);
  platform::Time::SetCaptureDeltaTime(0.02f);
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
  ground->AddComponent<platform::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
  VEXA_DemoCar::Register();
  auto* driver = GameObject::Create("Driver")->AddComponent<ScriptedDriver>();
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

}  // namespace
}  // namespace QuorvaneGames
