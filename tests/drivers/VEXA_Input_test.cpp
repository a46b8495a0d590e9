/*
 * Checks the vehicle's input stage, which turns a raw input record into the pedal and steering
 * values that the vehicle root picks up in its next physics step. Most tests hand the stage a
 * record, pin the vehicle's speed, gear and ground state just before the stage runs, step a frame
 * and read the result. The record is shared by pointer, so changing it in place is enough to move
 * a pedal. Later tests cover who controls the vehicle: the player's record, a direct override, a
 * control handle or a replay. The final one runs the full path from a gamepad to the vehicle root.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/drivers/input_manager_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::LogKind;
using platform_test::LogCapture;

// A script that is not a platform object.
struct PlainDriver {
  // The virtual destructor makes the type polymorphic. With no game object to name it by, the
  // takeover warnings below are expected to call it 'PlainDriver'.
  virtual ~PlainDriver() = default;
};

// What the fixture writes into the vehicle root each frame just before the
// input stage runs (after the physics steps that compute the real telemetry).
struct Telemetry {
  // An empty optional leaves the vehicle's own value alone, so a test pins just what it depends
  // on. Negative speeds mean driving backwards.
  std::optional<float> speed;  // km/h, signed
  std::optional<bool> shifting, reversing, grounded;
  std::optional<int> direction;
};

// Runs each frame after the axles have worked out their grounding from the
// wheels and before the input stage.
class TelemetryProbe : public platform_test::Probe {
  PLATFORM_TYPE(TelemetryProbe, platform_test::Probe, "Tests.InputTelemetryProbe", -1)
 public:
  using Probe::Probe;
};

// Spawns one vehicle, replaces chosen parts of its telemetry each frame and gives tests short ways
// to feed its input stage.
class InputStageTest : public core_test::VehicleTest {
 protected:
  // The options are read here, so a derived fixture must change options_ in its constructor. The
  // body is kinematic so that forces cannot move the car and disturb the pinned speed.
  void SetUp() override {
    VEXA_InputManager::Instance();  // the player's record (no devices are read without an action asset)
    vehicle_test::RegisterTestVehicle("TestVehicle", options_);
    car_ = vehicle_test::SpawnTestVehicle("TestVehicle");
    car_->Rigid()->SetIsKinematic(true);
    stage_ = car_->Inputs().get();
    auto* script = GameObject::Create("Telemetry Script")->AddComponent<TelemetryProbe>("script");
    script->recordSteps = false;
    script->onUpdate = [this](platform_test::Probe&) { ApplyTelemetry(); };
  }

  VEXA_CarController& car() { return *car_; }
  VEXA_Input& stage() { return *stage_; }
  VEXA_Gearbox& gearbox() { return *car_->Gearbox(); }
  void Frame() { rt().Frame(); }

  // A record with the given raw values.
  static std::shared_ptr<VEXA_Inputs> Record(float throttle, float brake = 0.0f, float steer = 0.0f,
                                             float handbrake = 0.0f, float clutch = 0.0f, float nos = 0.0f) {
    return std::make_shared<VEXA_Inputs>(throttle, brake, steer, handbrake, clutch, nos, platform::Vector2::zero());
  }
  // Drives the stage from a record, with or without the vehicle-side aids.
  std::shared_ptr<VEXA_Inputs> Drive(std::shared_ptr<VEXA_Inputs> record, bool aids) {
    // The order matters. Taking the vehicle from a control handle puts overrideExternalInputs back
    // to its value from before the claim, so the flag has to be written after OverrideInputs.
    stage().OverrideInputs(record);
    stage().overrideExternalInputs = !aids;
    return record;
  }

  Telemetry telemetry;
  std::function<void()> beforeStage;  // more scripting, run with the telemetry
  vehicle_test::TestVehicleOptions options_ = [] {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    return options;
  }();

 private:
  // The script runs first, so pinned telemetry wins wherever both write the same value. Values are
  // written again every frame because the physics steps recompute them.
  void ApplyTelemetry() {
    if (beforeStage) beforeStage();
    if (telemetry.speed) car_->speed = *telemetry.speed;
    if (telemetry.shifting) car_->shiftingNow = *telemetry.shifting;
    if (telemetry.reversing) car_->reversingNow = *telemetry.reversing;
    if (telemetry.direction) car_->direction = *telemetry.direction;
    if (telemetry.grounded)
      for (const platform::Ref<VEXA_Axle>& axle : car_->AxleManager()->Axles) axle->isGrounded = *telemetry.grounded;
  }

  VEXA_CarController* car_ = nullptr;
  VEXA_Input* stage_ = nullptr;
};

// ---------------------------------------------------------------------------
// Dead zones

TEST(InputStageDeadzone, MapsTheRestOfTheRangeOntoZeroToOne) {
  struct Case {
    float x, d, expected;
  };
  // Outside the zone the result is (|x| - d) / (1 - d) with the sign of x: 0.525 with 0.05 gives
  // 0.475 / 0.95 = 0.5. A value exactly on the edge gives 0. A zone of zero or less passes x
  // through, and one of 1 or more gives 0, where the divisor would be zero or negative.
  const Case cases[] = {
      {0.04f, 0.05f, 0.0f},   {0.05f, 0.05f, 0.0f},  {0.525f, 0.05f, 0.5f}, {-0.525f, 0.05f, -0.5f},
      {1.0f, 0.05f, 1.0f},    {-1.0f, 0.05f, -1.0f}, {-0.04f, 0.05f, 0.0f}, {0.6f, 0.2f, 0.5f},
      {0.3f, 0.0f, 0.3f},     {0.3f, -0.1f, 0.3f},   {1.0f, 1.0f, 0.0f},    {0.5f, 1.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " with " + std::to_string(c.d));
    EXPECT_NEAR(VEXA_Input::Deadzone(c.x, c.d), c.expected, 1e-6f);
  }
}

TEST_F(InputStageTest, EachAxisGetsItsOwnDeadzone) {
  stage().throttleDeadzone = 0.05f;
  stage().brakeDeadzone = 0.1f;
  stage().steeringDeadzone = 0.2f;
  stage().handbrakeDeadzone = 0.0f;
  stage().clutchDeadzone = 0.15f;
  stage().nosDeadzone = 0.05f;
  // The aids are off, so only the dead zones shape the values. Brake: (0.55 - 0.1) / 0.9 = 0.5.
  // Steering: (0.6 - 0.2) / 0.8 = 0.5, with its sign kept. The clutch sits exactly on its edge and
  // gives 0. A zone applied to the wrong axis would change these numbers.
  Drive(Record(0.04f, 0.55f, -0.6f, 0.3f, 0.15f, 0.525f), false);
  Frame();
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);
  EXPECT_FLOAT_EQ(stage().brakeInput, 0.5f);
  EXPECT_FLOAT_EQ(stage().steerInput, -0.5f);
  EXPECT_FLOAT_EQ(stage().handbrakeInput, 0.3f);
  EXPECT_FLOAT_EQ(stage().clutchInput, 0.0f);
  EXPECT_FLOAT_EQ(stage().nosInput, 0.5f);
  // The vehicle root takes them over in the next physics step.
  Frame();
  // The root copies the values in the physics step, which comes before the input stage in a frame,
  // so it is one frame behind.
  EXPECT_FLOAT_EQ(car().brakeInput_P, 0.5f);
  EXPECT_FLOAT_EQ(car().steerInput_P, -0.5f);
}

// ---------------------------------------------------------------------------
// Pedal aids

TEST_F(InputStageTest, BrakeAtStandstillSelectsReverseAndThenDrivesBackwards) {
  ASSERT_EQ(gearbox().transmissionType, VEXA_Gearbox::TransmissionType::Automatic);
  telemetry.speed = 0.0f;
  auto pedals = Drive(Record(0.0f, 0.8f), true);
  // A gear change takes several frames, so the loop leaves time for it to finish.
  rt().RunFrames(30);
  EXPECT_TRUE(gearbox().IsInReverseGear());

  // In reverse the pedals swap: the brake pedal drives, the throttle pedal brakes.
  telemetry.reversing = true;
  // The real shift may still be reported. Pinning it off keeps the shift cut from zeroing the
  // throttle checked next.
  telemetry.shifting = false;
  Frame();
  // The dead zone belongs to the pedal and not to its role: the brake pedal's value passes through
  // brakeDeadzone even though it comes out as throttle.
  EXPECT_NEAR(stage().throttleInput, VEXA_Input::Deadzone(0.8f, stage().brakeDeadzone), 1e-6f);
  EXPECT_FLOAT_EQ(stage().brakeInput, 0.0f);
  pedals->brakeInput = 0.0f;
  pedals->throttleInput = 0.6f;
  telemetry.speed = -5.0f;  // too fast backwards to go back to first gear
  Frame();
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);
  EXPECT_NEAR(stage().brakeInput, VEXA_Input::Deadzone(0.6f, stage().throttleDeadzone), 1e-6f);
  EXPECT_TRUE(gearbox().IsInReverseGear());
}

TEST_F(InputStageTest, ReleasingTheBrakeWhileBarelyReversingSelectsFirstGear) {
  struct Case {
    float speed;
    bool firstGear;
  };
  // The two rows differ in speed alone: -2 km/h lets the gearbox go back to first, -5 km/h keeps
  // reverse. The switching speed lies somewhere between them and is not pinned exactly.
  for (const Case c : {Case{-2.0f, true}, Case{-5.0f, false}}) {
    SCOPED_TRACE(c.speed);
    // Reverse is selected at -10 km/h, too fast for the aid to go back to first gear before the
    // row's own speed is set.
    telemetry.speed = -10.0f;
    gearbox().ShiftToGear(-1);
    rt().RunFrames(20);
    ASSERT_TRUE(gearbox().IsInReverseGear());
    telemetry.speed = c.speed;
    Drive(Record(0.0f, 0.5f), true);
    rt().RunFrames(20);
    EXPECT_EQ(!gearbox().IsInReverseGear(), c.firstGear);
  }
}

// For the other two gearbox types a held brake at standstill must stay a brake, even with the
// root's reversing flag forced on.
TEST_F(InputStageTest, OnlyAnAutomaticGearboxReversesOnItsOwnOrSwapsPedals) {
  for (auto type : {VEXA_Gearbox::TransmissionType::Manual, VEXA_Gearbox::TransmissionType::Automatic_DNRP}) {
    SCOPED_TRACE(static_cast<int>(type));
    gearbox().transmissionType = type;
    telemetry.speed = 0.0f;
    Drive(Record(0.0f, 0.8f), true);
    rt().RunFrames(20);
    EXPECT_FALSE(gearbox().IsInReverseGear());
    telemetry.reversing = true;
    Frame();
    EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);
    EXPECT_NEAR(stage().brakeInput, VEXA_Input::Deadzone(0.8f, stage().brakeDeadzone), 1e-6f);
    // Gives the flag back to the vehicle, so that the next gearbox type starts without a forced
    // reversing state.
    telemetry.reversing.reset();
  }

  // Without a gearbox the root's reversing flag alone swaps the pedals.
  platform::DestroyImmediate(&gearbox().gameObject());
  // gearbox() dereferences the destroyed component from here on, so nothing below may call it.
  telemetry.reversing = true;
  Drive(Record(0.0f, 0.8f), true);
  Frame();
  EXPECT_NEAR(stage().throttleInput, VEXA_Input::Deadzone(0.8f, stage().brakeDeadzone), 1e-6f);
  EXPECT_FLOAT_EQ(stage().brakeInput, 0.0f);
}

TEST_F(InputStageTest, ThrottleIsCutWhileShifting) {
  telemetry.speed = 20.0f;
  telemetry.shifting = true;
  Drive(Record(0.7f), true);
  Frame();
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);
  // The shift stays pinned on, so this option is the one thing that can bring the throttle back.
  stage().cutThrottleWhenShifting = false;
  Frame();
  EXPECT_NEAR(stage().throttleInput, VEXA_Input::Deadzone(0.7f, stage().throttleDeadzone), 1e-6f);
}

// ---------------------------------------------------------------------------
// Steering aids

// A wheel whose sideways slip the test sets as well.
class SlidingWheel : public core_test::ScriptedWheel {
  PLATFORM_TYPE(SlidingWheel, core_test::ScriptedWheel, "Tests.SlidingWheel", 0)
 public:
  float sidewaysSlip = 0.0f;
  float SidewaysSlip() const override { return sidewaysSlip; }
};

// The test vehicle on wheels whose liveness, slip and grip readouts the test sets.
class InputStageWheelTest : public InputStageTest {
 protected:
  // The factory has to be in the options before SetUp spawns the vehicle, as the wheels are made
  // then.
  InputStageWheelTest() {
    options_.makeWheel = [](GameObject& wheel) { return wheel.AddComponent<SlidingWheel>(); };
  }
  // Indices 0 and 1 are front left and front right, 2 and 3 rear left and rear right. The cast is
  // valid only because makeWheel gives every wheel this type.
  SlidingWheel& Wheel(int index) {
    const VEXA_Axle& axle = index < 2 ? *car().FrontAxle() : *car().RearAxle();
    return static_cast<SlidingWheel&>(index % 2 == 0 ? *axle.leftWheelCollider : *axle.rightWheelCollider);
  }
};

TEST_F(InputStageWheelTest, CounterSteeringSteersIntoASlideOfTheFrontWheels) {
  // The grip limit, the speed curve and the dead zone are made neutral, so the counter-steer
  // correction is the one thing that changes the steering.
  stage().gripSteeringLimit = false;
  stage().steeringCurve = platform::AnimationCurve::Constant(0.0f, 400.0f, 1.0f);
  stage().steeringDeadzone = 0.0f;
  stage().counterSteerFactor = 0.5f;
  telemetry.speed = 40.0f;
  telemetry.shifting = false;
  struct Case {
    float steer, slipLeft, slipRight, expected;
  };
  // The correction is mean front slip × factor × (1 - |steer|), so it fades out towards full lock.
  // The last row starts beyond 0.02: -0.025 + 0.01 × 0.975 is about -0.015, which is then centred.
  // This shows that the cut-off looks at the corrected value and not at the raw one.
  const Case cases[] = {
      {0.0f, 0.4f, 0.2f, 0.15f},     // mean slip 0.3 × 0.5
      {0.5f, -0.4f, -0.4f, 0.4f},    // 0.5 - 0.2 × (1 - 0.5)
      {1.0f, -0.8f, -0.8f, 1.0f},    // full lock stays full lock
      {-1.0f, 0.8f, 0.8f, -1.0f},
      {0.0f, 3.0f, 3.0f, 1.0f},      // the correction is at most 1
      {0.01f, 0.01f, 0.01f, 0.0f},   // below 0.02 after the correction: centred
      {-0.025f, 0.02f, 0.02f, 0.0f},
  };
  auto record = Drive(Record(0.0f), true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.steer) + " with " + std::to_string(c.slipLeft));
    record->steerInput = c.steer;
    Wheel(0).sidewaysSlip = c.slipLeft;
    Wheel(1).sidewaysSlip = c.slipRight;
    Frame();
    EXPECT_NEAR(stage().steerInput, c.expected, 1e-6f);
  }
  // The last row's input stays in the record. Without the correction it remains beyond the 0.02
  // cut-off and passes through unchanged.
  stage().counterSteering = false;
  Frame();
  EXPECT_FLOAT_EQ(stage().steerInput, -0.025f);
}

TEST_F(InputStageWheelTest, TheGripLimitKeepsTheSteeringWithinTheFrontTiresGrip) {
  VEXA_Axle& front = *car().FrontAxle();
  // A 2.8 m wheelbase and 40° of full lock.
  for (int i = 0; i < 4; ++i)
    Wheel(i).transform().SetLocalPosition({i % 2 == 0 ? -0.8f : 0.8f, -0.3f, i < 2 ? 1.4f : -1.4f});
  front.maxSteerAngle = 40.0f;
  front.steerMultiplier = -1.0f;  // steering the other way keeps the same lock
  stage().counterSteering = false;
  stage().steeringCurve = platform::AnimationCurve::Constant(0.0f, 400.0f, 1.0f);
  stage().steeringDeadzone = 0.0f;
  float grip = 1.0f;
  // Runs every frame and captures grip by reference, so a later change of the variable reaches the
  // wheels in the next frame.
  beforeStage = [&] {
    Wheel(0).publishedPeakGripLateral = grip;
    Wheel(1).publishedPeakGripLateral = grip;
  };
  telemetry.shifting = false;
  const auto record = Drive(Record(0.0f, 0.0f, 1.0f), true);

  // 72 km/h: atan(L μ g / v²) plus the 1° margin, out of 40°.
  const float gravity = 9.81f;
  // At 72 km/h, v is 20 m/s and 2.8 × 9.81 / 400 is about 0.0687. Its arctangent is about 3.93°,
  // and with the margin 4.93° out of 40° gives a steering input near 0.123.
  auto limit = [&](float mu, float kmh) {
    const float v = kmh / 3.6f;
    return (std::atan(2.8f * mu * gravity / (v * v)) * 57.29578f + 1.0f) / 40.0f;
  };
  telemetry.speed = 72.0f;
  Frame();
  EXPECT_NEAR(stage().steerInput, limit(1.0f, 72.0f), 1e-4f);

  // A grip cut made by the traction helper does not lower the limit.
  front.tractionHelpedSidewaysStiffness = 0.5f;
  grip = 0.5f;
  Frame();
  EXPECT_NEAR(stage().steerInput, limit(1.0f, 72.0f), 1e-4f);
  front.tractionHelpedSidewaysStiffness = 1.0f;
  grip = 1.0f;

  // Cases where the limit leaves the steering alone.
  struct Case {
    // set is applied before the frame and undo after the check, so each row starts again from a
    // state in which the limit is active. Every row expects full steering.
    const char* name;
    float kmh;
    std::function<void()> set, undo;
  };
  // Declared outside the table because one callback creates the object and another destroys it.
  GameObject* ai = nullptr;
  const Case cases[] = {
      {"below 3.6 km/h", 3.0f, [] {}, [] {}},
      {"limit above full lock", 20.0f, [] {}, [] {}},
      {"switched off", 72.0f, [&] { stage().gripSteeringLimit = false; }, [&] { stage().gripSteeringLimit = true; }},
      {"no live front wheel", 72.0f, [&] { Wheel(0).live = Wheel(1).live = false; },
       [&] { Wheel(0).live = Wheel(1).live = true; }},
      {"front axle does not steer", 72.0f, [&] { front.isSteer = false; }, [&] { front.isSteer = true; }},
      // The AI hands its own record to the stage: it chases a target straight
      // to the right, so it steers full right.
      {"an AI drives", 72.0f,
       [&] {
         platform::NavMeshSourceGeometry ground;
         ground.AddQuad({0.0f, 0.0f, 0.0f}, 200.0f, 200.0f);
         ASSERT_TRUE(platform::NavMesh::Bake(ground));
         GameObject* quarry = GameObject::Create("Quarry");
         quarry->transform().SetPosition({50.0f, 0.0f, 0.0f});
         ai = GameObject::Create("AI", &car().OtherAddonsManager()->transform());
         auto* driver = ai->AddComponent<VEXA_AI>();
         driver->behaviour = VEXA_AI::BehaviourType::ChaseTarget;
         driver->target = platform::Ref<GameObject>(quarry);
         Frame();  // the stage starts a fresh record when external control begins
       },
       [&] {
         platform::DestroyImmediate(ai);
         platform::NavMesh::RemoveAllNavMeshData();
         Frame();  // and again when it ends
         // The stage dropped the test's record when external control began, so it is handed over
         // again for the check after the loop.
         stage().OverrideInputs(record);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    telemetry.speed = c.kmh;
    c.set();
    Frame();
    EXPECT_FLOAT_EQ(stage().steerInput, 1.0f);
    c.undo();
  }
  // Back at the first speed with every row undone, the limit must apply again. This catches an
  // undo that leaves the limiter off.
  telemetry.speed = 72.0f;
  Frame();
  EXPECT_NEAR(stage().steerInput, limit(1.0f, 72.0f), 1e-4f);
}

// With a drift preset in force for every vehicle.
class InputStageDriftTest : public InputStageWheelTest {
 protected:
  // The settings are written in the constructor so that they are in place before SetUp spawns the
  // vehicle.
  InputStageDriftTest() {
    WriteSettings(R"("overrideBehavior": true, "behaviorSelectedIndex": 0, "behaviorTypes": [{"driftMode": true}])");
  }
};

TEST_F(InputStageDriftTest, TheGripLimitStaysOutOfADrift) {
  rt().RunFrames(3);  // the preset is applied one physics step after the vehicle is enabled
  ASSERT_NE(car().GetVehicleBehaviorType(), nullptr);
  ASSERT_TRUE(car().GetVehicleBehaviorType()->driftMode);
  stage().counterSteering = false;
  stage().steeringCurve = platform::AnimationCurve::Constant(0.0f, 400.0f, 1.0f);
  // The wheels report full grip, so a missing grip readout cannot be the reason why the steering
  // is not limited.
  beforeStage = [&] { Wheel(0).publishedPeakGripLateral = Wheel(1).publishedPeakGripLateral = 1.0f; };
  telemetry.speed = 72.0f;
  telemetry.shifting = false;
  Drive(Record(0.0f, 0.0f, 1.0f), true);
  Frame();
  EXPECT_FLOAT_EQ(stage().steerInput, 1.0f);
}

TEST_F(InputStageWheelTest, SolverSteeredWheelsNeedASteeringAxleAndALiveBoundWheel) {
  // Starts with no solver-driven wheel and then changes one condition at a time, so each result
  // has a single cause.
  for (int i = 0; i < 4; ++i) Wheel(i).solverDriven = false;
  EXPECT_FALSE(stage().HasSolverSteeredWheels());
  Wheel(2).solverDriven = Wheel(3).solverDriven = true;
  EXPECT_FALSE(stage().HasSolverSteeredWheels());  // the rear axle does not steer
  Wheel(1).solverDriven = true;
  EXPECT_TRUE(stage().HasSolverSteeredWheels());
  Wheel(1).live = false;
  EXPECT_FALSE(stage().HasSolverSteeredWheels());
  Wheel(1).live = true;
  // A disabled wheel component counts as little as one that is not live, even though live is true
  // again.
  Wheel(1).SetEnabled(false);
  EXPECT_FALSE(stage().HasSolverSteeredWheels());
  Wheel(1).SetEnabled(true);
  // With no axles at all the answer has to be false and not a failed lookup.
  car().AxleManager()->Axles.clear();
  EXPECT_FALSE(stage().HasSolverSteeredWheels());
}

// ---------------------------------------------------------------------------
// Cruise control and hill hold

TEST_F(InputStageTest, CruiseControlAddsThrottleBelowItsTarget) {
  struct Case {
    float speed;
    int direction;
    bool shifting;
    float expected;
  };
  // The cruise throttle is the missing speed × 0.25, clamped to 1, and the larger of it and the
  // pedal wins. At 79 km/h that is 0.25, not 0.25 + 0.1 = 0.35. While shifting, in reverse or
  // above the target, the pedal's own 0.1 is left.
  const Case cases[] = {
      {70.0f, 1, false, 1.0f},   // 10 km/h short × 0.25, clamped
      {79.0f, 1, false, 0.25f},  // 1 km/h short
      {85.0f, 1, false, 0.1f},   // above the target: the driver's own throttle
      {70.0f, 1, true, 0.1f},    // shifting
      {70.0f, -1, false, 0.1f},  // reverse gear
  };
  stage().SetCruiseControl(true, 80.0f);
  stage().throttleDeadzone = 0.0f;
  // The aids are bypassed here, which shows that cruise control works independently of them.
  auto pedals = Drive(Record(0.1f), false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    telemetry.speed = c.speed;
    telemetry.direction = c.direction;
    telemetry.shifting = c.shifting;
    Frame();
    EXPECT_FLOAT_EQ(stage().throttleInput, c.expected);
    // Shifting, reverse gear or too much speed only suspend the added throttle. The mode itself
    // stays on.
    EXPECT_TRUE(stage().cruiseControl);
  }

  // A touch of the brake switches it off for good.
  pedals->brakeInput = 0.1f;
  Frame();
  EXPECT_FALSE(stage().cruiseControl);
  pedals->brakeInput = 0.0f;
  telemetry.shifting = false;
  Frame();
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.1f);

  // A negative target is stored as 0, so the target speed cannot ask for driving backwards.
  stage().SetCruiseControl(true, -5.0f);
  EXPECT_FLOAT_EQ(stage().cruiseTargetSpeed, 0.0f);
}

// Starting a hold takes a steeper slope than keeping one, which stops the brake from flickering on
// a slope near the limit. Here 3° starts a hold, while 1.5° only lets a running one continue.
TEST_F(InputStageTest, HillHoldKeepsAStoppedCarOnASlope) {
  auto pitch = [&](float degrees) { car().transform().SetRotation(platform::Quaternion::Euler(-degrees, 0.0f, 0.0f)); };
  stage().hillStartAssist = true;
  stage().throttleDeadzone = 0.0f;
  telemetry.speed = 0.0f;
  telemetry.shifting = false;
  telemetry.grounded = true;
  telemetry.direction = 1;
  // A throttle of 0.2 stays below the release value, so the hold must win over a lightly pressed
  // pedal. The brake record is 0, so a brake value of 1 can come only from the hold.
  auto pedals = Drive(Record(0.2f), false);

  pitch(3.0f);
  Frame();
  EXPECT_TRUE(stage().hillHoldActive);
  EXPECT_FLOAT_EQ(stage().brakeInput, 1.0f);

  // A started hold goes on over a gentler slope ...
  pitch(1.5f);
  Frame();
  EXPECT_TRUE(stage().hillHoldActive);
  EXPECT_FLOAT_EQ(stage().brakeInput, 1.0f);

  // ... until the throttle reaches the release value.
  pedals->throttleInput = 0.25f;
  Frame();
  EXPECT_FALSE(stage().hillHoldActive);
  EXPECT_FLOAT_EQ(stage().brakeInput, 0.0f);

  // Stopping afresh on the gentle slope starts nothing.
  pedals->throttleInput = 0.2f;
  // Slope and throttle are the same as when the hold was still running. The earlier release is the
  // one difference, so nothing may start now.
  Frame();
  EXPECT_FALSE(stage().hillHoldActive);
  EXPECT_FLOAT_EQ(stage().brakeInput, 0.0f);

  // Leaving the ground, moving or switching the assist off ends a hold.
  pitch(3.0f);
  // Each ending below is followed by a frame with its condition restored. The ASSERT then confirms
  // a fresh hold, so the next ending is tested on its own.
  Frame();
  ASSERT_TRUE(stage().hillHoldActive);
  telemetry.grounded = false;
  Frame();
  EXPECT_FALSE(stage().hillHoldActive);
  telemetry.grounded = true;
  Frame();
  ASSERT_TRUE(stage().hillHoldActive);
  telemetry.speed = 1.5f;
  Frame();
  EXPECT_FALSE(stage().hillHoldActive);
  telemetry.speed = 0.0f;
  Frame();
  ASSERT_TRUE(stage().hillHoldActive);
  stage().hillStartAssist = false;
  Frame();
  EXPECT_FALSE(stage().hillHoldActive);
  EXPECT_FLOAT_EQ(stage().brakeInput, 0.0f);
}

// ---------------------------------------------------------------------------
// Sources, overrides and control handles

TEST_F(InputStageTest, ThePlayerRecordIsSharedAndDroppedWhenControlIsLost) {
  std::shared_ptr<VEXA_Inputs> player = VEXA_InputManager::Instance()->GetInputs();
  // The manager has no action asset here and samples nothing, so a value written straight into the
  // shared record stays there.
  player->throttleInput = 0.8f;
  stage().overrideExternalInputs = true;
  Frame();
  EXPECT_EQ(stage().inputs, player);
  EXPECT_NEAR(stage().throttleInput, VEXA_Input::Deadzone(0.8f, 0.05f), 1e-6f);

  car().SetCanControl(false);
  Frame();
  // The stage must move to a different record and not clear the shared one, because other holders
  // of the player's record would see it wiped.
  EXPECT_NE(stage().inputs, player);
  EXPECT_FLOAT_EQ(stage().inputs->throttleInput, 0.0f);
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);

  car().SetCanControl(true);
  Frame();
  EXPECT_EQ(stage().inputs, player);
}

TEST_F(InputStageTest, OverridingWithNoRecordEndsTheOverrideWithZeroInputs) {
  // Keeps the player's record out once the override ends. The zeros below therefore come from a
  // fresh record.
  car().externalControl = true;  // the player cannot take over
  Frame();
  // Dead zones map 1 to 1, so the checks on this record can use exact values.
  auto full = Drive(Record(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), false);
  Frame();
  ASSERT_FLOAT_EQ(stage().throttleInput, 1.0f);

  stage().OverrideInputs(nullptr);
  Frame();
  EXPECT_FALSE(stage().overridePlayerInputs);
  ASSERT_NE(stage().inputs, nullptr);
  // The caller's record is let go and not zeroed in place.
  EXPECT_NE(stage().inputs, full);
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);
  EXPECT_FLOAT_EQ(stage().nosInput, 0.0f);

  // A handle that sets no record drives from zeros as well.
  PlainDriver driver;
  auto handle = stage().AcquireControl(&driver);
  ASSERT_TRUE(handle);
  handle->Set(full);
  Frame();
  ASSERT_FLOAT_EQ(stage().throttleInput, 1.0f);
  // A null record is accepted and returns true. The handle keeps control, which differs from
  // OverrideInputs(nullptr), where the override ends.
  EXPECT_TRUE(handle->Set(nullptr));
  Frame();
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);
}

// At most one handle is valid at a time. The test passes control from owner to owner and checks
// which handles still work and what the flags go back to.
TEST_F(InputStageTest, ASecondClaimantTakesOverAndInvalidatesTheFirstHandle) {
  LogCapture log;
  auto* a = GameObject::Create("Owner A")->AddComponent<platform_test::Probe>("a");
  auto* b = GameObject::Create("Owner B")->AddComponent<platform_test::Probe>("b");
  auto recordA = Record(0.5f);
  auto recordB = Record(0.9f);

  // The second argument decides whether the claim also bypasses the aids. Left out, as in the
  // claim by b below, the bypass is switched on.
  auto handleA = stage().AcquireControl(a, false);
  ASSERT_TRUE(handleA);
  EXPECT_TRUE(handleA->IsValid());
  EXPECT_TRUE(stage().overridePlayerInputs);
  EXPECT_FALSE(stage().overrideExternalInputs);  // aids stay on without the bypass
  EXPECT_TRUE(handleA->Set(recordA));
  // A renewed claim by the same owner is quiet.
  handleA = stage().AcquireControl(a, false);
  EXPECT_EQ(log.Count(LogKind::Warning), 0u);

  auto handleB = stage().AcquireControl(b);
  ASSERT_TRUE(handleB);
  EXPECT_TRUE(log.Contains(LogKind::Warning,
                           "VEXA_Input: control of 'TestVehicle(Clone)' passed from 'Owner A (Probe)' to 'Owner B "
                           "(Probe)'. The previous handle is now invalid."));
  EXPECT_FALSE(handleA->IsValid());
  EXPECT_TRUE(handleB->IsValid());
  // Owner() reports who holds the vehicle now, even when asked through a stale handle.
  EXPECT_EQ(handleA->Owner().object(), b);
  EXPECT_TRUE(stage().overrideExternalInputs);
  EXPECT_TRUE(handleB->Set(recordB));
  // The stale handle reports failure, and recordB must stay in place. A former owner can rely on
  // this result to notice that it lost control.
  EXPECT_FALSE(handleA->Set(recordA));
  EXPECT_EQ(stage().inputs, recordB);
  handleA->Release();  // stale: nothing
  EXPECT_TRUE(stage().IsControlled());

  // A direct override takes the vehicle from a handle with a warning.
  PlainDriver plain;
  auto handleC = stage().AcquireControl(&plain);
  EXPECT_TRUE(log.Contains(LogKind::Warning, "from 'Owner B (Probe)' to 'PlainDriver'"));
  log.Clear();
  stage().OverrideInputs(recordA);
  EXPECT_TRUE(log.Contains(LogKind::Warning,
                           "VEXA_Input: control of 'TestVehicle(Clone)' was taken from 'PlainDriver' by a direct "
                           "OverrideInputs() call. That handle is now invalid; check ControlHandle.IsValid if the "
                           "previous owner still expects to be driving."));
  EXPECT_FALSE(handleC->IsValid());
  // Control went from A to B to the plain driver, and the last two claims had the bypass on. The
  // value that comes back is the one from before the whole chain, not the one from before the last
  // claim.
  EXPECT_FALSE(stage().overrideExternalInputs);  // back to what it was before the first claim
  EXPECT_TRUE(stage().overridePlayerInputs);

  // A release hands the vehicle back.
  auto handleD = stage().AcquireControl(a);
  // The generation is read while the handle holds control, since the release is expected to raise
  // it by exactly one.
  const int generation = stage().ControlGeneration();
  handleD->Release();
  EXPECT_FALSE(stage().IsControlled());
  EXPECT_FALSE(stage().overridePlayerInputs);
  EXPECT_FALSE(stage().overrideExternalInputs);
  EXPECT_EQ(stage().ControlGeneration(), generation + 1);

  log.Clear();
  // A null owner gives an empty handle, so callers have to test the result before using it.
  EXPECT_FALSE(stage().AcquireControl(nullptr));
  EXPECT_TRUE(log.Contains(LogKind::Warning,
                           "VEXA_Input.AcquireControl: owner cannot be null. Pass 'this' so a second claimant can be "
                           "reported."));
}

TEST_F(InputStageTest, ADestroyedOwnerIsReleasedInTheNextFrame) {
  LogCapture log;
  std::shared_ptr<VEXA_Inputs> player = VEXA_InputManager::Instance()->GetInputs();
  auto* owner = GameObject::Create("Doomed Script")->AddComponent<platform_test::Probe>("d");
  auto handle = stage().AcquireControl(owner);
  handle->Set(Record(1.0f));
  Frame();
  ASSERT_FLOAT_EQ(stage().throttleInput, 1.0f);

  // The owner goes away without calling Release. The stage has to notice this itself when it next
  // runs.
  platform::DestroyImmediate(&owner->gameObject());
  Frame();
  EXPECT_EQ(log.Count(LogKind::Warning,
                      "VEXA_Input: control owner of 'TestVehicle(Clone)' was destroyed while still holding the "
                      "vehicle. Releasing it back to normal input handling."),
            1u);
  EXPECT_FALSE(handle->IsValid());
  EXPECT_FALSE(stage().overridePlayerInputs);
  EXPECT_EQ(stage().inputs, player);  // the player drives again
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.0f);
  // A further frame shows that the release happened once: the warning count stays at 1.
  Frame();
  EXPECT_EQ(log.Count(LogKind::Warning, "was destroyed"), 1u);
}

// ---------------------------------------------------------------------------
// Replay lock

// With stored settings whose verbose log is on.
class InputStageVerboseTest : public InputStageTest {
 protected:
  // The message about deferred writes is an ordinary log entry, so the verbose log has to be on
  // for the test to count it.
  InputStageVerboseTest() { WriteSettings(R"("verboseLog": true)"); }
};

TEST_F(InputStageVerboseTest, WritesDuringAReplayLockTakeEffectWhenItEnds) {
  LogCapture log;
  car().externalControl = true;
  Frame();
  // While the lock is on, writes from other scripts go to a shadow state and the replay's record
  // stays in use. Ending the lock makes the shadow state the real one.
  stage().BeginReplayLock();
  EXPECT_TRUE(stage().ReplayLocked());
  auto replay = Record(0.3f, 0.0f, 0.02f);
  stage().SetReplayInputs(replay);
  // The replay values reach the stage at once, before any frame has run.
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.3f);

  auto script = Record(0.9f);
  stage().OverrideInputs(script);
  stage().ResetInputs();  // lands in the shadow record
  // Sets the override again after the reset, so the shadow state ends with this record. These
  // three writes together may log the message only once.
  stage().OverrideInputs(script);
  EXPECT_EQ(log.Count(LogKind::Log,
                      "VEXA_Input: 'TestVehicle(Clone)' is locked by a replay; input writes from other scripts are "
                      "deferred until the replay ends."),
            1u);
  Frame();
  // The replay stays in control: raw values, no dead zone, no aid.
  EXPECT_EQ(stage().inputs, replay);
  EXPECT_FLOAT_EQ(stage().throttleInput, 0.3f);
  // 0.02 is small enough for a dead zone or for the centring of the steering aid to swallow, so
  // its survival shows that neither was applied.
  EXPECT_FLOAT_EQ(stage().steerInput, 0.02f);
  EXPECT_TRUE(stage().overrideExternalInputs);

  stage().EndReplayLock();
  EXPECT_FALSE(stage().ReplayLocked());
  // The deferred override is in place as soon as the lock ends, without a frame in between.
  EXPECT_EQ(stage().inputs, script);
  EXPECT_TRUE(stage().overridePlayerInputs);
  EXPECT_FALSE(stage().overrideExternalInputs);
  Frame();
  // The aids came back with the deferred state, so the value passes through the dead zone again,
  // unlike the raw replay value.
  EXPECT_NEAR(stage().throttleInput, VEXA_Input::Deadzone(0.9f, stage().throttleDeadzone), 1e-6f);

  // Outside a lock the replay feed does nothing.
  stage().SetReplayInputs(replay);
  EXPECT_EQ(stage().inputs, script);
}

// ---------------------------------------------------------------------------
// Authoring reset

TEST_F(InputStageTest, TheAuthoringResetFallsBackToTheBuiltInCurve) {
  // A flat curve unlike the default is set first, so the checks below pass only if the reset
  // really replaces it.
  stage().steeringCurve = platform::AnimationCurve::Constant(0.0f, 10.0f, 0.5f);
  stage().Reset();  // no stored settings
  const platform::AnimationCurve& curve = stage().steeringCurve;
  ASSERT_EQ(curve.length(), 3);
  // The tangents are checked as well as the values, because two curves can meet at the same points
  // and still differ between them.
  EXPECT_FLOAT_EQ(curve[0].outTangent, -0.0135f);
  EXPECT_FLOAT_EQ(curve[1].inTangent, -0.0015f);
  EXPECT_FLOAT_EQ(curve[1].outTangent, -0.001f);
  EXPECT_FLOAT_EQ(curve.Evaluate(100.0f), 0.2f);
  EXPECT_FLOAT_EQ(curve.Evaluate(200.0f), 0.15f);
}

class InputStageSettingsCurveTest : public InputStageTest {
 protected:
  InputStageSettingsCurveTest() {
    // The values differ from the built-in curve, which gives 0.2 at 100, so the next test can tell
    // the stored curve from the fallback.
    WriteSettings(R"("defaultSteeringCurve": {"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 0},
                                                        {"time": 60, "value": 0.4, "inTangent": 0, "outTangent": 0},
                                                        {"time": 120, "value": 0.3, "inTangent": 0, "outTangent": 0}],
                                               "postWrapMode": 2})");
  }
};

TEST_F(InputStageSettingsCurveTest, TheAuthoringResetCopiesTheStoredDefaultCurve) {
  stage().Reset();
  const platform::AnimationCurve& curve = stage().steeringCurve;
  ASSERT_EQ(curve.length(), 3);
  EXPECT_FLOAT_EQ(curve.Evaluate(60.0f), 0.4f);
  // The stored mode 2 must arrive as Loop. A copy of the keys alone would lose it.
  EXPECT_EQ(curve.postWrapMode(), platform::WrapMode::Loop);
}

// ---------------------------------------------------------------------------
// From the device to the vehicle root

using InputStageFromDevicesTest = drivers_test::InputManagerTest;

TEST_F(InputStageFromDevicesTest, AGamepadDrivesThePlayerVehicleThroughItsInputStage) {
  // The manager is created before the vehicle, so the stage finds a player record that is already
  // being filled from devices.
  Manager();
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  vehicle_test::RegisterTestVehicle("TestVehicle", options);
  VEXA_CarController* car = vehicle_test::SpawnTestVehicle("TestVehicle");
  platform::InputDevice* pad = input().TryAddDevice("Gamepad");
  input().QueueValue(At(*pad, "rightTrigger"), 0.8f);
  // With the steering dead zone of 0.05 this becomes -(0.525 - 0.05) / 0.95 = -0.5, the value
  // checked below.
  input().QueueValue(At(*pad, "leftStick/x"), -0.525f);
  rt().RunFrames(2);  // sampled and processed in one frame, handed to the root in the next step
  const VEXA_Input& stage = *car->Inputs();
  // The stage must use the manager's own record and not a copy, or later samples would not reach
  // the vehicle.
  EXPECT_EQ(stage.inputs, Manager().GetInputs());
  EXPECT_NEAR(stage.throttleInput, VEXA_Input::Deadzone(0.8f, 0.05f), 1e-6f);
  EXPECT_NEAR(stage.steerInput, -0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(car->throttleInput_P, stage.throttleInput);
  EXPECT_FLOAT_EQ(car->steerInput_P, stage.steerInput);

  // Typing into a text field releases the pedals.
  SetTyping(true);
  // Two frames are needed again: the first zeroes the record and the stage's output, and the
  // second hands that zero to the root.
  rt().RunFrames(2);
  EXPECT_FLOAT_EQ(car->throttleInput_P, 0.0f);
}

}  // namespace
