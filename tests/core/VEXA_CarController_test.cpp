#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;
using vehicle_test::RegisterTestVehicle;
using vehicle_test::SpawnTestVehicle;

// Bus traffic seen by the tests of this file.
struct BusLog {
  int collisionEnter = 0;
  int collision = 0;
  std::vector<float> impacts;
  std::vector<float> enterTimes;
};
BusLog g_bus;

void OnEnter(VEXA_CarController*, const platform::Collision& collision) {
  ++g_bus.collisionEnter;
  g_bus.enterTimes.push_back(platform::Time::time());
  // The ball leaves at once, so each contact ends within its first step.
  if (platform::Rigidbody* ball = collision.rigidbody()) {
    ball->SetPosition({100.0f, 0.0f, 0.0f});
    ball->SetVelocity(Vector3::zero());
  }
}
void OnCollision(VEXA_CarController*, const platform::Collision&) { ++g_bus.collision; }
void OnImpact(VEXA_CarController*, float impulse) { g_bus.impacts.push_back(impulse); }

class CarControllerTest : public core_test::VehicleTest {
 protected:
  CarControllerTest() {
    g_bus = {};
    VEXA_Events::OnVEXACollisionEnter.Subscribe(&OnEnter);
    VEXA_Events::OnVEXACollision.Subscribe(&OnCollision);
    VEXA_Events::OnVEXAImpact.Subscribe(&OnImpact);
  }

  // A floating test vehicle whose damage, particles and audio record their calls.
  VEXA_CarController* RecordingVehicle() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.damage = options.particles = options.audio = false;
    RegisterTestVehicle("Recording", options, [](GameObject& root) {
      GameObject::Create("Damage", &root.transform())->AddComponent<core_test::RecordingDamage>();
      GameObject::Create("Particles", &root.transform())->AddComponent<core_test::RecordingParticles>();
      GameObject::Create("Audio", &root.transform())->AddComponent<core_test::RecordingAudio>();
    });
    return SpawnTestVehicle("Recording");
  }

  // A floating test vehicle on scripted wheels whose authored final drive
  // stays: the engine does not derive it from a top speed.
  VEXA_CarController* ScriptedVehicle() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.makeWheel = [](GameObject& g) { return g.AddComponent<core_test::ScriptedWheel>(); };
    RegisterTestVehicle("Scripted", options, [](GameObject& root) {
      root.GetComponentInChildren<VEXA_Engine>(true)->autoCalculateDifferentialRatio = false;
    });
    return SpawnTestVehicle("Scripted");
  }
  static core_test::ScriptedWheel* ScriptedWheelOf(VEXA_CarController& car, int i) {
    return car.transform().Find(vehicle_test::kWheelNames[i])->gameObject().GetComponent<core_test::ScriptedWheel>();
  }

  // A 1 kg ball without gravity at `at`, moving at `velocity`.
  platform::Rigidbody* Ball(Vector3 at, Vector3 velocity) {
    GameObject* g = GameObject::Create("Ball");
    g->transform().SetPosition(at);
    g->AddComponent<platform::SphereCollider>()->SetRadius(0.25f);
    auto* body = g->AddComponent<platform::Rigidbody>();
    body->SetMass(1.0f);
    body->SetUseGravity(false);
    body->SetVelocity(velocity);
    return body;
  }

  // Frames until the bus has seen `enters` collision enters (at most 50).
  void RunUntilEnters(int enters) {
    for (int i = 0; i < 50 && g_bus.collisionEnter < enters; ++i) Steps(1);
  }

  static std::vector<std::string> CallsOf(const std::string& fragment) {
    std::vector<std::string> out;
    for (const std::string& call : core_test::Calls())
      if (call.find(fragment) != std::string::npos) out.push_back(call);
    return out;
  }
};

// Two contacts 0.3 s apart, each ending within its first step: both reach the
// bus and the modules; only the first raises the impact event (cool-down 0.5 s).
TEST_F(CarControllerTest, CollisionsReachTheBusAndTheModulesInOrder) {
  VEXA_CarController* car = RecordingVehicle();
  platform::Rigidbody* ball = Ball({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -20.0f});
  RunUntilEnters(1);
  ASSERT_EQ(g_bus.collisionEnter, 1);
  Steps(15);  // 0.3 s
  ball->SetPosition({0.0f, 0.0f, 2.3f});
  ball->SetVelocity({0.0f, 0.0f, -20.0f});
  RunUntilEnters(2);
  Steps(3);

  ASSERT_EQ(g_bus.collisionEnter, 2);
  EXPECT_EQ(g_bus.collision, 2);  // once at each enter, no step with a lasting contact
  ASSERT_EQ(g_bus.impacts.size(), 1u);
  EXPECT_GE(g_bus.impacts[0], 1.0f);
  EXPECT_NEAR(g_bus.enterTimes[1] - g_bus.enterTimes[0], 0.32f, 0.021f);
  EXPECT_EQ(CallsOf("OnCollision"), (std::vector<std::string>{
                                        "damage.OnCollision", "particles.OnCollision", "audio.OnCollision",
                                        "particles.OnCollisionExit", "damage.OnCollision", "particles.OnCollision",
                                        "audio.OnCollision", "particles.OnCollisionExit"}));
  EXPECT_EQ(car->replaySuppressedContacts, 0);
}

// A contact that lasts raises OnVEXACollision once more per physics step and
// reaches the particles as a stay.
TEST_F(CarControllerTest, LastingContactsRaiseTheCollisionEventEachStep) {
  RecordingVehicle();
  VEXA_Events::OnVEXACollisionEnter.Unsubscribe(&OnEnter);
  VEXA_Events::OnVEXACollisionEnter.Subscribe(+[](VEXA_CarController*, const platform::Collision&) {
    ++g_bus.collisionEnter;
  });
  // Pressed against the front of the body by a steady push.
  platform::Rigidbody* ball = Ball({0.0f, 0.0f, 2.2f}, Vector3::zero());
  for (int i = 0; i < 5; ++i) {
    ball->AddForce({0.0f, 0.0f, -50.0f});
    Steps(1);
  }
  ASSERT_EQ(g_bus.collisionEnter, 1);
  const auto stays = CallsOf("OnCollisionStay").size();
  EXPECT_GE(stays, 3u);
  EXPECT_EQ(static_cast<std::size_t>(g_bus.collision), 1 + stays);
}

TEST_F(CarControllerTest, SuppressedContactsAreOnlyCounted) {
  VEXA_CarController* car = RecordingVehicle();
  car->replaySuppressLiveContacts = true;
  Ball({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -20.0f});
  Steps(10);
  EXPECT_GE(car->replaySuppressedContacts, 1);
  EXPECT_EQ(g_bus.collisionEnter, 0);
  EXPECT_EQ(g_bus.collision, 0);
  EXPECT_TRUE(g_bus.impacts.empty());
  EXPECT_TRUE(CallsOf("OnCollision ").empty());
  EXPECT_TRUE(CallsOf("damage").empty());
}

// Speed is signed along the vehicle's own forward axis.
TEST_F(CarControllerTest, SpeedIsSignedAlongTheVehicleForwardAxis) {
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  RegisterTestVehicle("TestVehicle", options);
  const platform::Quaternion facingX = platform::Quaternion::Euler(0.0f, 90.0f, 0.0f);
  VEXA_CarController* car = SpawnTestVehicle("TestVehicle", {}, facingX);
  car->Rigid()->SetVelocity(facingX * Vector3{0.0f, 0.0f, -10.0f});
  Steps(1);
  EXPECT_NEAR(car->speed, -36.0f, 1e-3f);
  EXPECT_NEAR(car->absoluteSpeed(), 36.0f, 1e-3f);
}

// What the root asks of the drivetrain while control is off, whatever the
// input stage holds.
TEST_F(CarControllerTest, AskedInputsFollowTheInputStageOnlyWhileControlIsOn) {
  struct Case {
    bool canControl, brakeOnDisable, handbrakeOnDisable;
    float throttle, brake, handbrake;
  };
  const Case cases[] = {
      {true, true, false, 0.7f, 0.2f, 0.1f},
      {false, true, false, 0.0f, 1.0f, 0.0f},
      {false, false, true, 0.0f, 0.0f, 1.0f},
      {false, false, false, 0.0f, 0.0f, 0.0f},
  };
  RegisterTestVehicle();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.canControl << c.brakeOnDisable << c.handbrakeOnDisable);
    VEXA_CarController* car = SpawnTestVehicle();
    car->canControl = c.canControl;
    VEXA_Input* input = car->Inputs().get();
    input->applyBrakeOnDisable = c.brakeOnDisable;
    input->applyHandBrakeOnDisable = c.handbrakeOnDisable;
    input->throttleInput = 0.7f;
    input->brakeInput = 0.2f;
    input->handbrakeInput = 0.1f;
    input->steerInput = -0.5f;
    Steps(1);
    EXPECT_FLOAT_EQ(car->throttleInput_P, c.throttle);
    EXPECT_FLOAT_EQ(car->brakeInput_P, c.brake);
    EXPECT_FLOAT_EQ(car->handbrakeInput_P, c.handbrake);
    EXPECT_FLOAT_EQ(car->steerInput_P, c.canControl ? -0.5f : 0.0f);
    platform::Destroy(&car->gameObject());
  }
}

// The applied handbrake: requests below 0.2 count as none; in park the axle
// applies its multiplier (clamped to 0..1) whatever is asked.
TEST_F(CarControllerTest, AppliedHandbrakeHonoursTheDeadBandAndPark) {
  struct Case {
    float request, multiplier;
    bool parked;
    float expected;
  };
  const Case cases[] = {{0.15f, 1.0f, false, 0.0f},
                        {0.5f, 1.0f, false, 0.5f},
                        {0.15f, 0.6f, true, 0.6f},
                        {0.0f, 3.0f, true, 1.0f},
                        {0.9f, -1.0f, false, 0.0f}};
  RegisterTestVehicle();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request << " " << c.multiplier << " " << c.parked);
    VEXA_CarController* car = SpawnTestVehicle();
    VEXA_Input& input = *car->Inputs();
    input.handbrakeDeadzone = 0.0f;
    input.OverrideInputs(std::make_shared<VEXA_Inputs>(0.0f, 0.0f, 0.0f, c.request, 0.0f, 0.0f, platform::Vector2::zero()));
    car->AxleManager()->Axles[1]->handbrakeMultiplier = c.multiplier;
    if (c.parked) {
      car->Gearbox()->transmissionType = VEXA_Gearbox::TransmissionType::Automatic_DNRP;
      car->Gearbox()->automaticGearSelector = VEXA_Gearbox::SemiAutomaticDNRPGear::P;
    }
    // The input stage processes the record in the first frame; the next step
    // asks, the one after samples what was asked.
    Steps(3);
    EXPECT_FLOAT_EQ(car->handbrakeInput_V, c.expected);
    platform::Destroy(&car->gameObject());
  }
}

// Driven-wheel averages: only live wheels of the rear (driven) axle count;
// a slip of 0.1 to 0.15 pulls the wheel speed fully to the body speed.
TEST_F(CarControllerTest, DrivenWheelAveragesAndTheirTelemetry) {
  VEXA_CarController* car = ScriptedVehicle();
  auto wheel = [&](int i) { return ScriptedWheelOf(*car, i); };
  wheel(0)->rpm = 1000.0f;  // front: not driven
  wheel(2)->rpm = 300.0f;
  wheel(3)->rpm = -500.0f;
  wheel(3)->live = false;   // does not count
  const float kmh = 300.0f * 0.35f * 2.0f * 3.14159265f * 60.0f / 1000.0f;
  EXPECT_NEAR(car->GetAverageDrivenWheelSpeed(), kmh, 1e-3f);
  EXPECT_NEAR(car->GetAverageDrivenWheelRPMSigned(), 300.0f, 1e-4f);
  EXPECT_NEAR(car->GetAverageDrivenWheelEngineRPM(2.0f), 300.0f * 4.27f * 2.0f, 1e-2f);
  EXPECT_EQ(car->GetAverageDrivenWheelEngineRPM(0.0f), 0.0f);
  EXPECT_EQ(car->GetAverageDrivenWheelTargetSpeed(0.0f, 2.0f), 0.0f);
  EXPECT_NEAR(car->GetFinalDriveRatio(), 4.27f, 1e-6f);

  const std::pair<float, float> slips[] = {{0.05f, 0.0f}, {0.12f, 0.12f}, {-0.3f, -0.3f}};
  for (const auto& [slip, read] : slips) {
    wheel(2)->forwardSlip = slip;
    EXPECT_FLOAT_EQ(car->GetAverageWheelSlip(car->PoweredAxles()), read) << slip;
  }
  wheel(2)->forwardSlip = 0.12f;
  car->Rigid()->SetVelocity({0.0f, 0.0f, 5.0f});
  Steps(1);
  EXPECT_NEAR(car->wheelRPM2Speed, car->speed, 1e-4f);
  wheel(2)->forwardSlip = 0.3f;
  Steps(1);
  EXPECT_NEAR(car->wheelRPM2Speed, kmh, 1e-3f);
}

// The drive record the stages read: the root's modules, the counting
// differentials with their live wheels, the powered axles; its averages are
// the public queries' to the bit, and a differential switched off leaves it.
TEST_F(CarControllerTest, TheDriveRecordHoldsWhatTheStagesRead) {
  VEXA_CarController* car = ScriptedVehicle();
  auto wheel = [&](int i) { return ScriptedWheelOf(*car, i); };
  wheel(2)->rpm = 310.0f;
  wheel(3)->rpm = -290.0f;
  wheel(3)->radius = 0.4f;
  wheel(2)->forwardSlip = 0.3f;
  wheel(3)->forwardSlip = 0.2f;
  Steps(1);  // the differential powers its axle

  const VEXA_DriveSample& drive = car->SampleDrivetrain();
  EXPECT_EQ(drive.engine, car->Engine().get());
  EXPECT_EQ(drive.clutch, car->Clutch().get());
  EXPECT_EQ(drive.gearbox, car->Gearbox().get());
  EXPECT_TRUE(drive.anyDifferential);
  ASSERT_EQ(drive.driven.size(), 1u);
  EXPECT_EQ(drive.driven[0].wheels, 2);
  ASSERT_EQ(drive.poweredAxles.size(), 1u);
  EXPECT_EQ(drive.poweredAxles[0], car->PoweredAxles().front().get());

  // Equal to the bit, for each wheel set: both live, one dead, a final drive of 0.
  VEXA_Differential* differential = car->Differentials().front().get();
  for (int round = 0; round < 3; ++round) {
    if (round == 1) wheel(3)->live = false;
    if (round == 2) differential->finalDriveRatio = 0.0f;
    const VEXA_DriveSample& d = car->SampleDrivetrain();
    EXPECT_EQ(d.driven[0].wheels, round == 0 ? 2 : 1) << round;
    EXPECT_EQ(d.FinalDriveRatio(), car->GetFinalDriveRatio()) << round;
    EXPECT_EQ(d.DrivenWheelRPMSigned(), car->GetAverageDrivenWheelRPMSigned()) << round;
    EXPECT_EQ(d.DrivenWheelEngineRPM(2.5f), car->GetAverageDrivenWheelEngineRPM(2.5f)) << round;
    EXPECT_EQ(d.DrivenWheelSpeed(), car->GetAverageDrivenWheelSpeed()) << round;
    EXPECT_EQ(d.DrivenWheelTargetSpeed(5000.0f, 1.2f), car->GetAverageDrivenWheelTargetSpeed(5000.0f, 1.2f)) << round;
    EXPECT_EQ(d.PoweredWheelSlip(), car->GetAverageWheelSlip(car->PoweredAxles())) << round;
  }
  EXPECT_EQ(car->SampleDrivetrain().DrivenWheelEngineRPM(2.5f), 0.0f);  // its only differential has no final drive
  EXPECT_EQ(car->SampleDrivetrain().DrivenWheelRPMSigned(), 310.0f);

  differential->SetEnabled(false);
  const VEXA_DriveSample& off = car->SampleDrivetrain();
  EXPECT_TRUE(off.anyDifferential);
  EXPECT_TRUE(off.driven.empty());
  EXPECT_TRUE(off.poweredAxles.empty());  // the axle it released is no longer powered
  EXPECT_EQ(off.FinalDriveRatio(), 0.0f);
  EXPECT_EQ(off.PoweredWheelSlip(), 0.0f);
}

TEST_F(CarControllerTest, BrokenTorqueLinksAreReportedAtStart) {
  platform_test::LogCapture log;
  RegisterTestVehicle();
  SpawnTestVehicle();
  Steps(1);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "torque link"), 0u);

  vehicle_test::TestVehicleOptions unwired;
  unwired.wireTorqueChain = false;
  RegisterTestVehicle("Unwired", unwired);
  SpawnTestVehicle("Unwired");
  Steps(1);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA: Engine→Clutch torque link is not wired on 'Unwired(Clone)'. The drivetrain will "
                           "deliver no torque to the wheels. Re-run the Setup Wizard or wire Engine.outputEvent → "
                           "Clutch.ReceiveOutput."));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA: Gearbox→Differential torque link is not wired on 'Unwired(Clone)' for "
                           "'Differential'. Re-run the Setup Wizard or wire Gearbox.outputEvent → "
                           "Differential.ReceiveOutput."));
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "torque link"), 3u);
}

TEST_F(CarControllerTest, AWheelSolverIsAddedAtStartWhenMissing) {
  RegisterTestVehicle();
  VEXA_CarController* car = SpawnTestVehicle();
  EXPECT_EQ(car->GetComponent<VEXA_WheelSolver>(), nullptr);
  Steps(1);
  VEXA_WheelSolver* solver = car->GetComponent<VEXA_WheelSolver>();
  ASSERT_NE(solver, nullptr);
  EXPECT_EQ(car->WheelSolver().get(), solver);
  EXPECT_TRUE(solver->enabled());
}

// A replayed impact reaches damage (bit 0), particles (bit 1 is the filter
// result) and sound, and shakes the camera that follows the vehicle from 500 N·s.
TEST_F(CarControllerTest, RecordedImpactsReachTheModulesAndShakeTheFollowingCamera) {
  VEXA_CarController* car = RecordingVehicle();
  auto* camera = GameObject::Create("Camera")->AddComponent<core_test::RecordingCamera>();
  VEXA_SceneManager::Instance()->activePlayerCamera = camera;
  camera->SetTarget(car);

  car->ApplyRecordedImpact({}, {0, 1, 0}, {0, 0, 499}, 3.0f, 2);
  EXPECT_TRUE(camera->shakes.empty());
  EXPECT_EQ(core_test::Calls(), (std::vector<std::string>{"particles.OnCollisionRaw passed", "audio.OnCollisionRaw"}));

  core_test::Calls().clear();
  car->ApplyRecordedImpact({}, {0, 1, 0}, {0, 0, 40000}, 3.0f, 1);
  ASSERT_EQ(camera->shakes.size(), 1u);
  EXPECT_FLOAT_EQ(camera->shakes[0], 1.0f);
  EXPECT_EQ(core_test::Calls(), (std::vector<std::string>{"damage.ApplyImpact 40000 1 0",
                                                          "particles.OnCollisionRaw filtered",
                                                          "audio.OnCollisionRaw"}));

  car->ApplyRecordedImpact({}, {0, 1, 0}, {0, 0, 10000}, 3.0f, 0);
  ASSERT_EQ(camera->shakes.size(), 2u);
  EXPECT_FLOAT_EQ(camera->shakes[1], 0.5f);
  camera->RemoveTarget();
  car->ApplyRecordedImpact({}, {0, 1, 0}, {0, 0, 40000}, 3.0f, 0);
  EXPECT_EQ(camera->shakes.size(), 2u);  // not the vehicle the camera follows
}

// The preset in force: a custom index outside the list falls back to the
// global selection, which is none while the global override is off.
TEST_F(CarControllerTest, TheBehaviourPresetInForce) {
  WriteSettings(R"("behaviorTypes": [{"behaviorName": "P0"}, {"behaviorName": "P1"}, {"behaviorName": "P2"},
                                     {"behaviorName": "P3"}], "behaviorSelectedIndex": 1, "overrideBehavior": true)");
  RegisterTestVehicle();
  VEXA_CarController* car = SpawnTestVehicle();
  car->useCustomBehavior = true;
  car->customBehaviorIndex = 3;
  ASSERT_NE(car->GetVehicleBehaviorType(), nullptr);
  EXPECT_EQ(car->GetVehicleBehaviorType()->behaviorName, "P3");
  car->customBehaviorIndex = 7;
  ASSERT_NE(car->GetVehicleBehaviorType(), nullptr);
  EXPECT_EQ(car->GetVehicleBehaviorType()->behaviorName, "P1");
  VEXA_RuntimeSettings::VEXASettingsInstance()->overrideBehavior = false;
  EXPECT_EQ(car->GetVehicleBehaviorType(), nullptr);
}

// A preset change reaches the vehicle one physics step later.
TEST_F(CarControllerTest, APresetIsAppliedOnePhysicsStepAfterItIsChosen) {
  WriteSettings(R"("behaviorTypes": [{"ABS": false, "angularDrag": 0.7, "gearShiftingThreshold": 0.6,
                                      "antiRollMinimum": 900, "differentialType": 2}], "overrideBehavior": false)");
  RegisterTestVehicle();
  VEXA_CarController* car = SpawnTestVehicle();
  Steps(1);
  EXPECT_TRUE(car->Stability()->ABS);
  VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  settings->overrideBehavior = true;
  settings->behaviorSelectedIndex = 0;
  VEXA_Events::Event_OnBehaviorChanged();
  EXPECT_TRUE(car->Stability()->ABS);  // not before the next physics step
  Steps(1);
  EXPECT_FALSE(car->Stability()->ABS);
  EXPECT_FLOAT_EQ(car->Rigid()->angularDrag(), 0.7f);
  EXPECT_FLOAT_EQ(car->Gearbox()->shiftThreshold, 0.6f);
  EXPECT_FLOAT_EQ(car->AxleManager()->Axles[0]->antirollForce, 900.0f);
  EXPECT_EQ(car->Differentials()[0]->differentialType, VEXA_Differential::DifferentialType::FullLocked);
}

TEST_F(CarControllerTest, ControllableByThePlayerUnlessAnotherVehicleIsThePlayer) {
  RegisterTestVehicle();
  VEXA_CarController* a = SpawnTestVehicle();
  VEXA_CarController* b = SpawnTestVehicle();
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  manager->activePlayerVehicle = nullptr;
  EXPECT_TRUE(a->IsControllableByPlayer());
  manager->activePlayerVehicle = b;
  EXPECT_FALSE(a->IsControllableByPlayer());
  EXPECT_TRUE(b->IsControllableByPlayer());
  b->externalControl = true;
  EXPECT_FALSE(b->IsControllableByPlayer());
}

// A game script's handler that throws while the vehicle announces itself ends
// that raise; the vehicle logs it and still finishes enabling.
TEST_F(CarControllerTest, AThrowingSpawnHandlerLeavesTheVehicleWhole) {
  platform_test::LogCapture log;
  VEXA_Events::OnVEXASpawned.Subscribe(+[](VEXA_CarController*) { throw std::runtime_error("script failed"); });
  RegisterTestVehicle();
  VEXA_CarController* car = SpawnTestVehicle();
  EXPECT_TRUE(log.Contains(platform::LogKind::Exception, "script failed"));
  EXPECT_EQ(VEXA_Events::OnBehaviorChanged.Count(), 1u);  // the vehicle still listens for presets
  EXPECT_FLOAT_EQ(car->gearInput_V, 0.0f);                 // and reset its runtime state
  car->SetEnabled(false);
  EXPECT_EQ(VEXA_Events::OnBehaviorChanged.Count(), 0u);
}

}  // namespace
