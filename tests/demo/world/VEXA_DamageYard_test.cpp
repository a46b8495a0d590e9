// The damage yard's machines: the piston's cycle and clamped push, its rod,
// the hinged machines' hinge bodies and drives, and the machine sound's
// motor level and accents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/world/VEXA_CrashMachines.h"
#include "vexa/demo/world/VEXA_DamageYardAudio.h"
#include "vexa/demo/world/VEXA_DamageYardLinearDrive.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/demo/world/world_allocation_bracket.h"
#include "vexa/demo/VEXA_DemoCar.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

// At 0.02 s a step there are 50 steps to a second, and the step counts below lean on it: 15 steps
// are 0.3 s, 5 steps are 0.1 s.
constexpr float kYardStep = 0.02f;

class DamageYardTest : public platform_test::RuntimeTest {
 protected:
  // Fixed step and frame time are set to the same value, so each frame carries one physics step
  // and Steps(n) moves the world on by n × 0.02 s.
  DamageYardTest() {
    platform::Time::SetFixedDeltaTime(kYardStep);
    platform::Time::SetCaptureDeltaTime(kYardStep);
  }
  // A dormant object with a free body (no gravity) at `at`; activate it after adding components.
  static GameObject* Machine(const char* name, Vector3 at, float mass = 100.0f) {
    // The object stays inactive so that fields written after AddComponent are in place when the
    // components wake. Gravity is off so that changes in velocity come from the machine itself.
    GameObject* object = GameObject::Create(name);
    object->SetActive(false);
    object->transform().SetPosition(at);
    auto* body = object->AddComponent<platform::Rigidbody>();
    body->SetMass(mass);
    body->SetUseGravity(false);
    return object;
  }
  // The runtime takes ownership, so the returned pointer is good only while the runtime lives. The
  // length is given by the sample count: 0.3 s makes 13230 samples.
  platform::AudioClip* Clip(float seconds) {
    auto clip = std::make_unique<platform::AudioClip>();
    clip->samples.assign(static_cast<std::size_t>(44100 * seconds), 0.1f);
    return static_cast<platform::AudioClip*>(rt().OwnRunTimeObject(std::move(clip)));
  }
  void Steps(int n) { rt().RunFrames(n); }
};

// TargetAt is asked directly for given times, so the object stays dormant and no frames run.
TEST_F(DamageYardTest, ThePistonsCycleGivesItsTargetsWithTheDefaults) {
  GameObject* object = Machine("Piston", {});
  auto* drive = object->AddComponent<VEXA_DamageYardLinearDrive>();
  EXPECT_FLOAT_EQ(drive->CycleSeconds(), 3.95f);
  struct Case {
    float time, position, speed;
  };
  // The piston rests at 0 at 1.0 s, is halfway through its 2.05 stroke at 1.7 s, stands at the
  // full stroke at 2.0 s and is on its way back, with negative speed, at 2.5 s. The last case is
  // the second one a cycle later: 1.7 + 3.95 = 5.65 s.
  const Case cases[] = {
      {1.0f, 0.0f, 0.0f}, {1.7f, 1.025f, 5.125f}, {2.0f, 2.05f, 0.0f}, {2.5f, 1.6514f, -1.1389f}, {5.65f, 1.025f, 5.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const VEXA_DamageYardLinearDrive::Target target = drive->TargetAt(c.time);
    EXPECT_NEAR(target.position, c.position, 1e-3f);
    EXPECT_NEAR(target.speed, c.speed, 1e-3f);
  }
}

TEST_F(DamageYardTest, ThePistonPushesWithAtMostItsAccelerationLimit) {
  GameObject* object = Machine("Piston", {0.0f, 5.0f, 0.0f});
  auto* drive = object->AddComponent<VEXA_DamageYardLinearDrive>();
  object->SetActive(true);
  auto* body = object->GetComponent<platform::Rigidbody>();
  float largest = 0.0f;
  // The first sample is taken after three steps, so the start-up is not measured as an
  // acceleration.
  Steps(3);
  Vector3 previous = body->velocity();
  // 200 steps are 4 s, just over the 3.95 s cycle, so a whole strike falls inside the loop
  // wherever in the cycle it begins.
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    const Vector3 v = body->velocity();
    // The acceleration is the change in velocity over one step; at 0.02 s a change of 0.2 m/s
    // counts as 10 m/s².
    largest = std::max(largest, (v - previous).magnitude() / kYardStep);
    previous = v;
  }
  // The upper bound alone would also hold for a piston that never moves, so the lower bound
  // demands that the limit is nearly reached. The factor 1.001 leaves room for rounding.
  EXPECT_LE(largest, drive->maximumAcceleration * 1.001f);
  EXPECT_GT(largest, drive->maximumAcceleration * 0.9f);  // the limit is reached at the strike
  // It strikes down along its axis and comes back.
  EXPECT_NEAR(drive->worldAxis.y, -1.0f, 1e-5f);
}

TEST_F(DamageYardTest, TheMachinesAllocateNothingPerStep) {
  std::uint64_t start = 0, total = 0;
  // The two brackets share start, and only the closing one is given total. The machines are
  // created between them, and a machine added to this test belongs there too.
  GameObject::Create("Open")->AddComponent<world_test::WorldAllocationBracket>(&start, nullptr);
  GameObject* piston = Machine("Piston", {0.0f, 5.0f, 0.0f});
  piston->AddComponent<VEXA_DamageYardLinearDrive>();
  GameObject* hammer = Machine("Hammer", {10.0f, 5.0f, 0.0f});
  hammer->AddComponent<platform::ConfigurableJoint>();
  // The hammer gets a joint because without one it switches itself off, as the hinge cases below
  // show, and its steps would then measure nothing.
  hammer->AddComponent<VEXA_CrashHammer>()->torque = {0.0f, 0.0f, 3.0f};
  GameObject* shredder = Machine("Shredder", {20.0f, 5.0f, 0.0f});
  shredder->AddComponent<VEXA_CrashShredder>()->direction = {1.0f, 0.0f, 0.0f};
  for (GameObject* g : {piston, hammer, shredder}) g->SetActive(true);
  GameObject::Create("Close")->AddComponent<world_test::WorldAllocationBracket>(&start, &total);
  // Five steps let the machines start and make their one-off allocations. The total is then
  // cleared, so only the 100 steps that follow count.
  Steps(5);
  total = 0;
  Steps(100);
  EXPECT_EQ(total, 0u);
}

TEST_F(DamageYardTest, APistonWithAZeroAxisLogsAndStaysOff) {
  platform_test::LogCapture log;
  GameObject* object = Machine("Piston", {});
  auto* drive = object->AddComponent<VEXA_DamageYardLinearDrive>();
  // The axis is zeroed while the object is dormant, because the check runs on activation. A zero
  // vector has no direction to push along, so the drive reports an error and disables itself.
  drive->localAxis = Vector3::zero();
  object->SetActive(true);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "A damage-yard actuator needs a nonzero local axis."));
  EXPECT_FALSE(drive->enabled());
  Steps(5);
  EXPECT_EQ(object->GetComponent<platform::Rigidbody>()->velocity(), Vector3::zero());
}

TEST_F(DamageYardTest, TheRodSitsBetweenItsEndsAlongThemScaledToTheirDistance) {
  GameObject* object = Machine("Piston", {1.0f, 2.0f, 0.0f});
  auto* drive = object->AddComponent<VEXA_DamageYardLinearDrive>();
  GameObject* rod = GameObject::Create("Rod");
  GameObject* anchor = GameObject::Create("Anchor");
  anchor->transform().SetPosition({1.0f, 6.0f, 3.0f});
  drive->pistonRod = platform::Ref<platform::Transform>(&rod->transform());
  drive->rodAnchor = platform::Ref<platform::Transform>(&anchor->transform());
  // With a zero attachment the moving end of the rod is the body's own position.
  drive->rodAttachment = {0.0f, 0.0f, 0.0f};
  object->GetComponent<platform::Rigidbody>()->SetIsKinematic(true);  // stays where it is
  object->SetActive(true);
  Steps(1);
  // The ends differ by (0, -4, -3), so they are 5 apart. The rod's centre is (1, 4, 1.5) and its
  // up axis is (0, -0.8, -0.6), pointing from the anchor to the piston. Its y scale is half the
  // distance, 2.5, while x and z keep the thickness of 0.34.
  const Vector3 moving{1.0f, 2.0f, 0.0f}, fixed{1.0f, 6.0f, 3.0f};
  EXPECT_LT(Vector3::Distance(rod->transform().position(), (moving + fixed) * 0.5f), 1e-4f);
  EXPECT_LT(Vector3::Distance(rod->transform().up(), (moving - fixed).normalized()), 1e-4f);
  EXPECT_LT(Vector3::Distance(rod->transform().localScale(), {0.34f, 2.5f, 0.34f}), 1e-4f);
}

TEST_F(DamageYardTest, HingedMachinesMakeTheirHingeAndOnlyTheHammerStopsWithoutAJoint) {
  struct Case {
    const char* name;
    bool joint;
    bool enabledAfter;
  };
  // Each machine makes its hinge body with or without a joint. Without one, the hammer disables
  // itself, while the press and the shredder stay enabled.
  const Case cases[] = {{"Hammer", true, true}, {"Hammer", false, false}, {"Press", false, true}, {"Shredder", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.joint ? " with joint" : " without joint"));
    // Each case needs an empty world, as both hammer cases look up the same name, Hinge_Hammer.
    // The old runtime is released first, since a plain assignment would build the new one while
    // the old still lived. The step is then set again, because the fixture's constructor ran only
    // once.
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    platform::Time::SetFixedDeltaTime(kYardStep);
    platform::Time::SetCaptureDeltaTime(kYardStep);
    platform_test::LogCapture log;
    GameObject* object = Machine(c.name, {0.0f, 3.0f, 0.0f});
    if (c.joint) object->AddComponent<platform::ConfigurableJoint>();
    GameObject* pivot = GameObject::Create("Pivot");
    pivot->transform().SetPositionAndRotation({0.0f, 6.0f, 0.0f}, Quaternion::Euler(0.0f, 45.0f, 0.0f));
    // The pointer stays null until a name matches, so a new case name needs its own branch here
    // before hingePoint is written.
    VEXA_CrashHingedMachine* machine = nullptr;
    if (std::string(c.name) == "Hammer") machine = object->AddComponent<VEXA_CrashHammer>();
    if (std::string(c.name) == "Press") machine = object->AddComponent<VEXA_CrashPress>();
    if (std::string(c.name) == "Shredder") machine = object->AddComponent<VEXA_CrashShredder>();
    machine->hingePoint = platform::Ref<platform::Transform>(&pivot->transform());
    object->SetActive(true);
    Steps(1);
    GameObject* hinge = GameObject::Find(std::string("Hinge_") + c.name);
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->transform().position(), Vector3(0.0f, 6.0f, 0.0f));
    auto* hingeBody = hinge->GetComponent<platform::Rigidbody>();
    ASSERT_NE(hingeBody, nullptr);
    // A kinematic body without gravity stays at the pivot while the machine pulls on it.
    EXPECT_TRUE(hingeBody->isKinematic());
    EXPECT_FALSE(hingeBody->useGravity());
    EXPECT_EQ(machine->enabled(), c.enabledAfter);
    if (c.joint) {
      auto* joint = object->GetComponent<platform::ConfigurableJoint>();
      EXPECT_EQ(joint->connectedBody(), hingeBody);
      // With automatic configuration the joint would work out the connected anchor from the
      // current pose. It has to be off for the zero anchor to hold, which puts the joint at the
      // hinge body's origin, the pivot.
      EXPECT_FALSE(joint->autoConfigureConnectedAnchor());
      EXPECT_EQ(joint->connectedAnchor(), Vector3::zero());
    } else {
      EXPECT_TRUE(log.Contains(platform::LogKind::Log, "configurable joint was not found"));
    }
  }
}

TEST_F(DamageYardTest, TheSwingIsAnAccelerationAndTheShredderIsHeldToItsTopSpin) {
  VEXA_CrashHammer* hammers[2];
  // The masses differ tenfold. A drive applied as a force would make the light hammer ten times as
  // fast, while an acceleration gives both the same velocity.
  const float masses[2] = {50.0f, 500.0f};
  for (int i = 0; i < 2; ++i) {
    GameObject* object = Machine("Hammer", {static_cast<float>(i) * 20.0f, 3.0f, 0.0f}, masses[i]);
    object->AddComponent<platform::ConfigurableJoint>();  // free in every motion
    hammers[i] = object->AddComponent<VEXA_CrashHammer>();
    hammers[i]->torque = {0.0f, 0.0f, 4.0f};
    hammers[i]->speed = 2.0f;
    object->SetActive(true);
  }
  Steps(30);
  const Vector3 light = hammers[0]->rigid->velocity();
  const Vector3 heavy = hammers[1]->rigid->velocity();
  // Two hammers at rest would also agree, so the light one must first be seen to move.
  EXPECT_GT(light.magnitude(), 0.1f);
  EXPECT_LT(Vector3::Distance(light, heavy), 1e-4f);

  GameObject* object = Machine("Shredder", {0.0f, 3.0f, 20.0f});
  auto* shredder = object->AddComponent<VEXA_CrashShredder>();
  shredder->direction = {1.0f, 0.0f, 0.0f};
  object->SetActive(true);
  Steps(1);
  // The spin is written straight to the body, past the drive, so the next step has to bring it
  // down to MaxSpin.
  shredder->rigid->SetAngularVelocity({8.0f, 0.0f, 0.0f});  // spun up by a hit
  Steps(1);
  // The tolerance allows one step's worth of drive, force × 0.02, on either side of the cap, plus
  // a little for rounding.
  EXPECT_NEAR(shredder->rigid->angularVelocity().magnitude(), VEXA_CrashShredder::MaxSpin,
              shredder->force * kYardStep + 1e-3f);
}

class DamageYardAudioTest : public DamageYardTest {
 protected:
  // Clips and position are set before activation, and the motor is expected to play as soon as
  // this returns. The drum stands at y = 2 and the offset adds 1, so both sources sit at y = 3.
  // The object comes back through the parameter, the sound as the result.
  VEXA_DamageYardAudio* Sound(GameObject*& object) {
    object = Machine("Drum", {0.0f, 2.0f, 0.0f});
    auto* audio = object->AddComponent<VEXA_DamageYardAudio>();
    audio->motorClip = Clip(1.0f);
    audio->impactClip = Clip(0.3f);
    audio->soundPosition = {0.0f, 1.0f, 0.0f};
    object->SetActive(true);
    return audio;
  }
};

TEST_F(DamageYardAudioTest, TheMotorFollowsTheBodysSpeedAndFadesOutOverUnscaledTimeWhenPaused) {
  GameObject* object = nullptr;
  VEXA_DamageYardAudio* audio = Sound(object);
  platform::AudioSource* motor = audio->motor.get();
  platform::AudioSource* impact = audio->impact.get();
  ASSERT_NE(motor, nullptr);
  ASSERT_NE(impact, nullptr);
  EXPECT_EQ(motor->gameObject().name(), "Machine Motor");
  EXPECT_EQ(impact->gameObject().name(), "Machine Impact");
  for (platform::AudioSource* s : {motor, impact}) {
    EXPECT_FLOAT_EQ(s->minDistance, 3.0f);
    EXPECT_FLOAT_EQ(s->maxDistance, 40.0f);
    EXPECT_EQ(s->dopplerLevel, 0.0f);
    EXPECT_EQ(s->rolloffMode, platform::AudioRolloffMode::Linear);
    EXPECT_LT(Vector3::Distance(s->transform().position(), {0.0f, 3.0f, 0.0f}), 1e-4f);
  }
  EXPECT_EQ(motor->priority, 150);
  EXPECT_TRUE(motor->loop);
  EXPECT_TRUE(motor->isPlaying());
  EXPECT_EQ(impact->priority, 96);
  EXPECT_FALSE(impact->loop);

  auto* body = object->GetComponent<platform::Rigidbody>();
  body->SetVelocity({2.5f, 0.0f, 0.0f});  // half the reference speed
  // The 30 frames, 0.6 s, let the smoothed volume and pitch settle. With no gravity or drive the
  // body keeps its 2.5 m/s.
  Steps(30);
  EXPECT_NEAR(motor->volume, 0.5f * audio->motorVolume, 1e-4f);
  EXPECT_NEAR(motor->pitch, 0.9f, 1e-4f);

  platform::Time::SetTimeScale(0.0f);
  // Volume may fall by 6 × motorVolume a second, which is 0.12 × motorVolume a frame. From half of
  // motorVolume that takes five frames, so the 20 below are ample.
  const float step = 6.0f * audio->motorVolume * kYardStep;
  float previous = motor->volume;
  for (int i = 0; i < 20; ++i) {
    Steps(1);
    // The drop in each frame is bounded, so the motor must fade and may not cut out at once. With
    // the time scale at zero, a fade on scaled time would not move at all.
    EXPECT_LE(previous - motor->volume, step + 1e-5f);
    previous = motor->volume;
  }
  EXPECT_EQ(motor->volume, 0.0f);
  EXPECT_NEAR(motor->pitch, 0.7f, 1e-5f);
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(DamageYardAudioTest, AVehicleHitPlaysAnAccentByItsImpulseAtMostOnceInAFifthOfASecond) {
  GameObject* object = nullptr;
  VEXA_DamageYardAudio* audio = Sound(object);
  platform::AudioSource* impact = audio->impact.get();
  VEXA_DemoCarOptions options;
  options.audio = options.lamps = options.tires = options.customization = false;
  options.useGravity = false;
  VEXA_DemoCar::Register("YardCar", options);
  // The car stands 30 m from the drum and touches nothing there, so the hits come only from the
  // direct calls to Impact.
  VEXA_CarController* car = VEXA_DemoCar::Spawn("YardCar", {30.0f, 2.0f, 0.0f});
  // The bumper is a child of the car, so the vehicle has to be found through the parents of the
  // object that hit. The crate has no car above it.
  GameObject* part = GameObject::Create("Bumper", &car->transform());
  GameObject* crate = GameObject::Create("Crate");
  struct Case {
    const char* name;
    float impulse;
    GameObject* by;
    bool plays;
    float volume, pitch;
  };
  // Three times the impulse doubles the volume, from 0.225 to 0.45, and lowers the pitch from
  // 1.0067 to 0.9: harder hits sound louder and deeper. The crate hits as hard as the loudest case
  // and still makes no sound.
  const Case cases[] = {
      {"soft", 900.0f, part, false, 0.0f, 0.0f},
      {"medium", 4000.0f, part, true, 0.225f, 1.0067f},
      {"hard", 12000.0f, part, true, 0.45f, 0.9f},
      {"crate", 12000.0f, crate, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Steps(15);  // 0.3 s since the last
    // The accent of the case before is stopped, so isPlaying tells about this hit alone.
    impact->Stop();
    audio->Impact(c.impulse, c.by);
    EXPECT_EQ(impact->isPlaying(), c.plays);
    if (c.plays) {
      EXPECT_NEAR(impact->volume, c.volume, 1e-4f);
      EXPECT_NEAR(impact->pitch, c.pitch, 1e-4f);
    }
  }
  // Two hits 0.1 s apart: one accent.
  Steps(15);
  impact->Stop();
  audio->Impact(5000.0f, part);
  EXPECT_TRUE(impact->isPlaying());
  impact->Stop();
  // Five steps are 0.1 s, half of the 0.2 s that must pass between accents, so the second hit is
  // dropped although it is as strong as the first.
  Steps(5);
  audio->Impact(5000.0f, part);
  EXPECT_FALSE(impact->isPlaying());
}

}  // namespace
