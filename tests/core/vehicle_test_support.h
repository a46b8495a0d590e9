#pragma once
// Shared set-up of the suites that drive whole vehicles: a core test with one
// fixed step of 0.02 s per frame, the shared test vehicle, and module kinds
// that record what reaches them.

#include <string>
#include <vector>

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/runtime/time.h"
#include "tests/core/core_test_support.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace core_test {

// What the recording modules saw, in order ("damage.OnCollision", ...).
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class RecordingDamage : public QuorvaneGames::VEXA_Damage {
  PLATFORM_TYPE(RecordingDamage, QuorvaneGames::VEXA_Damage, "Tests.RecordingDamage", 0)
 public:
  void OnCollision(const platform::Collision&) override { Calls().push_back("damage.OnCollision"); }
  void ApplyImpact(platform::Vector3, platform::Vector3, float impulse, bool bypassFilter, int otherLayer) override {
    Calls().push_back("damage.ApplyImpact " + std::to_string(static_cast<int>(impulse)) + " " +
                      std::to_string(bypassFilter) + " " + std::to_string(otherLayer));
  }
};

class RecordingParticles : public QuorvaneGames::VEXA_Particles {
  PLATFORM_TYPE(RecordingParticles, QuorvaneGames::VEXA_Particles, "Tests.RecordingParticles", 0)
 public:
  void OnCollision(const platform::Collision&) override { Calls().push_back("particles.OnCollision"); }
  void OnCollisionStay(const platform::Collision&) override { Calls().push_back("particles.OnCollisionStay"); }
  void OnCollisionExit(const platform::Collision&) override { Calls().push_back("particles.OnCollisionExit"); }
  void OnCollisionRaw(platform::Vector3, float, float, bool passedFilter) override {
    Calls().push_back(std::string("particles.OnCollisionRaw ") + (passedFilter ? "passed" : "filtered"));
  }
};

class RecordingAudio : public QuorvaneGames::VEXA_Audio {
  PLATFORM_TYPE(RecordingAudio, QuorvaneGames::VEXA_Audio, "Tests.RecordingAudio", 0)
 public:
  void OnCollision(const platform::Collision&) override { Calls().push_back("audio.OnCollision"); }
  void OnCollisionRaw(platform::Vector3, float) override { Calls().push_back("audio.OnCollisionRaw"); }
};

// A wheel whose solver readouts the test sets.
class ScriptedWheel : public QuorvaneGames::VEXA_WheelCollider {
  PLATFORM_TYPE(ScriptedWheel, QuorvaneGames::VEXA_WheelCollider, "Tests.ScriptedWheel", 0)
 public:
  bool live = true;
  float rpm = 0.0f, radius = 0.35f, forwardSlip = 0.0f;
  bool IsLive() const override { return live; }
  float Rpm() const override { return rpm; }
  float Radius() const override { return radius; }
  float ForwardSlip() const override { return forwardSlip; }
};

// A scripted wheel that sums the requests it gets; the test clears them.
class RecordingWheel : public ScriptedWheel {
  PLATFORM_TYPE(RecordingWheel, ScriptedWheel, "Tests.RecordingWheel", 0)
 public:
  bool grounded = false;
  float motor = 0.0f, brake = 0.0f, handbrake = 0.0f, steer = 0.0f;  // N·m, N·m, N·m, degrees
  int steerCalls = 0;
  bool IsGrounded() const override { return grounded; }
  void AddMotorTorque(float torque) override { motor += torque; }
  void AddBrakeTorque(float torque) override { brake += torque; }
  void AddHandbrakeTorque(float torque) override { handbrake += torque; }
  void ApplySteering(float angle) override {
    steer = angle;
    ++steerCalls;
  }
  void ClearRequests() {
    motor = brake = handbrake = steer = 0.0f;
    steerCalls = 0;
  }
};

// A player camera that records the shakes it is asked for.
class RecordingCamera : public QuorvaneGames::VEXA_Camera {
  PLATFORM_TYPE(RecordingCamera, QuorvaneGames::VEXA_Camera, "Tests.RecordingCamera", 5)
 public:
  std::vector<float> shakes;
  int hoodResets = 0;
  void TriggerCollisionShake(float intensity) override { shakes.push_back(intensity); }
  void ResetHoodMotion() override { ++hoodResets; }
};

class VehicleTest : public CoreTest {
 protected:
  VehicleTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    Calls().clear();
  }
  ~VehicleTest() override { Calls().clear(); }

  // Runs n frames (one physics step each).
  void Steps(int n) { rt().RunFrames(n); }
};

}  // namespace core_test
